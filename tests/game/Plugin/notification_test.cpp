// Push registration against the stand-in server: the request's fields, "info.json" kept whole
// and its id sent at the next start, the device's tags made exactly the server's, the alerts of
// incoming pushes, local notifications planned, and the in-game banner.
#include "Module/network.h"
#include "Plugin/notification/localNotification.h"
#include "Plugin/notification/notification.h"
#include "View/notificationBanner.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using nlohmann::json;
using Plugin::notification;

namespace {

// Both values are text because init refuses a product number given as a JSON number. The start of
// the application key is also what the first test searches for on disk and in the log.
const nlohmann::ordered_json keys = {{"one_signal_application_key", "0f0e0d0c-aaaa-bbbb-cccc-123456789abc"},
                                     {"google_product_number", "123456789012"}};

json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return engine::parseJson<json>(s.str());
}

// An output stream does not create folders, so the parents are made first. The temporary stream
// closes at the end of the statement, so the text is on disk before the code under test reads it.
void write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::filesystem::path tagsFile(testsupport::TestApp& t) { return t.documents() / ".platform" / "push_tags.json"; }

// Pumps until the network has no request pending and returns false if the limit of 600 is reached
// first. It must come after the call that sends, because with nothing pending it succeeds at once.
bool answered(testsupport::TestApp& t) {
    return t.pumpUntil([&] { return t.app().require<Module::network>().pending() == 0; }, 600);
}

} // namespace

TEST(Notification, FirstStartKeepsTheAnswerWholeAndTheNextStartSendsItsId) {
    testsupport::TestApp t;
    t.app().require<notification>().init(keys);
    ASSERT_TRUE(answered(t));
    auto sent = t.server().requests("notification/init.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields["platform"], "Android");
    EXPECT_EQ(sent[0].fields["language"], t.engine().device().language);
    EXPECT_EQ(sent[0].fields["app_ver"], "1");
    // The field has to be absent on a first start, not merely empty.
    EXPECT_FALSE(sent[0].fields.contains("id"));

    const json info = readJson(t.documents() / "info.json");
    ASSERT_TRUE(info.is_object());
    const std::string id = info["id"];
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(t.app().require<notification>().id, id);
    EXPECT_EQ(info["tags"]["platform"], "Android");
    // The device's tags are the server's, and the keys are written nowhere.
    EXPECT_EQ(readJson(tagsFile(t)), info["tags"]);
    // The whole documents tree is searched, not just the files known to this test, so a key
    // leaking into some other file is found too. Folders are skipped because only regular files
    // can be read.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t.documents())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str().find("0f0e0d0c-aaaa"), std::string::npos) << entry.path();
    }
    for (const auto& line : t.log) EXPECT_EQ(line.find("0f0e0d0c-aaaa"), std::string::npos) << line;

    t.relaunch();
    // Without clearing, the list below would also hold the first start's request and its size
    // would be two.
    t.server().clearLog();
    t.app().require<notification>().init(keys);
    // Nothing has been pumped since init, so the id can only come from what the first start
    // stored.
    EXPECT_EQ(t.app().require<notification>().id, id); // from the file, before any answer
    ASSERT_TRUE(answered(t));
    sent = t.server().requests("notification/init.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields["id"], id);
}

TEST(Notification, TheDeviceTagsBecomeExactlyTheServersAfterThePushServiceStarted) {
    testsupport::TestApp t;
    // The "extra" member means nothing to the tags or the id; it is there to show that the answer
    // is stored whole and not rebuilt from known fields.
    t.server().script("notification/init.php",
                      gameserver::Script::reply(200, R"({"id":"dev-7","tags":{"stage":"3","vip":"1"},"extra":[1]})"));
    auto recording = std::make_unique<platform::RecordingPush>();
    // The raw pointer is taken before the move, since ownership then passes to the module. It
    // stays usable as long as the module keeps this service.
    auto* push = recording.get();
    // One tag the server also has, with another value, and one it lacks, so that both a change and
    // a removal are needed.
    push->tags = {{"vip", "0"}, {"old", "x"}};
    auto& n = t.app().require<notification>();
    // The double has to be in place before init, which starts the push service.
    n.setPushService(std::move(recording));
    n.init(keys);
    EXPECT_TRUE(n.is_initialized);
    EXPECT_EQ(push->appKey, keys["one_signal_application_key"]);
    EXPECT_EQ(push->sender, "123456789012");
    ASSERT_TRUE(answered(t));
    // The tag read is under way; the answer is on file already.
    EXPECT_EQ(push->calls, (std::vector<std::string>{"start", "getTags"}));
    EXPECT_EQ(readJson(t.documents() / "info.json"),
              json::parse(R"({"id":"dev-7","tags":{"stage":"3","vip":"1"},"extra":[1]})"));
    // The double holds the tag read open until it is answered here, which lets the state in
    // between be checked above.
    ASSERT_TRUE(push->answerTags());
    // Every tag found on the device is deleted, then the server's whole set is sent. Sending alone
    // would leave "old" behind, and deleting last would lose the new "vip". Here {vip 0, old x}
    // becomes {stage 3, vip 1}.
    EXPECT_EQ(push->calls, (std::vector<std::string>{"start", "getTags", "deleteTags old,vip",
                                                     R"(sendTags {"stage":"3","vip":"1"})"}));
    EXPECT_EQ(push->tags, json::parse(R"({"stage":"3","vip":"1"})"));
}

TEST(Notification, AnAnswerWithoutIdChangesNothingAndABrokenInfoFileCountsAsAbsent) {
    testsupport::TestApp t;
    write(t.documents() / "info.json", "{not json");
    // A tag set from earlier, which an answer without an id must leave alone even though it brings
    // tags of its own.
    write(tagsFile(t), R"({"kept":"yes"})");
    t.server().script("notification/init.php", gameserver::Script::reply(200, R"({"tags":{"a":"b"}})"));
    auto& n = t.app().require<notification>();
    n.init(keys);
    ASSERT_TRUE(answered(t));
    EXPECT_FALSE(t.server().requests("notification/init.php")[0].fields.contains("id"));
    EXPECT_EQ(n.id, "");
    EXPECT_EQ(readJson(tagsFile(t)), json::parse(R"({"kept":"yes"})"));
    // Read as raw bytes because the content is not JSON; the broken file must be neither repaired
    // nor overwritten.
    std::ifstream in(t.documents() / "info.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "{not json");
}

TEST(Notification, InitRefusesMissingKeysAndANumberThatIsNotText) {
    testsupport::TestApp t;
    auto& n = t.app().require<notification>();
    struct Case {
        nlohmann::ordered_json settings;
        const char* error;
    };
    // The first two cases each leave out one setting. The third has both, but the number is a JSON
    // integer where text is required.
    for (const Case& c :
         {Case{{{"google_product_number", "1"}}, "ERROR : one_signal_application_keyが設定されていません"},
          Case{{{"one_signal_application_key", "k"}}, "ERROR : google_product_numberが設定されていません"},
          Case{{{"one_signal_application_key", "k"}, {"google_product_number", 123456789012}},
               "ERROR : google_product_numberは文字列にして設定して下さい"}}) {
        try {
            n.init(c.settings);
            // Without this line a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.settings.dump();
        } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), c.error); }
        // The same module serves all the cases, so a refused init that left it half started would
        // show here.
        EXPECT_FALSE(n.is_initialized);
    }
}

