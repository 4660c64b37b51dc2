// The image constructor against real files and the stand-in server on loopback: resource and
// "local://" names, the download cache in the temporary folder (first use downloads, later uses
// do not, failed answers leave nothing), shared transfers, placeholders, and cache names that
// never leave the temporary folder.
#include "Module/display.h"

#include "App.h"
#include "engine/Engine.h"
#include "support/Png.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using gameserver::Script;
using Module::display;
using testsupport::TestApp;
using testsupport::TestAppOptions;

namespace {

// The colour is the same for every file, as the tests look only at sizes, positions and whether a
// file exists.
void writePng(const fs::path& path, int w, int h) { testsupport::writePng(path, w, h, {200, 120, 40, 255}); }

// Every file below a folder, as paths relative to it (hidden temporary files included).
std::vector<std::string> filesIn(const fs::path& root) {
    // The root must exist, or the iterator throws. Sorting makes the result independent of the
    // order in which the file system lists entries, so tests can compare it with a fixed list.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets its own TestApp, so its request counts and its cache folder don't mix with those
// of another test.
struct Images : ::testing::Test {
    TestApp t;
    display& images() { return t.app().require<display>(); }
    fs::path temporary() const { return t.dir() / "temporary"; }
    fs::path resource() const { return t.dir() / "resource"; }
    engine::Group& stage() { return t.engine().stage(); }
    // Frames until no transfer of the cache runs.
    bool settle() {
        // Waits for both the cache's own count and the engine's HTTP requests to reach zero.
        // Callers assert the result, so a transfer that hangs fails the test instead of blocking
        // it.
        return t.pumpUntil([&] { return images().downloading() == 0 && t.engine().http.running() == 0; }, 600);
    }
    // Tells the two results of newImage apart. A picture still to be downloaded comes back as a
    // Group that later receives it as a child, while one already on disk comes back as an Image. A
    // null input gives null.
    static std::shared_ptr<engine::Group> asGroup(const engine::DisplayObjectRef& o) {
        return std::dynamic_pointer_cast<engine::Group>(o);
    }
};

} // namespace

TEST(ImageCacheName, PlainBaseNamesStayOthersBecomeAHashWithTheirExtension) {
    // Forty lower-case hex digits, then an optional extension of letters and digits only.
    const std::regex hashed("[0-9a-f]{40}(\\.[A-Za-z0-9]+)?");
    struct Case {
        std::string url;
        std::string name; // "#" + extension: a hash with that extension
    };
    const std::string longName(200, 'a');
    // An empty expected name means the path isn't taken as a remote URL, which includes the
    // upper-case scheme. A trailing ".dds" is dropped. A query, a fragment, an escape, a space, a
    // leading dot or an overlong name leads to a hash. The extension survives only if it is plain:
    // ".p!g" is lost.
    for (const auto& c : std::vector<Case>{
             {"http://h/images/review.jpg", "review.jpg"},
             {"https://h/a/b/cat_1-x.png", "cat_1-x.png"},
             {"http://h/tex/cat.png.dds", "cat.png"},
             {"http://h/images/..", "#"},
             {"http://h/images/.", "#"},
             {"http://h/images/", "#"},
             {"http://h", "#"},
             {"http://h/.hidden.png", "#.png"},
             {"http://h/a%20b.png", "#.png"},
             {"http://h/a b.jpg", "#.jpg"},
             {"http://h/x.png?f=/../../evil.png", "#.png"},
             {"http://h/x.png#/../y.png", "#.png"},
             {"http://h/%2e%2e%2fescape.png", "#.png"},
             {"http://h/" + longName + ".png", "#.png"},
             {"http://h/x.p!g", "#"},
             {"local://a.png", ""},
             {"HTTP://h/a.png", ""},
             {"a.png", ""},
         }) {
        SCOPED_TRACE(c.url);
        const std::string got = display::cacheName(c.url);
        if (c.name.empty() || c.name[0] != '#') {
            EXPECT_EQ(got, c.name);
            continue;
        }
        EXPECT_TRUE(std::regex_match(got, hashed)) << got;
        // What follows the 40 digits must be the extension: "#.png" expects ".png", and a bare "#"
        // expects nothing.
        EXPECT_EQ(got.substr(40), c.name.substr(1));
        EXPECT_EQ(got.find('/'), std::string::npos);
    }
    // A hash tells URLs apart and is stable.
    EXPECT_EQ(display::cacheName("http://h/a b.png"), display::cacheName("http://h/a b.png"));
    // The file part is the same and only the host differs, so the hash covers more than the file
    // name. Plain names behave differently: they are shared across hosts.
    EXPECT_NE(display::cacheName("http://h/a b.png"), display::cacheName("http://g/a b.png"));
}

TEST_F(Images, LocalPrefixAndPlainNameLoadTheSameResourceAndNothingOutsideIt) {
    writePng(resource() / "Images/cat.png", 30, 20);
    // A real picture one level above the resource folder. The refusals below therefore come from
    // where it lies, not from its absence.
    writePng(t.dir() / "outside.png", 10, 10);
    auto plain = std::dynamic_pointer_cast<engine::Image>(images().newImage("Images/cat.png", 5, 7));
    auto local = std::dynamic_pointer_cast<engine::Image>(images().newImage(stage(), "local://Images/cat.png"));
    ASSERT_TRUE(plain && local);
    // Both spellings end at one path, so the prefix is not part of the file name.
    EXPECT_EQ(plain->path(), local->path());
    EXPECT_EQ(plain->contentBounds().xMin, 5);
    EXPECT_EQ(plain->contentBounds().yMin, 7);
    EXPECT_EQ(plain->width(), 30);

    // "local://" is the resource folder's even when another folder is named.
    Module::newImageOptions o;
    o.image = "local://Images/cat.png";
    o.dir = engine::Folder::Documents;
    EXPECT_TRUE(images().newImage(o));

    // Counted after the successful constructions, so that any later change comes from the refused
    // ones.
    const size_t before = stage().numChildren();
    EXPECT_FALSE(images().newImage("local://../outside.png"));
    EXPECT_FALSE(images().newImage("../outside.png"));
    // An absolute path is refused just like one that climbs out with "..".
    EXPECT_FALSE(images().newImage((t.dir() / "outside.png").string()));
    EXPECT_FALSE(images().newImage("Images/missing.png"));
    EXPECT_EQ(stage().numChildren(), before); // nothing inserted for a picture that isn't there
}

TEST_F(Images, FirstUseDownloadsLaterUsesReadTheCache) {
    const std::string url = t.server().url("images/cat.png");
    auto first = asGroup(images().newImage(stage(), url, 10, 20));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->numChildren(), 0u); // an empty placeholder at once
    ASSERT_TRUE(settle());
    EXPECT_EQ(t.server().count("images/cat.png"), 1u);
    ASSERT_EQ(first->numChildren(), 1u);
    // The cached file carries the URL's base name, without its "images" folder.
    EXPECT_EQ(filesIn(temporary()), std::vector<std::string>{"cat.png"});

