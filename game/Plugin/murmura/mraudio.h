// The audio layer the social service client records and plays with: one recording at a time,
// players of a local file or of a downloaded URL, each telling its handler when it started,
// finished, failed or was downloaded. Players that play are kept under their clip's id until
// the implementation reports the clip's end. Downloads go into the temporary folder and stay.
#pragma once

#include "Module/object.h"
#include "Plugin/murmura/mraudioKilnImpl.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin::murmura {

class mraudio;
struct mraudioPlayer;

struct mraudioEvent {
    std::string phase;                     // "started", "finished", "erroroccurred", "downloaded"
    nlohmann::ordered_json reason;         // the start result, "network error", "download ok"
    std::string url;                       // downloads only
    std::shared_ptr<mraudioPlayer> player; // none for a download that gave up
};
using mraudioHandler = std::function<void(const mraudioEvent&)>;

// A player of one file. Its operations work while the layer lives.
struct mraudioPlayer : std::enable_shared_from_this<mraudioPlayer> {
    std::string id;         // 7 random characters, made with the player
    mraudioHandler handler; // may be empty
    std::string playerId;   // "" while not playing, else the clip's id
    std::string path;

    nlohmann::ordered_json play();   // "OK", -1000 or -1
    std::optional<bool> stop();      // none when not playing
    std::optional<bool> isPlaying(); // false when not playing; none when no clip is kept
    std::optional<bool> pause();
    std::optional<bool> resume();
    double duration();                  // seconds
    double currentTime();               // 0 when not playing, else -1 (not supported)
    double seekTo(double seconds);      // nothing to seek with: 0, and nothing changes
    void sendEvent(mraudioEvent event); // to the handler 1 ms later, if it has one then
    void setEventHandler(mraudioHandler h) { handler = std::move(h); }

    mraudio* layer = nullptr;
    std::weak_ptr<bool> alive; // the layer's: its operations do nothing once it is gone
};

class mraudio : public Module::object {
public:
    static constexpr int kDownloadRepeats = 5;
    static constexpr size_t kDownloadNameMax = 64;

    explicit mraudio(App& app);
    ~mraudio() override;

    bool log = true; // "MRAUDIO3: " lines to the error stream

    std::string startRecord(const std::string& path, std::optional<double> rate = {},
                            std::optional<double> channels = {}) {
        return impl_.startRecord(path, rate, channels);
    }
    std::string stopRecord() { return impl_.stopRecord(); }
    bool isRecording() const { return impl_.isRecording(); }
    double durationOfFile(const std::string& path) { return impl_.durationOfFile(path); }

    std::shared_ptr<mraudioPlayer> newPlayerWithFile(const std::string& path, mraudioHandler handler = {});
    void preparePlayerWithURL(const std::string& url, mraudioHandler handler);

    // The name a download of url is kept under in the temporary folder (random prefix, a
    // hyphen, the URL's base name cut to [A-Za-z0-9._-], at most 64 characters in all).
    std::string downloadName(const std::string& url);

    mraudioKilnImpl& impl() { return impl_; }
    size_t playing() const { return players_.size(); }
    const std::map<std::string, int>& failures() const { return failures_; }

private:
    friend struct mraudioPlayer;
    void say(const std::string& line);
    void onFinish(Event& e);

    App& app_;
    mraudioKilnImpl& impl_;
    std::map<std::string, std::shared_ptr<mraudioPlayer>> players_; // by clip id
    std::map<std::string, int> failures_;                           // by URL
    Listener playingFinish_, recordingFinish_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Plugin::murmura
