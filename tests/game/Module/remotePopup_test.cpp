// The server-driven popup against the stand-in server: the popup request's fields, elements built
// one per frame in order, the fade-in, its actions, URLs off the allow-list refused, and a popup
// that never becomes ready removed after its time.
#include "Module/network.h"
#include "Module/remotePopup.h"
#include "Plugin/notification/notification.h"
#include "support/Player.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using Module::remotePopup;

namespace {

void popupFile(testsupport::TestApp& t, const std::string& popup) {
    std::filesystem::create_directories(t.dir() / "server");
    std::ofstream(t.dir() / "server" / "remote_popup.json")
        << R"({"paths":["notification/init.php"],"popup":)" + popup + "}";
}

// The names of a request's form parts, in the order they were sent.
std::vector<std::string> partNames(const gameserver::LoggedRequest& r) {
    std::vector<std::string> out;
    for (const auto& p : r.parts) out.push_back(p.name);
    return out;
}

// Looks at direct children only and skips everything that is not a text, so the result gives the
// order of the texts but not their positions among other elements.
std::vector<std::string> texts(const engine::Group& g) {
    std::vector<std::string> out;
    for (const auto& c : g.children())
        if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) out.push_back(t->text());
    return out;
}

} // namespace

TEST(RemotePopup, AnAnswersPopupIsRequestedWithThePlayerAndBuiltInOrder) {
    testsupport::TestApp t;
    const auto player = testsupport::registerPlayer(t);
    auto& popups = t.app().require<remotePopup>();
    popupFile(t, R"([{"type":"rect","x":40,"y":200,"width":560,"height":500,"r":255,"g":250,"b":235},
                     {"type":"image","normalImage":")" +
                     t.server().url("images/banner.png") + R"(","x":220,"y":260},
                     {"type":"text","str":"おしらせ","x":60,"y":220,"size":30},
                     {"type":"id","id":7}])");
    // The popup file has to exist before this call, because the answer to the request it sends is
    // what brings the popup.
    t.app().require<Plugin::notification>().init({{"one_signal_application_key", "k"}, {"google_product_number", "1"}});
    // Waits for the popup to be counted and for the network to fall idle, so the request log below
    // is final.
    ASSERT_TRUE(
        t.pumpUntil([&] { return popups.popups() == 1 && t.app().require<Module::network>().pending() == 0; }, 600));
    const auto asked = t.server().requests("remote_popup.php");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].multipart);
    EXPECT_EQ(partNames(asked[0]), (std::vector<std::string>{"token", "uid", "width", "height", "platform"}));
    EXPECT_EQ(asked[0].fields.at("token"), player.token);
    EXPECT_EQ(asked[0].fields.at("uid"), player.uid);
    EXPECT_EQ(asked[0].fields.at("width"), "640");
    EXPECT_EQ(asked[0].fields.at("height"), "1136");
    EXPECT_EQ(asked[0].fields.at("platform"), "Android");
    // The group is already on the stage while it is being built, but hidden. Being the newest
    // child it is the last one, and it becomes visible only when all its elements are in.
    ASSERT_TRUE(t.pumpUntil(
        [&] {
            auto top = t.engine().stage().child(t.engine().stage().numChildren() - 1);
            return top && top->isVisible;
        },
        600));
    auto group =
        std::dynamic_pointer_cast<engine::Group>(t.engine().stage().child(t.engine().stage().numChildren() - 1));
    ASSERT_TRUE(group);
    // The answer lists four elements, but the "id" entry adds no child to the group.
    ASSERT_EQ(group->numChildren(), 3u); // rect, picture, text: in the answer's order
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Rect>(group->child(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Image>(group->child(1)));
    EXPECT_EQ(texts(*group), std::vector<std::string>{"おしらせ"});
    // The extra 20 ms carry the clock past the end of the fade, where alpha must be exactly 1.
    t.advance(remotePopup::kFadeMs + 20);
    EXPECT_EQ(group->alpha, 1);
    t.engine().screenshot((t.dir() / "popup.png").string());
}

