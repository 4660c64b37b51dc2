// Every model's file: when it is written, that it comes back bit for bit, and what happens to a
// file that is torn, of the wrong shape, or missing fields.
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "Model/tutorialModel.h"
#include "engine/Engine.h"
#include "model_app.h"
#include "support/Unreadable.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using Model::scoreModel;

namespace {

// The name a file gets when it is moved aside: the time in whole seconds follows ".corrupt-". It
// matches only if the move happens while the app's wall clock still stands at kWall, so the tests
// using it load the file before any time passes.
std::string aside(const std::string& name) {
    return name + ".corrupt-" + std::to_string(static_cast<long long>(ModelApp::kWall));
}

TEST(ScoreFile, WrittenOnDeductionsGrantsSuspendAndExitOnly) {
    // One way the score can change or be told to save, and whether the file must exist afterwards.
    struct Case {
        const char* what;
        std::function<void(scoreModel&)> act;
        bool written;
    };
    for (const auto& c : {
             // add() appears with both signs: a gain stays in memory, a deduction is written at
             // once. That way a crash can lose some earned cats but can't give back a price
             // already paid.
             Case{"a tap's cats", [](scoreModel& s) { s.add(1); }, false},
             Case{"a tick", [](scoreModel& s) { s.increment(); }, false},
             Case{"a price paid", [](scoreModel& s) { s.add(-1); }, true},
             Case{"a grant", [](scoreModel& s) { s.addAndSave(100); }, true},
             Case{"suspend", [](scoreModel& s) { s.onSuspend(); }, true},
             Case{"exit", [](scoreModel& s) { s.onExit(); }, true},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& score = m.get<scoreModel>();
        // Gives the price something to be paid from. set() must not write either, or the first two
        // cases would find a file.
        score.set(50);
        c.act(score);
        // Stops here on a mismatch, as the parse below needs the file to be there.
        ASSERT_EQ(m.exists(scoreModel::file), c.written);
        if (c.written) {
            const auto saved = nlohmann::ordered_json::parse(m.file(scoreModel::file));
            // The file must hold the score after the change: 49 once the price is paid, 150 after
            // the grant.
            EXPECT_EQ(saved["score"], score.get());
        }
    }
}

TEST(ScoreFile, EveryThirtySecondsOfPlayWhileTheScoreChanged) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    // play() takes milliseconds. 1000 + 28999 = 29999 leaves the file unwritten, and one more
    // reaches 30000. The interval therefore runs from the start of play and isn't restarted by the
    // change at 1000.
    m.play(1000);
    score.add(5);
    m.play(28999);
    EXPECT_FALSE(m.exists(scoreModel::file));
    m.play(1);
    ASSERT_TRUE(m.exists(scoreModel::file));
    EXPECT_EQ(nlohmann::ordered_json::parse(m.file(scoreModel::file))["score"], 5);
    // Removing the file makes any later write visible as its return.
    std::filesystem::remove(m.documents() / scoreModel::file);
    m.play(30000); // nothing changed: nothing written
    EXPECT_FALSE(m.exists(scoreModel::file));
    score.getAutoIncrementRate();
    // From here the score grows by itself, so the next 30 seconds do have a change to save.
    score.incrementStart();
    m.play(30000);
    EXPECT_TRUE(m.exists(scoreModel::file));
}

TEST(ScoreFile, ACrashAfterAPurchaseKeepsThePricePaid) {
    ModelApp m;
    {
        // The inner block ends the use of these references before restart(); they belong to the
        // launch that is about to go.
        auto& score = m.get<scoreModel>();
        auto& cats = m.get<Model::charaModel>();
        score.add(150);
        // Puts 150 on disk. Without a write at the deduction, the restart would bring back 150
        // together with an opened cat.
        score.onSuspend();
        // As the cat list does: the model decides and saves, the controller deducts.
        auto list = makeListener([&](Event& e) {
            if (e.name == "chara-open" && e.at("result") == "success") score.add(-e.at("cost").get<double>());
        });
        cats.addEventListener(list);
        // Cat 2 costs 100, so the listener deducts it during this call and leaves 50.
        cats.open(score.get(), 2);
        cats.removeEventListener(list);
    }
    m.restart(); // no suspend, no exit: the process died
    EXPECT_TRUE(m.get<Model::charaModel>().getFromId(2)->opened);
    EXPECT_EQ(m.get<scoreModel>().get(), 50);
}

TEST(ScoreFile, TheShapeOfTheFile) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    score.add(12.5);
    // Called for its side effect: it counts a tap, which is the totalTap of 1 checked below, and
    // leaves the score at 12.5.
    score.getTapScore();
    score.onExit();
    const auto saved = nlohmann::ordered_json::parse(m.file(scoreModel::file));
    std::vector<std::string> keys;
    for (const auto& [k, v] : saved.items()) keys.push_back(k);
    // The order of the keys is part of the format, so a new or moved field has to be entered here
    // as well.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"score", "date", "bonus", "startedDate", "totalScore", "maxScore", "totalTap",
                                        "totalEnemy", "totalEnemyAtack", "totalRejectIdol", "spNum", "schedules"}));
    EXPECT_EQ(saved["score"], 12.5);
    EXPECT_EQ(saved["date"], static_cast<long long>(ModelApp::kWall));
    // With nothing to store, these two are still written as an empty object and an empty list, not
    // as null or left out.
    EXPECT_EQ(saved["bonus"], nlohmann::ordered_json::object());
    EXPECT_EQ(saved["schedules"], nlohmann::ordered_json::array());
    EXPECT_EQ(saved["totalTap"], 1);
}

