// The older library functions nothing calls: each one's main path, and the download helpers that
// refuse on this desktop instead of blocking or reading globals the game never sets.
#include "Module/legacy.h"
#include "engine/Engine.h"
#include "module_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <optional>

using namespace Module::legacy;

// The expected texts are clock times and weekdays, so the zone is fixed first; tzset makes the C
// library take up the new TZ.
TEST(Legacy, TimeTexts) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(dayOfWeek(0), "木"); // 1970-01-01 was a Thursday
    // Three days after that Thursday is a Sunday.
    EXPECT_EQ(dayOfWeek(3 * 86400), "日");
    struct Case {
        double seconds;
        const char* text;
    };
    // Hours are dropped and not shown: 3670 seconds are 61 minutes and 10 seconds, which come out
    // as 1:10, the same text that 70 seconds would give.
    for (const Case& c : {Case{65, "1:05"}, Case{0, "0:00"}, Case{3599, "59:59"}, Case{3600 + 70, "1:10"}})
        EXPECT_EQ(changeSeconds(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(diffTime2("2024-03-09 07:05:59"), "03.09 07:05");
    EXPECT_EQ(diffTime3("2024-03-09 07:05:59"), "07:05");
    // Text that doesn't parse as a date gives an empty string, not an error.
    EXPECT_EQ(diffTime2("yesterday"), "");
}

TEST(Legacy, CountingHexAndRandomValues) {
    EXPECT_EQ(countSpecificCharacterInString("ねこねこねこ", "ねこ"), 3);
    EXPECT_EQ(countSpecificCharacterInString("aaaa", "aa"), 2); // never overlapping
    // Counting stops at 100, although there are 500 matches.
    EXPECT_EQ(countSpecificCharacterInString(std::string(500, 'x'), "x"), 100);
    // An empty text and an empty search string both throw instead of counting as 0.
    EXPECT_THROW(countSpecificCharacterInString("", "x"), std::logic_error);
    EXPECT_THROW(countSpecificCharacterInString("x", ""), std::logic_error);
    // Six bytes of UTF-8, three for each kana.
    EXPECT_EQ(stringFromHex("e381ade38193"), "ねこ");
    // The pair 41 becomes A; the pairs 4z and z2 aren't hexadecimal and add nothing.
    EXPECT_EQ(stringFromHex("414zz2"), "A");
    // A fixed seed keeps the values the same from run to run.
    std::mt19937_64 random(5);
    // The result is JSON text: an array of ten numbers from 0 up to but not including 1.
    auto values = nlohmann::json::parse(_mrCreateInvalidValue(random));
    ASSERT_EQ(values.size(), 10u);
    for (const auto& v : values) EXPECT_TRUE(v.get<double>() >= 0 && v.get<double>() < 1);
}

TEST(Legacy, ScaleToCoverABox) {
    ModuleApp t;
    auto wide = t.app->engine().stage().newRect({.width = 200, .height = 100});
    // Covering takes the larger of the two ratios. For 200 x 100 they are 0.5 and 1, so the scale
    // stays 1 and the width overhangs.
    mrscale(100, 100, *wide); // relatively wider: the height decides
    EXPECT_DOUBLE_EQ(wide->xScale, 1);
    EXPECT_DOUBLE_EQ(wide->yScale, 1);
    auto tall = t.app->engine().stage().newRect({.width = 50, .height = 200});
    // For 50 x 200 the ratios are 2 and 0.5. Scale 2 gives 100 x 400, which fills the box and
    // overhangs in height.
    mrscale(100, 100, *tall);
    EXPECT_DOUBLE_EQ(tall->xScale, 2);
    EXPECT_DOUBLE_EQ(tall->yScale, 2);
}

TEST(Legacy, DownloadsRefuseInsteadOfBlockingAndFilesStayInTheirFolder) {
    ModuleApp t;
    // A refusal shows as an empty string here and as false from imageDownload, so a caller has to
    // check the result.
    EXPECT_EQ(getFileWithURL("http://127.0.0.1:9/x.png"), "");
    EXPECT_FALSE(imageDownload());
    // The file is put in the documents folder, where isDownlaodFile looks. A name that climbs out
    // of that folder, or an empty one, is answered with false like a missing file.
    std::ofstream(t.documents() / "here.json") << "{}";
    EXPECT_TRUE(isDownlaodFile(*t.app, "here.json"));
    EXPECT_FALSE(isDownlaodFile(*t.app, "gone.json"));
    EXPECT_FALSE(isDownlaodFile(*t.app, "../outside.json"));
    EXPECT_FALSE(isDownlaodFile(*t.app, ""));
}

// --- the functions that need the running engine -------------------------------------------------

#include "Module/display.h"
#include "support/Png.h"
#include "support/TestApp.h"

namespace {

// An app with a normal and a pushed picture among its resources. Both are 100 x 60, and the touch
// points in the tests below are worked out from that size.
struct LegacyApp : testsupport::TestApp {
    LegacyApp() {
        testsupport::writePng(dir() / "resource" / "n.png", 100, 60, {200, 80, 80, 255});
        testsupport::writePng(dir() / "resource" / "p.png", 100, 60, {80, 80, 200, 255});
    }
    // The centre of a child on screen.
    static std::pair<double, double> centre(const engine::DisplayObject& o) {
        // Content bounds are in screen coordinates, so the point can go straight to touch or tap
        // even when the object sits in a group.
        const auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
};

} // namespace

TEST(Legacy, ImageButtonsShowTheirPushedPictureForTheirTimeAndTapTheirAction) {
    LegacyApp t;
    auto& stage = t.engine().stage();
    // The two functions take different arguments, so make wraps each one into the same call.
    // pushedShows tells whether a press is expected to add the pushed picture.
    struct Case {
        const char* name;
        std::function<engine::DisplayObjectRef(engine::Group&, std::function<void()>)> make;
        bool pushedShows;
    };
    const Case cases[] = {
        {"createButton",
         [&](engine::Group& g, auto a) { return createButton(t.app(), "n.png", "p.png", 40, 50, &g, a); }, true},
        {"createButton3",
         [&](engine::Group& g, auto a) {
             return createButton3(t.app(), "n.png", engine::Folder::Resource, "p.png", engine::Folder::Resource, 40, 50,
                                  &g, a);
         },
         false}, // pushed_url is never set
    };
    for (const Case& c : cases) {
        auto g = stage.newGroup();
        int taps = 0;
        auto picture = c.make(*g, [&] { ++taps; });
        ASSERT_TRUE(picture) << c.name;
        // x is the left edge, not the centre: the picture spans 40 to 140 and 50 to 110, so its
        // centre is (90, 80).
        EXPECT_DOUBLE_EQ(picture->contentBounds().xMin, 40) << c.name;
        auto [cx, cy] = LegacyApp::centre(*picture);
        // The touch begins and isn't ended. The pushed picture joins the group as a second child,
        // and it has to go by its timer, since no release arrives before the next count.
        t.engine().touch(engine::TouchPhase::Began, cx, cy);
        EXPECT_EQ(g->numChildren(), c.pushedShows ? 2u : 1u) << c.name;
        t.advance(320);
        EXPECT_EQ(g->numChildren(), 1u) << c.name;
        t.engine().tap(cx, cy);
        // The unfinished press above didn't run the action; the full tap did.
        EXPECT_EQ(taps, 1) << c.name;
        // Both cases put their button at the same place, so the first has to be gone before the
        // second is tapped.
        g->removeSelf();
    }
    // With an empty pushed name and no group, no button comes back, and the caller gets a null
    // reference to check.
    EXPECT_FALSE(
        createButton3(t.app(), "n.png", engine::Folder::Resource, "", engine::Folder::Resource, 0, 0, nullptr, {}));
}

TEST(Legacy, TheSecondObjectTakesTouchesOnItsLargerHitArea) {
    LegacyApp t;
    auto parent = t.engine().stage().newGroup();
    int taps = 0;
    Module::createObjectOptions o;
    o.image = "n.png";
    o.pushed = "p.png";
    o.x = 100;
    o.y = 100;
    o.group = parent.get();
    o.action = [&] { ++taps; };
    // The last two arguments are the size of the hit area. Around the centre (150, 130) it covers
    // x 0 to 300 and y 30 to 230, so a tap at x 290 counts and one at x 310 doesn't.
    auto holder = createObject2(t.app(), o, 300, 200);
    ASSERT_TRUE(holder);
    // Centred on the picture (centre 150, 130): 40 past the picture's edge still hits.
    t.engine().tap(150 + 140, 130);
    EXPECT_EQ(taps, 1);
    // y 220 is below the picture, which ends at 160, but still inside the area, and the press
    // shows the pushed picture all the same.
    t.engine().touch(engine::TouchPhase::Began, 150, 130 + 90);
    EXPECT_EQ(holder->numChildren(), 3u); // picture, area, pushed picture
    // No time passes before the count, so it is the release that removes the pushed picture here,
    // not a timer.
    t.engine().touch(engine::TouchPhase::Ended, 150, 130 + 90);
    EXPECT_EQ(holder->numChildren(), 2u);
    t.engine().tap(150 + 160, 130); // outside the area
    EXPECT_EQ(taps, 2);             // the ended touch above was a tap too
}

TEST(Legacy, DownloadedButtonsComeWhenTheirPicturesArriveAndOnlyFromAllowedHosts) {
    LegacyApp t;
    auto g = t.engine().stage().newGroup();
    const std::string normal = t.server().url("images/old_n.png"), pushed = t.server().url("images/old_p.png");
    // Another loopback address with the test server's own port, so the host is what gets it
    // refused.
    const std::string away = "http://127.0.0.2:" + std::to_string(t.server().port()) + "/images/x.png";
    // Six requests follow. The first three are to give a button each, the last three none.
    prePrepareResource(t.app(), normal, pushed, 10, 10, g.get(), {});
    createButton2(t.app(), normal, "", 200, 10, g.get(), {});
    downloadImage(t.app(), normal, pushed, 400, 10, g.get(), {});
    prePrepareResource2(t.app(), away, "", 0, 300, g.get(), {});                // off the allow-list
    prePrepareResource(t.app(), "file:///etc/passwd", "", 0, 300, g.get(), {}); // neither kind
    createButton2(t.app(), "local://n.png", "", 0, 300, g.get(), {});           // not http
    EXPECT_EQ(g->numChildren(), 0u);                                            // nothing waits: the buttons come later
    ASSERT_TRUE(t.pumpUntil([&] { return g->numChildren() == 3u; }, 600));
    // Extra time after the third button, so that a late one from a refused request would show up
    // in the count.
    t.advance(100);
    EXPECT_EQ(g->numChildren(), 3u);
    // A refusal is written to the log; the caller gets no other sign of it.
    EXPECT_TRUE(std::any_of(t.log.begin(), t.log.end(),
                            [](const std::string& l) { return l.find("library error") != std::string::npos; }));
    EXPECT_TRUE(t.app().require<Module::display>().cached(pushed));
    // downloadImage's pushed picture shows for 500 ms.
    auto [cx, cy] = LegacyApp::centre(*g->child(2));
    t.engine().touch(engine::TouchPhase::Began, cx, cy);
    t.advance(400);
    EXPECT_EQ(g->numChildren(), 4u);
    // 520 ms since the press, past the 500; at 400 the pushed picture was still there.
    t.advance(120);
    EXPECT_EQ(g->numChildren(), 3u);
}

TEST(Legacy, CheckDownload2StoresUnderItsSubFolderOnceForTwoCalls) {
    LegacyApp t;
    const std::string url = t.server().url("images/cd2.png");
    int done = 0;
    // The stored name is the prefix and the last part of the address, here x_cd2.png in the folder
    // pics. The second call comes while the first download is still open: it must share that
    // request, yet have its own callback run.
    checkDownload2(
        t.app(), url, [&] { ++done; }, "pics", engine::Folder::Documents, "x_");
    checkDownload2(
        t.app(), url, [&] { ++done; }, "pics", engine::Folder::Documents, "x_");
    checkDownload2(
        t.app(), "http://127.0.0.2:9/images/cd2.png", [&] { ++done; }, "pics"); // off the list
    checkDownload2(
        t.app(), url, [&] { ++done; }, "../../out"); // leaves its folder
    ASSERT_TRUE(t.pumpUntil([&] { return done == 2; }, 600));
    EXPECT_TRUE(std::filesystem::is_regular_file(t.documents() / "pics" / "x_cd2.png"));
    // Two callbacks, but one request reached the server.
    EXPECT_EQ(t.server().requests("images/cd2.png").size(), 1u);
    checkDownload2(
        t.app(), url, [&] { ++done; }, "pics", engine::Folder::Documents, "x_");
    // The count is checked without pumping the network or advancing time, so the callback ran
    // inside the call. Callers must be ready for that.
    EXPECT_EQ(done, 3); // already there: at once
    t.advance(100);
    // Neither refused call ever ran its callback, or the count would be above 3.
    EXPECT_EQ(done, 3);
}

TEST(Legacy, AFailedNetworkDownloadOffersAReloadThatTriesAgain) {
    LegacyApp t;
    int answered = 0;
    // A method that isn't accepted is refused at once with false, as is the host on the next line,
    // and the callback doesn't run.
    EXPECT_FALSE(networkDownload(t.app(), t.server().url("store.php"), "DELETE", [&](const auto&) { ++answered; }));
    EXPECT_FALSE(networkDownload(t.app(), "http://127.0.0.2:9/x", "GET", [&](const auto&) { ++answered; }));
    // The last argument names the file in the temporary folder that receives the answer.
    ASSERT_TRUE(networkDownload(
        t.app(), t.server().url("store.php"), "GET", [&](const auto&) { ++answered; }, {}, "store.html"));
    ASSERT_TRUE(t.pumpUntil([&] { return answered == 1; }, 600));
    EXPECT_TRUE(std::filesystem::is_regular_file(t.dir() / "temporary" / "store.html"));
    // The error dialog adds one child to the stage, so its arrival is seen as a count one higher
    // than this.
    const size_t before = t.engine().stage().numChildren();
    ASSERT_TRUE(
        networkDownload(t.app(), t.server().url("images/nothing.gif"), "GET", [&](const auto&) { ++answered; }));
    ASSERT_TRUE(t.pumpUntil([&] { return t.engine().stage().numChildren() == before + 1; }, 600));
    t.engine().screenshot((t.dir() / "connect_error.png").string());
    // Counted now and compared with one more below, so the check doesn't depend on how many
    // requests the first attempt made.
    const size_t asked = t.server().requests("images/nothing.gif").size();
    t.engine().tap(t.app().g.W / 2, t.app().g.H / 2 + 60); // the reload button
    t.advance(200);
    ASSERT_TRUE(t.pumpUntil([&] { return t.server().requests("images/nothing.gif").size() == asked + 1; }, 600));
    // The 1 is from store.php. The failed download brings up the dialog and doesn't report to its
    // callback.
    EXPECT_EQ(answered, 1);
}

TEST(Legacy, LoadingIndicatorsOneAtATimeSwallowingTouchesAndTheDotsCycle) {
    LegacyApp t;
    int beneath = 0;
    auto under = t.engine().stage().newRect({.width = 640, .height = 1136});
    // Counts the taps that get through to what lies under the indicator.
    under->addEventListener("tap", std::make_shared<engine::TouchListener>([&](engine::TouchEvent&) {
                                ++beneath;
                                return true;
                            }));
    auto first = loadingModal(t.app(), 999, 999, nullptr, 0, 0, 640, 1136, true, 0);
    auto second = loadingModal1(t.app(), {.x = {}, .y = {}, .width = {}, .height = {}, .touchFoucs = 1});
    EXPECT_TRUE(first->removed()); // a new one replaces the old
    t.engine().tap(20, 20);
    EXPECT_EQ(beneath, 1); // touchFoucs 1 lets it through
    auto third = loadingModal(t.app(), 0, 0, nullptr, 0, 0, 640, 1136, true, 0);
    t.engine().tap(20, 20);
    // Still 1: this indicator, made without touchFoucs, keeps the tap to itself.
    EXPECT_EQ(beneath, 1);
    t.engine().screenshot((t.dir() / "loading.png").string());
    auto dots = loadingModal2(t.app(), {.x = {}, .y = {}, .width = 640.0, .height = 1136.0});
    // The dots are a group placed last in the modal, and isVisible adds 1 for each dot that shows.
    // A child added after that group would break this lookup.
    auto lit = [&] {
        auto d = std::dynamic_pointer_cast<engine::Group>(dots->child(dots->numChildren() - 1));
        int n = 0;
        for (const auto& c : d->children()) n += c->isVisible;
        return n;
    };
    EXPECT_EQ(lit(), 1);
    // The dots step every 500 ms, going 1, 2, 3 and back to 1. The extra 10 ms puts each check
    // just past a step, at 510, 1010 and 1510.
    t.advance(510);
    EXPECT_EQ(lit(), 2);
    t.advance(500);
    EXPECT_EQ(lit(), 3);
    t.advance(500);
    EXPECT_EQ(lit(), 1);
    t.engine().screenshot((t.dir() / "dots.png").string());
    removeLoadingModal(t.app());
    EXPECT_TRUE(dots->removed());
    removeLoadingModal(t.app()); // nothing left: nothing happens
}

// Frames 1 and 2 are the on state at rest and pressed, frame 3 is off at rest. A tap changes the
// state and runs the callback of the state it arrives at.
TEST(Legacy, TheSwitchGoesThroughItsFourFrames) {
    LegacyApp t;
    for (int i = 1; i <= 4; ++i)
        testsupport::writePng(t.dir() / "resource" / ("s" + std::to_string(i) + ".png"), 80, 40);
    int on = 0, off = 0;
    // The 80 x 40 frames are placed by their top left at (100, 100), so (140, 120) is the centre.
    // The 1 is the frame shown first.
    auto sw = createSwitch(
        t.app(), {{"s1.png", "s2.png", "s3.png", "s4.png"}}, 100, 100, 1, [&] { ++on; }, [&] { ++off; });
    ASSERT_TRUE(sw);
    EXPECT_EQ(switchFrame(*sw), 1);
    t.engine().touch(engine::TouchPhase::Began, 140, 120);
    EXPECT_EQ(switchFrame(*sw), 2);
    t.advance(520); // held without a tap: back
    EXPECT_EQ(switchFrame(*sw), 1);
    // The release after the long hold and the tap after it switch off just once between them.
    t.engine().touch(engine::TouchPhase::Ended, 140, 120);
    t.engine().tap(140, 120);
    EXPECT_EQ(switchFrame(*sw), 3);
    EXPECT_EQ(off, 1);
    t.engine().tap(140, 120);
    EXPECT_EQ(switchFrame(*sw), 1);
    EXPECT_EQ(on, 1);
    // One missing frame picture is enough for no switch to be made.
    EXPECT_FALSE(createSwitch(t.app(), {{"s1.png", "s2.png", "none.png", "s4.png"}}, 0, 0, 1, {}, {}));
}

TEST(Legacy, PinchAndMoveDragsWithOneFingerAndScalesWithTwo) {
    LegacyApp t;
    // left and top place the box, but its x and y are its centre, here (300, 300).
    auto box = t.engine().stage().newRect({.left = 200, .top = 200, .width = 200, .height = 200});
    box->addEventListener("touch", pinchAndMove(t.app()));
    t.engine().touch(engine::TouchPhase::Began, 300, 300, 1);
    // The finger goes 50 right and 20 up, and the centre follows by the same amounts.
    t.engine().touch(engine::TouchPhase::Moved, 350, 280, 1);
    EXPECT_DOUBLE_EQ(box->x, 350);
    EXPECT_DOUBLE_EQ(box->y, 280);
    t.engine().touch(engine::TouchPhase::Ended, 350, 280, 1);
    box->x = 30; // spans -70 to 130
    t.engine().touch(engine::TouchPhase::Began, 50, 280, 1);
    // Moving by -50 would take the centre from 30 to -20. It stops at 0, so half of the box can
    // still leave the screen.
    t.engine().touch(engine::TouchPhase::Moved, 0, 280, 1); // kept on screen
    EXPECT_DOUBLE_EQ(box->x, 0);
    t.engine().touch(engine::TouchPhase::Ended, 0, 280, 1);
    box->x = 300;
    box->y = 300;
    t.engine().touch(engine::TouchPhase::Began, 280, 300, 1);
    // The last argument is the finger's number; a second number on the same box turns the drag
    // into a pinch.
    t.engine().touch(engine::TouchPhase::Began, 320, 300, 2);
    t.engine().touch(engine::TouchPhase::Moved, 360, 300, 2); // distance 40 -> 80
    // The scale is the new distance divided by the starting one: 80 / 40 = 2.
    EXPECT_DOUBLE_EQ(box->xScale, 2);
    EXPECT_DOUBLE_EQ(box->yScale, 2);
}

TEST(Legacy, ElapsedTimeInWordsTextHeightAndTheDelayedCall) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The current time is passed in, so the result doesn't hang on when the test runs.
    const double at = 1709967959; // 2024-03-09 07:05:59 UTC
    struct Case {
        double later;
        const char* text;
    };
    // Units are rounded down, so 125 seconds are 2 minutes. A time in the future reads like a few
    // seconds ago. Ten days are still counted in days; from eleven the date itself is shown.
    for (const Case& c : {Case{10, "数秒前"}, Case{-30, "数秒前"}, Case{125, "2分前"}, Case{3 * 3600 + 5, "3時間前"},
                          Case{2 * 86400, "2日前"}, Case{10 * 86400, "10日前"}, Case{11 * 86400, "03.09"}})
        EXPECT_EQ(diffTime("2024-03-09 07:05:59", at + c.later), c.text) << c.later;
    EXPECT_EQ(diffTime("soon", at), "");

    LegacyApp t;
    auto one = t.engine().stage().newText({.text = "ねこねこねこねこ", .size = 20});
    const double w = one->width(), h = one->height();
    // Removed before the children are counted, so that the count below tells about getTextHeight
    // alone.
    one->removeSelf();
    const size_t before = t.engine().stage().numChildren();
    ASSERT_GT(w, 0) << "the text is measured with a real font";
    ASSERT_GT(h, 0);
    // At half its width the text takes two lines, and each line counts as its height plus 4.
    EXPECT_DOUBLE_EQ(getTextHeight(t.app(), w / 2, "ねこねこねこねこ", "", 20), (h + 4) * 2);
    EXPECT_EQ(t.engine().stage().numChildren(), before); // the measuring text is gone

    int called = 0;
    _mrCheckisBugFixed(t.app(), [&] { ++called; });
    // The call is due after about three seconds: not yet at 2900 ms, done by 3100.
    t.advance(2900);
    EXPECT_EQ(called, 0);
    t.advance(200);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(std::any_of(t.log.begin(), t.log.end(),
                            [](const std::string& l) { return l.find(std::string(50, '-')) != std::string::npos; }));
}

TEST(Legacy, TheConnectivityProbeDoesNothingWithoutItsEndpointAndPollsWithIt) {
    {
        LegacyApp t;
        // Without the setting the function returns false, and the callback would fail the test if
        // it ran.
        EXPECT_FALSE(connectivityProbe(t.app(), [](bool) { FAIL(); }));
    }
    LegacyApp t;
    t.app().settings().set("connectivity_probe_url", t.server().url("store.php"));
    // Empty until the probe answers, which keeps no answer yet apart from an answer of offline.
    std::optional<bool> online;
    ASSERT_TRUE(connectivityProbe(t.app(), [&](bool up) { online = up; }));
    ASSERT_TRUE(t.pumpUntil([&] { return online.has_value(); }, 600));
    EXPECT_TRUE(*online);
    EXPECT_EQ(t.server().requests("store.php").size(), 1u);
}
