// The status overlay on the whole game, headless: a fresh page at every opening with every row
// filled from the ledger's statistics, rows that follow the game while open, the review area's
// three roads (developed alert, the prompt, the store page at once) and its one bell, and the
// status share (its message, picture and link, and no listener).
#include "Controller/status.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Controller/review.h"
#include "Model/resultModel.h"
#include "Model/reviewModel.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Plugin/share.h"
#include "Startup.h"
#include "View/menuView.h"
#include "View/statusView.h"
#include "engine/Engine.h"
#include "support/GameFixture.h"
#include "support/Away.h"
#include "support/TestApp.h"
#include "platform/ShareSheet.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::TestApp;
using json = nlohmann::ordered_json;

// The setting and the expected store link are both built from this one name, so the two can't
// drift apart.
constexpr const char* kPackage = "jp.example.mikedama";

// The base options come from the shared screen helper. Passing false for builtAssets runs the game
// without its built pictures, which the share test at the end relies on. download_page is the
// address that later comes back as the share's link.
testsupport::TestAppOptions options(bool builtAssets = true) {
    auto o = testsupport::screenOptions(3);
    o.builtAssets = builtAssets;
    o.settings["android_package"] = kPackage;
    o.settings["download_page"] = "https://example.test/dl";
    return o;
}

// Starts the game on a prepared save and leaves the status screen open, so a test body begins with
// a live page. scene is a plain pointer that owns nothing, and open() sets it again each time.
struct Status : ::testing::Test {
    TestApp t{options()};
    Controller::status* scene = nullptr;

    void SetUp() override {
        // The figures are picked so that a wrong rule shows: several carry fractions, 9999 taps
        // are one short of the next unit, and 7 visits less 3 that took cats give 4. The score of
        // 5000.75 lies below the best score, so a large gain has to raise the best one too.
        launch({{"score", 5000.75},
                {"startedDate", "2024-03-05 12:34:56"},
                {"totalScore", 123456789.9},
                {"maxScore", 12345.7},
                {"totalTap", 9999},
                {"totalEnemy", 7},
                {"totalEnemyAtack", 3},
                {"totalRejectIdol", 2500.5},
                {"spNum", 2}});
    }
    // The saves must be on disk before Startup::main runs, because the ledger starts from them.
    // The file streams are temporaries that close at the end of their own statement, so the
    // contents are written out by then.
    void launch(const json& scoreData) {
        std::filesystem::create_directories(t.documents());
        std::ofstream(t.documents() / "tutorial.json") << "4";
        std::ofstream(t.documents() / Model::scoreModel::file) << scoreData.dump();
        Startup::main(t.app());
        t.advance(0);
        open();
    }
    // Goes through the menu button as a player would, then checks that the overlay is up and its
    // page is built. A failed ASSERT leaves only this helper; when that happens under SetUp, gtest
    // skips the test body.
    void open() {
        t.app().require<View::menuView>().tapBtn("status");
        t.advance(200);
        ASSERT_EQ(t.engine().scenes.overlay(), Controller::status::sceneName);
        scene = &t.app().require<Controller::status>();
        ASSERT_TRUE(scene->pageView);
    }
    void close() {
        t.app().require<View::menuView>().tapBtn("game");
        t.advance(200);
    }
    Model::scoreModel& score() { return t.app().require<Model::scoreModel>(); }
    // Valid only while the screen is open: hiding it empties pageView, and the next opening makes
    // another page. Don't keep the reference across close().
    View::statusView::page& page() { return *scene->pageView; }
    // Copies the texts as they stand at the call, so a test has to call it again after each change
    // to the game.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const auto& r : page().rows) out.push_back(r->text());
        return out;
    }
    // Taps the middle of the object's box by screen position rather than calling its handler, so
    // whatever lies on top there can take the tap instead.
    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& a : t.engine().alerts()) out.push_back(a.message);
        return out;
    }
    int bells() { return t.app().require<Model::ticketModel>().getNumber(); }
    const std::vector<std::string>& opened() { return t.app().require<Plugin::browser>().opened(); }
    // The picture in the test's own folder is required, since some tests read it back. The second
    // copy is made only when MIKEDAMA_SHOTS names a folder, and its result doesn't affect the
    // test.
    void shot(const std::string& name) {
        ASSERT_TRUE(t.engine().screenshot((t.dir() / (name + ".png")).string()));
        if (const char* dir = std::getenv("MIKEDAMA_SHOTS"))
            t.engine().screenshot((std::filesystem::path(dir) / (name + ".png")).string());
    }
};

