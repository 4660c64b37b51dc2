// The social service client against the stand-in server on loopback: login and the stored
// account, the leaderboard and the not-connected board, the score post, and the timeline post
// with its three requests, on the headless engine with the build's pictures.
#include "Plugin/murmura/murmura.h"

#include "App.h"
#include "Module/number.h"
#include "engine/Engine.h"
#include "support/TestApp.h"
#include "tools/game-server/Players.h"
#include "tools/game-server/Social.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

using Plugin::murmura::murmura;

namespace {

testsupport::TestAppOptions withAssets() {
    testsupport::TestAppOptions o;
    o.builtAssets = true;
    return o;
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void collect(const engine::DisplayObject& o, const std::string& name, std::vector<const engine::DisplayObject*>& out) {
    if (o.name == name) out.push_back(&o);
    if (auto* g = dynamic_cast<const engine::Group*>(&o))
        for (auto& c : g->children()) collect(*c, name, out);
}

struct Social : ::testing::Test {
    testsupport::TestApp t{withAssets()};
    platform::RecordingRecorder* recorder = nullptr;
    double voiceSeconds = 1;
    std::vector<std::string> events;
    Listener spy = makeListener([this](Event& e) { events.push_back(e.name); });

    void SetUp() override {
        const std::string origin = "http://" + t.server().address();
        t.app().settings().set("murmura_app_base", origin + "/murmura/3.0");
        t.app().settings().set("murmura_api_base", origin + "/murmura-api/");
        auto& impl = t.app().require<Plugin::murmura::mraudioKilnImpl>();
        impl.log = false;
        t.app().require<Plugin::murmura::mraudio>().log = false;
        impl.makeRecorder = [this] {
            auto r = std::make_unique<platform::RecordingRecorder>();
            r->seconds = voiceSeconds;
            recorder = r.get();
            return r;
        };
        client().addEventListener(spy);
    }
    murmura& client() { return t.app().require<murmura>(); }
    bool saw(const std::string& name) const { return std::find(events.begin(), events.end(), name) != events.end(); }

    // The texts of the toasts on screen, oldest first.
    std::vector<std::string> toasts() {
        std::vector<const engine::DisplayObject*> groups;
        collect(t.engine().stage(), "toast", groups);
        std::vector<std::string> out;
        for (auto* g : groups) {
            std::vector<const engine::DisplayObject*> texts;
            collect(*g, "text", texts);
            for (auto* x : texts) out.push_back(static_cast<const engine::Text*>(x)->text());
        }
        return out;
    }
    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    const engine::DisplayObject* find(const std::shared_ptr<engine::Group>& g, const std::string& name) {
        std::vector<const engine::DisplayObject*> out;
        if (g) collect(*g, name, out);
        return out.empty() ? nullptr : out.front();
    }
    void type(const std::shared_ptr<engine::TextField>& f, const std::string& text) {
        f->setText("");
        f->focus();
        t.engine().textInput.text(text);
        t.engine().textInput.key(engine::TextInput::Key::Return);
    }
    // Logs in through the login screen as the player would.
    void loginAs(const std::string& alias, const std::string& password, std::function<void()> then = {}) {
        client().showLogin(std::move(then));
        t.advance(400);
        type(client().idField, alias);
        type(client().passwordField, password);
        tapOn(*find(client().loginGroup, "connect/connect.png"));
    }
    bool answered(const std::string& path, size_t n = 1) {
        return t.pumpUntil([&] { return t.server().count(path) >= n; }, 600);
    }
};

TEST_F(Social, LoginAnswersEachCaseWithItsToastAndKeepsTheAccountOwnerOnly) {
    // Nothing typed since the start: -1 at once, nothing sent.
    client().showLogin();
    t.advance(400);
    tapOn(*find(client().loginGroup, "connect/connect.png"));
    EXPECT_EQ(toasts(), std::vector<std::string>{"IDがありません"});
    t.advance(1500);
    type(client().idField, "tama");
    EXPECT_EQ(client().login(), -2);
    EXPECT_EQ(toasts(), std::vector<std::string>{"パスワードがありません"});
    EXPECT_EQ(t.server().count("/murmura/3.0/account/check_login.php"), 0u);
    t.advance(1500);
    client().hideLogin();
    t.advance(300);

    // A first login signs the alias up; a wrong password later is refused.
    int continued = 0;
    events.clear();
    loginAs("tama", "nyan-123", [&] { ++continued; });
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ログインしました"});
    EXPECT_TRUE(client().logined());
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(client().passwordText); // forgotten once answered
    t.advance(400);
    EXPECT_FALSE(client().loginGroup);
    const auto file = t.documents() / "murmura.txt";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    const auto stored = nlohmann::json::parse(slurp(file));
    EXPECT_EQ(stored["alias"], "tama");
    EXPECT_TRUE(t.server().players().check(stored["id"], stored["token"]));
    EXPECT_EQ(slurp(file).find("nyan-123"), std::string::npos);
    t.advance(1500);

    events.clear();
    loginAs("tama", "wrong");
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ログインに失敗しました"});
    EXPECT_EQ(continued, 1); // the continuation ran once and was cleared
    for (const auto& line : t.log) {
        EXPECT_EQ(line.find("nyan-123"), std::string::npos) << line;
        EXPECT_EQ(line.find(stored["token"].get<std::string>()), std::string::npos) << line;
    }
    const auto sent = t.server().requests("/murmura/3.0/account/check_login.php");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].fields.at("alias"), "tama");
    EXPECT_EQ(sent[0].fields.at("password"), "nyan-123");
}