TEST(RemotePopup, ThreeTextsShowOnTheFourthFrameAndNonListsShowNothing) {
    testsupport::TestAppOptions o;
    o.server = false;
    testsupport::TestApp t(o);
    auto& popups = t.app().require<remotePopup>();
    // An element needs a list around it: a lone object gives no group, just like an empty list or
    // text that does not parse.
    for (const char* nothing : {"[]", "{}", R"({"type":"text"})", "not json",
                                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]"})
        EXPECT_FALSE(popups.ResourceManeger(nothing)) << nothing;
    int shown = 0;
    auto g = popups.ResourceManeger(
        R"([{"type":"text","str":"一"},{"type":"text","str":"二"},{"type":"text","str":"三"}])", [&] { ++shown; });
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isVisible);
    // One element is built per frame, so after frame n the group holds n children and is still
    // hidden. Three texts fill frames 1 to 3, and the fourth shows the group, calls the callback
    // once and begins the fade.
    for (int frame = 1; frame <= 3; ++frame) {
        t.frame();
        EXPECT_FALSE(g->isVisible) << frame;
        EXPECT_EQ(g->numChildren(), size_t(frame));
    }
    t.frame();
    EXPECT_TRUE(g->isVisible);
    EXPECT_EQ(shown, 1);
    EXPECT_LT(g->alpha, 1);
    t.advance(remotePopup::kFadeMs + 20);
    EXPECT_EQ(g->alpha, 1);
    EXPECT_EQ(texts(*g), (std::vector<std::string>{"一", "二", "三"}));
}

TEST(RemotePopup, ACloseRectanglesTapClosesAndGoesNoFurther) {
    testsupport::TestAppOptions o;
    o.server = false;
    testsupport::TestApp t(o);
    int beneath = 0;
    auto under = t.engine().stage().newRect({.left = 0, .top = 0, .width = 640, .height = 1136});
    // This rectangle fills the stage and is created before the popup, so it lies beneath it and
    // counts just the taps that the popup lets through.
    under->addEventListener("tap", std::make_shared<engine::TouchListener>([&](engine::TouchEvent&) {
                                ++beneath;
                                return true;
                            }));
    auto& popups = t.app().require<remotePopup>();
    auto g = popups.ResourceManeger(R"([{"type":"rect","x":100,"y":100,"width":200,"height":80,"releaseAction":"close"},
                                        {"type":"rect","x":100,"y":400,"width":200,"height":80}])");
    // Two elements are built in two frames and shown on the third; the fourth is margin.
    t.frames(4);
    ASSERT_TRUE(g->isVisible);
    t.engine().tap(150, 420); // the plain rectangle swallows the tap
    EXPECT_EQ(beneath, 0);
    EXPECT_FALSE(g->removed());
    t.engine().tap(150, 120);
    EXPECT_TRUE(g->removed());
    EXPECT_EQ(beneath, 0);
    EXPECT_EQ(popups.popups(), 0u);
    // The same point now reaches the rectangle beneath, which shows that the earlier zero came
    // from the popup and not from a tap that missed.
    t.engine().tap(150, 120);
    EXPECT_EQ(beneath, 1);
}

