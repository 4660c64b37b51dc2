// The asset generator and its manifest: every listed picture and sound exists in the build
// tree at its size and format, the pictures' named places agree with the screens' hit areas,
// the music loops are seamless, the catalogues name only listed pictures, and the generator
// is deterministic and redraws only what changed.
#include "Module/sound.h"
#include "Model/charaData.h"
#include "Model/stageData.h"
#include "Model/ticketModel.h"
#include "Module/number.h"
#include "engine/audio/DeviceFormat.h"
#include "support/TempDir.h"
#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/manifest.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tools::assetgen::Asset;
using tools::assetgen::Manifest;

namespace {

// The picture and sound tests read this finished build output; only the AssetGenerator tests run
// kGenerator themselves, into temporary folders.
const fs::path kAssets = fs::path(MIKEDAMA_BUILD_DIR) / "assets";
const fs::path kGenerator = fs::path(MIKEDAMA_BUILD_DIR) / "tools" / "assetgen" / "assetgen";

const Manifest& manifest() { return tools::assetgen::defaultManifest(); }

// A file that can't be opened gives an empty string, not an error. Two missing files would
// therefore compare equal, so a test that compares contents has to check for emptiness as well.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Wav {
    int channels = 0, rate = 0, bits = 0, format = 0;
    std::vector<int16_t> samples;
    // samples holds the values of all channels interleaved, hence the division by channels: 88200
    // values in 2 channels at 44100 per second last 1 second. Without a format chunk the rate and
    // channels are 0, and so is the length.
    double seconds() const { return rate && channels ? static_cast<double>(samples.size()) / channels / rate : 0; }
};

// Each byte is made unsigned first, because a plain char may be signed and a byte from 0x80 up
// would then spread ones over the higher bytes. The top byte is widened to 32 bits before its
// shift, which would overflow an int. The bytes 44 AC 00 00 give 0xAC44, which is 44100. The
// caller must make sure that at + 3 lies inside b.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Reads the chunks of a RIFF/WAVE file; leaves the result empty when it is not one.
Wav readWav(const fs::path& p) {
    Wav w;
    std::string b = readFile(p);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    // Chunks follow the 12-byte file header, each with a 4-byte id, a 4-byte size and then its
    // body. The loop goes on while a whole chunk header still fits.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        uint32_t size = le32(b, at + 4);
        // A chunk that claims more bytes than are left ends the reading and keeps what came before
        // it, so a cut-off data chunk yields no samples at all.
        if (at + 8 + size > b.size()) break;
        if (id == "fmt ") {
            // Offsets count from the chunk's start, its 8-byte header included: the body holds the
            // format code at 0, the channels at 2, the rate at 4 and the bits per sample at 14.
            // The byte rate and block size in between are skipped, since they follow from the
            // others.
            w.format = le16(b, at + 8);
            w.channels = le16(b, at + 10);
            w.rate = static_cast<int>(le32(b, at + 12));
            w.bits = le16(b, at + 22);
        } else if (id == "data") {
            // The body is taken as 16-bit values whatever bits says, in the machine's own byte
            // order, which is the file's on a little-endian machine. An odd last byte is dropped,
            // so the copy never runs past the samples.
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
        }
        // A body of odd length is followed by one padding byte that its size does not count: a
        // size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

struct RunResult {
    // The exit code of the run. It is -1 when the pipe could not be made or when a signal ended
    // the child, and 127 when the generator could not be started.
    int status = -1;
    std::string output;
};

// Runs the generator by argument vector (no shell) and collects what it prints.
RunResult runGenerator(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        // Standard output and standard error share the pipe, so output holds the progress counts
        // as well as the error messages the tests look for.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        std::string exe = kGenerator.string();
        argv.push_back(exe.data());
        // execv wants pointers to writable characters, so the arguments are copied into strings
        // the child may hand out. Those strings must live, and the vector must not grow, once the
        // pointers have been taken.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv failed. _exit leaves at once, without running the test program's
        // exit handlers or flushing the output buffers copied by fork, which would print their
        // text twice.
        _exit(127);
    }
    // The parent has to close its own writing end, or the read loop below would never see the end
    // of the output and would hang after the child is done.
    close(fds[1]);
    RunResult r;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waited for only after the pipe is drained: a child with more output than the pipe holds
    // blocks until someone reads, so waiting first could leave both stuck.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Sets up SDL_image's PNG and JPG support once for the whole suite instead of once per test.
class AssetPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    static void TearDownTestSuite() { IMG_Quit(); }
};

} // namespace