// 123456789.9 is 1億 2345万 6789 once the fraction is gone, and the leftover 6789 rounds the middle
// part up to 2,346. The best score, 12345.7, is small enough to keep its last digits and reads
// 1万2,345. 2500.5 goes up to 2,501.
TEST_F(Status, EveryRowShowsItsFigureWhenTheScreenOpens) {
    // Rows 1 and 2 drop the fraction, the date loses its time, row 6 is the visits that took no
    // cats, and the other counts go to the nearest whole number.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"1億2,346万", "1万2,345", "2024/03/05", "9,999", "7", "4", "2", "2,501"}));
    // Right-aligned text grows to the left, so the lower limit is the one that catches a figure
    // too long for its plate.
    for (const auto& r : page().rows) {
        SCOPED_TRACE(r->name);
        const engine::Bounds b = r->contentBounds();
        EXPECT_LE(b.xMax, 556.5) << "right-aligned inside its plate, clear of the unit";
        EXPECT_GE(b.xMin, 300);
    }
    shot("status");
}

// The rows are read straight after the model calls with no time advanced, so the page must rewrite
// them within the call itself. 9999 taps plus one give 10000, shown as 1万0.
TEST_F(Status, RowsFollowTheGameWhileTheScreenIsOpen) {
    score().getTapScore();
    score().addEnemy();
    score().spCound();
    EXPECT_EQ(rows()[3], "1万0");
    EXPECT_EQ(rows()[4], "8");
    EXPECT_EQ(rows()[6], "3");
    EXPECT_EQ(rows()[5], "4") << "row 6 moves only with a visit that takes cats";
    // This is the fourth visit to take cats, so 8 less 4 is again 4, and 2500.5 plus 99.5 makes
    // 2,600 in the last row.
    score().atackEnemy(99.5);
    EXPECT_EQ(rows()[5], "4"); // 8 visits, 4 of them took cats
    EXPECT_EQ(rows()[7], "2,600");
    t.advance(700); // two production ticks rewrite row 1 with the same figure
    EXPECT_EQ(rows()[0], "1億2,346万");
    // Adds 100万 to the total, so 2,346万 becomes 2,446万. The score of about 5,000 rises past a
    // million, well above the old best of 12345.7, so row 2 has to follow as well.
    score().add(1000000);
    EXPECT_EQ(rows()[0], "1億2,446万");
    EXPECT_EQ(rows()[1], "100万5,000") << "the best score rose";
}

TEST_F(Status, EachOpeningBuildsANewPageAndHidingDropsItsListeners) {
    auto& ledger = score();
    const size_t listening = ledger.listnersTable.size();
    // Held weakly so that the test itself doesn't keep the page alive. The group is held strongly
    // on the next line, because it is asked whether it was removed after the page has gone.
    std::weak_ptr<View::statusView::page> first = scene->pageView;
    auto firstGroup = page().group;
    close();
    EXPECT_FALSE(scene->pageView);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(firstGroup->removed());
    // The count was taken with the page open, so hiding must drop exactly one ledger listener.
    // Coming back to the same count after the second opening shows that listeners don't pile up.
    EXPECT_EQ(ledger.listnersTable.size(), listening - 1);
    EXPECT_FALSE(t.app().require<View::statusView>().hasEventListener(scene->viewListener()));
    open();
    EXPECT_EQ(rows()[2], "2024/03/05") << "filled again";
    EXPECT_EQ(ledger.listnersTable.size(), listening);
}

TEST_F(Status, DevelopedTheReviewAsksFirstAndPaysOnce) {
    t.app().g.isDeveloped = true;
    auto& flag = t.app().require<Model::reviewModel>();
    const int before = bells();
    tapOn(*page().reviewArea);
    ASSERT_EQ(alertMessages(), (std::vector<std::string>{"レビューする"}));
    EXPECT_EQ(t.engine().alerts()[0].buttons, (std::vector<std::string>{"今すぐレビューする", "今はしない"}));
    // Buttons count from 1 here: 2 is the refusal, which opens nothing and leaves the flag false,
    // and 1 goes to the store page.
    t.engine().pressAlert(2);
    EXPECT_TRUE(opened().empty());
    EXPECT_FALSE(flag.get());
    // The first round finds the flag false, pays the bell and sets it. The second opens the store
    // page again but pays nothing, hence two links and one bell.
    for (int round = 0; round < 2; ++round) {
        tapOn(*page().reviewArea);
        t.engine().pressAlert(1);
        ASSERT_TRUE(testsupport::tapBack(t.app())); // back from the store page
    }
    EXPECT_EQ(opened(),
              std::vector<std::string>(2, std::string("https://play.google.com/store/apps/details?id=") + kPackage));
    EXPECT_EQ(bells(), before + 1) << "only while the flag was still false";
    EXPECT_TRUE(flag.get());
    EXPECT_TRUE(t.engine().alerts().empty()) << "the bell comes without an alert";
}

