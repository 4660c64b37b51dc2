/*
 * Records one voice at a time through a platform recorder and plays clips on engine channels.
 * While a recording exists, startPlay refuses to play, and a second recording is refused as well.
 * A started clip is kept by id with its sound and channel, and the stop, pause and resume calls
 * look it up there. When it ends, the completion callback removes it, frees the sound and
 * dispatches the finish event.
 */
#include "Plugin/murmura/mraudioKilnImpl.h"

#include "App.h"
#include "Module/mrutil.h"
#include "engine/Engine.h"

#include <cstdio>
#include <filesystem>

namespace Plugin::murmura {

mraudioKilnImpl::mraudioKilnImpl(App& app) : app_(app) {
    // The capture callback only fills the recorder's ring; the frame moves it into the file.
    drain_ = std::make_shared<std::function<void(const engine::FrameEvent&)>>([this](const engine::FrameEvent&) {
        if (recorder_) recorder_->pump();
    });
    // drain_ stays a member because the destructor needs the same pointer to take the listener off
    // again.
    app_.engine().runtime.addEnterFrame(drain_);
}

mraudioKilnImpl::~mraudioKilnImpl() {
    *alive_ = false;
    app_.engine().runtime.removeEnterFrame(drain_);
    // A recording still running is ended before its recorder is destroyed.
    if (recorder_) recorder_->stop();
    for (auto& [id, c] : clips_) app_.engine().audio.unload(c.sound);
}

void mraudioKilnImpl::say(const std::string& line) {
    if (!log) return;
    std::fprintf(stderr, "MRAudioKilnImpl: %s\n", line.c_str());
    app_.print({"MRAudioKilnImpl: " + line});
}

std::string mraudioKilnImpl::startRecord(const std::string& path, std::optional<double> rate,
                                         std::optional<double> channels) {
    if (recorder_) {
        say("ERR: On going recording exists");
        return "ERR: On going recording exists";
    }
    // Without a rate 44100 is used; 96000 becomes 48000 and 0.5 becomes 44100.
    double hz = rate.value_or(44100);
    if (hz > 48000) {
        say("samplingFrequncy should less than 48000.");
        hz = 48000;
    }
    // Written as a negation so that NaN, which fails every comparison, falls back to 44100 as
    // well.
    if (!(hz >= 1)) hz = 44100; // a rate of nothing or below 1 Hz can't record
    // Another channel count is only logged; the recorder isn't given one.
    if (channels.value_or(1) != 1) say("channels must be 1.");
    auto recorder = makeRecorder ? makeRecorder() : nullptr;
    // A phone always has a microphone; a desktop may not. Without one no recording exists (so
    // stopRecord answers as for none), no file is made, and the answer says so.
    if (!recorder || !recorder->start(path, static_cast<int>(hz))) {
        say("ERR: Recording could not start");
        return "ERR: Recording could not start";
    }
    // Stored only after a successful start, since a non-null recorder_ is what marks a recording
    // as running.
    recorder_ = std::move(recorder);
    return "OK";
}

std::string mraudioKilnImpl::stopRecord() {
    if (!recorder_) {
        say("ERR: No on going recording exists");
        return "ERR: No on going recording exists";
    }
    recorder_->stop();
    recorder_.reset();
    return "OK";
}

// Loads a sound of its own and frees it again, so playing clips aren't involved. 2500 ms gives
// 2.5.
double mraudioKilnImpl::durationOfFile(const std::string& path) {
    auto& audio = app_.engine().audio;
    const engine::Sound s = audio.loadSound(path);
    const double ms = audio.durationMs(s);
    audio.unload(s);
    return ms < 0 ? -1 : ms / 1000;
}

// The path as given wins; after that its base name is tried in the temporary, documents and
// resource folders, in that order. A file of the same name in an earlier folder hides a later one.
engine::Sound mraudioKilnImpl::loadFromAnywhere(const std::string& path) {
    auto& engine = app_.engine();
    if (engine::Sound s = engine.audio.loadSound(path)) return s;
    const std::string base = Module::basename(path);
    // These names would stand for a folder, not a file.
    if (base.empty() || base == "." || base == "..") return {};
    for (engine::Folder f : {engine::Folder::Temporary, engine::Folder::Documents, engine::Folder::Resource})
        if (engine::Sound s = engine.audio.loadSound(engine.folders.path(base, f).string())) return s;
    return {};
}

mraudioKilnImpl::PlayStart mraudioKilnImpl::startPlay(const std::string& path) {
    if (recorder_) return {-1000, "-player-not-created-during-recording-"};
    auto& audio = app_.engine().audio;
    const engine::Sound sound = loadFromAnywhere(path);
    if (!sound) {
        say("startPlay: failed to load");
        return {-1, "-not-created-due-to-error-"};
    }
    // The random part keeps two clips of the same file apart in clips_.
    const std::string id = app_.require<Module::mrutil>().random(7, "%l%d") + "-" + Module::basename(path);
    std::weak_ptr<bool> alive = alive_;
    const int channel = audio.play(
        sound, {.onComplete = [this, alive, id, sound](const engine::AudioCompletion&) {
            if (alive.expired()) return;
            // Removed before the event goes out, so a listener that asks about this id gets none.
            // The sound is captured by value because its entry is gone by the next line.
            clips_.erase(id);
            app_.engine().audio.unload(sound);
            dispatchEvent(Event(kPlayingFinish, {{"phase", "finished"}, {"playerId", id}, {"isSuccess", true}}));
        }});
    say("startPlay: channel " + std::to_string(channel));
    if (channel > 0) clips_[id] = {id, sound, channel};
    return {"OK", id};
}

const mraudioKilnImpl::Clip* mraudioKilnImpl::clip(const std::string& id) const {
    auto it = clips_.find(id);
    return it == clips_.end() ? nullptr : &it->second;
}

// For an unknown or ended id this and the three calls below answer none, which callers can tell
// from false.
std::optional<bool> mraudioKilnImpl::stopPlay(const std::string& id) {
    say("stopPlay invoked with " + id);
    const Clip* c = clip(id);
    if (!c) return std::nullopt;
    return app_.engine().audio.stop(c->channel);
}

std::optional<bool> mraudioKilnImpl::isPlaying(const std::string& id) {
    const Clip* c = clip(id);
    if (!c) return std::nullopt;
    return app_.engine().audio.isPlaying(c->channel);
}

std::optional<bool> mraudioKilnImpl::pausePlay(const std::string& id) {
    const Clip* c = clip(id);
    if (!c) return std::nullopt;
    app_.engine().audio.pause(c->channel);
    // The channel is asked afterwards, so the result is its state and not just that pause was
    // called.
    return app_.engine().audio.isPaused(c->channel);
}

std::optional<bool> mraudioKilnImpl::resumePlay(const std::string& id) {
    const Clip* c = clip(id);
    if (!c) return std::nullopt;
    app_.engine().audio.resume(c->channel);
    // True means the channel is no longer paused.
    return !app_.engine().audio.isPaused(c->channel);
}

double mraudioKilnImpl::currentTimeOfPlay(const std::string&) {
    say("currentTimeOfPlay is not supported.");
    return -1;
}

} // namespace Plugin::murmura
