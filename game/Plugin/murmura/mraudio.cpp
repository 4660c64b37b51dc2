/*
 * Plays local files and downloaded URLs through the implementation module and tells each player's
 * handler what became of it. A successful play stores the player under its clip id, which keeps it
 * alive until the implementation's finish event removes it. Player events pass through a short
 * timer, so a handler never runs inside play itself. Players hold a plain pointer to the layer
 * beside a weak alive flag, and must test the flag before they use the pointer.
 */
#include "Plugin/murmura/mraudio.h"

#include "App.h"
#include "Module/mrutil.h"
#include "engine/Engine.h"

#include <cstdio>
#include <filesystem>

namespace Plugin::murmura {

mraudio::mraudio(App& app) : app_(app), impl_(app.require<mraudioKilnImpl>()) {
    // Both listeners are added without an event name, so each has to pick out its own event by
    // name.
    playingFinish_ = makeListener([this](Event& e) { onFinish(e); });
    recordingFinish_ = makeListener([this](Event& e) {
        if (e.name == mraudioKilnImpl::kRecordingFinish) say("recording finished");
    });
    impl_.addEventListener(playingFinish_);
    impl_.addEventListener(recordingFinish_);
}

mraudio::~mraudio() {
    *alive_ = false;
    // The listeners call into this object, and impl_ belongs to the app and may live on, so they
    // have to come off here.
    impl_.removeEventListener(playingFinish_);
    impl_.removeEventListener(recordingFinish_);
}

void mraudio::say(const std::string& line) {
    if (log) std::fprintf(stderr, "MRAUDIO3: %s\n", line.c_str());
}

std::shared_ptr<mraudioPlayer> mraudio::newPlayerWithFile(const std::string& path, mraudioHandler handler) {
    auto p = std::make_shared<mraudioPlayer>();
    p->id = app_.require<Module::mrutil>().random(7, "%l%d");
    p->handler = std::move(handler);
    p->path = path;
    p->layer = this;
    p->alive = alive_;
    return p;
}

// The query and fragment go first, so a slash inside them can't mislead basename. A URL ending in
// "/a/my voice.m4a?x=1/2" gives "myvoice.m4a" after the random part. With 7 random characters and
// the hyphen, 56 of the 64 are left for the base name; a longer one loses its end, extension
// included.
std::string mraudio::downloadName(const std::string& url) {
    std::string base = url;
    if (auto cut = base.find_first_of("?#"); cut != std::string::npos) base.resize(cut);
    base = Module::basename(base);
    std::string kept;
    for (char c : base)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-')
            kept += c;
    std::string name = app_.require<Module::mrutil>().random(7, "%l%d") + "-" + kept;
    // The random part and its hyphen come first, so the name is never "." or ".." and stays
    // one file inside the temporary folder.
    if (name.size() > kDownloadNameMax) name.resize(kDownloadNameMax);
    return name;
}

// Each try gets a new file name. With kDownloadRepeats at 5 and no earlier failures, the first try
// and five repeats may fail; the sixth failure erases the count and reports the error.
void mraudio::preparePlayerWithURL(const std::string& url, mraudioHandler handler) {
    auto& engine = app_.engine();
    const std::filesystem::path file = engine.folders.path(downloadName(url), engine::Folder::Temporary);
    say("receivePlayer: Start download URL to play: " + url);
    say("TempFileName: " + file.string());
    std::weak_ptr<bool> alive = alive_;
    engine.http.download(url, file, [this, alive, url, file, handler](const engine::HttpResponse& r) {
        // Tested first, because every later line uses this object.
        if (alive.expired()) return;
        const bool ok = !r.isError && r.status == 200 && !r.file.empty();
        if (!ok) {
            say("Network error - download failed");
            int& count = failures_[url]; // starts at 0
            if (count < kDownloadRepeats) {
                ++count;
                preparePlayerWithURL(url, handler);
                return;
            }
            failures_.erase(url);
            if (handler) handler({"erroroccurred", "network error", url, nullptr});
            return;
        }
        // The count of earlier failures stays: a later preparation of this URL has only the
        // repeats that are left.
        auto player = newPlayerWithFile(file.string(), handler);
        if (handler) handler({"downloaded", "download ok", url, player});
    });
}

void mraudio::onFinish(Event& e) {
    if (e.name != mraudioKilnImpl::kPlayingFinish) return;
    // A missing or non-string id becomes "", which matches no stored player, so the event is
    // ignored.
    const std::string id = e.has("playerId") && e["playerId"].is_string() ? e["playerId"].get<std::string>() : "";
    auto it = players_.find(id);
    if (it == players_.end()) return;
    // This copy keeps the player alive past the erase below.
    auto player = it->second;
    if (e.has("phase") && e["phase"] == "finished") {
        const bool success = e.has("isSuccess") && e["isSuccess"] == true;
        // The event holds the player too, so the delayed call still finds it once players_ has let
        // go.
        player->sendEvent({success ? "finished" : "erroroccurred", nullptr, "", player});
    }
    player->playerId = "";
    players_.erase(it);
    say("players left: " + std::to_string(players_.size()));
}

nlohmann::ordered_json mraudioPlayer::play() {
    if (alive.expired()) return -1;
    layer->say("play: " + path + " player " + id);
    auto start = layer->impl_.startPlay(path);
    layer->say("play result: " + start.result.dump() + " id " + start.playerId);
    // Only "OK" brings a real clip id. With -1000 or -1 the start's playerId is a placeholder text
    // and must not be stored.
    if (start.result == "OK") {
        playerId = start.playerId;
        // Queued before the player is stored, which is fine because the handler runs from a timer
        // after play has returned.
        sendEvent({"started", nullptr, "", shared_from_this()});
        layer->players_[playerId] = shared_from_this();
    } else {
        sendEvent({"erroroccurred", start.result, "", shared_from_this()});
    }
    return start.result;
}

// playerId is left as it is; onFinish clears it when the clip's end is reported.
std::optional<bool> mraudioPlayer::stop() {
    if (alive.expired() || playerId.empty()) return std::nullopt;
    return layer->impl_.stopPlay(playerId);
}

std::optional<bool> mraudioPlayer::isPlaying() {
    if (alive.expired() || playerId.empty()) return false;
    return layer->impl_.isPlaying(playerId);
}

std::optional<bool> mraudioPlayer::pause() {
    if (alive.expired() || playerId.empty()) return false;
    return layer->impl_.pausePlay(playerId);
}

std::optional<bool> mraudioPlayer::resume() {
    if (alive.expired() || playerId.empty()) return false;
    return layer->impl_.resumePlay(playerId);
}

// Needs no running clip: the file itself is measured.
double mraudioPlayer::duration() { return alive.expired() ? -1 : layer->impl_.durationOfFile(path); }

double mraudioPlayer::currentTime() {
    if (alive.expired() || playerId.empty()) return 0;
    return layer->impl_.currentTimeOfPlay(playerId);
}

double mraudioPlayer::seekTo(double) { return 0; }

void mraudioPlayer::sendEvent(mraudioEvent event) {
    if (alive.expired()) return;
    // The timer holds the player weakly, so a pending event doesn't keep it alive unless the event
    // carries it. The handler is looked up when the timer fires, so one set in between gets the
    // event.
    std::weak_ptr<mraudioPlayer> self = weak_from_this();
    std::weak_ptr<bool> life = alive;
    layer->app_.engine().timers.after(1, [self, life, event = std::move(event)](engine::TimerEvent&) {
        auto p = self.lock();
        if (!p || life.expired() || !p->handler) return;
        p->handler(event);
    });
}

} // namespace Plugin::murmura