TEST_F(Status, NotDevelopedTheReviewOpensThePromptOrTheStorePageAtOnce) {
    // The stand-in's ad configuration ends developed mode, as at any start.
    ASSERT_TRUE(t.pumpUntil([&] { return !t.app().g.isDeveloped; }, 600));
    auto& flag = t.app().require<Model::reviewModel>();
    auto& prompt = t.app().require<Controller::review>();
    const int before = bells();
    // Never reviewed: the prompt's business, nothing opens and nothing is paid here.
    ASSERT_FALSE(prompt.current());
    tapOn(*page().reviewArea);
    ASSERT_TRUE(prompt.current()) << "the review prompt opened";
    // A prompt that is fading out is still current, so this tells a freshly opened one from one on
    // its way out.
    EXPECT_FALSE(prompt.current()->closing);
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(t.engine().alerts().empty());
    EXPECT_FALSE(flag.get());
    // remove() only starts the fade, so time has to pass before the review area beneath can be
    // tapped again.
    t.app().require<Controller::review>().remove(); // the player closes the prompt
    t.advance(500);
    // Reviewed before: the store page at once, without a bell.
    flag.review();
    tapOn(*page().reviewArea);
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_EQ(bells(), before);
    EXPECT_TRUE(t.engine().alerts().empty());
}

