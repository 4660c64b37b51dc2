#include "Module/sound.h"

#include "App.h"
#include "engine/Engine.h"

#include <stdexcept>

namespace Module {

namespace {

std::mt19937_64 seeded(const App& app) {
    // Mixed with a tag of our own, so the same seed does not make the voices follow the
    // other seeded draws of the game step for step.
    constexpr uint64_t tag = 0x736f756e64ULL; // "sound"
    if (app.settings().has("seed")) {
        std::seed_seq seq{static_cast<uint64_t>(app.settings().number("seed")), tag};
        return std::mt19937_64(seq);
    }
    std::random_device rd;
    return std::mt19937_64((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

} // namespace

std::vector<std::string> sound::soundPaths(const std::string& audioDir, const std::string& seDir) {
    std::vector<std::string> paths = {
        audioDir + "normalBgm.mp3", audioDir + "bonusBgm.mp3", audioDir + "friend.mp3", audioDir + "enemy.mp3",
        seDir + "money.mp3",        seDir + "btn.mp3",         seDir + "punch.mp3",     seDir + "open.mp3",
        seDir + "levelup.mp3",      seDir + "put.mp3",         seDir + "atack.mp3",
    };
    for (int k = 1; k <= voices; ++k) paths.push_back(audioDir + "cat/random" + std::to_string(k) + ".mp3");
    return paths;
}

sound::sound(App& app) : app_(app), random_(seeded(app)) {
    // Effects and voices whole in memory (already at the device's format: a copy), so that no
    // tap waits on the disk. The music loops stream from their files: decoded whole they were
    // most of the start's time and memory, and only one of them plays at a time.
    const std::vector<std::string> paths = soundPaths(app_.g.AudioDir, app_.g.SEDir);
    engine::Sound* music[] = {&home, &bonus, &friend_, &enemy};
    engine::Sound* effects[] = {&money, &btn, &punch, &open, &levelup, &put, &atack};
    size_t i = 0;
    for (engine::Sound* h : music) *h = load(paths[i++], true);
    for (engine::Sound* h : effects) *h = load(paths[i++], false);
    for (engine::Sound& voice : random) voice = load(paths[i++], false);
    // The engine's own warning is in SDL's audio category, which SDL hides: say it here, once.
    if (!app_.engine().audio.hasDevice()) app_.print({"sound: no sound device; the game runs silent"});
}

engine::Sound sound::load(const std::string& relative, bool stream) {
    auto& audio = app_.engine().audio;
    const std::string path = (app_.engine().folders.resource / relative).string();
    engine::Sound s = stream ? audio.loadStream(path) : audio.loadSound(path);
    if (!s) app_.print({"sound: no sound", relative});
    return s;
}

int sound::play(engine::Sound handle) {
    return app_.engine().audio.play(handle, {.onComplete = &sound::callbackListener});
}

void sound::loopPlay(engine::Sound handle) {
    if (loopPlayer != 0 || !handle) return;
    // 0 when every channel is busy: the loop player stays empty rather than naming a channel
    // that some effect owns.
    loopPlayer = app_.engine().audio.play(handle, {.loops = -1, .onComplete = &sound::callbackListener});
}

void sound::stop(int channel) {
    // Nothing given stops nothing (the engine's own "stop all" is never reached from here).
    if (channel == 0) return;
    app_.engine().audio.stop(channel);
}

void sound::randomPlay() {
    std::uniform_int_distribution<int> pick(1, voices);
    const int k = pick(random_);
    randomPlayer = play(random[k - 1]);
}

void sound::switchLoop(engine::Sound handle) {
    stop(loopPlayer);
    loopPlayer = 0;
    loopPlay(handle);
}

void sound::init(double) {}

void sound::setSound(const nlohmann::json& id) {
    if (id.is_null()) throw std::logic_error("Fatal error : not found id");
}

} // namespace Module
