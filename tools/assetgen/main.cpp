// assetgen: draws every picture and synthesises every sound that the manifest lists into the
// build tree, skipping outputs whose entry and generator are unchanged (a state file in the
// output folder); with --sheet it draws a contact sheet of the pictures instead.
#include "Canvas.h"
#include "Painters.h"
#include "Sound.h"
#include "manifest.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tools::assetgen;

namespace {

// An empty sheet path selects the normal build. jobs of 0 or less means one worker per hardware
// thread, up to 16; cell matters only for the sheet. Relative paths start from the working
// directory.
struct Options {
    fs::path manifest = "tools/assetgen/manifest.json";
    fs::path out = "build/assets";
    fs::path sheet;
    std::vector<std::string> only; // substrings of logical paths
    int jobs = 0;
    int cell = 180;
    bool force = false;
};

void usage() {
    std::cerr << "usage: assetgen [--manifest FILE] [--out DIR] [--only TEXT]... [--force] [--jobs N]\n"
                 "       assetgen [--manifest FILE] --sheet OUT.png [--only TEXT]... [--cell PIXELS]\n";
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own index, so the value is not read again as an option. Whatever
        // follows is taken, even text that begins with "--".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--manifest") o.manifest = value();
        else if (a == "--out") o.out = value();
        else if (a == "--sheet") o.sheet = value();
        else if (a == "--only") o.only.push_back(value());
        else if (a == "--jobs") o.jobs = std::stoi(value());
        else if (a == "--cell") o.cell = std::stoi(value());
        else if (a == "--force") o.force = true;
        else if (a == "--help" || a == "-h") return false;
        else throw std::runtime_error("unknown option " + a);
    }
    return true;
}

// Matching is by plain substring and one hit is enough; with no --only, everything is selected.
bool selected(const Options& o, const Asset& a) {
    if (o.only.empty()) return true;
    return std::any_of(o.only.begin(), o.only.end(),
                       [&](const std::string& s) { return a.path.find(s) != std::string::npos; });
}

// The generator's own bytes: a new build of it redraws everything.
uint64_t selfHash() {
    // On Linux this path leads to the running executable, so any rebuild that changes its bytes
    // changes the hash.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return hashText(bytes.str());
}

// Zero-padded to 16 digits, which fits the buffer with its terminator.
std::string hex(uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

bool isJpeg(const std::string& path) {
    auto ext = fs::path(path).extension().string();
    return ext == ".jpg" || ext == ".jpeg";
}

// The caller owns the returned surface and must destroy it. On failure both cairo objects are
// released here, since they have no destructors to do it.
cairo_surface_t* render(const Asset& a, const nlohmann::json& root, const Fonts& fonts) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.width, a.height);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    try {
        paintImage({cr, a, root, fonts});
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        throw;
    }
    // Cairo remembers the first error in the context and ignores later drawing, so one check after
    // painting is enough. It has to be read before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
    }
    return s;
}

void produceOne(const Asset& a, const nlohmann::json& root, const Fonts& fonts, const fs::path& out) {
    const std::string target = (out / a.file).string();
    if (a.isSound) {
        Samples s = synthesize(a);
        // A length of 0 in the manifest skips this check. Otherwise 2.0 s declared and 2.06 s
        // rendered is an error, raised before the target file is touched.
        if (a.seconds > 0 && std::fabs(s.seconds() - a.seconds) > 0.05)
            throw std::runtime_error("renders " + std::to_string(s.seconds()) + " s, manifest says " +
                                     std::to_string(a.seconds));
        writeSound(a, s, target);
        return;
    }
    cairo_surface_t* s = render(a, root, fonts);
    try {
        // JPEG has no alpha channel, hence the matte colour, white unless the entry sets one.
        // Other extensions are written as PNG.
        if (isJpeg(a.file))
            writeJpeg(s, target, a.entry.value("quality", 90), colorOf(a.entry, "matte", palette::white));
        else writePng(s, target);
    } catch (...) {
        cairo_surface_destroy(s);
        throw;
    }
    cairo_surface_destroy(s);
}

// Every fault names the asset it belongs to.
void produce(const Asset& a, const nlohmann::json& root, const Fonts& fonts, const fs::path& out) {
    try {
        produceOne(a, root, fonts, out);
    } catch (const std::exception& e) { throw std::runtime_error(a.path + ": " + e.what()); }
}

// Adds the asset's path to a failure, as produce does, because parallel reports messages without
// saying which index failed. Ownership of the surface passes to the caller.
cairo_surface_t* renderNamed(const Asset& a, const nlohmann::json& root, const Fonts& fonts) {
    try {
        return render(a, root, fonts);
    } catch (const std::exception& e) { throw std::runtime_error(a.path + ": " + e.what()); }
}