TEST_F(Social, TheAccountFileIsAnObjectOrNothingAndResetLogsOut) {
    const auto file = t.documents() / "murmura.txt";
    for (const char* text : {"[1,2]", "\"tama\"", "not json"}) {
        std::ofstream(file) << text;
        EXPECT_EQ(client().load(), -1) << text;
    }
    std::ofstream(file) << R"({"id":"u1","token":"t1","alias":"tama","extra":7})";
    int called = 0;
    client().init([&] { ++called; });
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(client().logined());
    EXPECT_EQ(client().save(), 0);
    EXPECT_EQ(nlohmann::json::parse(slurp(file))["extra"], 7);
    client().reset();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(client().logined());
    client().init([&] { ++called; });
    EXPECT_EQ(called, 1);
    client().set({{"id", "u2"}, {"token", "t2"}});
    EXPECT_EQ(client().save(), -1); // no alias: nothing written
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Social, AServiceBaseOtherThanHttpsOrLoopbackSendsNothing) {
    testsupport::TestApp other{withAssets()};
    other.app().settings().set("murmura_app_base", "http://example.com/3.0");
    other.app().settings().set("murmura_api_base", "https://api.example.com");
    auto& c = other.app().require<murmura>();
    EXPECT_EQ(c.appBase(), "");
    EXPECT_EQ(c.apiBase(), "https://api.example.com");
    c.idText = "tama";
    c.passwordText = "pw";
    EXPECT_EQ(c.login(), std::nullopt);
    other.advance(200);
    EXPECT_EQ(other.server().allRequests().size(), 0u);
}

TEST_F(Social, TheNotConnectedBoardLeadsThroughTheLoginToTheLeaderboard) {
    const std::string rival = t.server().players().add({}).uid;
    t.server().players().postScore(rival, 777);
    t.server().players().touch(rival, {{"name", "ねこまねきちゃんのながいながいおなまえ"}});
    client().showRankingBoard();
    t.advance(400);
    EXPECT_EQ(client().current, "noLeaderboard");
    EXPECT_EQ(t.server().allRequests().size(), 0u);
    EXPECT_TRUE(t.engine().screenshot((t.dir() / "noboard.png").string()));
    if (const char* keep = std::getenv("MIKEDAMA_SHOTS")) std::filesystem::copy_file(t.dir() / "noboard.png", std::string(keep) + "/noboard.png", std::filesystem::copy_options::overwrite_existing);
    tapOn(*find(client().noLeaderboardGroup, "ranking/unconnect/connect.png"));
    t.advance(400);
    EXPECT_EQ(client().current, "login");
    ASSERT_TRUE(client().noLeaderboardGroup); // under the login screen
    client().idField->focus();
    t.engine().textInput.text("tama");
    client().passwordField->focus();
    t.engine().textInput.text("secret");
    t.advance(100);
    EXPECT_TRUE(t.engine().screenshot((t.dir() / "login.png").string()));
    if (const char* keep = std::getenv("MIKEDAMA_SHOTS")) std::filesystem::copy_file(t.dir() / "login.png", std::string(keep) + "/login.png", std::filesystem::copy_options::overwrite_existing);
    t.engine().textInput.key(engine::TextInput::Key::Return);
    client().btnTapListener("connect");
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-getRanking-finish"); }, 600));
    t.advance(500);
    EXPECT_FALSE(client().loginGroup);
    EXPECT_FALSE(client().noLeaderboardGroup);
    ASSERT_TRUE(client().leaderboardGroup);
    EXPECT_EQ(client().current, "leaderboard");
    const auto req = t.server().requests("ranking/ranking.php");
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].fields.at("uid"), client().account["id"]);

    // The stand-in's board: 120000 たま, 45000 みけ, 9000 くろ, 777 the long name.
    std::vector<const engine::DisplayObject*> rows, medals, places, names;
    collect(*client().contents, "row", rows);
    collect(*client().contents, "medal", medals);
    collect(*client().contents, "place", places);
    collect(*client().contents, "name", names);
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(medals.size(), 3u);
    EXPECT_EQ(places.size(), 1u);
    const std::string longName = static_cast<const engine::Text*>(names.back())->text();
    EXPECT_NE(longName.find("..."), std::string::npos);
    EXPECT_LE(names.back()->contentWidth(), t.app().g.W - 300 + 1);
    EXPECT_EQ(client().my_order->inner->numChildren(), 1u); // "0": the new player has no score yet
    t.advance(100);
    EXPECT_TRUE(t.engine().screenshot((t.dir() / "board.png").string()));
    if (const char* keep = std::getenv("MIKEDAMA_SHOTS")) std::filesystem::copy_file(t.dir() / "board.png", std::string(keep) + "/board.png", std::filesystem::copy_options::overwrite_existing);

    // A second answer replaces the rows rather than drawing over them.
    client().setContents({{"ranking", {{{"ranking", 10}, {"username", "とら"}, {"score", 5}}}}});
    rows.clear();
    places.clear();
    collect(*client().contents, "row", rows);
    collect(*client().contents, "place", places);
    EXPECT_EQ(rows.size(), 1u);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(static_cast<const engine::Group*>(places[0])->numChildren(), 1u);
    EXPECT_EQ(client().my_order->inner->numChildren(), 1u); // no "rank": 0
    client().btnTapListener("done");
    t.advance(300);
    EXPECT_FALSE(client().leaderboardGroup);
    EXPECT_TRUE(saw("murmura-hideLeaderboard-finish"));
}

