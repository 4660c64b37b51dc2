// Sharing: a text with a link (and a picture on the share sheet) to Twitter or the share sheet,
// or to LINE, with the completion told to the caller so the game can pay a fever bell for it.
// Texts may be replaced by the server's templates (`share_data`, "@name", "@rarity", "@score");
// a share that offers a bell first asks where to share (the chooser). The base post (`_post`)
// hands the share sheet its request; `twitter`, `line` and `post` build on it. A LINE share is
// judged sent when the game comes back more than 10 s after leaving for LINE. Saves nothing;
// the desktop share sheet keeps its outbox in "<documents>/.platform/share_outbox.jsonl".
#pragma once

#include "Module/object.h"
#include "engine/Folders.h"
#include "engine/Runtime.h"
#include "engine/Timers.h"
#include "platform/ShareSheet.h"

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

class App;

namespace Plugin {

// What a share carries (`share_option`); the listener hears the completion
// {name "popup", type "social", action ("sent", "cancelled"), limitReached}.
struct share_option {
    std::string message;
    std::string url;
    std::string image; // a picture path in imageDir; empty: none
    engine::Folder imageDir = engine::Folder::Resource;
    std::string type;          // "game", "chara_open", "chara", "status"
    std::optional<bool> fever; // true: the share chooser opens
    ListenerFn listener;
    std::optional<int> stage;                 // 1-based index into a template's list of texts
    std::string name, rarity;                 // for "@name" and "@rarity"
    std::optional<std::string> service, tags; // over the defaults
};

class share : public Module::object {
public:
    static constexpr const char* outbox = ".platform/share_outbox.jsonl"; // inside the documents folder
    static constexpr double lineAwaySeconds = 10;                         // a longer trip to LINE counts as sent
    static constexpr double listenAfterMs = 2000; // listening ends this long after a resume or exit
    static constexpr const char* chooserTitle = "☆フィーバー鈴をゲット！☆";
    static constexpr const char* chooserMessage = "シェアしてフィーバー鈴をGETしよう！！";
    static constexpr const char* default_message = "";
    static constexpr const char* defaultTags = "Murmura";

    explicit share(App& app);
    ~share() override;

    void twitter(const share_option& option);
    void line(const share_option& option);
    // With fever: the chooser ("Twitter" or "その他SNS" on Android, "LINE", "戻る"); without it
    // nothing is shown and nothing is posted.
    void post(const share_option& option);
    // The base post to the share sheet, as it is given.
    void _post(const share_option& option);

    // The option after the templates and placeholders (what twitter/line/post send).
    share_option filled(share_option option);
    // The LINE address of a message and link on this platform.
    std::string lineAddress(const std::string& message, const std::string& url) const;
    std::string default_service() const;
    // The score "@score" stands for, as the start-up wires it (the score model's). Unset, 0.
    std::function<double()> score;

    // Puts another share sheet in place (a test's recording double).
    void useSheet(std::unique_ptr<platform::ShareSheet> sheet) { sheet_ = std::move(sheet); }
    platform::ShareSheet& sheet() { return *sheet_; }

    // For tests and the headless state.
    const share_option& current() const { return current_; }
    bool linePending() const { return line_share_tap_; }
    bool listening() const { return listening_; }
    std::mt19937_64& generator() { return random_; }

private:
    void begin(const share_option& option); // every call: the option filled and made current
    void twitterSteps(bool logFirst);
    void lineSteps();
    void listen();
    void onSystem(const engine::SystemEvent& event);
    void stopListeningLater();
    void log(const std::string& type, const std::string& page = "", bool withPage = false);

    App& app_;
    std::unique_ptr<platform::ShareSheet> sheet_;
    share_option current_;
    bool line_share_tap_ = false;       // a LINE share waits for the trip back
    ListenerFn lineListener_;           // of the share that opened LINE
    std::optional<double> suspendTime_; // wall seconds
    bool listening_ = false;
    engine::TimerId stopTimer_ = 0;
    engine::SystemListener system_; // registered once, for the whole run
    std::mt19937_64 random_;
};

} // namespace Plugin
