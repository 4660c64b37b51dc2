// The review flag and the tutorial step on real files: first-use defaults, round trips across
// launches, and what an unreadable file becomes (kept aside, the default written in its place).
#include "Model/reviewModel.h"
#include "Model/tutorialModel.h"

#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// gtest builds a new fixture for each test, so no step or flag carries over from one test to the
// next; inside a test, relaunch() starts the next run on the same documents.
struct ReviewTutorial : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> game = [] {
        testsupport::TestAppOptions o;
        o.server = false;
        return std::make_unique<testsupport::TestApp>(o);
    }();

    // Looks the model up on each call instead of keeping a reference, so that after a relaunch the
    // tests talk to the new run's model.
    Model::tutorialModel& tutorial() { return game->app().require<Model::tutorialModel>(); }
    Model::reviewModel& review() { return game->app().require<Model::reviewModel>(); }
    std::string file(const std::string& name) const { return game->dir().read("documents/" + name); }
    void write(const std::string& name, const std::string& text) const { game->dir().write("documents/" + name, text); }
    bool exists(const std::string& name) const { return std::filesystem::exists(game->documents() / name); }
    // Returns bare file names, ready for file(). rfind with position 0 matches only at the start
    // of the name, so "tutorial.json.corrupt-1" counts for "tutorial.json" and "tutorial.json"
    // itself does not. The order is the directory's, which is unspecified.
    std::vector<std::string> keptAside(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(game->documents()))
            if (e.path().filename().string().rfind(name + ".corrupt-", 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(ReviewTutorial, FirstUseWritesTheDefaults) {
    // Fetching the models must not touch the disk; the two checks below depend on nothing having
    // asked for a value yet.
    tutorial();
    review();
    EXPECT_FALSE(exists("tutorial.json")) << "loaded on first use, not when required";
    EXPECT_FALSE(exists("review.json"));

    tutorial().init();
    EXPECT_EQ(file("tutorial.json"), "0");
    EXPECT_EQ(tutorial().get(), 0);
    // This get() is the first use that creates review.json, so it has to come before the file is
    // parsed.
    EXPECT_FALSE(review().get());
    EXPECT_EQ(nlohmann::json::parse(file("review.json")), nlohmann::json({{"review", false}}));
}

TEST_F(ReviewTutorial, TheStepIsKeptAsBareTextAcrossLaunches) {
    tutorial().init();
    // Goes up to lastStep, which the check after the loop pins to 4.
    for (int step = 1; step <= Model::tutorialModel::lastStep; ++step) {
        SCOPED_TRACE(step);
        tutorial().tutorial(step);
        EXPECT_EQ(file("tutorial.json"), std::to_string(step));
        game->relaunch(); // quitting mid-step: the next launch resumes that step
        EXPECT_EQ(tutorial().get(), step);
    }
    EXPECT_EQ(file("tutorial.json"), "4");
}

TEST_F(ReviewTutorial, TheStepFileIsReadOncePerRun) {
    EXPECT_EQ(tutorial().get(), 0);
    // Written behind the model's back. init() must neither load the 3 nor write its own 0 over it,
    // or the relaunch below would not find 3.
    write("tutorial.json", "3");
    tutorial().init();
    EXPECT_EQ(tutorial().get(), 0);
    game->relaunch();
    EXPECT_EQ(tutorial().get(), 3);
}

TEST_F(ReviewTutorial, AStepFileThatIsNoStepIsKeptAsideAndTheTutorialStartsAgain) {
    struct Case {
        const char* text;
        int step;
    }; // step -1: not a step, kept aside
    // Surrounding white space and a whole number written as "1.0" are accepted. A step above 4, a
    // negative, a fraction, an empty text or anything after the number is not.
    const Case cases[] = {{"0", 0},    {"2", 2},   {"4", 4},   {" 3\n", 3}, {"1.0", 1},           {"", -1},
                          {"abc", -1}, {"5", -1},  {"-1", -1}, {"2.5", -1}, {"{\"step\":2}", -1}, {"nan", -1},
                          {"inf", -1}, {"3 4", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // All cases share one documents folder; copies left by an earlier case would break the
        // counts below.
        for (const auto& aside : keptAside("tutorial.json")) std::filesystem::remove(game->documents() / aside);
        write("tutorial.json", c.text);
        // The text must be on disk before the relaunch, as a model that has already loaded its
        // step doesn't read the file again.
        game->relaunch();
        if (c.step >= 0) {
            EXPECT_EQ(tutorial().get(), c.step);
            EXPECT_EQ(file("tutorial.json"), c.text) << "a readable step is left as it is";
            EXPECT_TRUE(keptAside("tutorial.json").empty());
        } else {
            EXPECT_EQ(tutorial().get(), 0);
            EXPECT_EQ(file("tutorial.json"), "0");
            const auto aside = keptAside("tutorial.json");
            // Guards the index into the list on the next line.
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(file(aside[0]), c.text) << "the old text is kept for recovery";
        }
    }
}

TEST_F(ReviewTutorial, SettingAStepBeforeAnyReadStillKeepsAnUnreadableFileAside) {
    write("tutorial.json", "garbage");
    // The setter is the first use here, so it has to load the old file before it writes; otherwise
    // "2" would simply replace "garbage" and nothing would be left to recover.
    tutorial().tutorial(2);
    EXPECT_EQ(file("tutorial.json"), "2");
    ASSERT_EQ(keptAside("tutorial.json").size(), 1u);
    EXPECT_EQ(file(keptAside("tutorial.json")[0]), "garbage");
}

TEST_F(ReviewTutorial, TheReviewFlagOnlyGoesFromFalseToTrue) {
    EXPECT_FALSE(review().get());
    review().review();
    EXPECT_TRUE(review().get());
    EXPECT_EQ(nlohmann::json::parse(file("review.json")), nlohmann::json({{"review", true}}));

    // With the file gone, the check below passes only if the second call really writes.
    std::filesystem::remove(game->documents() / "review.json");
    review().review(); // already true: the file is written again, same content
    EXPECT_EQ(nlohmann::json::parse(file("review.json")), nlohmann::json({{"review", true}}));

    game->relaunch();
    EXPECT_TRUE(review().get());
}

TEST_F(ReviewTutorial, AReviewFileThatIsNoRecordIsKeptAsideAndTheFlagStartsFalse) {
    struct Case {
        const char* text;
        bool flag;
        bool aside;
    };
    // "{}" is still a record: the missing flag counts as false and the file stays. A bare "true"
    // is valid JSON but no record, so it is moved aside.
    const Case cases[] = {{"{\"review\":true}", true, false},
                          {"{\"review\":false}", false, false},
                          {"{}", false, false},
                          {"not json", false, true},
                          {"[true]", false, true},
                          {"true", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const auto& aside : keptAside("review.json")) std::filesystem::remove(game->documents() / aside);
        write("review.json", c.text);
        game->relaunch();
        EXPECT_EQ(review().get(), c.flag);
        const auto aside = keptAside("review.json");
        EXPECT_EQ(aside.size(), c.aside ? 1u : 0u);
        if (c.aside) {
            EXPECT_EQ(file(aside[0]), c.text);
            // Compared as parsed JSON, so the file's spacing doesn't matter.
            EXPECT_EQ(nlohmann::json::parse(file("review.json")), nlohmann::json({{"review", false}}));
        }
    }
}

} // namespace