TEST(RemotePopup, OnlyAllowedHostsAreAskedAndOnlyWebSchemesOpen) {
    testsupport::TestApp t;
    auto& popups = t.app().require<remotePopup>();
    std::vector<std::string> opened; // what the popup hands on to be opened
    // Replaces the opener with a recorder, so the test sees which URLs pass the check and nothing
    // is really opened.
    popups.openScheme = [&](const std::string& url) { opened.push_back(url); };
    // Before the registration's answer there is no profile: nothing is asked at all.
    popups.showRemotePopup(t.server().url("remote_popup.php"));
    t.frames(10);
    EXPECT_EQ(t.server().allRequests().size(), 0u);
    // Skipping the request for want of a profile is not a refusal, so the list stays empty.
    EXPECT_TRUE(popups.refused.empty());

    const auto player = testsupport::registerPlayer(t);
    // With a profile in place the URL itself is now judged, and each of these three calls adds one
    // entry to the refused list.
    popups.showRemotePopup("http://elsewhere.example/popup.php");
    popups.showRemotePopup("file:///etc/passwd");
    popups.showRemotePopup("http://u-1:t0ken@" + t.server().address() + "/x"); // user info hides the host
    EXPECT_EQ(popups.refused.size(), 3u);
    EXPECT_TRUE(popups.allowed(t.server().url("remote_popup.php")));
    // The scheme is compared without regard to case, and any path on the allowed address will do.
    // The next check keeps the port and changes only the host, which is enough to fail.
    EXPECT_TRUE(popups.allowed("HTTPS://" + t.server().address() + "/p"));
    EXPECT_FALSE(popups.allowed("http://127.0.0.2:" + std::to_string(t.server().port()) + "/p"));
    // Emptied so that the comparison below holds only what the elements add.
    popups.refused.clear();
    const std::string here = t.server().url("notification/init.php");
    auto g = popups.ResourceManeger(R"([
        {"type":"action","action":"openScheme","params":{"url":"file:///etc/passwd"}},
        {"type":"action","action":"openScheme","params":{"url":"javascript:history.back"}},
        {"type":"action","action":"openScheme","params":{"url":"mikedama://x"}},
        {"type":"action","action":"openScheme","params":{"url":"http://evil.example\\@example.com/"}},
        {"type":"action","action":"openScheme","params":{"url":"https://example.com/ok"}},
        {"type":"web","url":"file:///etc/passwd"},
        {"type":"url","url":"http://elsewhere.example/steal","method":"POST"},
        {"type":"url","url":")" + here +
                                    R"(","method":"DELETE"},
        {"type":"url","url":")" + here +
                                    R"(","method":"post","params":[{"key":"k","value":"v"}],"endAction":"close"}])");
    ASSERT_TRUE(g);
    // Nine elements at one per frame fit into ten frames. Seven are refused, in element order; the
    // last of them is the DELETE request, whose address is allowed but whose method is not, while
    // the lower-case "post" to the same address goes through.
    t.frames(10);
    // The closing form request comes last: its answer may close the popup at the next frame.
    EXPECT_EQ(popups.refused, (std::vector<std::string>{"file:///etc/passwd", "javascript:history.back", "mikedama://x",
                                                        "http://evil.example\\@example.com/", "file:///etc/passwd",
                                                        "http://elsewhere.example/steal", here}));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/ok"});
    ASSERT_TRUE(t.pumpUntil([&] { return g->removed(); }, 600)); // the allowed form request's answer closes it
    const auto sent = t.server().requests("notification/init.php");
    // A single logged request also proves that the refused DELETE was never sent.
    ASSERT_EQ(sent.size(), 1u);
    // The element's own parameters come first, and the player's token and uid are added after
    // them.
    EXPECT_EQ(partNames(sent[0]), (std::vector<std::string>{"k", "token", "uid"}));
    EXPECT_EQ(sent[0].fields.at("k"), "v");
    EXPECT_EQ(sent[0].fields.at("uid"), player.uid);
    EXPECT_EQ(sent[0].fields.at("token"), player.token);
}

TEST(RemotePopup, APopupThatNeverBecomesReadyIsRemovedAfterItsTime) {
    testsupport::TestAppOptions o;
    o.settings = {{"remote_popup_timeout_ms", 5000}};
    testsupport::TestApp t(o);
    auto& popups = t.app().require<remotePopup>();
    // Taken before the popup exists, as the baseline for finding a per-frame listener left behind.
    const size_t frames = t.engine().runtime.enterFrameCount();
    auto g = popups.ResourceManeger(R"([{"type":"text","str":"前"},
        {"type":"image","normalImage":")" +
                                    t.server().url("images/missing.gif") + R"("},
        {"type":"text","str":"後"}])");
    ASSERT_TRUE(g);
    // 4900 ms stays just under the 5000 ms limit, and the 200 ms further down go past it, so the
    // two checks enclose the moment of removal.
    t.advance(4900);
    EXPECT_FALSE(g->removed());
    EXPECT_FALSE(g->isVisible);
    EXPECT_EQ(texts(*g), std::vector<std::string>{"前"}); // the picture holds back what follows
    t.advance(200);
    EXPECT_TRUE(g->removed());
    EXPECT_EQ(popups.popups(), 0u);
    // Removal must also detach the popup's per-frame work; otherwise each popup that timed out
    // would go on costing time every frame.
    EXPECT_EQ(t.engine().runtime.enterFrameCount(), frames);
}

