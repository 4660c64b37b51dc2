// The score ledger: the cats the player holds (also the only currency), the production tick every
// 333 ms, the timed bonuses and the play statistics, and the mischievous cat's visits while the
// game is closed (planned on suspend and exit, settled on start and resume; see scoreSchedule.h).
// Saves "scoreData.json" on suspend and exit, after every deduction, on a grant, and every 30 s
// of play while it changed; "schedule.json" at every planning. Decides no purchase.
#pragma once

#include "Model/scoreSchedule.h"
#include "Module/object.h"

#include "engine/Timers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class App;

namespace Plugin {
class localNotification;
}

namespace Model {

class charaModel;
class spModel;
class stageModel;

// What a fever bell or a friend hands to `bonus`: the multipliers it names, for duration ms.
struct bonusOption {
    std::optional<double> tap;       // cats per tap times this
    std::optional<double> increment; // production times this
    double duration = 0;             // ms
};

// The play statistics the status screen shows.
struct scoreStats {
    std::string startedDate; // local time of the ledger's first use, "%Y-%m-%d %H:%M:%S"
    double totalScore = 0;   // every cat earned
    double maxScore = 0;     // the best score held
    double totalTap = 0;
    double totalEnemy = 0;      // visits of the mischievous cat
    double totalEnemyAtack = 0; // visits that carried cats off
    double totalRejectIdol = 0; // cats carried off, in all
    double spNum = 0;           // visits repelled by a teaser while the game was closed
};

class scoreModel : public Module::object {
public:
    static constexpr const char* file = "scoreData.json";
    static constexpr double tickMs = 333;
    static constexpr double autosaveMs = 30000;
    static constexpr double reviewThreshold = 10000; // the best score passing it asks for a review

    // Loads the cat, tool and teaser models and the local notifications with it and starts the
    // 30 s save check.
    explicit scoreModel(App& app);
    ~scoreModel() override;

    // The score; loads scoreData.json on first use.
    double get();
    // The score as last loaded or stored, for readers that must not load the model: 0 while it is
    // not loaded (start-up loads it).
    static double current(const App& app);
    // Adds a signed amount, never below 0; positive amounts count as earned. A deduction is
    // written to the file at once. Amounts that are not finite are ignored.
    void add(double amount);
    // The same for a grant that must survive a crash (the tutorial's 100 cats): written at once.
    void addAndSave(double amount);
    // Stores a score: raises the best score, dispatches "review-due" (no fields) the one time the
    // best score first passes 10000, then "setScore" {score, maxScore}. Values that are not finite are ignored; below 0 is stored as 0.
    void set(double value);

    // The cats of one tap with the current tool (times a running tap bonus); counts the tap.
    double getTapScore();
    // Re-reads the current tool's cats per tap.
    void setTapScore();
    // One production tick: {the new score, the amount added}.
    std::pair<double, double> increment();
    void incrementStart(); // every 333 ms until stopped
    void incrementStop();
    // Recomputes the production rate from the cats; dispatches "score-autoIncrementRate" {rate}.
    double getAutoIncrementRate();
    double autoRate() const { return autoRate_; }

    // Starts a bonus; a bonus already running ends with it (its timer is cancelled). No option
    // at all is a programming error: "ERR : Not Found option!".
    void bonus(const std::optional<bonusOption>& option);
    // The same from an event's table {tap, increment, duration}.
    void bonus(const nlohmann::ordered_json& option);
    void bonusFinish();
    bool checkBonustime() const { return bonusRunning_; }
    // The bonus record as saved: {} or {tap: {duration, score}, increment: {duration, score}}.
    nlohmann::ordered_json bonusRecord() const;

    void addEnemy();
    void atackEnemy(double cats);
    void spCound();
    const scoreStats& statistics();

    // The saved score (filling the statistics), or nothing.
    std::optional<double> getFromFile();
    // Soon when the game coalesces its saves (within a frame), else at once; atOnce: at once.
    void saveForFile(bool atOnce = false);

    // Each dispatches its statistic's event with the current value and changes nothing.
    void setMaxScore();
    void setTotalScore();
    void setStartedDate();
    void setTotalTap();
    void setTotalEnemy();
    void setTotalEnemyAtack();
    void setTotalRejectIdol();
    void setTotalSpNum();

    // The engine's system events, called by start-up.
    void onStart();
    void onResume();
    void onSuspend(); // plans the visits, then writes the file
    void onExit();    // the same

    // The mischievous cat's visits while the game is closed (scoreSchedule.cpp).
    // The planned visits, earliest first; read from schedule.json on first use.
    std::vector<schedule>& getSchedule();
    // Plans: drops the visits passed or brought into the game, tops up to five, 7200 s apart and
    // never in the past, gives each new one a local notification, writes schedule.json.
    void setSchedule();
    void saveSchedule();
    // Settles the visits that passed, earliest first (a teaser used, a fifth of the cats lost, or
    // the visitor 800 ms later for one newer than 600 s), tells it in one alert 1000 ms later,
    // then plans.
    void openApplication();

private:
    struct multiplier {
        double duration = 0; // ms
        double score = 1;
    };
    // An event sent several times a second, built once and refilled, so a tick allocates
    // nothing; a fresh event is used when a listener re-enters while it is out.
    struct refilled {
        Event event;
        bool out = false;
    };

    void load();
    void changed() { dirty_ = true; }
    void send(refilled& slot, const char* name, std::initializer_list<std::pair<const char*, double>> fields);
    void later(double ms, std::function<void()> fn); // one of the settlement's timers

    App& app_;
    charaModel& chara_;
    stageModel& stage_;
    spModel& sp_;
    Plugin::localNotification& notification_;

    bool loaded_ = false;
    double score_ = 0;
    double autoRate_ = 45; // until first computed
    std::optional<multiplier> tapBonus_, incrementBonus_;
    bool bonusRunning_ = false;
    double tapPoint_ = 1;
    scoreStats stats_;
    bool dirty_ = false; // changed since the file was last written

    engine::TimerId tickTimer_ = 0, bonusTimer_ = 0, autosaveTimer_ = 0;
    bool scheduleLoaded_ = false;
    std::vector<schedule> schedule_;
    std::vector<engine::TimerId> visitTimers_; // the settlement's visitor and alert, still to come
    refilled setScoreEvent_, setMaxEvent_, setTotalEvent_, setTotalTapEvent_;
};

} // namespace Model