// Runs fn(i) for i in [0, n) on a few threads; the first error is rethrown after all finish.
template <class Fn> void parallel(size_t n, int jobs, Fn fn) {
    // Workers draw indices from this shared counter, so each index is handled once and a slow
    // asset doesn't hold up the others.
    std::atomic<size_t> next{0};
    std::mutex m;
    std::vector<std::string> errors;
    auto worker = [&] {
        for (size_t i; (i = next++) < n;) {
            // An exception leaving a thread's function would end the program. Catching it here
            // also lets the remaining assets run, and their messages are gathered into one error.
            try {
                fn(i);
            } catch (const std::exception& e) {
                std::lock_guard lock(m);
                errors.push_back(e.what());
            }
        }
    };
    // hardware_concurrency may return 0 when it can't tell, so the count is at least 1. The
    // calling thread is one of the workers: 4 jobs start 3 threads.
    int count = jobs > 0 ? jobs : std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (int t = 1; t < count; ++t) threads.emplace_back(worker);
    worker();
    // After the joins nobody else touches errors, so it is read without the lock.
    for (auto& t : threads) t.join();
    if (!errors.empty()) {
        // Threads finish in varying order; sorting keeps the report the same from run to run.
        std::sort(errors.begin(), errors.end());
        std::string all;
        for (const auto& e : errors) all += "\n  " + e;
        throw std::runtime_error(std::to_string(errors.size()) + " asset(s) failed:" + all);
    }
}

// A grid of every selected picture over a checkerboard, each labelled with its path and size.
void drawSheet(const Options& o, const Manifest& m, const Fonts& fonts) {
    // These point into the manifest's own vector, so the manifest must outlive them unchanged.
    std::vector<const Asset*> images;
    for (const Asset& a : m.assets())
        if (!a.isSound && selected(o, a)) images.push_back(&a);
    if (images.empty()) throw std::runtime_error("no pictures selected for the sheet");
    // Each worker fills its own slot, so no lock is needed. Slots still null mark pictures that
    // were not rendered, which the cleanup below relies on.
    std::vector<cairo_surface_t*> surfaces(images.size(), nullptr);
    try {
        parallel(images.size(), o.jobs, [&](size_t i) { surfaces[i] = renderNamed(*images[i], m.root(), fonts); });
    } catch (...) {
        for (auto* s : surfaces)
            if (s) cairo_surface_destroy(s);
        throw;
    }

    const int cell = o.cell, label = 30, pad = 8;
    // Keeps the sheet near 2400 pixels wide. With cell 180 that is 2400 / 188 = 12 columns, and 25
    // pictures need (25 + 11) / 12 = 3 rows, making a sheet of 2264 by 662.
    const int cols = std::max(1, std::min<int>(static_cast<int>(images.size()), 2400 / (cell + pad)));
    const int rows = static_cast<int>((images.size() + cols - 1) / cols);
    const int W = cols * (cell + pad) + pad, H = rows * (cell + label + pad) + pad;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(sheet);
    setColor(cr, {0.93, 0.92, 0.9});
    cairo_paint(cr);
    for (size_t i = 0; i < images.size(); ++i) {
        const Asset& a = *images[i];
        double x = pad + static_cast<double>(i % cols) * (cell + pad);
        double y = pad + static_cast<double>(i / cols) * (cell + label + pad);
        // The checkerboard shows through transparent parts. Squares at the edge are trimmed to the
        // cell: with cell 100 the last one is 4 pixels wide.
        for (int cy = 0; cy < cell; cy += 12)
            for (int cx = 0; cx < cell; cx += 12) {
                cairo_rectangle(cr, x + cx, y + cy, std::min(12, cell - cx), std::min(12, cell - cy));
                setColor(cr, ((cx + cy) / 12) % 2 ? Color{0.8, 0.8, 0.82} : Color{0.97, 0.97, 0.97});
                cairo_fill(cr);
            }
        // Fits the picture in the cell, keeping its proportions and enlarging at most 4 times. A
        // 20x10 icon in a 180 cell becomes 80x40, centred with 50 pixels to its left.
        double scale =
            std::min(4.0, std::min(static_cast<double>(cell) / a.width, static_cast<double>(cell) / a.height));
        cairo_save(cr);
        cairo_translate(cr, x + (cell - a.width * scale) / 2, y + (cell - a.height * scale) / 2);
        cairo_scale(cr, scale, scale);
        // The source is set after the scaling so that it is scaled too. The filter belongs to the
        // pattern this call creates, so it must be set afterwards.
        cairo_set_source_surface(cr, surfaces[i], 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        std::string name = a.path.rfind("Images/", 0) == 0 ? a.path.substr(7) : a.path;
        TextStyle st;
        st.size = 11;
        st.bold = false;
        st.align = -1;
        drawText(cr, fonts, name, x, y + cell + 12, st);
        drawText(cr, fonts, std::to_string(a.width) + "x" + std::to_string(a.height), x, y + cell + 25, st);
        // The pixels are already on the sheet, so each picture is freed as soon as it is drawn.
        cairo_surface_destroy(surfaces[i]);
    }
    cairo_destroy(cr);
    writePng(sheet, o.sheet.string());
    cairo_surface_destroy(sheet);
    std::cout << "assetgen: sheet of " << images.size() << " pictures -> " << o.sheet.string() << "\n";
}

// Anything other than a JSON object becomes an empty one, because the key lookup in run throws on
// other types. An empty state means everything selected is made again.
nlohmann::json readState(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return nlohmann::json::object();
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        return j.is_object() ? j : nlohmann::json::object();
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json::object(); // a torn state file only costs a full redraw
    }
}

