// Start-up's listeners on the ad dispatcher: the ad configuration's answer ("hidden_wall") sets
// the developed flag and the share templates, and the own network's full-screen ad takes the home
// screen's slots down and up. The ad services are stand-ins that send nothing yet, so the events
// are dispatched on the real dispatcher start-up listens to.
#include "Plugin/ads.h"
#include "Startup.h"
#include "engine/Engine.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using ojson = nlohmann::ordered_json;

TEST(StartupAdConfiguration, TheAnswerSetsTheFlagAndTheTemplates) {
    const ojson share = {{"twitter", "@nameをゲット！ @score匹"}, {"line", "@rarity"}};
    struct Case {
        const char* what;
        ojson fields;
        bool developed;
        nlohmann::json share;
    };
    for (const auto& c : {
             Case{"false", {{"result", false}, {"share", share}}, false, share},
             Case{"true", {{"result", true}, {"share", share}}, true, share},
             Case{"missing", {{"share", share}}, false, share},
             Case{"null", {{"result", nullptr}}, false, nullptr},
             Case{"0 is a value", {{"result", 0}}, true, nullptr},
             Case{"the text false is a value", {{"result", "false"}}, true, nullptr},
             Case{"no share", {{"result", false}}, false, nullptr},
         }) {
        SCOPED_TRACE(c.what);
        const auto answer = Startup::readAdConfiguration(Event("hidden_wall", c.fields));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->developed, c.developed);
        EXPECT_EQ(answer->share, c.share);
    }
    for (const char* other : {"interstitial", "hidden_wall ", "Hidden_wall", ""})
        EXPECT_FALSE(Startup::readAdConfiguration(Event(other, {{"result", false}}))) << other;
}

TEST(StartupOwnNetwork, OnlyTheOwnInterstitialMovesTheHomeScreensSlots) {
    using Step = Startup::OwnAdStep;
    struct Case {
        const char* name;
        ojson fields;
        Step step;
    };
    for (const auto& c : {
             Case{"interstitial", {{"type", "vorelAds"}, {"phase", "showed"}}, Step::RemoveSlots},
             Case{"interstitial", {{"type", "vorelAds"}, {"phase", "closed"}}, Step::PlaceSlots},
             Case{"interstitial", {{"type", "vorelAds"}, {"phase", "loaded"}}, Step::None},
             Case{"interstitial", {{"type", "vorelAds"}}, Step::None},
             Case{"interstitial", {{"type", "admob"}, {"phase", "closed"}}, Step::None},
             Case{"interstitial", {{"phase", "showed"}}, Step::None},
             Case{"wall", {{"type", "vorelAds"}, {"phase", "closed"}}, Step::None},
             Case{"affiliate", {{"type", "vorelAds"}, {"phase", "closed"}}, Step::None},
             Case{"zunabi", {{"type", "vorelAds"}, {"phase", "showed"}}, Step::None},
             Case{"hidden_wall", {{"type", "vorelAds"}, {"phase", "showed"}}, Step::None},
         }) {
        SCOPED_TRACE(std::string(c.name) + " " + c.fields.dump());
        EXPECT_EQ(Startup::ownAdStep(Event(c.name, c.fields)), c.step);
    }
}

struct StartupListeners : testsupport::GameFixture {
    StartupListeners() : GameFixture(5) {}
    Plugin::ads& ads() { return t.app().require<Plugin::ads>(); }
    Module::Globals& g() { return t.app().g; }
    size_t logged(const std::string& part) const {
        size_t n = 0;
        for (const auto& l : t.log) n += l.find(part) != std::string::npos;
        return n;
    }
};

TEST_F(StartupListeners, EveryAnswerOfTheAdConfigurationTakesEffectAtOnce) {
    EXPECT_TRUE(g().isDeveloped); // true until an answer comes
    EXPECT_TRUE(g().share_data.is_null());
    const ojson share = {{"twitter", "@nameをゲット！"}};
    ads().dispatchEvent(Event("hidden_wall", {{"result", false}, {"share", share}}));
    EXPECT_FALSE(g().isDeveloped);
    EXPECT_EQ(g().share_data, nlohmann::json(share));
    // Other events leave both alone.
    ads().dispatchEvent(Event("interstitial", {{"type", "vorelAds"}, {"phase", "closed"}, {"result", true}}));
    ads().dispatchEvent(Event("rewardedVideo", {{"result", true}, {"share", nullptr}}));
    EXPECT_FALSE(g().isDeveloped);
    EXPECT_EQ(g().share_data, nlohmann::json(share));
    // An answer without templates takes them away.
    ads().dispatchEvent(Event("hidden_wall", {{"result", 1}}));
    EXPECT_TRUE(g().isDeveloped);
    EXPECT_TRUE(g().share_data.is_null());
    t.advance(500); // the interstitial it asks for neither stops the game nor opens anything
    EXPECT_EQ(t.engine().scenes.current(), "Controller.game");
    EXPECT_TRUE(t.engine().alerts().empty());
}

TEST_F(StartupListeners, TheOwnNetworkListenerLogsEveryEventOfTheAds) {
    t.log.clear();
    for (const char* name : {"interstitial", "hidden_wall", "wall"})
        ads().dispatchEvent(Event(name, {{"type", "vorelAds"}, {"phase", "showed"}}));
    ads().dispatchEvent(Event("interstitial", {{"type", "vorelAds"}, {"phase", "closed"}}));
    EXPECT_EQ(logged("ads:\tinterstitial"), 2u);
    EXPECT_EQ(logged("ads:\thidden_wall"), 1u);
    EXPECT_EQ(logged("ads:\twall"), 1u);
    t.frame(); // the home screen comes up whatever the own network said
    EXPECT_EQ(t.engine().scenes.current(), "Controller.game");
}

} // namespace
