// The phone's local notifications, in our own form: texts planned some seconds ahead, kept in a
// small JSON record (the planned ones and the last few shown) in a folder of its own, so a later
// launch sees what was planned. The record is read and written under the folder rules of
// engine/Files.h: a record that is no file of ours is kept aside, one that can't be read is left
// as it is and not written over. Shows nothing itself: one due while the app is in the foreground
// goes to a callback; one due while it is away counts as shown by the system.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using NotificationId = uint64_t; // 0 is never a notification

struct LocalNotification {
    NotificationId id = 0;
    std::string text;
    double fireAt = 0; // wall clock, epoch seconds
    nlohmann::json payload = nlohmann::json::object();
    std::string shown; // once shown: "foreground" or "away"
};

struct LocalNotificationsSetup {
    std::filesystem::path folder; // the record lives here (created when needed)
    std::filesystem::path within; // no path leaves this folder (empty: folder)
    std::string fileName = "local_notifications.json";
    std::function<double()> wallNow;             // epoch seconds; the system clock when empty
    std::function<void(const std::string&)> log; // one line, no secrets; optional
    size_t keepShown = 20;                       // shown notifications kept in the record
    // A wall clock summed from frames runs a hair behind; this much early still counts as due.
    double dueSlackSeconds = 0.05;
};

class LocalNotifications {
public:
    // Reads the record; what fell due while the app was not running counts as shown away.
    explicit LocalNotifications(LocalNotificationsSetup setup);
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // Plans a notification delaySeconds from now (below 0 or not finite: at once); returns its id.
    NotificationId schedule(const std::string& text, double delaySeconds,
                            nlohmann::json payload = nlohmann::json::object());
    // False when no planned notification has the id.
    bool cancel(NotificationId id);
    void cancelAll();

    // Called with each notification that falls due while the app is in the foreground.
    std::function<void(const LocalNotification&)> onDue;
    // Reports (foreground) or books as shown away every planned notification now due.
    void update();
    // Going away: later due ones are the system's to show. Coming back: the ones that fell due
    // meanwhile were shown by the system, not reported again.
    void setForeground(bool foreground);
    bool foreground() const { return foreground_; }

    // Planned, earliest first (then in order of planning).
    const std::vector<LocalNotification>& planned() const { return planned_; }
    // The last shown, oldest first.
    const std::deque<LocalNotification>& shown() const { return shown_; }
    // The wall time of the next due notification.
    std::optional<double> nextDue() const;
    double now() const;
    std::filesystem::path recordPath() const { return setup_.folder / setup_.fileName; }

    // While one lives, plans and cancels change the record in memory only; when the last one
    // ends, the record is written once if anything changed (each write is synced, and a start
    // plans several at once). A due one is still written before it is reported.
    class Batch {
    public:
        explicit Batch(LocalNotifications& owner) : owner_(owner) { ++owner_.holding_; }
        ~Batch() {
            if (--owner_.holding_ == 0 && owner_.unsaved_) owner_.save();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LocalNotifications& owner_;
    };
    [[nodiscard]] Batch batch() { return Batch(*this); }

private:
    void load();
    bool save(bool evenInBatch = false);
    std::filesystem::path root() const;
    std::string relativePath() const; // of the record, inside root()
    void say(const std::string& line) const;
    void sweep(bool report);

    LocalNotificationsSetup setup_;
    std::vector<LocalNotification> planned_;
    std::deque<LocalNotification> shown_;
    NotificationId next_ = 1;
    bool foreground_ = true;
    bool held_ = false;    // the record exists but can't be read: never written over
    int holding_ = 0;      // open batches
    bool unsaved_ = false; // changed while a batch held the write
};

} // namespace platform