TEST(Notification, IncomingPushesShowTheAlertTheirDataAsksFor) {
    testsupport::TestApp t;
    auto& n = t.app().require<notification>();
    n.init(keys);
    struct Case {
        const char* push;
        std::optional<std::pair<std::string, std::string>> alert;
    };
    // With additional data the message is shown only for a discount; a selected action shows its
    // id instead, whether that is text or a number. Data with neither gives no alert at all, and a
    // push without data falls back to the general title.
    const Case cases[] = {
        {R"({"message":"半額です","additionalData":{"discount":50}})", {{"Discount!", "半額です"}}},
        {R"({"message":"m","additionalData":{"actionSelected":"open"}})", {{"Button Pressed!", "ButtonID:open"}}},
        {R"({"message":"m","additionalData":{"actionSelected":3}})", {{"Button Pressed!", "ButtonID:3"}}},
        {R"({"message":"m","additionalData":{"other":1}})", std::nullopt},
        {R"({"message":"ねこが来たよ"})", {{"OneSignal Message", "ねこが来たよ"}}},
    };
    for (const auto& c : cases) {
        // No alert is pressed in this loop, so they pile up. Each case therefore compares with the
        // count just before its own delivery.
        const auto before = t.engine().alerts().size();
        auto m = platform::pushFromJson(c.push);
        ASSERT_TRUE(m) << c.push;
        n.push().deliver(*m);
        const auto alerts = t.engine().alerts();
        if (!c.alert) {
            EXPECT_EQ(alerts.size(), before) << c.push;
            continue;
        }
        ASSERT_EQ(alerts.size(), before + 1) << c.push;
        EXPECT_EQ(alerts.back().title, c.alert->first);
        EXPECT_EQ(alerts.back().message, c.alert->second);
        EXPECT_EQ(alerts.back().buttons, std::vector<std::string>{"OK"});
    }
    // Input that cannot be a push, such as an array, a message that is not text or very deep
    // nesting, must give an empty result rather than an exception.
    for (const char* bad :
         {"", "[]", R"({"message":1})", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]"})
        EXPECT_FALSE(platform::pushFromJson(bad)) << bad;
}

TEST(Notification, ScheduledNotificationsArePlannedAndItsCancelsLeaveThemSo) {
    testsupport::TestAppOptions o;
    o.server = false;
    testsupport::TestApp t(o);
    auto& n = t.app().require<notification>();
    auto& local = t.app().require<Plugin::localNotification>().service();
    // Scheduled out of order on purpose: this one comes first but is due last, so finding it at
    // the back shows that the plan is ordered by due time. The delay in seconds becomes an
    // absolute wall time, the start plus 7200.
    n.schedule(7200, {{"alert", "二時間後"}});
    const auto b = n.schedule(60, {{"alert", "一分後"}});
    n.schedule(120, {{"alert", "二分後"}});
    EXPECT_EQ(n.scheduled.size(), 3u);
    ASSERT_EQ(local.planned().size(), 3u);
    EXPECT_EQ(local.planned().back().fireAt, o.wallStart + 7200);
    EXPECT_EQ(local.planned().back().text, "二時間後");
    // The module's cancel does nothing and removeAll only logs.
    n.cancel(b);
    n.removeAll();
    EXPECT_EQ(local.planned().size(), 3u);
    EXPECT_EQ(n.scheduled.size(), 3u);
    EXPECT_TRUE(std::any_of(t.log.begin(), t.log.end(),
                            [](const std::string& l) { return l.find("removeAll") != std::string::npos; }));
    // Local notifications outlive the app.
    t.relaunch();
    // The service is fetched again from the relaunched app, so the count has to come from what was
    // kept across the restart.
    EXPECT_EQ(t.app().require<Plugin::localNotification>().service().planned().size(), 3u);
    // A schedule without a time is refused with an exception.
    EXPECT_THROW(t.app().require<notification>().schedule(std::nullopt), std::logic_error);
}

TEST(NotificationBanner, ADueNotificationShowsOnTopForAWhileAndATapTakesItAway) {
    testsupport::TestAppOptions o;
    o.server = false;
    testsupport::TestApp t(o);
    auto& banner = t.app().require<View::notificationBanner>();
    auto& n = t.app().require<notification>();
    // Placed before the banner exists and reaching down to 300, so it lies under the banner and
    // can both show the stacking order and catch a tap that leaks through.
    auto other = t.engine().stage().newRect({.left = 0, .top = 0, .width = 640, .height = 300});
    n.schedule(10, {{"alert", "みけだまが遊びに来たよ！"}});
    // The notification is due at 10000 ms: at 9900 there is no banner yet, at 10100 there is.
    t.advance(9900);
    EXPECT_FALSE(banner.group());
    t.advance(200);
    ASSERT_TRUE(banner.group());
    EXPECT_EQ(banner.text()->text(), "みけだまが遊びに来たよ！");
    // Above what the stage held before.
    EXPECT_EQ(t.engine().stage().indexOf(banner.group().get()), static_cast<int>(t.engine().stage().numChildren()) - 1);
    // The banner came up at about 10000 ms and the clock stands at 10100, so taking 200 off ends
    // roughly 100 ms before the fade out begins, with the banner still fully opaque.
    t.advance(View::notificationBanner::fadeInMs + View::notificationBanner::stayMs - 200);
    ASSERT_TRUE(banner.group());
    EXPECT_EQ(banner.group()->alpha, 1);
    t.advance(View::notificationBanner::fadeOutMs + 250); // a frame or two of slack either way
    EXPECT_FALSE(banner.group());

    // A tap on the plate dismisses it and reaches nothing beneath.
    int beneath = 0;
    auto count = std::make_shared<engine::TouchListener>([&](engine::TouchEvent&) {
        ++beneath;
        return true;
    });
    other->addEventListener("tap", count);
    n.schedule(1, {{"alert", "もう一度"}});
    t.advance(1500);
    ASSERT_TRUE(banner.group());
    // The point lies within the rectangle below as well, so a leaked tap would be counted. The
    // banner is gone straight after the tap, with no time passing for a fade.
    t.engine().tap(320, 60);
    EXPECT_FALSE(banner.group());
    EXPECT_EQ(beneath, 0);
}

TEST(NotificationBanner, ALongTextIsCutAtAWholeCharacter) {
    std::string kana;
    for (int i = 0; i < 100; ++i) kana += "ね";
    const std::string cut = View::shortenedText(kana, View::notificationBanner::maxCharacters);
    // Each "ね" takes three bytes in UTF-8, so the limit of 80 characters leaves 240 bytes plus
    // those of the ellipsis. A cut counted in bytes would give another size and could split a
    // character.
    EXPECT_EQ(cut.size(), 80u * 3 + std::string("…").size());
    EXPECT_TRUE(cut.ends_with("ね…"));
    EXPECT_EQ(View::shortenedText("短い", 80), "短い");
    // The byte 0xff never occurs in UTF-8. The text ends before it, and no ellipsis is added
    // because the limit was not reached.
    EXPECT_EQ(View::shortenedText("ab\xff", 80), "ab"); // a broken byte ends the text
}