TEST(AssetManifest, ReadsEntriesAndAnswersTheGamesPathForms) {
    Manifest m = Manifest::parse(R"({"images": [{"path": "Images/a/b.png", "size": [10, 20], "kind": "badge"}],
                                     "sounds": [{"path": "Audio/SE/btn.mp3", "kind": "effect"},
                                                {"path": "Audio/x.mp3", "file": "Audio/x.ogg", "kind": "music"}]})");
    struct Case {
        const char* path;
        bool listed;
    };
    for (auto [path, listed] : {Case{"Images/a/b.png", true},
                                {"local://Images/a/b.png", true},
                                {"./Images/a/b.png", true},
                                {"Images/a/b.jpg", false},
                                {"a/b.png", false},
                                {"Audio/SE/btn.mp3", true},
                                {"Audio/SE/btn.wav", false}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(m.has(path), listed);
    }
    EXPECT_EQ(m.find("Images/a/b.png")->width, 10);
    EXPECT_EQ(m.find("Images/a/b.png")->height, 20);
    EXPECT_EQ(m.find("Audio/SE/btn.mp3")->file, "Audio/SE/btn.wav"); // a ".mp3" name is served as WAV
    // A file given in the entry wins over the WAV name worked out from the path.
    EXPECT_EQ(m.find("Audio/x.mp3")->file, "Audio/x.ogg");
}

TEST(AssetManifest, EachUnitPictureOfTheDigitsShowsItsUnitAsTheKanjiFormWritesIt) {
    // The pictures are named by the letter form (a file name can't hold the character) and
    // draw the character, so a digit row of the letter form reads like the kanji form.
    struct Case {
        int k;
        const char* letter;
        const char* shown;
    };
    // Each row ties three things together: the letter names the picture, the shown form is what it
    // draws, and the two forms of unit() must give exactly these. Unit 6 has no character of its
    // own, so both its forms are the letter e.
    for (auto [k, letter, shown] :
         {Case{1, "m", "万"}, {2, "o", "億"}, {3, "c", "兆"}, {4, "k", "京"}, {5, "d", "垓"}, {6, "e", "e"}}) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(Module::number::unit(k, true), letter);
        EXPECT_EQ(Module::number::unit(k, false), shown);
        const Asset* a = manifest().find(std::string("Images/number1/") + letter + ".png");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->kind, "glyph");
        EXPECT_EQ(a->entry.value("char", ""), shown);
    }
}

// The faults in turn: a path listed twice, no size, a width of 0, no path, a size that is not a
// pair, an entry that is not an object, and text that breaks off. Each must surface as
// std::runtime_error, whichever step of the parsing notices it, so that callers have one type to
// catch.
TEST(AssetManifest, RefusesBrokenEntries) {
    for (
        const char* text :
        {R"({"images": [{"path": "a.png", "size": [1, 1], "kind": "x"}, {"path": "a.png", "size": [2, 2], "kind": "x"}]})",
         R"({"images": [{"path": "a.png", "kind": "x"}]})",
         R"({"images": [{"path": "a.png", "size": [0, 5], "kind": "x"}]})",
         R"({"images": [{"size": [3, 3], "kind": "x"}]})",
         R"({"images": [{"path": "a.png", "size": "big", "kind": "x"}]})", R"({"images": [7]})", R"({"images": [)"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Manifest::parse(text), std::runtime_error);
    }
}

TEST_F(AssetPictures, EveryPictureIsBuiltAtItsSizeAndFormat) {
    size_t checked = 0;
    for (const Asset& a : manifest().assets()) {
        if (a.isSound) continue;
        SCOPED_TRACE(a.path);
        const fs::path file = kAssets / a.file;
        ASSERT_TRUE(fs::exists(file));
        // The first bytes are compared with what the extension promises, because IMG_Load goes by
        // the content and would just as well open a PNG saved under a .jpg name.
        std::string head = readFile(file).substr(0, 8);
        bool jpeg = file.extension() == ".jpg";
        EXPECT_EQ(head.substr(0, jpeg ? 2 : 4), jpeg ? std::string("\xFF\xD8") : std::string("\x89PNG"));
        SDL_Surface* s = IMG_Load(file.c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, a.width);
        EXPECT_EQ(s->h, a.height);
        SDL_FreeSurface(s);
        ++checked;
    }
    // Keeps the test from passing on a manifest that came out nearly empty, where the loop would
    // have little or nothing to check.
    EXPECT_GT(checked, 200u);
}