TEST(ScoreFile, StartAndResumeBringBackTheSavedScoreAndStatistics) {
    ModelApp m;
    std::string started;
    {
        auto& score = m.get<scoreModel>();
        // The sum is 0.30000000000000004 as a double. A file that rounded it to 0.3 would fail the
        // exact comparisons below.
        score.add(0.1 + 0.2); // a fraction that must come back exactly
        // Adds 3.75 to totalRejectIdol and one to totalEnemyAtack; the score itself is not
        // touched.
        score.atackEnemy(3.75);
        started = score.statistics().startedDate;
        score.onSuspend();
    }
    m.restart();
    // An hour is shorter than the two hours to the first planned visit, so no visit is settled at
    // the start and the score must come back whole.
    m.app->engine().clock.advanceWall(3600); // an hour away
    auto& score = m.get<scoreModel>();
    score.onStart();
    EXPECT_EQ(score.get(), 0.1 + 0.2);
    EXPECT_EQ(scoreModel::current(*m.app), 0.1 + 0.2);
    EXPECT_EQ(score.statistics().totalRejectIdol, 3.75);
    EXPECT_EQ(score.statistics().totalEnemyAtack, 1);
    EXPECT_EQ(score.statistics().startedDate, started); // set once, never again
    score.onResume();
    EXPECT_EQ(score.get(), 0.1 + 0.2); // the time away earns nothing
}

// Each model's file, made by play, saved again by the next launch without a change.
struct FileCase {
    const char* name;
    std::function<void(ModelApp&)> play;  // changes the model's state and writes the file
    std::function<void(ModelApp&)> again; // loads it in a new launch and writes it once more
};

// Each entry touches only its own model, which lets the tests below expect defaults from the other
// three. A new model with a save file joins the round trip and the spoilt-file test by being added
// here.
std::vector<FileCase> fileCases() {
    return {
        {Model::charaModel::file,
         [](ModelApp& m) {
             auto& c = m.get<Model::charaModel>();
             // 1e9 is the score offered to the model, far above the prices. The score model isn't
             // involved, so nothing is deducted.
             c.open(1e9, 2);
             c.levelUp(1e9, 2);
             c.buyItem(1, 1);
         },
         [](ModelApp& m) { m.get<Model::charaModel>().save(); }},
        {Model::stageModel::file, [](ModelApp& m) { m.get<Model::stageModel>().buy(3, 1e9); },
         [](ModelApp& m) { m.get<Model::stageModel>().save(); }},
        {Model::ticketModel::file,
         [](ModelApp& m) {
             m.get<Model::ticketModel>().addNumber();
             m.get<Model::ticketModel>().addNumber();
         },
         [](ModelApp& m) { m.get<Model::ticketModel>().save(); }},
        {scoreModel::file,
         [](ModelApp& m) {
             auto& s = m.get<scoreModel>();
             // Neither this third nor the large fraction after it has an exact binary form, so a
             // writer that drops digits is caught by the round trip.
             s.add(1.0 / 3);
             s.add(123456789.123);
             s.getTapScore();
             s.addEnemy();
             s.atackEnemy(0.7);
             s.spCound();
             // Gains are not written by themselves; without this call the case would have no file.
             s.onSuspend();
         },
         [](ModelApp& m) { m.get<scoreModel>().saveForFile(); }},
    };
}