    auto second = std::dynamic_pointer_cast<engine::Image>(images().newImage(stage(), url, 10, 20));
    ASSERT_TRUE(second); // a finished picture at once
    EXPECT_EQ(second->contentBounds().xMin, 10);
    EXPECT_EQ(second->contentBounds().yMin, 20);
    // Another host and folder with the same file name is served by the same file.
    auto other = std::dynamic_pointer_cast<engine::Image>(images().newImage("http://127.0.0.1:1/elsewhere/cat.png"));
    // Nothing could be fetched from that address, so getting an Image at once shows that the
    // lookup went by "cat.png" alone.
    EXPECT_TRUE(other);
    // Gives any unwanted transfer time to reach the server before the requests are counted.
    settle();
    EXPECT_EQ(t.server().count("images/cat.png"), 1u);
}

TEST_F(Images, RequestsForOnePictureWhileItDownloadsShareOneTransfer) {
    const std::string url = t.server().url("images/shared.png");
    // The delayed answer keeps the transfer running while the next two calls ask for the same URL.
    t.server().script("images/shared.png", Script::withStatus(200).afterMs(50));
    auto a = asGroup(images().newImage(url));
    auto b = asGroup(images().newImage(url));
    int done = 0;
    images().checkDownload(url, [&] { ++done; });
    // Three callers, one transfer. When it ends, both placeholders are filled and the callback is
    // told once.
    EXPECT_EQ(images().downloading(), 1u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(t.server().count("images/shared.png"), 1u);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->numChildren(), 1u);
    EXPECT_EQ(b->numChildren(), 1u);
}

