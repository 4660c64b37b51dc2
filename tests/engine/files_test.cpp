// The folder rules every file read and write of the game goes through: what stands at a path,
// what a read gives and what a write does with it, and the temporary files of dead writers.
#include "engine/Files.h"
#include "support/TempDir.h"
#include "support/Unreadable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::files::State;
using engine::files::WriteResult;

// Each test gets two unrelated temporary folders: `root`, inside `dir`, is the folder handed to
// the engine, and `outside` is where links and `..` paths try to lead. `root` is declared after
// `dir` because its initializer reads it. It starts with an empty `sub`, which the tests that list
// the folder have to count.
struct Files : ::testing::Test {
    testsupport::TempDir dir{"files"};
    testsupport::TempDir outside{"outside"};
    fs::path root = dir / "root";
    Files() {
        fs::create_directories(root / "sub");
        outside.write("secret.txt", "root:x:0:0:root:/root:/bin/bash\n");
    }
};

TEST_F(Files, OnlyRegularFilesInsideTheFolderAreRead) {
    dir.write("root/save.json", "{}");
    dir.write("root/big.json", std::string(100, 'x'));
    fs::create_directory(root / "folder.json");
    // Opening a FIFO for reading normally blocks until a writer comes, so a read that opened it
    // without looking first would hang here.
    ASSERT_EQ(::mkfifo((root / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink(outside / "secret.txt", root / "out.json");
    fs::create_symlink("/dev/zero", root / "zero.json");
    // A dangling link is judged by where it points, not by whether the target exists: this one is
    // Outside, while dangling-in.json, whose target would lie in the folder, is just Missing.
    fs::create_symlink(outside / "gone", root / "dangling-out.json");
    fs::create_symlink("save.json", root / "alias.json");
    fs::create_symlink("nothing.json", root / "dangling-in.json");
    fs::create_directory_symlink(outside.path(), root / "outdir");
    struct Case {
        const char* path;
        State state;
        const char* text;
    };
    // Only the first entry names Case: that gives the braced list its element type, and the
    // entries after it convert to it.
    for (auto [path, state, text] : {Case{"save.json", State::File, "{}"},
                                     {"missing.json", State::Missing, ""},
                                     {"sub/missing.json", State::Missing, ""},
                                     {"save.json/x", State::Missing, ""},
                                     {"folder.json", State::NotAFile, ""},
                                     {"fifo.json", State::NotAFile, ""},
                                     {"out.json", State::Outside, ""},
                                     {"zero.json", State::Outside, ""},
                                     {"dangling-out.json", State::Outside, ""},
                                     {"outdir/secret.txt", State::Outside, ""},
                                     {"../outside/secret.txt", State::Outside, ""},
                                     {"/etc/passwd", State::Outside, ""},
                                     {"alias.json", State::File, "{}"},
                                     {"dangling-in.json", State::Missing, ""},
                                     {"big.json", State::TooLarge, ""}}) {
        SCOPED_TRACE(path);
        // With a cap of 64 bytes only big.json, at 100, is over it. A refused read has to leave
        // the text empty, as the table expects.
        const auto r = engine::files::read(root, path, 64);
        EXPECT_EQ(r.state, state) << engine::files::describe(r.state);
        EXPECT_EQ(r.text, text);
        // The probe is given no cap, so it can't answer TooLarge; for the other states it has to
        // agree with the read.
        if (state != State::TooLarge) { EXPECT_EQ(engine::files::probe(root, path), state); }
    }
    EXPECT_EQ(engine::files::read(root, "big.json", 100).state, State::File); // the cap itself is allowed
}

TEST_F(Files, AFileThatCantBeReadIsNeverWrittenOver) {
    dir.write("root/scoreData.json", R"({"score":61.6})");
    {
        // The inner block bounds the guard's life, since the check after it needs to read the file
        // again. GTEST_SKIP returns from the whole test, so where the guard can't work the later
        // checks don't run either.
        testsupport::Unreadable guard({root / "scoreData.json"}, {root});
        if (!guard.active()) GTEST_SKIP() << "can't make a file unreadable here";
        EXPECT_EQ(engine::files::read(root, "scoreData.json").state, State::Unreadable);
        // Unlike a folder or a link in the file's place, an unreadable file isn't moved aside to
        // make room: the write gives up with Held and the old score stays under its name.
        EXPECT_EQ(engine::files::write(root, "scoreData.json", R"({"score":0})"), WriteResult::Held);
    }
    EXPECT_EQ(dir.read("root/scoreData.json"), R"({"score":61.6})");
    // A third entry would be a temporary file left behind or a copy moved aside by the refused
    // write.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2); // and sub/
}

TEST_F(Files, WhatStandsInAFilesPlaceIsKeptAsideAndTheWriteGoesOn) {
    // `make` puts one kind of obstacle at the path it is given, where the write then expects its
    // file.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // An ASSERT inside one of these lambdas returns from the lambda only, so a failed mkfifo is
    // reported but the loop body goes on. `dir.write` takes a path relative to its own folder,
    // which is why the first entry converts the absolute one it gets.
    const std::vector<Case> cases = {
        {"a folder with a file in it",
         [&](const fs::path& p) { dir.write((p / "keep.txt").lexically_relative(dir.path()), "kept"); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a file outside", [&](const fs::path& p) { fs::create_symlink(outside / "secret.txt", p); }},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"a dangling link outside", [&](const fs::path& p) { fs::create_symlink(outside / "new.txt", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The epoch is the same in each case, so an obstacle kept aside by the previous case would
        // already hold the name this one needs. remove_all deletes a link itself and doesn't
        // follow it, so `outside` survives the clearing.
        fs::remove_all(root);
        fs::create_directory(root);
        c.make(root / "tutorial.json");
        // symlink_status doesn't follow links: status would call the link to secret.txt a regular
        // file, and the comparison after the write couldn't tell a moved link from a copied
        // target.
        const auto before = fs::symlink_status(root / "tutorial.json").type();
        engine::files::WriteSetup setup;
        // A fixed epoch makes the name predictable: the file's own name, then .corrupt- and the
        // number.
        setup.asideEpoch = 1700000000;
        std::string aside;
        ASSERT_EQ(engine::files::write(root, "tutorial.json", "4", setup, &aside), WriteResult::Written);
        EXPECT_EQ(aside, "tutorial.json.corrupt-1700000000");
        EXPECT_EQ(dir.read("root/tutorial.json"), "4");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "tutorial.json")));
        EXPECT_EQ(fs::symlink_status(root / aside).type(), before); // moved as it was, a link as a link
        EXPECT_EQ(outside.read("secret.txt"), "root:x:0:0:root:/root:/bin/bash\n");
        // Writing through the dangling link would have created this file, just as writing through
        // the link to secret.txt would have changed its text.
        EXPECT_FALSE(fs::exists(outside / "new.txt"));
        if (before == fs::file_type::directory) { EXPECT_EQ(dir.read("root/" + aside + "/keep.txt"), "kept"); }
    }
    // A folder of the path that leads out is refused, nothing moved.
    fs::create_directory_symlink(outside.path(), root / "outdir");
    // Only what stands at the last name of a path is moved aside. Here the link is a folder on the
    // way to x.json, so the write is refused and `outdir` has to remain the link it was.
    EXPECT_EQ(engine::files::write(root, "outdir/x.json", "1"), WriteResult::Outside);
    EXPECT_EQ(engine::files::write(root, "../x.json", "1"), WriteResult::Outside);
    EXPECT_TRUE(fs::is_symlink(root / "outdir"));
    EXPECT_FALSE(fs::exists(outside / "x.json"));
}

TEST_F(Files, StaleTemporariesOfDeadWritersGoAtStart) {
    // A writer that is gone for sure: no process can have the pid the kernel never hands out
    // (a reaped child's pid may be taken again at once on a busy machine).
    std::ifstream pidMax("/proc/sys/kernel/pid_max");
    long long never = 0;
    // The highest pid is one below this limit: with 32768 in the file it is 32767, so the number
    // itself names no process.
    ASSERT_TRUE(pidMax >> never);
    const std::string dead = std::to_string(never);
    // The parent stands for another writer that is still running. With the test's own pid alone, a
    // cleanup that spared just its own files would pass too.
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    // Only the first two names may go: a leading dot, .tmp-, a dead pid, then a dash and number or
    // nothing. The others each fail one condition: a live pid, the test's own pid, no leading dot,
    // a letter where the number belongs, or no temporary mark at all.
    for (const std::string& name :
         std::vector<std::string>{".scoreData.json.tmp-" + dead + "-0", ".local_notifications.json.tmp-" + dead,
                                  ".stage.json.tmp-" + alive + "-3", ".stage.json.tmp-" + self + "-1",
                                  "scoreData.json.tmp-" + dead + "-0", ".x.tmp-" + dead + "-a", "save.json"})
        dir.write("root/" + name, "x");
    // The name fits the pattern in full, but a folder isn't a temporary file and stays, so the
    // count is 2 and not 3.
    fs::create_directory(root / (".dir.tmp-" + dead + "-0"));
    EXPECT_EQ(engine::files::removeStaleTemporaries(root), 2u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root)) left.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order, so both lists are sorted before they
    // are compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept{".dir.tmp-" + dead + "-0",
                                  ".stage.json.tmp-" + alive + "-3",
                                  ".stage.json.tmp-" + self + "-1",
                                  ".x.tmp-" + dead + "-a",
                                  "save.json",
                                  "scoreData.json.tmp-" + dead + "-0",
                                  "sub"};
    std::sort(kept.begin(), kept.end()); // the two process ids sort either way
    EXPECT_EQ(left, kept);
}

