// The social service client: the player's service account (kept in "murmura.txt", owner-only),
// the login, the rankings and score post on the game server, the timeline post of a picture
// with a recorded voice, and its four screens (leaderboard, not-connected board, login, share)
// with the routing of their taps. Nothing in the game loads it; a host drives it. The password
// goes only to the login request: never to the log, a file or an event.
#pragma once

#include "Module/object.h"
#include "Plugin/murmura/mraudio.h"
#include "Plugin/murmura/popup_view.h"
#include "engine/Folders.h"
#include "engine/widget/ScrollView.h"
#include "engine/widget/TextField.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class App;

namespace Module {
class numberRow;
}

namespace engine {
struct HttpResponse;
}

namespace Plugin::murmura {

class class_MultipartFormDataBinary;

struct postImage {
    std::string filename = "Icon.png";
    engine::Folder baseDir = engine::Folder::Resource;
};

struct postOptions {
    std::vector<postImage> image;    // the first names the picture
    std::optional<std::string> tags; // the first tag; "Murmura"
    std::vector<std::string> url;    // the shared page; its first entry is the post's link
};

class murmura : public Module::object {
public:
    static constexpr const char* kAccountFile = "murmura.txt";
    static constexpr const char* kImages = "Plugin/murmura/Images/";
    static constexpr double kShortestVoice = 0.3; // seconds

    explicit murmura(App& app);
    ~murmura() override;

    // --- account and login ---
    nlohmann::ordered_json account = nlohmann::ordered_json::object(); // id, token, alias, ...
    bool logined() const { return logined_; }
    std::optional<std::string> idText, passwordText, tagText;
    std::function<void()> listener; // the login continuation: runs after every successful login
    std::string language;

    void set(const nlohmann::ordered_json& record);
    int save();
    int load();
    void init(std::function<void()> onNoAccount = {});
    void reset();
    void reload();
    std::optional<int> login(); // -1, -2, or nothing (the answer decides)

    // The service's bases: https, or http to loopback; empty when the setting is not one.
    std::string appBase() const { return appBase_; }
    std::string apiBase() const { return apiBase_; }

    // --- rankings ---
    void showRankingBoard();
    void setHighScore(double score);

    // --- timeline post ---
    void post(const postOptions& options = {});
    void record();
    void stop();
    void share(); // the share screen's "post"
    const std::vector<std::string>& tags() const { return tags_; }
    const std::string& voicePath() const { return voicePath_; }
    const std::string& picturePath() const { return picturePath_; }
    bool recorded() const { return recorded_; }

    // --- screens ---
    void showLeaderboard();
    void hideLeaderboard();
    void showNoLeaderboard();
    void hideNoLeaderboard();
    void showLogin(std::function<void()> onLogin = {});
    void hideLogin();
    void showShare();
    void hideShare();
    void setContents(const nlohmann::ordered_json& data);
    void btnTapListener(const std::string& value); // "" : a tap without a value
    void eventHandler(Event& e);

    std::string current; // "leaderboard", "noLeaderboard", "login", "share" or ""
    std::shared_ptr<engine::Group> leaderboardGroup, noLeaderboardGroup, loginGroup, shareGroup;
    std::shared_ptr<engine::Group> contents;
    std::shared_ptr<Module::numberRow> my_order;
    std::shared_ptr<engine::Text> duration;
    engine::DisplayObjectRef recordBtn, stopBtn;
    std::shared_ptr<engine::ScrollView> scroll;
    std::shared_ptr<engine::TextField> idField, passwordField, tagField;
    std::vector<std::shared_ptr<engine::Group>> chips;

    mraudio& audio;
    popup_view& popup;

private:
    struct Chain {
        std::string tags, status, subStatus, voice, picture, url;
        double duration = 0;
    };
    void say(const std::string& line);
    void toast(const std::string& text, bool multi = false);
    void request(const std::string& url, const nlohmann::ordered_json& fields,
                 std::function<void(const nlohmann::ordered_json&)> onReply);
    nlohmann::ordered_json accountField(const char* key) const;
    void rankingRequest();
    void copyPicture(const std::string& filename, engine::Folder baseDir);
    void postUpload(const std::string& url, class_MultipartFormDataBinary& form,
                    std::function<void(const engine::HttpResponse&)> done);
    void uploadVoice(std::shared_ptr<Chain> chain);
    void uploadPicture(std::shared_ptr<Chain> chain);
    void updateTimeline(std::shared_ptr<Chain> chain);
    void endChain(const std::string& why);

    // Screens.
    std::shared_ptr<engine::Group> screen(const std::string& name);
    engine::DisplayObjectRef picture(engine::Group& g, const std::string& name, double cx, double cy,
                                     const std::string& value = "");
    void hitArea(engine::Group& g, double w, double h, double cx, double cy, const std::string& value);
    void popIn(const std::shared_ptr<engine::Group>& g, const std::string& finish);
    void fadeOut(std::shared_ptr<engine::Group>& field, const std::string& name, const std::string& finish);
    std::shared_ptr<engine::TextField> field(engine::Group& g, double cx, double cy, double w, bool secure,
                                             const char* event, const char* value, std::optional<std::string>& kept);
    void addChip();
    void openStore();

    App& app_;
    bool logined_ = false;
    std::string appBase_, apiBase_;
    std::vector<std::string> tags_;
    std::string voicePath_, picturePath_, postUrl_;
    bool recorded_ = false;
    double recordStart_ = 0;
    engine::FrameListener counter_;
    Listener own_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Plugin::murmura