TEST_F(Images, AFailedAnswerLeavesNoFileAndTheNextUseTriesAgain) {
    for (auto [status, script] : {std::pair{404, Script::reply(404, "{}")}, {500, Script::withStatus(500)}}) {
        SCOPED_TRACE(status);
        const std::string name = "fail-" + std::to_string(status) + ".png";
        t.server().script("images/" + name, script);
        const std::string url = t.server().url("images/" + name);
        // The two callbacks differ: onComplete needs a picture, while done only needs an answer,
        // even a 404 or a 500.
        int completed = 0, done = 0;
        Module::newImageOptions o;
        o.image = url;
        o.onComplete = [&] { ++completed; };
        auto holder = asGroup(images().newImage(o));
        images().checkDownload(url, [&] { ++done; }); // an answer came: done is told
        ASSERT_TRUE(settle());
        // onComplete runs from a short timer after the picture appears, so time has to pass before
        // its silence means anything.
        t.advance(50);
        EXPECT_EQ(holder->numChildren(), 0u); // the placeholder stays empty
        EXPECT_EQ(completed, 0);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(filesIn(temporary()).empty());
        EXPECT_FALSE(images().cached(url));

        // The script is used up: the next construction downloads again and gets the picture.
        auto again = asGroup(images().newImage(url));
        ASSERT_TRUE(again);
        ASSERT_TRUE(settle());
        EXPECT_EQ(t.server().count("images/" + name), 2u);
        EXPECT_EQ(again->numChildren(), 1u);
        // The retry has put the picture in the cache. Removing it lets the next round check again
        // for an empty folder.
        fs::remove(temporary() / name);
    }
}

TEST_F(Images, NoAnswerTellsNobodyLeavesNothingAndTheNextUseTriesAgain) {
    const std::string url = "http://127.0.0.1:1/images/unreachable.png"; // nothing listens there
    // The host must be allowed, otherwise no transfer would start and the test would pass without
    // having tried to connect.
    t.app().settings().set("allowed_hosts", {"127.0.0.1:1"});
    int done = 0;
    auto holder = asGroup(images().newImage(url));
    images().checkDownload(url, [&] { ++done; });
    ASSERT_TRUE(settle());
    // Here done stays silent, in contrast to an error status, which counts as an answer.
    EXPECT_EQ(done, 0);
    EXPECT_EQ(holder->numChildren(), 0u);
    EXPECT_TRUE(filesIn(temporary()).empty());
    images().newImage(url);
    EXPECT_EQ(images().downloading(), 1u); // a new transfer, not a remembered failure
}