TEST(SaveFiles, RoundTripBitForBit) {
    for (const auto& c : fileCases()) {
        SCOPED_TRACE(c.name);
        ModelApp m;
        c.play(m);
        const std::string first = m.file(c.name);
        // Two empty texts would be equal and prove nothing.
        ASSERT_FALSE(first.empty());
        // No time is played between the two saves: the score file holds the date of saving, and a
        // moved clock would change it.
        m.restart();
        c.again(m);
        EXPECT_TRUE(m.file(c.name) == first) << m.file(c.name);
    }
}

TEST(SaveFiles, ATornOrMisshapenFileIsKeptAsideAndTheModelStartsFromDefaults) {
    // Makes a bad file out of a good one, so that each model's own format gets damaged.
    struct Shape {
        const char* what;
        std::function<std::string(const std::string&)> spoil; // from a good file
    };
    const std::vector<Shape> shapes = {
        {"torn in the middle", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"not JSON at all", [](const std::string&) { return std::string("\x01\x02 garbage"); }},
        {"JSON of another shape",
         [](const std::string& good) {
             // Picks a root of the other kind: a list file becomes an object and an object file
             // becomes a list. One fixed text would fit some of the models.
             return nlohmann::ordered_json::parse(good).is_array() ? std::string(R"({"number":1})")
                                                                   : std::string("[1,2,3]");
         }},
    };
    for (const auto& c : fileCases()) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(c.name) + ": " + shape.what);
            ModelApp m;
            c.play(m);
            const std::string spoilt = shape.spoil(m.file(c.name));
            m.restart();
            // Written after the restart and before the first get: the new models have read nothing
            // yet, and the old launch can't write over it any more.
            m.write(c.name, spoilt);
            // Leaves only the messages of this load for the log checks below.
            m.log.clear();
            // Loading: each model reads its file on first use.
            auto& cats = m.get<Model::charaModel>();
            // All four are loaded whichever file is spoilt, so one bad file must not disturb the
            // others either.
            auto& stages = m.get<Model::stageModel>();
            auto& bells = m.get<Model::ticketModel>();
            auto& score = m.get<scoreModel>();
            // Index 1 is cat 2, the one that play opened.
            EXPECT_EQ(cats.get()[1].opened, false);
            EXPECT_EQ(stages.getBackground().id, 1);
            EXPECT_EQ(bells.getNumber(), 0);
            EXPECT_EQ(score.get(), 0);
            EXPECT_EQ(m.file(aside(c.name)), spoilt);
            EXPECT_EQ(m.filesStartingWith(std::string(c.name) + ".corrupt-").size(), 1u);
            EXPECT_TRUE(m.logged(c.name));
            EXPECT_TRUE(m.logged("starting from defaults"));
            // The defaults are written over nothing that was kept.
            score.onSuspend();
            // accept() checks that the text parses, not what values it holds.
            EXPECT_TRUE(nlohmann::ordered_json::accept(m.file(c.name)));
        }
    }
}

