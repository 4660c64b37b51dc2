// The game's one sound bank: all the music, every effect and the 19 cat voices, loaded from
// the resource folder when the bank is first required (effects whole, music as streams from
// its files), kept for the whole run.
// Plays, loops and stops on the engine's audio channels; it saves nothing and chooses no music.
#pragma once

#include "engine/audio/Audio.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

class App;

namespace Module {

class sound {
public:
    static constexpr int voices = 19; // cat voices "Audio/cat/random1.mp3" … "random19.mp3"

    // Loads every handle below. A file that is missing or can't be decoded leaves its handle
    // empty (a debug line says which); playing an empty handle plays nothing.
    explicit sound(App& app);

    // Music loops, streamed (one plays at a time: a new one stops the other).
    engine::Sound home;    // "Audio/normalBgm.mp3": normal play
    engine::Sound bonus;   // "Audio/bonusBgm.mp3": during a fever
    engine::Sound friend_; // "Audio/friend.mp3": the handle `friend` (a C++ keyword)
    engine::Sound enemy;   // "Audio/enemy.mp3": the mischievous cat visits
    // Effects.
    engine::Sound money;                      // "Audio/SE/money.mp3"
    engine::Sound btn;                        // "Audio/SE/btn.mp3": the button sound
    engine::Sound punch;                      // "Audio/SE/punch.mp3": the mischievous cat tapped away
    engine::Sound open;                       // "Audio/SE/open.mp3": a cat unlocked
    engine::Sound levelup;                    // "Audio/SE/levelup.mp3"
    engine::Sound put;                        // "Audio/SE/put.mp3": a falling cat lands
    engine::Sound atack;                      // "Audio/SE/atack.mp3": the mischievous cat attacks
    std::array<engine::Sound, voices> random; // random[k-1] is "Audio/cat/random<k>.mp3"

    // Channels (1..n of the engine's audio), 0 standing for empty.
    int loopPlayer = 0;   // the music loop that plays; only loopPlay sets it, callers empty it
    int randomPlayer = 0; // the last cat voice; nothing reads it
    // Declared by the bank and always empty; nothing uses them.
    int bgmPlayer = 0, pushPlayer = 0, dangoPlayer = 0, diceStartPlayer = 0, movePlayer = 0;

    // Plays once on a free channel; returns the channel, 0 when nothing played (an empty
    // handle, or every channel busy). The completion goes to callbackListener.
    int play(engine::Sound handle);
    // Starts the one music loop, looping without end, when loopPlayer is empty and the handle
    // is not; otherwise nothing. A play that finds no free channel leaves loopPlayer empty.
    void loopPlay(engine::Sound handle);
    // Stops that channel; 0 (nothing given) stops nothing. Leaves loopPlayer as it is.
    void stop(int channel = 0);
    // One of the 19 cat voices, drawn uniformly, played once; its channel goes to randomPlayer.
    // Voices may overlap: a new one never stops an earlier one.
    void randomPlay();

    // The music change every caller makes: stop(loopPlayer), empty loopPlayer, loopPlay(handle).
    void switchLoop(engine::Sound handle);

    // Kept for the bank's callers of old: init does nothing; setSound does nothing but insists
    // on an id ("Fatal error : not found id" when it is null).
    void init(double n = 0);
    void setSound(const nlohmann::json& id);
    static void callbackListener(const engine::AudioCompletion&) {}

    // The cat-voice draw comes from this generator, owned by the bank: seeded from the
    // "seed" setting when there is one (headless replays hear the same voices), else from the
    // system's random device. Tests may reseed it.
    std::mt19937_64& generator() { return random_; }

    // Every file the bank loads, as paths inside the resource folder, in load order.
    static std::vector<std::string> soundPaths(const std::string& audioDir = "Audio/",
                                               const std::string& seDir = "Audio/SE/");

private:
    engine::Sound load(const std::string& relative, bool stream);

    App& app_;
    std::mt19937_64 random_;
};

} // namespace Module