TEST_F(Files, AFolderIsLockedByOneHolderAtATimeUntilItGoes) {
    using engine::files::FolderLock;
    // The lock lives as long as the object that `take` puts into the pointer, and reset gives it
    // back.
    std::unique_ptr<FolderLock> first, second;
    std::string error;
    ASSERT_EQ(FolderLock::take(root, ".lock", 1, first, error), FolderLock::Result::Taken) << error;
    // Both takes come from the same process, where classic fcntl record locks wouldn't conflict;
    // the second one has to be refused all the same.
    EXPECT_EQ(FolderLock::take(root, ".lock", 1, second, error), FolderLock::Result::Busy);
    EXPECT_EQ(FolderLock::take(root / "sub", ".lock", 1, second, error), FolderLock::Result::Taken); // another folder
    second.reset();
    first.reset();
    ASSERT_EQ(FolderLock::take(root, ".lock", 1, first, error), FolderLock::Result::Taken);
    // Let go before the fork, because the child takes this same lock and would find it busy.
    first.reset();

    // A holder that is killed lets go: the kernel drops the lock with the process.
    int ready[2];
    // The pipe sets the order: the parent blocks in read until the child has sent its result, so
    // the Busy check can't run before the child's take.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not leave this block: it would run the rest of the test as a second process.
    // It holds the lock in `pause` until it is killed, so no destructor gives the lock back.
    if (child == 0) {
        std::unique_ptr<FolderLock> held;
        std::string why;
        const char ok = FolderLock::take(root, ".lock", 1, held, why) == FolderLock::Result::Taken ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(FolderLock::take(root, ".lock", 1, first, error), FolderLock::Result::Busy);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // This has to follow waitpid: kill only sends the signal, and a take made before the child is
    // gone could still find the lock held.
    EXPECT_EQ(FolderLock::take(root, ".lock", 1, first, error), FolderLock::Result::Taken) << error;
}

// What stands in the place of a lock file (a regular file is one) or of a folder the game needs
// is moved aside, never written through: nothing outside changes.
TEST_F(Files, WhatStandsInALocksOrAFoldersPlaceIsKeptAside) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // Each obstacle is made twice, once where the lock file goes and once where the folder goes. A
    // file is in order for the first and a folder for the second; the remaining kinds are wrong
    // for both.
    const std::vector<Case> cases = {
        {"a file", [&](const fs::path& p) { dir.write(p.lexically_relative(dir.path()), "x"); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a file outside", [&](const fs::path& p) { fs::create_symlink(outside / "secret.txt", p); }},
        {"a link to the folder outside", [&](const fs::path& p) { fs::create_directory_symlink(outside.path(), p); }},
        {"a dangling link outside", [&](const fs::path& p) { fs::create_symlink(outside / "new", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directory(root);
        c.make(root / ".lock");
        c.make(root / ".cache");
        const auto lockWas = fs::symlink_status(root / ".lock").type();
        const auto cacheWas = fs::symlink_status(root / ".cache").type();
        std::unique_ptr<engine::files::FolderLock> lock;
        std::string error;
        ASSERT_EQ(engine::files::FolderLock::take(root, ".lock", 1700000000, lock, error),
                  engine::files::FolderLock::Result::Taken)
            << error;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / ".lock")));
        // A regular file already there becomes the lock file, so nothing is moved. `exists` is
        // given a symlink_status so that even a dangling link under the aside name would count as
        // present, which `exists` on the path would miss.
        if (lockWas == fs::file_type::regular)
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / ".lock.corrupt-1700000000")));
        else EXPECT_EQ(fs::symlink_status(root / ".lock.corrupt-1700000000").type(), lockWas);
        ASSERT_TRUE(engine::files::makeRealFolder(root, ".cache", 1700000000));
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(root / ".cache")));
        // The mirror of the lock: a folder is kept in place, while the file that was good enough
        // for .lock is moved aside here.
        if (cacheWas == fs::file_type::directory)
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / ".cache.corrupt-1700000000")));
        else EXPECT_EQ(fs::symlink_status(root / ".cache.corrupt-1700000000").type(), cacheWas);
        std::vector<std::string> there;
        for (const auto& e : fs::directory_iterator(outside.path())) there.push_back(e.path().filename().string());
        // The whole listing is compared because a followed link could leave a new file here under
        // some other name, not only `new`.
        EXPECT_EQ(there, std::vector<std::string>{"secret.txt"});
        EXPECT_EQ(outside.read("secret.txt"), "root:x:0:0:root:/root:/bin/bash\n");
    }
}

TEST_F(Files, ATemporaryFileIsNewEachTimeAndNeverALink) {
    // Both requests use the same name while the first file is still there, so the engine has to
    // find a different path for the second. Each result carries an open descriptor, which the test
    // closes itself.
    auto a = engine::files::createTemporary(root, "review.jpg");
    auto b = engine::files::createTemporary(root, "review.jpg");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->path, b->path);
    EXPECT_EQ(a->path.parent_path(), root);
    // rfind from position 0 is a starts-with test. The prefix has the shape that
    // removeStaleTemporaries goes by, with the writer's pid in it: for pid 4321 it is
    // .review.jpg.tmp-4321- and the rest is left open.
    EXPECT_EQ(a->path.filename().string().rfind(".review.jpg.tmp-" + std::to_string(::getpid()) + "-", 0), 0u);
    struct stat st {};
    // The descriptor is asked and not the path, so the answer is about the file that was really
    // opened.
    ASSERT_EQ(::fstat(a->fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ::close(a->fd);
    ::close(b->fd);
    // The name has to be a single file name: empty, the two dot names and anything with a slash
    // give no file.
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(engine::files::createTemporary(root, bad)) << bad;
}

} // namespace