TEST_F(Images, ALatePictureLandsWhereACachedOneWould) {
    const std::string url = t.server().url("images/late.png"); // the server draws 200 x 200
    // All three placeholders start at (40, 60) and share one URL. They differ only in what the
    // caller does to x before the picture arrives.
    auto alone = asGroup(images().newImage(stage(), url, 40, 60));
    auto movedX = asGroup(images().newImage(stage(), url, 40, 60));
    auto sameX = asGroup(images().newImage(stage(), url, 40, 60));
    movedX->x = 320; // the caller places the picture's centre there
    sameX->x = 40;   // the creation value: counts as left alone
    ASSERT_TRUE(settle());
    // Measures the picture inside the placeholder, since that is what ends up on screen.
    auto box = [](const std::shared_ptr<engine::Group>& g) { return g->child(0)->contentBounds(); };
    ASSERT_EQ(alone->numChildren(), 1u);
    EXPECT_EQ(box(alone).xMin, 40);
    EXPECT_EQ(box(alone).yMin, 60);
    ASSERT_EQ(movedX->numChildren(), 1u);
    // A changed x is taken as the centre: 320 less half of 200 puts the left edge at 220. The
    // untouched y still means the top edge, so it stays at 60.
    EXPECT_EQ(box(movedX).xMin, 320 - 100);
    EXPECT_EQ(box(movedX).yMin, 60);
    // Writing the original value back can't be told from not writing, so 40 remains the left edge
    // and doesn't become the centre.
    EXPECT_EQ(box(sameX).xMin, 40);
}

TEST_F(Images, APlaceholderRemovedBeforeItsPictureComesStillCachesTheFile) {
    const std::string url = t.server().url("images/gone.png");
    int completed = 0;
    Module::newImageOptions o;
    o.image = url;
    o.onComplete = [&] { ++completed; };
    // Removed before any frame has run, so the download finishes with no placeholder on the stage
    // to fill.
    images().newImage(o)->removeSelf();
    ASSERT_TRUE(settle());
    t.advance(50);
    EXPECT_EQ(completed, 0);
    // The transfer belongs to the cache and not to the placeholder, so the file is kept for the
    // next use.
    EXPECT_TRUE(images().cached(url));
}

TEST_F(Images, OnCompleteRunsOneMillisecondAfterThePictureExistsNeverInside) {
    writePng(resource() / "pic.png", 8, 8);
    const std::string remote = t.server().url("images/oncomplete.png");
    // Called without a callback, checkDownload simply fills the cache. This prepares the second of
    // the three sources below: a resource, a cached file and a picture still to be downloaded.
    images().checkDownload(t.server().url("images/cached.png"));
    ASSERT_TRUE(settle());
    for (std::string path : {std::string("pic.png"), t.server().url("images/cached.png"), remote}) {
        SCOPED_TRACE(path);
        int completed = 0;
        Module::newImageOptions o;
        o.image = path;
        o.onComplete = [&] { ++completed; };
        ASSERT_TRUE(images().newImage(o));
        // Still zero when newImage returns, even for a picture already on disk, so a caller can
        // finish its own setup before the callback runs.
        EXPECT_EQ(completed, 0);
        ASSERT_TRUE(t.pumpUntil([&] { return completed > 0; }, 600));
        // The extra time would expose a second call.
        t.advance(100);
        EXPECT_EQ(completed, 1);
    }
}

TEST(ImageCacheHttps, HttpsPicturesAreDownloadedLikeHttpOnes) {
    // Builds its own app instead of using the fixture, because HTTPS has to be chosen when the
    // TestApp is constructed.
    TestApp secure(TestAppOptions{.https = true});
    const std::string url = secure.server().url("images/secure.png");
    // Makes sure the address really is an HTTPS one, without which the rest would prove nothing
    // about it.
    ASSERT_EQ(url.rfind("https://", 0), 0u);
    auto& cache = secure.app().require<display>();
    auto holder = std::dynamic_pointer_cast<engine::Group>(cache.newImage(url));
    ASSERT_TRUE(holder);
    ASSERT_TRUE(secure.pumpUntil([&] { return cache.downloading() == 0; }, 600));
    EXPECT_EQ(holder->numChildren(), 1u);
    EXPECT_TRUE(fs::exists(secure.dir() / "temporary" / "secure.png"));
}