// Music is mono (the game streams it); effects and voices are at the device's format, so the
// game loads them without a conversion.
TEST(AssetFiles, EverySoundIs16BitPcmOfItsLengthAndTheEffectsAreAtTheDeviceFormat) {
    for (const Asset& a : manifest().assets()) {
        if (!a.isSound) continue;
        SCOPED_TRACE(a.path);
        Wav w = readWav(kAssets / a.file);
        // 1 is the code for plain PCM. A file that is missing or no WAVE leaves format at 0 and
        // stops the whole test here, before the checks on its samples.
        ASSERT_EQ(w.format, 1);
        EXPECT_EQ(w.bits, 16);
        if (a.kind == "music") {
            EXPECT_EQ(w.channels, 1);
            EXPECT_TRUE(w.rate == 22050 || w.rate == 44100) << w.rate;
        } else {
            EXPECT_EQ(w.channels, engine::deviceFormat::channels);
            EXPECT_EQ(w.rate, engine::deviceFormat::frequency);
            EXPECT_EQ(w.bits, engine::deviceFormat::bits);
        }
        // A length in the manifest is held to within 0.05 seconds. An entry without a positive one
        // only has to be longer than 0.05 seconds.
        if (a.seconds > 0) { EXPECT_NEAR(w.seconds(), a.seconds, 0.05); }
        EXPECT_GT(w.seconds(), 0.05);
        int peak = 0;
        // Worked out in int, so the lowest sample, -32768, counts as 32768 and is caught as
        // clipped. The loudest sample must lie above 8191, a quarter of full scale rounded down,
        // and below 32767.
        for (int16_t v : w.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 32767 / 4) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
    }
}

TEST(AssetFiles, TheSoundBankFindsEverySoundWithNineteenDifferentVoices) {
    const std::vector<std::string> names = Module::sound::soundPaths();
    EXPECT_EQ(names.size(), 4u + 7u + 19u);
    std::set<std::string> voices;
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(tools::assetgen::manifestHas(n));
        // The set holds whole file contents, not names, so two voices that came out identical fall
        // together and the count below drops under 19.
        if (n.find("/cat/") != std::string::npos) voices.insert(readFile(kAssets / manifest().find(n)->file));
    }
    EXPECT_EQ(voices.size(), 19u);
}

TEST(AssetFiles, MusicLoopsJoinWithoutAClick) {
    int loops = 0;
    for (const Asset& a : manifest().assets()) {
        if (a.kind != "music") continue;
        SCOPED_TRACE(a.path);
        ++loops;
        Wav w = readWav(kAssets / a.file);
        // More than 1000 samples give at least 1000 steps, enough for the index below to stand for
        // the top thousandth.
        ASSERT_GT(w.samples.size(), 1000u);
        EXPECT_GE(w.seconds(), 16);
        EXPECT_LE(w.seconds(), 30);
        // The step from the last sample back to the first is no bigger than the music's own steps.
        std::vector<int> steps;
        for (size_t i = 1; i < w.samples.size(); ++i) steps.push_back(std::abs(w.samples[i] - w.samples[i - 1]));
        // Puts in place the step that 99.9 percent of the others do not exceed, without sorting
        // them all: of 1000000 steps it is the one at index 999000. The largest step would be a
        // weaker limit, since a single stray jump in the music would then allow an equally large
        // one at the join.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        int usual = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(w.samples.back() - w.samples.front()), usual);
    }
    // An exact count, so adding or removing a piece of music in the manifest means changing it
    // here too.
    EXPECT_EQ(loops, 4);
}

TEST(AssetManifest, TheCataloguesNameOnlyListedPictures) {
    std::vector<std::string> paths = Model::charaData::picturePaths();
    for (const auto& p : Model::stageData::picturePaths()) paths.push_back(p);
    for (const auto& p : Model::ticketModel::picturePaths()) paths.push_back(p);
    // More than 75 names in the three catalogues together, so that lists that came back empty
    // cannot pass unnoticed.
    EXPECT_GT(paths.size(), 15u * 5);
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(tools::assetgen::manifestHas(p));
    }
}

