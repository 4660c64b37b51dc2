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
#include "tools/game-server/Wav.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

using Plugin::murmura::murmura;

namespace {

// Options for an app that carries the build's pictures. The Social fixture and the second app of
// the service base test start with them, since the client's screens and the picture comparisons
// read those files.
testsupport::TestAppOptions withAssets() {
    testsupport::TestAppOptions o;
    o.builtAssets = true;
    return o;
}

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string, just as an
// empty file does, so a test that cares about the difference also asks whether the file exists.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Walks the tree depth first, a parent before its children and these in their order, so the
// results stand in tree order. It appends to out without emptying it: clear the vector before
// using it again. The pointers are borrowed and last only as long as the objects in the tree.
void collect(const engine::DisplayObject& o, const std::string& name, std::vector<const engine::DisplayObject*>& out) {
    if (o.name == name) out.push_back(&o);
    if (auto* g = dynamic_cast<const engine::Group*>(&o))
        for (auto& c : g->children()) collect(*c, name, out);
}

// A picture file's pixels (a screenshot or one of the build's pictures), read back.
struct Pixels {
    // Whatever format the file has, the pixels are converted to 32-bit ARGB, which at() relies on.
    // When loading fails, s stays null, both sizes are 0 and each pixel reads 0.
    explicit Pixels(const std::filesystem::path& file) {
        if (SDL_Surface* raw = IMG_Load(file.c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Pixels() {
        if (s) SDL_FreeSurface(s);
    }
    // The destructor frees the surface, so a copy would free it a second time.
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    int width() const { return s ? s->w : 0; }
    int height() const { return s ? s->h : 0; }
    // ARGB of a pixel; 0 outside.
    uint32_t at(int x, int y) const {
        if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
        // The pitch counts bytes and can be larger than four times the width, so the row is found
        // in bytes before the cast to 32-bit pixels.
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
    }
    SDL_Surface* s = nullptr;
};

// Whether two colours differ by at most tolerance in each of red, green and blue.
bool near(uint32_t a, uint32_t b, int tolerance = 6) {
    // Alpha is left out, as no shift of 24 is in the list. With the default tolerance 0x102030 and
    // 0x162030 are near (red 16 and 22, 6 apart), while 0x172030 is not.
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

struct Social : ::testing::Test {
    testsupport::TestApp t{withAssets()};
    // The latest recorder handed out by makeRecorder, null before the first one. It is only
    // borrowed: whoever called makeRecorder owns it.
    platform::RecordingRecorder* recorder = nullptr;
    // The length the next recorder reports. It is copied when the recorder is made, so set it
    // before the recording starts.
    double voiceSeconds = 1;
    // Event names in the order they came. Nothing empties this by itself, so a test clears it
    // before waiting for an event that has come before; otherwise saw() is true at once and the
    // wait ends too early.
    std::vector<std::string> events;
    Listener spy = makeListener([this](Event& e) { events.push_back(e.name); });

    void SetUp() override {
        // Both bases are set before the client is first fetched below. The paths the tests count
        // on the server, /murmura/3.0/... and /murmura-api/..., come from these two values.
        const std::string origin = "http://" + t.server().address();
        t.app().settings().set("murmura_app_base", origin + "/murmura/3.0");
        t.app().settings().set("murmura_api_base", origin + "/murmura-api/");
        auto& impl = t.app().require<Plugin::murmura::mraudioKilnImpl>();
        impl.log = false;
        t.app().require<Plugin::murmura::mraudio>().log = false;
        impl.makeRecorder = [this] {
            auto r = std::make_unique<platform::RecordingRecorder>();
            r->seconds = voiceSeconds;
            // The plain pointer has to be taken before the return, which moves ownership to the
            // caller.
            recorder = r.get();
            return r;
        };
        client().addEventListener(spy);
    }
    // Fetched from the app on each call, so that after a relaunch it gives the new app's client.
    // Don't keep the reference across t.relaunch().
    murmura& client() { return t.app().require<murmura>(); }
    bool saw(const std::string& name) const { return std::find(events.begin(), events.end(), name) != events.end(); }

    // The texts of the toasts on screen, oldest first.
    std::vector<std::string> toasts() {
        // Only texts inside a toast group count, so labels elsewhere on the screen don't get in.
        // The cast below relies on each object named "text" in a toast being an engine::Text. With
        // no toast on screen the result is empty.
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
        // Taps the middle of the object: bounds of 100 to 300 by 40 to 80 are tapped at 200, 60.
        // The tap goes through the engine and not straight to the object, so something lying above
        // it, such as a toast, can take it.
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    const engine::DisplayObject* find(const std::shared_ptr<engine::Group>& g, const std::string& name) {
        // Gives the first match in tree order, or null when there is none or the group itself is
        // null. Most callers dereference the result directly, so the screen must already be open.
        std::vector<const engine::DisplayObject*> out;
        if (g) collect(*g, name, out);
        return out.empty() ? nullptr : out.front();
    }
    void type(const std::shared_ptr<engine::TextField>& f, const std::string& text) {
        // Emptied first, so that the new text replaces the old one instead of following it. The
        // text then comes in through the engine's text input as from a keyboard, and Return
        // finishes the entry.
        f->setText("");
        f->focus();
        t.engine().textInput.text(text);
        t.engine().textInput.key(engine::TextInput::Key::Return);
    }
    // Logs in through the login screen as the player would.
    void loginAs(const std::string& alias, const std::string& password, std::function<void()> then = {}) {
        // This returns right after the tap, before the answer is there; callers wait for
        // "murmura-login-finish". Without a continuation an empty function is passed, which leaves
        // one kept from an earlier screen in force.
        client().showLogin(std::move(then));
        t.advance(400);
        type(client().idField, alias);
        type(client().passwordField, password);
        tapOn(*find(client().loginGroup, "connect/connect.png"));
    }
    bool answered(const std::string& path, size_t n = 1) {
        // The count runs over the server's whole log, so n is a total and not a number of new
        // requests. It tells that the request has arrived, not that the client has dealt with the
        // answer.
        return t.pumpUntil([&] { return t.server().count(path) >= n; }, 600);
    }
    // A screenshot of the screen as it stands, kept in MIKEDAMA_SHOTS when that is set.
    std::filesystem::path shot(const std::string& name) {
        // The file stays in the test's directory under its name, so a later step can load it
        // again, as the login shot does with "noboard.png".
        const auto file = t.dir() / name;
        EXPECT_TRUE(t.engine().screenshot(file.string()));
        // The directory named there has to exist already: copy_file throws when it can't write the
        // copy.
        if (const char* keep = std::getenv("MIKEDAMA_SHOTS"))
            std::filesystem::copy_file(file, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        return file;
    }
    // Whether a picture of the client's folder, drawn at its own size, shows on the screenshot
    // where the object stands: the screenshot's pixel at the object's centre is the picture's.
    void expectPictureShows(const Pixels& screen, const engine::DisplayObject& o, const std::string& picture) {
        SCOPED_TRACE(picture);
        const Pixels pic(t.engine().folders.path(std::string(murmura::kImages) + picture, engine::Folder::Resource));
        // Without this a picture that failed to load would read as 0 and could match a black
        // screen. The assertion leaves only this helper; the calling test goes on.
        ASSERT_GT(pic.width(), 0);
        const engine::Bounds b = o.contentBounds();
        // Bounds are in stage units and the screenshot in pixels, so the centre is scaled first.
        // On a screenshot twice as wide as the stage, a centre at 100 is looked up at pixel 200.
        const double sx = screen.width() / t.app().g.W, sy = screen.height() / t.app().g.H;
        const int x = static_cast<int>(std::lround((b.xMin + b.xMax) / 2 * sx));
        const int y = static_cast<int>(std::lround((b.yMin + b.yMax) / 2 * sy));
        EXPECT_TRUE(near(screen.at(x, y), pic.at(pic.width() / 2, pic.height() / 2)))
            << std::hex << screen.at(x, y) << " vs " << pic.at(pic.width() / 2, pic.height() / 2);
    }
};

// The steps build on each other: the account made by the first login is the one the later ones are
// refused by or let into, and the five requests checked at the end are those of the whole test.
TEST_F(Social, LoginAnswersEachCaseWithItsToastAndKeepsTheAccountOwnerOnly) {
    // Nothing typed since the start: -1 at once, nothing sent.
    client().showLogin();
    t.advance(400);
    tapOn(*find(client().loginGroup, "connect/connect.png"));
    EXPECT_EQ(toasts(), std::vector<std::string>{"IDがありません"});
    // Lets the toast go away. The checks compare the complete list of toasts, so one left over
    // would break the next comparison, and it would also swallow the next tap.
    t.advance(1500);
    type(client().idField, "tama");
    EXPECT_EQ(client().login(), -2);
    EXPECT_EQ(toasts(), std::vector<std::string>{"パスワードがありません"});
    // Neither of the two incomplete attempts, -1 for the ID and -2 for the password, has reached
    // the server.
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
    EXPECT_EQ(client().passwordText, "nyan-123"); // kept until a field reports another text
    // The finish event comes while the screen may still be leaving, so the group is looked for
    // only after this time.
    t.advance(400);
    EXPECT_FALSE(client().loginGroup);
    const auto file = t.documents() / "murmura.txt";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_mode also holds the file type, so only the permission bits are compared: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    const auto stored = nlohmann::json::parse(slurp(file));
    EXPECT_EQ(stored["alias"], "tama");
    // What is stored is an id and a token the server accepts in place of the password; the
    // password itself must not be in the file.
    EXPECT_TRUE(t.server().players().check(stored["id"], stored["token"]));
    EXPECT_EQ(slurp(file).find("nyan-123"), std::string::npos);
    t.advance(1500);

    events.clear();
    loginAs("tama", "wrong");
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ログインに失敗しました"});
    // Still 1: a refused login doesn't run the continuation.
    EXPECT_EQ(continued, 1);
    // Refused: the screen stays, and what the field shows is what "connect" sends again.
    ASSERT_TRUE(client().loginGroup);
    EXPECT_EQ(client().passwordField->text(), "wrong");
    EXPECT_EQ(client().passwordText, "wrong");
    t.advance(1500);
    events.clear();
    tapOn(*find(client().loginGroup, "connect/connect.png"));
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ログインに失敗しました"});
    t.advance(1500);

    // The right password: the continuation of the first screen runs again, as it is kept.
    events.clear();
    // Only the password is typed again. The ID comes from the text the client kept.
    type(client().passwordField, "nyan-123");
    tapOn(*find(client().loginGroup, "connect/connect.png"));
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    EXPECT_EQ(continued, 2);
    t.advance(1500);

    // A new login screen shows the texts kept from the last one, and sends them untouched.
    client().showLogin();
    t.advance(400);
    EXPECT_EQ(client().idField->text(), "tama");
    EXPECT_EQ(client().passwordField->text(), "nyan-123");
    EXPECT_NE(client().passwordField->shown(), "nyan-123"); // as dots
    events.clear();
    tapOn(*find(client().loginGroup, "connect/connect.png"));
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    EXPECT_EQ(continued, 3);

    // Checked at the end, so that the log lines of all the logins above are covered, the refused
    // ones included.
    for (const auto& line : t.log) {
        EXPECT_EQ(line.find("nyan-123"), std::string::npos) << line;
        EXPECT_EQ(line.find(stored["token"].get<std::string>()), std::string::npos) << line;
    }
    const auto sent = t.server().requests("/murmura/3.0/account/check_login.php");
    // In order: the sign-up, the wrong password typed, the same one sent again by the button
    // alone, the right one, and the new screen's untouched texts. So sent[2] and sent[4] are the
    // two sent without typing.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].fields.at("alias"), "tama");
    EXPECT_EQ(sent[0].fields.at("password"), "nyan-123");
    EXPECT_EQ(sent[2].fields.at("password"), "wrong");
    EXPECT_EQ(sent[4].fields.at("alias"), "tama");
    EXPECT_EQ(sent[4].fields.at("password"), "nyan-123");
}

TEST_F(Social, TheAccountFileIsAnObjectOrNothingAndResetLogsOut) {
    const auto file = t.documents() / "murmura.txt";
    // Valid JSON that is an array or a string is turned down just like text that is no JSON at
    // all.
    for (const char* text : {"[1,2]", "\"tama\"", "not json"}) {
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before load() reads it.
        std::ofstream(file) << text;
        EXPECT_EQ(client().load(), -1) << text;
    }
    std::ofstream(file) << R"({"id":"u1","token":"t1","alias":"tama","extra":7})";
    int called = 0;
    // With a usable account in the file, init() takes it and leaves the callback alone; after the
    // reset below, the same call finds nothing and runs it.
    client().init([&] { ++called; });
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(client().logined());
    EXPECT_EQ(client().save(), 0);
    // A key the client has no use for survives loading and saving.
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
    // Plain http to a host that isn't loopback leaves the base empty, while the https one is kept
    // as it was set.
    EXPECT_EQ(c.appBase(), "");
    EXPECT_EQ(c.apiBase(), "https://api.example.com");
    c.showLogin();
    other.advance(400);
    // Typed by hand, since type() sends its text to the fixture's own engine and not to this
    // second app's.
    for (auto [f, text] : {std::pair{c.idField, "tama"}, std::pair{c.passwordField, "pw"}}) {
        f->focus();
        other.engine().textInput.text(text);
        other.engine().textInput.key(engine::TextInput::Key::Return);
    }
    EXPECT_EQ(c.passwordText, "pw");
    // Both fields are filled, so neither -1 nor -2 applies; no value at all is the answer for a
    // login that can't be sent.
    EXPECT_EQ(c.login(), std::nullopt);
    other.advance(200);
    EXPECT_EQ(other.server().allRequests().size(), 0u);
}

TEST_F(Social, TheNotConnectedBoardLeadsThroughTheLoginToTheLeaderboard) {
    // The rival has to be on the server before the login, because the leaderboard is asked for as
    // soon as that succeeds.
    const std::string rival = t.server().players().add({}).uid;
    t.server().players().postScore(rival, 777);
    t.server().players().touch(rival, {{"name", "ねこまねきちゃんのながいながいおなまえ"}});
    client().showRankingBoard();
    t.advance(400);
    EXPECT_EQ(client().current, "noLeaderboard");
    EXPECT_EQ(t.server().allRequests().size(), 0u);
    {
        const Pixels screen(shot("noboard.png"));
        for (const char* name : {"ranking/unconnect/connect.png", "ranking/unconnect/download.png",
                                 "ranking/unconnect/murmura.png", "ranking/header.jpg"})
            expectPictureShows(screen, *find(client().noLeaderboardGroup, name), name);
    }
    tapOn(*find(client().noLeaderboardGroup, "ranking/unconnect/connect.png"));
    t.advance(400);
    EXPECT_EQ(client().current, "login");
    ASSERT_TRUE(client().noLeaderboardGroup); // under the login screen
    // Return isn't pressed yet: the texts should stand in the open fields for the screenshot. It
    // follows further down, before "connect".
    client().idField->focus();
    t.engine().textInput.text("tama");
    client().passwordField->focus();
    t.engine().textInput.text("secret");
    t.advance(100);
    {
        // The login card over the board, the board dimmed by the veil, and the typed ID drawn
        // on its field: the screen differs there from a shot with the field emptied.
        const Pixels screen(shot("login.png"));
        for (const char* name : {"connect/connect.png", "connect/cancel.png", "connect/download.png"})
            expectPictureShows(screen, *find(client().loginGroup, name), name);
        const Pixels board(t.dir() / "noboard.png");
        const uint32_t under = board.at(screen.width() / 2, screen.height() - 4),
                       dimmed = screen.at(screen.width() / 2, screen.height() - 4);
        // The veil leaves 55/255 of each channel, as black at an opacity of 200/255 does: 255
        // becomes 55 and 200 becomes 43. The 3 allows for rounding in the blending and the PNG's
        // colours.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((dimmed >> shift) & 255), ((under >> shift) & 255) * 55 / 255, 3);
        // The field is emptied for one shot only and gets its text back, as the login below needs
        // the ID.
        const std::string typed = client().idField->text();
        client().idField->setText("");
        t.advance(20);
        const Pixels empty(shot("login-empty.png"));
        client().idField->setText(typed);
        const engine::Bounds f = client().idField->group()->contentBounds();
        // Counts each pixel of the field that isn't exactly equal in the two shots. More than 50
        // are asked for, so a few stray pixels don't pass for a drawn text.
        int differing = 0;
        for (int y = static_cast<int>(f.yMin); y < static_cast<int>(f.yMax); ++y)
            for (int x = static_cast<int>(f.xMin); x < static_cast<int>(f.xMax); ++x)
                differing += screen.at(x, y) != empty.at(x, y);
        EXPECT_GT(differing, 50);
    }
    t.engine().textInput.key(engine::TextInput::Key::Return);
    // The continuation the board gave to the login screen opens the leaderboard, so the event to
    // wait for is that of the ranking and not that of the login.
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
    // The first three ranks get a medal picture and the fourth a number, so medals and places
    // together make up the four rows.
    EXPECT_EQ(medals.size(), 3u);
    EXPECT_EQ(places.size(), 1u);
    // The rows run from the best score down, so the last name is the rival's with 777 points, the
    // one too long for its column.
    const std::string longName = static_cast<const engine::Text*>(names.back())->text();
    EXPECT_NE(longName.find("..."), std::string::npos);
    // The name's column is the stage width less 300; the extra 1 allows for rounding in the text's
    // measured width.
    EXPECT_LE(names.back()->contentWidth(), t.app().g.W - 300 + 1);
    EXPECT_EQ(client().my_order->inner->numChildren(), 1u); // "0": the new player has no score yet
    t.advance(100);
    {
        const Pixels screen(shot("board.png"));
        expectPictureShows(screen, *medals[0], "ranking/first.png");
        expectPictureShows(screen, *medals[1], "ranking/second.png");
        expectPictureShows(screen, *medals[2], "ranking/third.png");
        expectPictureShows(screen, *find(client().leaderboardGroup, "ranking/header.jpg"), "ranking/header.jpg");
    }

    // A second answer replaces the rows rather than drawing over them.
    client().setContents({{"ranking", {{{"ranking", 10}, {"username", "とら"}, {"score", 5}}}}});
    // collect() appends, and the old pointers belong to rows that setContents has replaced, so
    // both vectors are emptied before they are filled again.
    rows.clear();
    places.clear();
    collect(*client().contents, "row", rows);
    collect(*client().contents, "place", places);
    EXPECT_EQ(rows.size(), 1u);
    // The only row has rank 10 and gets a place, though it stands first: the rank in the answer
    // decides, not the row's position.
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(static_cast<const engine::Group*>(places[0])->numChildren(), 1u);
    EXPECT_EQ(client().my_order->inner->numChildren(), 1u); // no "rank": 0
    client().btnTapListener("done");
    t.advance(300);
    EXPECT_FALSE(client().leaderboardGroup);
    EXPECT_TRUE(saw("murmura-hideLeaderboard-finish"));
}

TEST_F(Social, AStoredAccountLogsInAtTheFirstCallAndTheNextOnePostsOrShares) {
    loginAs("tama", "nyan-123");
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
    ASSERT_TRUE(std::filesystem::exists(t.documents() / "murmura.txt"));
    const auto stored = nlohmann::json::parse(slurp(t.documents() / "murmura.txt"));

    // The next launch finds the account in the client's own file.
    t.relaunch();
    // The log still holds the first launch's login. Emptied here, the counts below cover the
    // second launch only.
    t.server().clearLog();
    events.clear();
    // The relaunch made a new client that doesn't know the spy yet; without this the wait for
    // "murmura-postScore-finish" would run out.
    client().addEventListener(spy);
    EXPECT_FALSE(client().logined());
    client().setHighScore(4321); // only loads the account
    EXPECT_TRUE(client().logined());
    t.advance(500);
    // The first call used itself up on loading the account, so its score isn't sent. The second
    // call, with the account in memory, posts it.
    EXPECT_EQ(t.server().count("ranking/post_score.php"), 0u);
    client().setHighScore(4321);
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-postScore-finish"); }, 600));
    const auto sent = t.server().requests("ranking/post_score.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at("score"), "4321");
    EXPECT_EQ(sent[0].fields.at("uid"), stored["id"]);
    EXPECT_EQ(t.server().players().find(stored["id"])->at("best_score"), 4321);

    // The same for a post: a launch with a stored account opens the share screen at the
    // second post, and no login screen at all.
    t.relaunch();
    Plugin::murmura::postOptions o;
    o.image = {{"Images/share/1.jpg", engine::Folder::Resource}};
    client().post(o);
    t.advance(400);
    EXPECT_TRUE(client().logined());
    // The first post only loads the account: neither the share screen nor the login opens.
    EXPECT_FALSE(client().shareGroup);
    EXPECT_FALSE(client().loginGroup);
    client().post(o);
    t.advance(400);
    EXPECT_TRUE(client().shareGroup);
    EXPECT_EQ(client().current, "share");
}

// Fixture for the share screen with an account already in memory, so that the first post() opens
// the screen at once instead of loading or asking for a login.
struct Posting : Social {
    void SetUp() override {
        Social::SetUp();
        loginAs("mike", "pw");
        // A failed assertion here ends SetUp, and googletest then skips the test's body.
        ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-login-finish"); }, 600));
        // The login's toast has to be gone before a test looks at toasts or taps anything.
        t.advance(1500);
    }
    // The game's own share picture, 800 x 420, in its folder of the resources.
    static constexpr const char* kPicture = "Images/share/1.jpg";
    std::filesystem::path resource(const std::string& name) {
        return t.engine().folders.path(name, engine::Folder::Resource);
    }
    Plugin::murmura::postOptions options() {
        Plugin::murmura::postOptions o;
        o.image = {{kPicture, engine::Folder::Resource}};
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
    // Four tags but three chips: the tag from the options has no chip of its own, so chips[0]
    // stands for みけ.
    EXPECT_EQ(client().chips.size(), 3u);
    // A chip's tap takes the first equal tag out (once the toast no longer swallows taps).
    t.advance(1500);
    tapOn(*client().chips[0]);
    EXPECT_EQ(client().tags(), (std::vector<std::string>{"ねこ", "とら", "とら"}));

    // Rounded down before the recording starts, as the label counts whole clock seconds. A start
    // at 10.9 counts from 10, and 2.1 seconds later, at 13.0, the label shows 3; a start at 10.2
    // gives 12 - 10 = 2.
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
    {
        // The picture shows only inside its frame: the screen differs from a shot without the
        // picture inside the mask, and nowhere else.
        const Pixels screen(shot("share.png"));
        // find() gives a const pointer, but the picture has to be hidden for the second shot and
        // shown again after it.
        const auto picture = const_cast<engine::DisplayObject*>(find(client().shareGroup, "picture"));
        ASSERT_TRUE(picture);
        picture->isVisible = false; // no time passes: the duration label stays as it was
        const Pixels bare(shot("share-bare.png"));
        picture->isVisible = true;
        const int cx = 130, cy = static_cast<int>(std::lround(picture->y));
        int inside = 0, outside = 0;
        // Every second pixel in both directions is enough. The mask then covers about 74 x 74 =
        // 5476 samples, of which more than 2000 must differ. The limit of 77 is half of 148 plus 3
        // for the blended edge.
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                if (near(screen.at(x, y), bare.at(x, y))) continue; // edges may differ by a level or two
                // The mask: 148 x 148 around the frame's centre (a pixel or two of its edge blends).
                const bool inMask = std::abs(x - cx) <= 77 && std::abs(y - cy) <= 77;
                (inMask ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 2000);
        EXPECT_EQ(outside, 0);
        // The corners of the mask are cut round.
        EXPECT_TRUE(near(screen.at(cx - 72, cy - 72), bare.at(cx - 72, cy - 72)));
        // A wider tolerance makes this check stricter: at the centre the picture must differ from
        // the bare frame by more than 20 in some channel.
        EXPECT_FALSE(near(screen.at(cx, cy), bare.at(cx, cy), 20));
    }
    client().btnTapListener("stop");
    EXPECT_TRUE(client().recordBtn->isVisible);
    // Taken before the post, since the file is deleted by the end of it and the path is needed to
    // check that.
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
    // The order counts as well: the voice is the last part, which the checks with parts.back()
    // rely on.
    EXPECT_EQ(names, (std::vector<std::string>{"userId", "token", "language", "userImage", "userName", "time", "effect",
                                               "thread", "bucket", "voice"}));
    // The part's name and type are fixed and don't follow the .wav file on disk.
    EXPECT_EQ(*v[0].parts.back().filename, "original.m4a");
    EXPECT_EQ(v[0].parts.back().contentType, "audio/aac");
    EXPECT_EQ(v[0].fields.at("bucket"), "timelinemr");
    EXPECT_EQ(v[0].fields.at("thread"), "0");
    EXPECT_EQ(v[0].headers.at("content-length"), std::to_string(v[0].bodySize));
    const auto p = t.server().requests("/murmura/3.0/upload/postPictureTimeline.php");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(*p[0].parts.back().filename, "Picture.jpg");
    // The picture goes up byte for byte as it lies in the resources, not drawn and saved anew.
    EXPECT_EQ(p[0].parts.back().content, slurp(resource(kPicture)));
    const auto posts = t.server().social().posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["tags"], "ねこ, とら, とら");
    EXPECT_EQ(posts[0]["type"], "3");
    EXPECT_EQ(posts[0]["micType"], "side_app");
    // The recorder's one second from voiceSeconds, not the 2 or 3 the label showed.
    EXPECT_EQ(posts[0]["duration"], "1");
    EXPECT_EQ(posts[0]["url"], "https://example.com/page");
    // The status carries the address of the uploaded voice, so the voice has to be up before the
    // timeline can take the post.
    EXPECT_NE(posts[0]["status"].get<std::string>().find("/murmura-api/voices/"), std::string::npos);
}

TEST_F(Posting, AVoiceShorterThanThreeTenthsEndsTheChainAfterItsUpload) {
    struct Case {
        double seconds;
        bool posted;
    };
    // The limit itself still counts as long enough: 0.29 ends after the upload, 0.3 goes through
    // to the timeline.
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
        // Counted before any pumping, so the wait below ends with this round's upload and not with
        // that of the round before.
        const size_t voices = t.server().count("/murmura-api/voice/upload.php");
        ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("/murmura-api/voice/upload.php") > voices; }, 600));
        // The result isn't checked here. In the short case the event must not come, so the wait is
        // kept brief and only gives a mistaken post time to show itself in the count below.
        t.pumpUntil([&] { return saw("murmura-post-finish"); }, posted ? 600 : 30);
        EXPECT_EQ(t.server().social().posts().size(), before + (posted ? 1 : 0));
        EXPECT_EQ(toasts().back(), posted ? "シェアしました" : "シェアできませんでした");
        t.advance(1500);
    }
}

TEST_F(Posting, APictureIsAPathInsideItsFolder) {
    // The file really exists, so when the two paths to it give no picture, it is the path that was
    // refused and not a file that was missing.
    std::ofstream(t.documents() / "secret.jpg") << "not for the service";
    struct Case {
        const char* what;
        Plugin::murmura::postImage image;
        std::string expected; // the picture file's bytes; "jpeg": the resource drawn and saved
    };
    const Case cases[] = {
        {"a picture in a folder", {kPicture, engine::Folder::Resource}, slurp(resource(kPicture))},
        {"a name that climbs out", {"../documents/secret.jpg", engine::Folder::Temporary}, ""},
        {"an absolute path", {(t.documents() / "secret.jpg").string(), engine::Folder::Temporary}, ""},
        // Not in that folder: what stays is the JPEG saved from the resource picture.
        {"a picture of another folder", {kPicture, engine::Folder::Documents}, "jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plugin::murmura::postOptions o;
        o.image = {c.image};
        client().post(o);
        // Read right after post() with no time passed: the picture file is already in place when
        // the call returns.
        const std::string bytes = slurp(client().picturePath());
        if (c.expected == "jpeg") {
            ASSERT_GT(bytes.size(), 2u);
            // FF D8 are the two bytes each JPEG file starts with.
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
            const Pixels saved(client().picturePath());
            EXPECT_EQ(saved.width(), 800);
            EXPECT_EQ(saved.height(), 420);
        } else {
            EXPECT_EQ(bytes, c.expected);
        }
        // An empty string from slurp() could also mean an empty file, so the refused cases check
        // that no file was left at all.
        if (c.expected.empty()) { EXPECT_FALSE(std::filesystem::exists(client().picturePath())); }
        client().hideShare();
        t.advance(300);
    }
}

TEST_F(Posting, HidingTheShareScreenStopsARecordingAndTheNextScreenRecordsAgain) {
    client().post(options());
    t.advance(400);
    client().btnTapListener("record");
    ASSERT_TRUE(client().audio.isRecording());
    t.advance(1500);
    tapOn(*find(client().shareGroup, "hit:cancel"));
    // The recording ends with the tap itself, before the screen has had time to leave.
    EXPECT_FALSE(client().audio.isRecording());
    t.advance(300);
    EXPECT_FALSE(client().shareGroup);
    t.advance(1000); // the label of the removed screen is left alone meanwhile

    client().post(options());
    t.advance(400);
    EXPECT_FALSE(client().recorded());
    EXPECT_TRUE(client().recordBtn->isVisible);
    client().btnTapListener("post"); // the earlier recording does not count on the new screen
    EXPECT_EQ(toasts().back(), "音声を録音しないとシェアできません");
    client().btnTapListener("record");
    EXPECT_TRUE(client().audio.isRecording());
    EXPECT_FALSE(client().recordBtn->isVisible);
    const std::string voice = client().voicePath();
    client().btnTapListener("stop");
    // Read before the post, which deletes the file; the bytes are compared with the upload at the
    // end.
    const std::string recorded = slurp(voice);
    ASSERT_FALSE(recorded.empty());
    client().btnTapListener("post");
    ASSERT_TRUE(t.pumpUntil([&] { return saw("murmura-post-finish"); }, 900));
    // Only the new screen's voice went up.
    const auto v = t.server().requests("/murmura-api/voice/upload.php");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].parts.back().content, recorded);
    EXPECT_FALSE(std::filesystem::exists(voice));
}

TEST_F(Posting, AVoiceAnswerThatIsNotOkStillDeletesTheVoice) {
    // The HTTP status is a success and only the body says otherwise, so the client has to look at
    // the "status" field to stop.
    t.server().script("/murmura-api/voice/upload.php", gameserver::Script::reply(200, R"({"status":"NG"})"));
    client().post(options());
    t.advance(400);
    client().btnTapListener("record");
    client().btnTapListener("stop");
    const std::string voice = client().voicePath();
    ASSERT_TRUE(std::filesystem::exists(voice));
    client().btnTapListener("post");
    ASSERT_TRUE(answered("/murmura-api/voice/upload.php"));
    // The request has arrived at this point, but the client still needs time to read the answer
    // and delete the file.
    t.advance(300);
    EXPECT_FALSE(std::filesystem::exists(voice));
    EXPECT_EQ(t.server().count("/murmura/3.0/upload/postPictureTimeline.php"), 0u);
}

TEST_F(Posting, AMissingVoiceFileEndsTheChainWithoutARequest) {
    client().post(options());
    t.advance(400);
    client().btnTapListener("record");
    client().btnTapListener("stop");
    // A recording has been made, so the check for a missing recording passes and the chain only
    // finds out when it needs the file.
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
    // Closed before it is read back, so that the file on disk is complete.
    w.close();
    // 300 samples at 1000 per second make 0.3 seconds.
    EXPECT_DOUBLE_EQ(gameserver::wavSeconds(slurp(dir / "a.wav")), 0.3);
    // Input that is no WAV gives 0: here only the first four bytes are right and the rest is
    // missing, below the length would do but the content is wrong.
    EXPECT_EQ(gameserver::wavSeconds("RIFF"), 0);
    EXPECT_EQ(gameserver::wavSeconds(std::string(100, 'x')), 0);
}

} // namespace
