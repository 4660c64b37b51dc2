// The home screen playing on its own allocates nothing once it is warm: every cat kind, pose,
// tool, sound and score digit it shows has been made once, and the frames after reuse them.
// Every operator new on this thread is counted while a frame runs (this binary replaces the
// global operator new and delete for that; the other tests keep the sanitizer's own).
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

thread_local bool counting = false;
std::atomic<unsigned long> news{0};

void* allocate(std::size_t size) {
    if (counting) news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

// Out of line, all of them, so the compiler pairs the news with these deletes, not with malloc and free.
__attribute__((noinline)) void* operator new(std::size_t size) { return allocate(size); }
__attribute__((noinline)) void* operator new[](std::size_t size) { return allocate(size); }
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) { return nullptr; }
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return operator new(size, t);
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class HomeScreen : public testsupport::GameFixture {
protected:
    HomeScreen() : GameFixture(quiet()) {}
    // As players run it: debug lines are made as texts.
    static testsupport::TestAppOptions quiet() {
        auto o = testsupport::screenOptions(11);
        o.settings["debug"] = false;
        return o;
    }
};

} // namespace

// The files in the documents folder and when each was last written: a frame that saves shows.
std::vector<std::pair<std::string, std::filesystem::file_time_type>> written(const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, std::filesystem::file_time_type>> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
        if (f.is_regular_file()) out.emplace_back(f.path().string(), f.last_write_time());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(HomeScreen, AFrameOfPlayAllocatesNothingOnceWarm) {
    // Cats come at the production's pace; a minute of their lives shows every kind, pose and tool.
    for (int i = 0; i < 3600; ++i) {
        t.frame();
        t.engine().display.drawIfChanged(); // as the window draws each frame
    }
    // Twenty seconds more, counted frame by frame. A save (the score every 30 seconds of play)
    // writes a file's text: such a frame may allocate, and is told apart by the files it wrote.
    struct Made {
        int frame;
        unsigned long count;
    };
    std::vector<Made> made;
    int saves = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        const auto before = written(t.documents());
        news = 0;
        counting = true;
        t.frame();
        t.engine().display.drawIfChanged();
        counting = false;
        const unsigned long n = news.load();
        if (written(t.documents()) != before) ++saves;
        else if (n > 0) made.push_back({i, n});
    }
    for (const Made& m : made) ADD_FAILURE() << "frame " << m.frame << " allocated " << m.count << " times";
    EXPECT_TRUE(made.empty());
    EXPECT_LE(saves, 2) << "the score is saved every 30 seconds of play";
}