// Pixels of a screenshot, as 0xAARRGGBB.
struct Shot {
    // Owned by this object, and null when the picture can't be loaded. Check it before calling
    // brightIn, which reads through it without a test.
    SDL_Surface* s = nullptr;
    explicit Shot(const std::filesystem::path& path) {
        if (SDL_Surface* raw = IMG_Load(path.string().c_str())) {
            // Converting to one 32-bit layout lets brightIn pick out the channels by fixed shifts,
            // whatever format the file was loaded in.
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    // SDL accepts null here, so a failed load needs no special case.
    ~Shot() { SDL_FreeSurface(s); }
    // A copy would share the surface and free it twice.
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    // Pixels of the box, outside the boxes of skip, whose brightest channel passes `above`.
    int brightIn(const engine::Bounds& b, int above, const std::vector<engine::Bounds>& skip = {}) const {
        int n = 0;
        // The box is cut to the picture so that a row reaching past the edge never reads outside
        // the pixels. The right and bottom edges are left out.
        for (int y = std::max(0, int(b.yMin)); y < std::min(s->h, int(b.yMax)); ++y)
            for (int x = std::max(0, int(b.xMin)); x < std::min(s->w, int(b.xMax)); ++x) {
                if (std::any_of(skip.begin(), skip.end(), [&](const engine::Bounds& k) { return k.contains(x, y); }))
                    continue;
                // pitch is the length of a line in bytes and may include padding, so the index
                // uses pitch / 4 rather than the width.
                const uint32_t p = static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
                // Strictly greater: with above at 200, a pixel of 200, 10, 10 isn't counted, while
                // one of 10, 10, 201 is.
                n += std::max({(p >> 16) & 255, (p >> 8) & 255, p & 255}) > uint32_t(above);
            }
        return n;
    }
};

// A figure rewritten while a popup is up must stay beneath its veil. The test checks this twice:
// by the identity and place of each row's text, and by the pixels, comparing a picture of the bare
// page with one taken under the popup.
TEST_F(Status, APopupOverThePageDimsEveryRowRefreshedOrNot) {
    t.app().g.isDeveloped = false; // the review area opens the prompt
    shot("status_bare");
    Shot bare(t.dir() / "status_bare.png");
    ASSERT_TRUE(bare.s);
    const auto before = page().rows;
    std::vector<size_t> places;
    for (const auto& r : before) places.push_back(static_cast<size_t>(page().contents->indexOf(r.get())));
    // Each popup's panel (what lies over the rows besides its veil).
    struct Case {
        // The steps are stored as functions because the popups don't exist yet when the table is
        // built; panel may be called only between open and close.
        const char* popup;
        std::function<void()> open, close;
        std::function<std::vector<engine::Bounds>()> panel;
    };
    // Nothing here takes the share panel down again, so its entry has to stay last: a case after
    // it would start with the panel still in the way.
    const Case cases[] = {
        {"review prompt", [&] { tapOn(*page().reviewArea); }, [&] { t.app().require<Controller::review>().remove(); },
         [&] {
             const auto& p = *t.app().require<Controller::review>().current();
             return std::vector<engine::Bounds>{p.picture->contentBounds(), p.closeButton->contentBounds()};
         }},
        {"share panel", [&] { tapOn(*page().twitter); }, [] {},
         [&] {
             for (const auto& c : t.engine().stage().children())
                 if (c->name == "shareSheet")
                     for (const auto& part : std::static_pointer_cast<engine::Group>(c)->children())
                         if (part->name == "card") return std::vector<engine::Bounds>{part->contentBounds()};
             ADD_FAILURE() << "no share panel";
             return std::vector<engine::Bounds>{};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.popup);
        c.open();
        // Lets the popup finish opening, so that the rows change while it is fully in place.
        t.advance(1000);
        const std::string total = rows()[0];
        score().add(1000000); // rows 1 and 2 are written anew under the popup
        t.advance(700);
        // Proves that a refresh really took place; without it the identity checks below would pass
        // on rows nobody had touched.
        ASSERT_NE(rows()[0], total);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(page().rows[i], before[i]) << "a refreshed row is the same text";
            EXPECT_EQ(static_cast<size_t>(page().contents->indexOf(page().rows[i].get())), places[i])
                << "in the same place of its group";
        }
        const std::string name = std::string("status_under_") + (c.popup[0] == 'r' ? "review" : "share");
        shot(name);
        Shot under(t.dir() / (name + ".png"));
        ASSERT_TRUE(under.s);
        // The popup's own pieces, with their frames and shadows a little past their bounds.
        std::vector<engine::Bounds> panel = c.panel();
        for (auto& p : panel) p = {p.xMin - 16, p.yMin - 16, p.xMax + 16, p.yMax + 16};
        size_t seen = 0;
        for (const auto& r : page().rows) {
            SCOPED_TRACE(r->name);
            // The part of the row beside the popup's pieces.
            const int plate = bare.brightIn(r->contentBounds(), 200, panel);
            // Nothing bright of this row showed beside the panel even on the bare page, so
            // darkness there would prove nothing. Only rows with something to lose are judged and
            // counted in seen.
            if (plate == 0) continue;
            ++seen;
            EXPECT_EQ(under.brightIn(r->contentBounds(), 200, panel), 0)
                << "nothing of the row is bright under the veil";
        }
        // The prompt leaves parts of the refreshed rows in sight beside it; the share panel, as
        // tall as its text, may hide them all.
        if (c.popup[0] == 'r') { EXPECT_GE(seen, 1u) << "a refreshed row lies beside the panel"; }
        c.close();
        t.advance(500);
    }
}

TEST_F(Status, TheShareButtonsShareTheScoreWithTheStatusPictureAndEarnNothing) {
    std::vector<std::string> types;
    auto l = makeListener([&](Event& e) {
        if (e.name == "statusView-share") types.push_back(e.at("type").get<std::string>());
    });
    t.app().require<View::statusView>().addEventListener(l);
    // The recording sheet: the desktop one would lay its panel over the page.
    auto sheet = std::make_unique<platform::RecordingShareSheet>();
    // The plugin takes over the sheet two lines down, so this plain pointer is the way to read its
    // records afterwards. It is good only while the plugin keeps that sheet.
    auto* shared = sheet.get();
    t.app().require<Plugin::share>().useSheet(std::move(sheet));
    tapOn(*page().twitter);
    tapOn(*page().line);
    EXPECT_EQ(types, (std::vector<std::string>{"twitter", "line"}));
    // The two buttons take different roads: one leaves a record in shared, the other in
    // lineAddresses.
    EXPECT_EQ(shared->shared.size(), 1u);
    EXPECT_EQ(shared->lineAddresses.size(), 1u);
    // The listener writes to types, a local of this test, while the view belongs to the fixture's
    // game and outlives it.
    t.app().require<View::statusView>().removeEventListener(l);

    const Plugin::share_option o = scene->shareOption();
    EXPECT_EQ(o.message, "【5000匹】匹のねこが生まれました！「ころりんみけだま！」 #ころりんみけだま");
    EXPECT_EQ(o.image, "Images/share/share/1.jpg");
    EXPECT_TRUE(std::filesystem::is_regular_file(t.engine().folders.resource / o.image)) << "the build ships it";
    EXPECT_EQ(o.url, "https://example.test/dl");
    EXPECT_EQ(o.type, "status");
    EXPECT_FALSE(o.listener) << "a share from here grants nothing";
    EXPECT_FALSE(o.fever.has_value());
}

TEST_F(Status, TheScreenShowsNoAchievementsButItsGridBuilderLaysThemOutAndOpensEach) {
    auto& list = t.app().require<Model::resultModel>();
    // Looks only at the group's direct children and gives back an empty reference when none has
    // the name.
    auto findNamed = [](const engine::Group& g, const std::string& name) {
        for (const auto& c : g.children())
            if (c->name == name) return c;
        return engine::DisplayObjectRef();
    };
    EXPECT_FALSE(findNamed(*page().contents, "results")) << "nothing calls the builder";
    auto grid = page().newResultGrid(list.get(), 0);
    grid->y = 300; // below the score header, which swallows the top of the screen
    ASSERT_EQ(grid->numChildren(), 30u);
    // Six to a row, 102 across and 100 down.
    const engine::Bounds first = grid->child(0)->contentBounds(), second = grid->child(1)->contentBounds(),
                         seventh = grid->child(6)->contentBounds();
    EXPECT_DOUBLE_EQ(second.xMin - first.xMin, 102);
    EXPECT_DOUBLE_EQ(seventh.yMin - first.yMin, 100);
    EXPECT_DOUBLE_EQ(seventh.xMin, first.xMin);

    auto popups = [&] {
        size_t n = 0;
        for (const auto& c : t.engine().stage().children()) n += c->name == "resultPopup";
        return n;
    };
    auto tapMedal = [&](size_t i) { tapOn(*grid->child(i)); };
    tapMedal(1);
    tapMedal(1);
    EXPECT_EQ(popups(), 1u) << "one popup per medal at a time";
    engine::DisplayObjectRef popup = findNamed(t.engine().stage(), "resultPopup");
    ASSERT_TRUE(popup);
    auto condition = std::dynamic_pointer_cast<engine::Text>(
        findNamed(*std::static_pointer_cast<engine::Group>(popup), "condition"));
    ASSERT_TRUE(condition);
    // Medals keep the order of the list, so the medal at index 1 opens the popup for entry 1.
    EXPECT_EQ(condition->text(), list.get()[1]["name"]);
    shot("status_result_popup");
    tapOn(*findNamed(*std::static_pointer_cast<engine::Group>(popup), "close"));
    // No time is advanced after the tap, so this popup has to leave the stage at once, unlike the
    // review prompt with its fade.
    EXPECT_EQ(popups(), 0u);
    tapMedal(1);
    EXPECT_EQ(popups(), 1u) << "opens again once closed";
}

// Works without the fixture, as shareOption() needs no open page. The missing picture is confirmed
// first, so the empty image can be put down to it, and the message must still be there.
TEST(StatusShare, WithoutItsPictureTheShareGoesWithoutOne) {
    TestApp t{options(/*builtAssets=*/false)};
    Startup::main(t.app());
    t.advance(0);
    const std::string picture = t.app().g.ImgDir + "share/share/1.jpg";
    ASSERT_FALSE(std::filesystem::exists(t.engine().folders.resource / picture));
    const Plugin::share_option o = t.app().require<Controller::status>().shareOption();
    EXPECT_EQ(o.image, "");
    EXPECT_FALSE(o.message.empty());
}

// The builder adds its group to the contents itself, hence one child more. An empty string still
// gets a text of its own, so the rows keep the same indexes as the input.
TEST_F(Status, ThePlainTextRowBuilderLaysOneTextALineDownTheContents) {
    const size_t before = page().contents->numChildren();
    auto rows = page().newTextRows({"ねこ", "たくさんのねこ", ""}, 820);
    ASSERT_TRUE(rows);
    EXPECT_EQ(page().contents->numChildren(), before + 1);
    ASSERT_EQ(rows->numChildren(), 3u);
    std::vector<std::string> texts;
    for (const auto& c : rows->children()) texts.push_back(std::static_pointer_cast<engine::Text>(c)->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"ねこ", "たくさんのねこ", ""}));
    const auto first = rows->child(0)->contentBounds(), second = rows->child(1)->contentBounds();
    EXPECT_NEAR(first.xMin, second.xMin, 0.5) << "left-aligned";
    EXPECT_NEAR(second.yMin - first.yMin, View::statusView::rowPitch, 0.5);
    EXPECT_GT(second.width(), first.width());
}

} // namespace