TEST(SaveFiles, AMissingFieldComesFromTheCatalogue) {
    ModelApp m;
    {
        auto& cats = m.get<Model::charaModel>();
        cats.open(1e9, 2);
        cats.levelUp(1e9, 2);
        m.get<Model::stageModel>().buy(2, 1e9);
    }
    auto cats = nlohmann::ordered_json::parse(m.file(Model::charaModel::file));
    // Positions count from zero, so cats[1] is the cat with id 2.
    cats[1].erase("name");
    cats[1].erase("unlockPoint");
    cats[1]["items"][0].erase("cost");
    cats[0]["level"] = "many"; // of the wrong type: as if missing
    // Removes the fifteenth cat, which is looked up by id 15 below and must come back from the
    // catalogue.
    cats.erase(14);            // a list one cat short
    auto stages = nlohmann::ordered_json::parse(m.file(Model::stageModel::file));
    stages[1].erase("point");
    m.restart();
    m.write(Model::charaModel::file, cats.dump());
    m.write(Model::stageModel::file, stages.dump());
    // Only the score is given; the statistics have to start at zero and startedDate has to be
    // filled in.
    m.write(scoreModel::file, R"({"score": 42})");
    m.write(Model::ticketModel::file, R"({})");

    auto& model = m.get<Model::charaModel>();
    const auto& catalogue = model.getFromLocal();
    EXPECT_EQ(model.getFromId(2)->name, catalogue[1].name);
    // This 100 and the item cost of 1000 below were erased from the file, so they can come only
    // from the catalogue.
    EXPECT_EQ(model.getFromId(2)->unlockPoint, 100);
    EXPECT_EQ(model.getFromId(2)->items[0].cost, 1000);
    EXPECT_EQ(model.getFromId(2)->level, 2); // what the file has stays
    EXPECT_TRUE(model.getFromId(2)->opened);
    EXPECT_EQ(model.getFromId(1)->level, 1);
    EXPECT_EQ(model.getFromId(15)->name, catalogue[14].name);
    // Stage 2 was bought and is still the background; its 20 is the erased point, filled in again.
    EXPECT_EQ(m.get<Model::stageModel>().getBackground().point, 20);
    auto& score = m.get<scoreModel>();
    EXPECT_EQ(score.get(), 42);
    EXPECT_EQ(score.statistics().totalScore, 0);
    EXPECT_FALSE(score.statistics().startedDate.empty());
    EXPECT_EQ(m.get<Model::ticketModel>().getNumber(), 0);
    // Gaps are repaired field by field: a file with missing or mistyped fields is not treated as
    // corrupt and loses nothing it did hold.
    EXPECT_TRUE(m.filesStartingWith("charaData.json.corrupt").empty());
    EXPECT_TRUE(m.filesStartingWith("stage.json.corrupt").empty());
}

// The score of a real session and the tutorial finished, as the next tests start from.
struct Progress {
    // The raw texts of the two files, so that a later comparison notices even a rewrite with equal
    // values.
    std::string score, tutorial;
};
Progress playAndSave(ModelApp& m) {
    auto& score = m.get<scoreModel>();
    score.add(61.6);
    score.onSuspend();
    // Setting the step writes its file at once; the score above needs the suspend.
    m.get<Model::tutorialModel>().tutorial(4);
    return {m.file(scoreModel::file), m.file(Model::tutorialModel::file)};
}

// Taps, a tutorial step and an exit: everything that would write both files.
void playAnotherSession(ModelApp& m) {
    // Starting from defaults, this ends with a score of 5 and step 1, the values the tests below
    // look for. Both differ from those of playAndSave, so a write over its files would show.
    auto& score = m.get<scoreModel>();
    score.onStart();
    m.get<Model::tutorialModel>().get();
    score.add(5);
    m.get<Model::tutorialModel>().tutorial(1);
    score.onSuspend();
    score.onExit();
}