TEST_F(Images, AServerNamedPathNeverLeavesTheTemporaryFolder) {
    // A query that reads like a path: stored under a hash inside the folder.
    const std::string url = t.server().url("images/x.png") + "?n=/../../../escaped.png";
    auto holder = asGroup(images().newImage(url));
    ASSERT_TRUE(settle());
    EXPECT_EQ(holder->numChildren(), 1u);
    EXPECT_EQ(filesIn(temporary()), std::vector<std::string>{display::cacheName(url)});
    // Searches the whole test folder, not just the cache, to catch a file written further up.
    for (auto& e : fs::recursive_directory_iterator(t.dir().path()))
        EXPECT_NE(e.path().filename(), "escaped.png") << e.path();

    // A link in the cache that points outside is neither shown nor written through.
    const fs::path outside = t.dir() / "outside.png";
    writePng(outside, 4, 4);
    // The size is noted before the link is made, so that a write through the link would show as a
    // change.
    const auto sizeBefore = fs::file_size(outside);
    fs::create_symlink(outside, temporary() / "evil.png");
    const std::string evil = t.server().url("images/evil.png");
    EXPECT_FALSE(images().cached(evil));
    auto placeholder = asGroup(images().newImage(evil));
    ASSERT_TRUE(placeholder);
    settle();
    // The link blocks the name altogether: no request is sent, and the placeholder stays empty.
    EXPECT_EQ(t.server().count("images/evil.png"), 0u);
    EXPECT_EQ(placeholder->numChildren(), 0u);
    EXPECT_EQ(fs::file_size(outside), sizeBefore);
}

TEST_F(Images, PicturesComeOnlyFromTheServerOrAnAllowedHost) {
    // Another stand-in on another port: a host the settings don't name.
    gameserver::GameServer other;
    ASSERT_TRUE(other.start()) << other.error();
    int done = 0;
    // A refused host still yields a placeholder, so callers get an object to position either way.
    auto holder = asGroup(images().newImage(other.url("images/far.png")));
    ASSERT_TRUE(holder);
    images().checkDownload(other.url("images/far.png"), [&] { ++done; });
    // Checked before any frame runs: the transfer is refused at the call, not cancelled later.
    EXPECT_EQ(images().downloading(), 0u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(other.count("images/far.png"), 0u);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(holder->numChildren(), 0u);
    // Named in allowed_hosts, it is fetched like the server's own.
    t.app().settings().set("allowed_hosts", {other.address()});
    images().checkDownload(other.url("images/far.png"), [&] { ++done; });
    ASSERT_TRUE(settle());
    // One and not two: the callback given while the host was refused was dropped, not kept for a
    // later success.
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(images().cached(other.url("images/far.png")));
}

TEST_F(Images, APictureOverTheDownloadCapIsNoAnswerAndLeavesNothing) {
    t.app().settings().set("download_max_bytes", 1000);
    const std::string url = t.server().url("images/capped.png");
    // The body is 5000 bytes against a cap of 1000, under a status of 200. The script is set to
    // repeat, so the second request below gets the very same answer.
    t.server().script("images/capped.png", Script::reply(200, std::string(5000, 'x'), "image/png").always());
    int done = 0;
    auto holder = asGroup(images().newImage(url));
    images().checkDownload(url, [&] { ++done; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(t.server().count("images/capped.png"), 1u);
    // Going over the cap is treated like a lost connection and not like an error status, so done
    // isn't told.
    EXPECT_EQ(done, 0);
    EXPECT_EQ(holder->numChildren(), 0u);
    EXPECT_TRUE(filesIn(temporary()).empty());
    // 1 << 20 is 1048576 bytes, well above 5000, so only the cap has changed between the two
    // attempts.
    t.app().settings().set("download_max_bytes", 1 << 20);
    images().checkDownload(url, [&] { ++done; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(done, 1);
}

TEST_F(Images, CheckDownloadOfAPathThatIsNotAUrlCallsDoneAtOnceAndTouchesNothing) {
    int done = 0;
    images().checkDownload("Images/cat.png", [&] { ++done; });
    // No frames are run first, so the callback must have come from inside the call itself.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(images().downloading(), 0u);
    EXPECT_TRUE(filesIn(temporary()).empty());
}