TEST(RemotePopup, ALocalImageButtonRunsItsReleaseListAndLetsTheTapThrough) {
    testsupport::TestAppOptions o;
    o.server = false;
    o.builtAssets = true;
    testsupport::TestApp t(o);
    int beneath = 0;
    auto under = t.engine().stage().newRect({.left = 0, .top = 0, .width = 640, .height = 1136});
    under->addEventListener("tap", std::make_shared<engine::TouchListener>([&](engine::TouchEvent&) {
                                ++beneath;
                                return true;
                            }));
    auto& popups = t.app().require<remotePopup>();
    std::vector<std::string> opened;
    popups.openScheme = [&](const std::string& url) { opened.push_back(url); };
    // Here releaseAction is a list, run in order, where the close test gives a plain string. The
    // URL sits under "parameter" while other actions use "params", and both forms are understood.
    auto g = popups.ResourceManeger(R"([{"type":"image","normalImage":"local://Images/game/fever.png",
        "pushedImage":"local://Images/game/fever.png","x":100,"y":100,
        "releaseAction":[{"action":"openScheme","parameter":{"url":"https://example.com/a"}},{"action":"closeGroup"}]}])");
    ASSERT_TRUE(g);
    t.frames(2); // ready at once: built on the first frame, shown on the second
    ASSERT_TRUE(g->isVisible);
    ASSERT_EQ(g->numChildren(), 1u);
    // The element gives a position but no size, so the point to touch is taken from the bounds of
    // the loaded picture.
    const auto b = g->child(0)->contentBounds();
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    // Held down, the pushed picture lies over it for 300 ms at most.
    t.engine().touch(engine::TouchPhase::Began, cx, cy);
    // The pushed picture is added as a second child on top of the normal one. After 320 ms, past
    // its 300 ms limit, it is gone although the touch is still held.
    EXPECT_EQ(g->numChildren(), 2u);
    t.advance(320);
    EXPECT_EQ(g->numChildren(), 1u);
    // Letting go still counts as a tap after the pushed picture has vanished: the URL is opened
    // first, then the group closes.
    t.engine().touch(engine::TouchPhase::Ended, cx, cy);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/a"});
    EXPECT_TRUE(g->removed());
    EXPECT_EQ(beneath, 1); // the button's tap goes on to what lies beneath
}

TEST(RemotePopup, ThousandsOfTextSizesLeaveNoMoreThanTheBoundOfFontsOpen) {
    testsupport::TestAppOptions o;
    o.server = false;
    // A popup not ready within this time is removed, so the limit must outlast the build: 120000
    // ms over 3001 elements leaves about 40 ms for each.
    o.settings["remote_popup_timeout_ms"] = 120000; // one element a frame: 3001 frames to build
    testsupport::TestApp t(o);
    // Counts this process's open file descriptors, which works only where /proc exists. The
    // iterator's own descriptor is in both counts, so it cancels out when they are compared.
    auto descriptors = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    const size_t before = descriptors();
    std::string elements = "[";
    // Sizes rise in steps of 0.08 from 1 to 240.92 (1 + 2999 * 0.08), so no two texts share one.
    // The remainder keeps y between 0 and 999, within the stage's height.
    for (int i = 0; i < 3000; ++i)
        elements += std::string(i ? "," : "") + R"({"type":"text","str":"ね","y":)" + std::to_string(i % 1000) +
                    R"(,"size":)" + std::to_string(1 + i * 0.08) + "}";
    // 1e300 is a valid JSON number and a finite double, but far outside the range of an int, so it
    // has to be limited before it can serve as a pixel size.
    elements += R"(,{"type":"text","str":"でかい","size":1e300}])";
    auto g = t.app().require<remotePopup>().ResourceManeger(elements);
    ASSERT_TRUE(g);
    // 3001 frames build the elements and one more shows the group.
    t.frames(3002);
    ASSERT_TRUE(g->isVisible);
    // The picture draws texts of all the sizes in one pass, which puts the limit on open fonts
    // under the most pressure just before it is checked.
    ASSERT_TRUE(t.engine().screenshot((t.dir() / "sizes.png").string()));
    auto& fonts = t.engine().display.resources().fonts;
    EXPECT_LE(fonts.openCount(), engine::Fonts::kMaxOpen);
    // The huge size is drawn at the largest one.
    auto huge = std::dynamic_pointer_cast<engine::Text>(g->child(g->numChildren() - 1));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->text(), "でかい");
    // The factor of two leaves room for a line height above the font's nominal size.
    EXPECT_LT(huge->height(), 2 * engine::Fonts::kMaxPx);
    g->removeSelf();
    // Fonts kept open for reuse may outlive the popup, so the count may exceed the starting value,
    // but by no more than the bound.
    EXPECT_LE(descriptors(), before + engine::Fonts::kMaxOpen);
}