TEST(SaveFiles, ASaveThatCantBeReadIsLeftAsItWasAndNotWrittenOver) {
    ModelApp m;
    const Progress before = playAndSave(m);
    {
        // The files are unreadable only as long as this guard lives, which is why their contents
        // are compared after the block.
        testsupport::Unreadable guard({m.documents() / scoreModel::file, m.documents() / Model::tutorialModel::file},
                                      {m.documents(), m.documents() / ".platform"});
        if (!guard.active()) GTEST_SKIP() << "can't make a file unreadable here";
        // The restart belongs inside the guard: the new launch has to meet the files while they
        // can't be read.
        m.restart();
        playAnotherSession(m);
        EXPECT_TRUE(m.logged("can't be read"));
        EXPECT_TRUE(m.logged("not written over a file that can't be read"));
    }
    EXPECT_EQ(m.file(scoreModel::file), before.score);
    EXPECT_EQ(m.file(Model::tutorialModel::file), before.tutorial);
    // Failing to read says nothing about the content, so the files are not moved aside as corrupt
    // either.
    EXPECT_TRUE(m.filesStartingWith(std::string(scoreModel::file) + ".corrupt").empty());
    EXPECT_TRUE(m.filesStartingWith(std::string(Model::tutorialModel::file) + ".corrupt").empty());
    // Once it can be read again, the progress is all there.
    m.restart();
    EXPECT_EQ(m.get<scoreModel>().get(), 61.6);
    EXPECT_EQ(m.get<Model::tutorialModel>().get(), 4);
}

TEST(SaveFiles, WhatStandsInASavesPlaceIsKeptAsideAndTheNextSessionIsSaved) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&, const std::filesystem::path& outside)> make;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const auto& p, const auto&) { std::filesystem::create_directories(p / "inside"); }},
        {"a link out of the folder",
         [](const auto& p, const auto& out) { std::filesystem::create_symlink(out / "theirs", p); }},
        {"a FIFO", [](const auto& p, const auto&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        for (const char* name : {scoreModel::file, Model::tutorialModel::file}) {
            SCOPED_TRACE(std::string(c.what) + " at " + name);
            testsupport::TempDir outside("outside");
            // Stands at the far end of the link case, to show whether the game wrote through the
            // link.
            outside.write("theirs", "not the game's");
            ModelApp m;
            c.make(m.documents() / name, outside.path());
            // symlink_status looks at the link itself; status would follow it and report the
            // regular file behind it.
            const auto type = std::filesystem::symlink_status(m.documents() / name).type();
            m.restart();
            // An ordinary open of a FIFO for reading waits for a writer, so loading has to tell
            // what kind of file it is before opening it, or this call would hang.
            playAnotherSession(m);
            // Moved aside as it was; the session's progress is in a file of its own.
            EXPECT_EQ(std::filesystem::symlink_status(m.documents() / aside(name)).type(), type);
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m.documents() / name)));
            EXPECT_EQ(outside.read("theirs"), "not the game's");
            m.restart();
            EXPECT_EQ(m.get<scoreModel>().get(), 5);
            EXPECT_EQ(m.get<Model::tutorialModel>().get(), 1);
        }
    }
}

TEST(SaveFiles, ADeeplyNestedOrHugeSaveIsKeptAsideAndTheGameGoesOn) {
    // Balanced and valid JSON, but 100000 levels deep: a parser that calls itself for each level
    // could run out of stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // A well-formed record of a little over 2 MiB. Its score of 1 would show up below if the file
    // were taken in spite of its size.
    const std::string huge = "{\"score\":1,\"pad\":\"" + std::string(2 << 20, 'x') + "\"}";
    for (const std::string* spoilt : {&deep, &huge}) {
        SCOPED_TRACE(spoilt->size());
        ModelApp m;
        m.write(scoreModel::file, *spoilt);
        m.write(Model::tutorialModel::file, *spoilt);
        m.restart();
        EXPECT_EQ(m.get<scoreModel>().get(), 0);
        EXPECT_EQ(m.get<Model::tutorialModel>().get(), 0);
        // Compared inside EXPECT_TRUE, so a failure doesn't print both long texts.
        EXPECT_TRUE(m.file(aside(scoreModel::file)) == *spoilt);
        EXPECT_TRUE(m.file(aside(Model::tutorialModel::file)) == *spoilt);
        playAnotherSession(m);
        m.restart();
        // 0 + 5: the session after the refusal was saved and loaded normally.
        EXPECT_EQ(m.get<scoreModel>().get(), 5);
    }
}

} // namespace