TEST(AssetManifest, PicturesPutTheirButtonsWhereTheScreensTap) {
    // Centres and sizes of the hit areas the screens lay over these pictures, in the pictures'
    // own pixels (a picture centred on the 640-wide screen is offset by (640 - width) / 2).
    struct Case {
        const char* path;
        const char* region;
        double cx, cy, w, h;
    };
    // Each row gives a region's centre, then its size. The sums keep a base point and the offset
    // from it apart: "close" in adpop.png is centred on 290 + 245 = 535 and 210 - 160 = 50, so its
    // 90 by 90 box runs from 490 to 580 across and from 5 to 95 down. The numbers are written out
    // here, not read from the screens, so a hit area that moves needs its row changed as well.
    const Case cases[] = {
        {"Images/game/adpop.png", "close", 290 + 245, 210 - 160, 90, 90},
        {"Images/game/adpop.png", "watch", 290, 210 + 130, 400, 100},
        {"Images/game/open.png", "close", 320, 568 + 440, 300, 100},
        {"Images/game/open.png", "line", 80 + 115, 568 + 280 + 40, 230, 80},
        {"Images/game/open.png", "twitter", 330 + 115, 568 + 280 + 40, 230, 80},
        {"Images/game/btns.png", "play", 66, 55, 104, 110},
        {"Images/game/btns.png", "review", 190, 55, 104, 110},
        {"Images/game/btns.png", "share", 318, 55, 104, 110},
        {"Images/game/btns.png", "video", 443, 55, 104, 110},
        {"Images/game/btns.png", "ticket", 569, 55, 104, 110},
        {"Images/tutorial/1.png", "next", 280, 310 + 220, 380, 100},
        {"Images/tutorial/5.png", "next", 280, 310 + 220, 380, 100},
        {"Images/idolPage/popup.png", "close", 115, 773, 190, 110},
        {"Images/idolPage/popup.png", "levelup", 425, 773, 310, 110},
        {"Images/idolPage/popup.png", "twitter", 175, 680, 230, 60},
        {"Images/idolPage/popup.png", "line", 425, 680, 230, 60},
        {"Images/idolPage/itemPopup.png", "close", 110, 528, 180, 100},
        {"Images/idolPage/itemPopup.png", "get", 375, 528, 330, 100},
        {"Images/store/popup.png", "close", 510, 50, 100, 100},
        {"Images/store/popup.png", "buy", 150, 570, 240, 140},
        {"Images/store/popup3.png", "buy", 280, 605, 490, 126},
        {"Images/store/spBg1.png", "buy", 495, 76, 170, 60},
        {"Images/store/spItemBg.png", "buy", 495, 66, 150, 60},
        {"Images/store/stage.png", "buy", 505, 320, 170, 60},
        {"Images/store/reward.png", "get", 470, 63, 260, 90},
        {"Images/status/status.png", "review", 320, 563, 370, 90},
        {"Images/status/status.png", "twitter", 170, 675, 280, 90},
        {"Images/status/status.png", "line", 470, 675, 280, 90},
        {"Images/ads/popup.jpg", "webview", 310, 340 + 75, 600, 500},
        {"Images/ads/ads.png", "webview", 98, 90 + 14, 180, 150},
        {"server/images/review.jpg", "review", 300, 800 - 110, 540, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.region);
        const Asset* a = manifest().find(c.path);
        ASSERT_NE(a, nullptr);
        auto regions = tools::assetgen::regionsOf(*a);
        // Asked before the lookup by name below, which would make an empty region for a name that
        // is missing and report four wrong numbers instead of the real cause.
        ASSERT_TRUE(regions.count(c.region));
        const auto& r = regions[c.region];
        EXPECT_NEAR(r.cx(), c.cx, 1);
        EXPECT_NEAR(r.cy(), c.cy, 1);
        EXPECT_NEAR(r.w, c.w, 1);
        EXPECT_NEAR(r.h, c.h, 1);
        // The region must also lie wholly inside its picture. The checks above compare it only
        // with the expected box and would not notice a button hanging over the edge.
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, a->width);
        EXPECT_LE(r.y + r.h, a->height);
    }
}

// What SDL_image decodes from PNG bytes: its pixel format and the rows' pixels.
struct Decoded {
    uint32_t format = 0;
    std::vector<uint8_t> pixels;
};
Decoded decodePng(const std::vector<unsigned char>& bytes) {
    Decoded d;
    // The final 1 has SDL_image close the memory reader itself, also when decoding fails. The
    // reader does not copy the bytes, so they must stay alive during the call. A failed decode
    // returns a Decoded with no pixels and format 0.
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!s) return d;
    d.format = s->format->format;
    // Only the pixels of a row are kept. Rows may be padded up to pitch, and what the padding
    // holds means nothing, so comparing it could make equal pictures differ.
    const size_t row = static_cast<size_t>(s->w) * s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y) {
        const auto* at = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        d.pixels.insert(d.pixels.end(), at, at + row);
    }
    SDL_FreeSurface(s);
    return d;
}