TEST_F(Social, AScorePostLoadsTheStoredAccountAndPosts) {
    const auto p = t.server().players().add({});
    std::ofstream(t.documents() / "murmura.txt") << nlohmann::json{{"id", p.uid}, {"token", p.token}, {"alias", "tama"}}.dump();
    client().setHighScore(4321);
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-postScore-finish"); }, 600));
    const auto sent = t.server().requests("ranking/post_score.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at("score"), "4321");
    EXPECT_EQ(sent[0].fields.at("uid"), p.uid);
    EXPECT_EQ(t.server().players().find(p.uid)->at("best_score"), 4321);
}

struct Posting : Social {
    void SetUp() override {
        Social::SetUp();
        loginAs("mike", "pw");
        ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
        t.advance(1500);
        // The host's picture, in the resource folder.
        std::filesystem::copy_file(t.engine().folders.path("Plugin/murmura/Images/ranking/first.png", engine::Folder::Resource),
                                   t.dir() / "Icon.png");
    }
    Plugin::murmura::postOptions options() {
        Plugin::murmura::postOptions o;
        o.image = {{"Icon.png", engine::Folder::Documents}};
        std::filesystem::copy_file(t.dir() / "Icon.png", t.documents() / "Icon.png",
                                   std::filesystem::copy_options::overwrite_existing);
        o.tags = "ねこ";
        o.url = {"https://example.com/page"};
        return o;
    }
};

TEST_F(Posting, AVoiceAndAPictureGoUpAndTheTimelineTakesThePost) {
    client().post(options());
    t.advance(400);
    ASSERT_EQ(client().current, "share");
    client().btnTapListener("post");
    EXPECT_EQ(toasts().back(), "音声を録音しないとシェアできません");
    EXPECT_TRUE(client().shareGroup);
    type(client().tagField, "みけ");
    client().btnTapListener("done");
    type(client().tagField, "とら");
    client().btnTapListener("done");
    client().btnTapListener("done"); // the same text once more
    EXPECT_EQ(client().tags(), (std::vector<std::string>{"ねこ", "みけ", "とら", "とら"}));
    EXPECT_EQ(client().chips.size(), 3u);
    // A chip's tap takes the first equal tag out (once the toast no longer swallows taps).
    t.advance(1500);
    tapOn(*client().chips[0]);
    EXPECT_EQ(client().tags(), (std::vector<std::string>{"ねこ", "とら", "とら"}));

    const double startWall = std::floor(t.engine().clock.wallSeconds());
    client().btnTapListener("record");
    EXPECT_TRUE(client().audio.isRecording());
    EXPECT_EQ(recorder->calls.front().rate, 44100);
    EXPECT_FALSE(client().recordBtn->isVisible);
    t.advance(2100);
    // Whole seconds of the clock since the start: 2 or 3, as the start fell within its second.
    EXPECT_EQ(client().duration->text(),
              std::to_string(static_cast<int>(std::floor(t.engine().clock.wallSeconds()) - startWall)));
    EXPECT_GE(std::stoi(client().duration->text()), 2);
    EXPECT_TRUE(t.engine().screenshot((t.dir() / "share.png").string()));
    if (const char* keep = std::getenv("MIKEDAMA_SHOTS")) std::filesystem::copy_file(t.dir() / "share.png", std::string(keep) + "/share.png", std::filesystem::copy_options::overwrite_existing);
    client().btnTapListener("stop");
    EXPECT_TRUE(client().recordBtn->isVisible);
    const std::string voice = client().voicePath();
    EXPECT_EQ(std::filesystem::path(voice).extension(), ".wav"); // Android

    client().btnTapListener("post");
    EXPECT_EQ(toasts().back(), "シェアしています");
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-post-finish"); }, 900));
    EXPECT_EQ(toasts().back(), "シェアしました");
    EXPECT_FALSE(std::filesystem::exists(voice));

    const auto v = t.server().requests("/murmura-api/voice/upload.php");
    ASSERT_EQ(v.size(), 1u);
    std::vector<std::string> names;
    for (auto& part : v[0].parts) names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"userId", "token", "language", "userImage", "userName", "time", "effect",
                                               "thread", "bucket", "voice"}));
    EXPECT_EQ(*v[0].parts.back().filename, "original.m4a");
    EXPECT_EQ(v[0].parts.back().contentType, "audio/aac");
    EXPECT_EQ(v[0].fields.at("bucket"), "timelinemr");
    EXPECT_EQ(v[0].fields.at("thread"), "0");
    EXPECT_EQ(v[0].headers.at("content-length"), std::to_string(v[0].bodySize));
    const auto p = t.server().requests("/murmura/3.0/upload/postPictureTimeline.php");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(*p[0].parts.back().filename, "Picture.jpg");
    EXPECT_EQ(p[0].parts.back().content, slurp(t.dir() / "Icon.png"));
    const auto posts = t.server().social().posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["tags"], "ねこ, とら, とら");
    EXPECT_EQ(posts[0]["type"], "3");
    EXPECT_EQ(posts[0]["micType"], "side_app");
    EXPECT_EQ(posts[0]["duration"], "1");
    EXPECT_EQ(posts[0]["url"], "https://example.com/page");
    EXPECT_NE(posts[0]["status"].get<std::string>().find("/murmura-api/voices/"), std::string::npos);
}