void writeState(const fs::path& file, const nlohmann::json& state) {
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp);
        out << state.dump(1) << "\n";
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, file);
}

int run(const Options& o) {
    const Manifest m = Manifest::load(o.manifest);
    const Fonts fonts;
    if (!o.sheet.empty()) {
        drawSheet(o, m, fonts);
        return 0;
    }
    fs::create_directories(o.out);
    const fs::path stateFile = o.out / ".assetgen-state.json";
    nlohmann::json state = readState(stateFile);
    // What all outputs depend on: the generator, the font and the manifest's "looks". A change in
    // any of them gives every asset a new key.
    const std::string shared = hex(selfHash()) + fonts.file() + m.root().value("looks", nlohmann::json()).dump();

    std::vector<const Asset*> todo;
    std::vector<std::string> keys;
    size_t unchanged = 0;
    for (const Asset& a : m.assets()) {
        if (!selected(o, a)) continue;
        // The JSON library keeps object members sorted by name, so reordering or reindenting an
        // entry leaves its key alone while a changed value does not.
        std::string key = hex(hashText(shared + a.entry.dump()));
        // The file must also exist, so an output deleted by hand is made again even though its key
        // matches.
        if (!o.force && state.value(a.file, "") == key && fs::exists(o.out / a.file)) {
            ++unchanged;
            continue;
        }
        todo.push_back(&a);
        keys.push_back(key);
    }
    // Chars rather than bools: vector<bool> packs flags into shared bytes, and workers setting
    // neighbours would race.
    std::vector<char> done(todo.size(), 0);
    // The error is held back so that finished assets still get their keys recorded and need not be
    // made again next time.
    std::string failure;
    try {
        parallel(todo.size(), o.jobs, [&](size_t i) {
            produce(*todo[i], m.root(), fonts, o.out);
            done[i] = 1;
        });
    } catch (const std::exception& e) { failure = e.what(); }
    // Runs after the workers have joined, so state is changed by one thread. A failed asset keeps
    // whatever key it had before.
    for (size_t i = 0; i < todo.size(); ++i)
        if (done[i]) state[todo[i]->file] = keys[i];
    // Files of entries that left the manifest go too (only those this tool wrote).
    if (o.only.empty()) {
        // Names are collected first because erasing while iterating would invalidate the iterator.
        // They are compared with the whole manifest, not just the assets made in this run.
        std::vector<std::string> gone;
        for (auto it = state.begin(); it != state.end(); ++it) {
            bool listed =
                std::any_of(m.assets().begin(), m.assets().end(), [&](const Asset& a) { return a.file == it.key(); });
            if (!listed) gone.push_back(it.key());
        }
        for (const auto& f : gone) {
            // A file that can't be removed, or is already gone, doesn't stop the run; its state
            // entry is dropped either way.
            std::error_code ec;
            fs::remove(o.out / f, ec);
            state.erase(f);
        }
    }
    writeState(stateFile, state);
    // Thrown only after the state is written, so main still reports the failure and exits with 1.
    if (!failure.empty()) throw std::runtime_error(failure);
    std::cout << "assetgen: " << todo.size() << " made, " << unchanged << " unchanged -> " << o.out.string() << "\n";
    return 0;
}

} // namespace

// Exit codes are 0 for success, 1 for any reported error, bad options included, and 2 when help
// was asked for.
int main(int argc, char** argv) {
    try {
        Options o;
        if (!parse(argc, argv, o)) {
            usage();
            return 2;
        }
        return run(o);
    } catch (const std::exception& e) {
        std::cerr << "assetgen: " << e.what() << "\n";
        return 1;
    }
}