TEST(AssetGenerator, PicturesDecodeToWhatCairosOwnPngWriterWouldGive) {
    // Every alpha with colours that round differently when straightened, and an opaque picture
    // (written without alpha by both).
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "translucent");
        // 256 columns give the translucent picture one column for each alpha from 0 to 255, and
        // the 8 rows give each alpha several colours.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 8);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
        // cairo gives the stride in bytes; divided by 4 it counts whole pixels, as the indexing
        // through the uint32_t pointer needs.
        const int stride = cairo_image_surface_get_stride(s) / 4;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 256; ++x) {
                // In the translucent picture, column 128 of row 0 has alpha 128, red 128 * 11 /
                // 255 = 5, green 128 * 200 / 255 = 100 and blue 0, stored as 0x80056400. Dividing
                // that red by its alpha again gives about 10 instead of 11, so an encoder that
                // rounds in another way than cairo shows up in the pixels.
                const uint32_t a = opaque ? 255 : x;
                // Premultiplied: no channel above its alpha.
                const uint32_t r = a * ((y * 37 + 11) % 256) / 255, g = a * ((y * 91 + 200) % 256) / 255, b = a * y / 7;
                data[y * stride + x] = a << 24 | r << 16 | g << 8 | b;
            }
        // The pixels were written behind cairo's back; this tells it to drop anything it may have
        // cached for the surface before the writers read it.
        cairo_surface_mark_dirty(s);
        std::vector<unsigned char> cairos;
        ASSERT_EQ(cairo_surface_write_to_png_stream(
                      s,
                      [](void* out, const unsigned char* bytes, unsigned int n) {
                          // cairo hands the bytes over in pieces, so each is appended. The
                          // function captures nothing, as a C callback must, and reaches the
                          // vector through the pointer passed along with it.
                          static_cast<std::vector<unsigned char>*>(out)->insert(
                              static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + n);
                          return CAIRO_STATUS_SUCCESS;
                      },
                      &cairos),
                  CAIRO_STATUS_SUCCESS);
        const Decoded ours = decodePng(tools::assetgen::encodePng(s)), theirs = decodePng(cairos);
        cairo_surface_destroy(s);
        // Without this, two pictures that both failed to decode would be equally empty and count
        // as the same.
        ASSERT_FALSE(theirs.pixels.empty());
        EXPECT_EQ(ours.format, theirs.format);
        // Pins down the format itself, not just that both agree: three bytes a pixel without alpha
        // for the opaque picture, four with alpha for the other.
        EXPECT_EQ(ours.format, opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_ABGR8888);
        EXPECT_TRUE(ours.pixels == theirs.pixels);
    }
}

TEST(AssetGenerator, DrawsTheSameBytesAgainAndRedrawsOnlyWhatChanged) {
    testsupport::TempDir dir("assetgen");
    const fs::path first = dir / "first", second = dir / "second";
    // Each filter is part of a path and picks out one asset, which gives the "6 made" expected
    // below. A new manifest entry whose path contains one of them would change that count.
    const std::vector<std::string> only = {"--only", "chara/normal/07", "--only", "number1/5",
                                           "--only", "Audio/SE/btn",    "--only", "Audio/cat/random4",
                                           "--only", "game/open.png",   "--only", "share/chara/3"};
    auto run = [&](const fs::path& out, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--manifest", tools::assetgen::defaultManifestPath().string(), "--out",
                                         out.string()};
        args.insert(args.end(), only.begin(), only.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return runGenerator(args);
    };
    RunResult a = run(first, {});
    ASSERT_EQ(a.status, 0) << a.output;
    EXPECT_NE(a.output.find("6 made"), std::string::npos) << a.output;
    // One job here, while the first run leaves the number to the generator: the bytes must not
    // depend on how the work is shared out.
    RunResult b = run(second, {"--jobs", "1"});
    ASSERT_EQ(b.status, 0) << b.output;
    for (const char* f : {"Images/chara/normal/07.png", "Images/number1/5.png", "Audio/SE/btn.wav",
                          "Audio/cat/random4.wav", "Images/game/open.png", "Images/share/chara/3.jpg"}) {
        SCOPED_TRACE(f);
        std::string bytes = readFile(first / f);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, readFile(second / f));
    }
    // The generator's own count of unchanged files is only a message; the time of the last write
    // shows that the file really was left alone.
    auto stamp = fs::last_write_time(first / "Images/game/open.png");
    RunResult again = run(first, {});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("0 made, 6 unchanged"), std::string::npos) << again.output;
    EXPECT_EQ(fs::last_write_time(first / "Images/game/open.png"), stamp);

    // A missing output is made again even though its entry did not change.
    fs::remove(first / "Images/number1/5.png");
    RunResult mend = run(first, {});
    ASSERT_EQ(mend.status, 0) << mend.output;
    EXPECT_NE(mend.output.find("1 made"), std::string::npos) << mend.output;
    // The copy from the second run serves as the reference, since the first run's own file has
    // just been removed.
    EXPECT_EQ(readFile(first / "Images/number1/5.png"), readFile(second / "Images/number1/5.png"));
}