TEST_F(Posting, AVoiceShorterThanThreeTenthsEndsTheChainAfterItsUpload) {
    struct Case {
        double seconds;
        bool posted;
    };
    for (auto [seconds, posted] : {Case{0.29, false}, Case{0.3, true}}) {
        SCOPED_TRACE(seconds);
        voiceSeconds = seconds;
        events.clear();
        const size_t before = t.server().social().posts().size();
        client().post(options());
        t.advance(400);
        client().btnTapListener("record");
        client().btnTapListener("stop");
        client().btnTapListener("post");
        const size_t voices = t.server().count("/murmura-api/voice/upload.php");
        ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("/murmura-api/voice/upload.php") > voices; }, 600));
        t.pumpUntil([&] { return saw("murmura-post-finish"); }, posted ? 600 : 30);
        EXPECT_EQ(t.server().social().posts().size(), before + (posted ? 1 : 0));
        EXPECT_EQ(toasts().back(), posted ? "シェアしました" : "シェアできませんでした");
        t.advance(1500);
    }
}

TEST_F(Posting, AMissingVoiceFileEndsTheChainWithoutARequest) {
    client().post(options());
    t.advance(400);
    client().btnTapListener("record");
    client().btnTapListener("stop");
    std::filesystem::remove(client().voicePath());
    client().btnTapListener("post");
    t.advance(300);
    EXPECT_EQ(t.server().count("/murmura-api/voice/upload.php"), 0u);
    EXPECT_EQ(toasts().back(), "シェアできませんでした");
}

TEST(SocialServer, WavLengthFromItsHeader) {
    testsupport::TempDir dir{"wavlen"};
    platform::WavWriter w;
    ASSERT_TRUE(w.open(dir / "a.wav", 1000));
    const std::vector<int16_t> s(300, 0);
    w.write(s.data(), s.size());
    w.close();
    EXPECT_DOUBLE_EQ(gameserver::wavSeconds(slurp(dir / "a.wav")), 0.3);
    EXPECT_EQ(gameserver::wavSeconds("RIFF"), 0);
    EXPECT_EQ(gameserver::wavSeconds(std::string(100, 'x')), 0);
}

} // namespace