TEST(AssetGenerator, ChangedAndRemovedEntriesFollowTheManifest) {
    testsupport::TempDir dir("assetgen");
    // Writes a manifest of two pictures in which only the colour of a.png varies, so whatever
    // differs between two runs comes from that one entry.
    auto write = [&](const std::string& color) {
        dir.write(
            "m.json",
            R"({"looks": {}, "images": [{"path": "Images/a.png", "size": [40, 20], "kind": "badge", "style": "multiplier",
                                "text": "x2", "color": ")" +
                color + R"("}, {"path": "Images/b.png", "size": [30, 30], "kind": "badge", "style": "count"}]})");
    };
    auto run = [&] { return runGenerator({"--manifest", (dir / "m.json").string(), "--out", (dir / "out").string()}); };
    write("#ff0000");
    ASSERT_EQ(run().status, 0);
    std::string red = dir.read("out/Images/a.png"), b = dir.read("out/Images/b.png");
    write("#0000ff");
    RunResult changed = run();
    ASSERT_EQ(changed.status, 0) << changed.output;
    EXPECT_NE(changed.output.find("1 made, 1 unchanged"), std::string::npos) << changed.output;
    EXPECT_NE(dir.read("out/Images/a.png"), red);
    EXPECT_EQ(dir.read("out/Images/b.png"), b);

    dir.write(
        "m.json",
        R"({"looks": {}, "images": [{"path": "Images/b.png", "size": [30, 30], "kind": "badge", "style": "count"}]})");
    // The same output folder is used again with a.png gone from the manifest. The generator has to
    // delete the picture it made earlier, or a stale file would stay in the build and hide that
    // the entry is missing.
    ASSERT_EQ(run().status, 0);
    EXPECT_FALSE(fs::exists(dir / "out/Images/a.png"));
    EXPECT_TRUE(fs::exists(dir / "out/Images/b.png"));
}

TEST(AssetGenerator, ReportsAFaultyEntryAndFailsTheBuild) {
    testsupport::TempDir dir("assetgen");
    // Two entries with different faults: a kind that nothing paints and a look that does not
    // exist. Both messages are expected from one run, so the generator must not stop at the first
    // fault.
    dir.write("m.json", R"({"looks": {}, "images": [{"path": "Images/a.png", "size": [40, 20], "kind": "nothing"},
                                                   {"path": "Images/b.png", "size": [30, 30], "kind": "cat", "look": "missing"}]})");
    RunResult r = runGenerator({"--manifest", (dir / "m.json").string(), "--out", (dir / "out").string()});
    // A generator that never started would also give a status other than 0, so it takes the two
    // messages below to show that it ran and found the faults.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("Images/a.png: no painter for kind nothing"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("no look cats/missing"), std::string::npos) << r.output;
}

TEST(AssetGenerator, DrawsAContactSheet) {
    testsupport::TempDir dir("assetgen");
    // Here the filter is a whole folder, and --sheet names one picture file to write in place of
    // the --out folder of the other runs.
    RunResult r = runGenerator({"--manifest", tools::assetgen::defaultManifestPath().string(), "--sheet",
                                (dir / "sheet.png").string(), "--only", "Images/chara/normal/"});
    ASSERT_EQ(r.status, 0) << r.output;
    IMG_Init(IMG_INIT_PNG);
    SDL_Surface* s = IMG_Load((dir / "sheet.png").c_str());
    ASSERT_NE(s, nullptr);
    // The layout is left open; the sheet only has to be wide, not a single small picture.
    EXPECT_GT(s->w, 1000);
    SDL_FreeSurface(s);
    IMG_Quit();
}
