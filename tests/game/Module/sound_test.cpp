// The sound bank on the headless engine's audio (SDL's dummy driver): every sound loaded by its
// logical name from the resource folder, the single music loop, stops, running out of
// channels, missing files, and the cat voices.
#include "Module/sound.h"

#include "App.h"
#include "support/AppOnFolders.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A mono 16-bit PCM WAV of a few milliseconds: enough for SDL_mixer to decode.
void writeWav(const fs::path& path, int ms = 20) {
    fs::create_directories(path.parent_path());
    const uint32_t rate = 22050, samples = rate * ms / 1000, bytes = samples * 2;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = (i / 25) % 2 ? 1500 : -1500;
    std::ofstream o(path, std::ios::binary);
    auto u32 = [&o](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&o](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    o.write("RIFF", 4);
    u32(36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    o.write("data", 4);
    u32(bytes);
    o.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

std::string wavOf(const std::string& mp3) { return mp3.substr(0, mp3.size() - 4) + ".wav"; }

// A game whose resource folder holds every sound of the bank as WAV under its ".mp3" name,
// except the ones left out.
struct SoundBank : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> game;

    void build(const std::set<std::string>& leftOut = {}) {
        testsupport::TestAppOptions o;
        o.server = false;
        o.settings = {{"seed", 11}};
        game.reset(); // first: the audio device is one per process, and the new game needs it
        game = std::make_unique<testsupport::TestApp>(o);
        for (const std::string& p : Module::sound::soundPaths())
            if (!leftOut.count(p)) writeWav(resource() / wavOf(p));
    }
    void SetUp() override { build(); }

    fs::path resource() const { return game->dir() / "resource"; }
    App& app() { return game->app(); }
    engine::Audio& audio() { return app().engine().audio; }
    Module::sound& bank() { return app().require<Module::sound>(); }
    int playingChannels() {
        int n = 0;
        for (int ch = 1; ch <= audio().channels(); ++ch) n += audio().isPlaying(ch);
        return n;
    }
    bool logged(const std::string& part) const {
        for (const auto& l : game->log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SoundBank, LoadsEverySoundByItsLogicalNameInTheResourceFolder) {
    Module::sound& s = bank();
    struct Case {
        engine::Sound handle;
        const char* path;
    };
    const Case cases[] = {
        {s.home, "Audio/normalBgm.mp3"},          {s.bonus, "Audio/bonusBgm.mp3"},
        {s.friend_, "Audio/friend.mp3"},          {s.enemy, "Audio/enemy.mp3"},
        {s.money, "Audio/SE/money.mp3"},          {s.btn, "Audio/SE/btn.mp3"},
        {s.punch, "Audio/SE/punch.mp3"},          {s.open, "Audio/SE/open.mp3"},
        {s.levelup, "Audio/SE/levelup.mp3"},      {s.put, "Audio/SE/put.mp3"},
        {s.atack, "Audio/SE/atack.mp3"},          {s.random[0], "Audio/cat/random1.mp3"},
        {s.random[18], "Audio/cat/random19.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(c.handle);
        const int ch = s.play(c.handle);
        ASSERT_NE(ch, 0);
        const engine::PlayRecord& r = audio().played().back();
        EXPECT_EQ(r.path, (resource() / c.path).string());
        EXPECT_EQ(r.file, (resource() / wavOf(c.path)).string()); // the ".mp3" name served by WAV
        EXPECT_EQ(r.channel, ch);
        EXPECT_EQ(r.loops, 0); // once
        s.stop(ch);
    }
    for (const engine::Sound& v : s.random) EXPECT_TRUE(v);
    EXPECT_EQ(Module::sound::soundPaths().size(), 11u + 19u);
}

TEST_F(SoundBank, MissingFilesLeaveEmptyHandlesThatPlayNothing) {
    build({"Audio/enemy.mp3", "Audio/normalBgm.mp3", "Audio/cat/random7.mp3"});
    fs::create_directories(resource() / "Audio" / "SE");
    std::ofstream(resource() / "Audio/SE/punch.wav") << "not a sound"; // undecodable
    Module::sound& s = bank();
    EXPECT_FALSE(s.enemy);
    EXPECT_FALSE(s.home);
    EXPECT_FALSE(s.random[6]);
    EXPECT_FALSE(s.punch);
    EXPECT_TRUE(s.bonus);
    EXPECT_TRUE(logged("Audio/enemy.mp3"));

    EXPECT_EQ(s.play(s.enemy), 0);
    s.loopPlay(s.home);
    EXPECT_EQ(s.loopPlayer, 0) << "no music: the next change must still be able to start one";
    s.loopPlay(s.bonus);
    EXPECT_NE(s.loopPlayer, 0);
    EXPECT_EQ(audio().played().size(), 1u);
}

// The music loops stream from their files (decoded whole they cost most of the start); the
// effects and voices are in memory and know their length.
TEST_F(SoundBank, MusicStreamsWhileEffectsAndVoicesAreInMemory) {
    Module::sound& s = bank();
    for (engine::Sound music : {s.home, s.bonus, s.friend_, s.enemy}) {
        ASSERT_TRUE(music);
        EXPECT_EQ(audio().durationMs(music), -1) << "a stream";
    }
    for (engine::Sound effect : {s.money, s.btn, s.punch, s.open, s.levelup, s.put, s.atack, s.random[0], s.random[18]})
        EXPECT_NEAR(audio().durationMs(effect), 20, 0.5);
}

TEST_F(SoundBank, LoopPlayStartsOneEndlessLoopAndRefusesWhileOneIsSet) {
    Module::sound& s = bank();
    s.loopPlay(s.home);
    ASSERT_NE(s.loopPlayer, 0);
    const int homeChannel = s.loopPlayer;
    EXPECT_EQ(audio().played().back().loops, -1);
    EXPECT_EQ(audio().played().back().path, (resource() / "Audio/normalBgm.mp3").string());

    s.loopPlay(s.bonus); // skipping stop and empty changes nothing
    EXPECT_EQ(s.loopPlayer, homeChannel);
    EXPECT_TRUE(audio().isPlaying(homeChannel));
    EXPECT_EQ(audio().played().size(), 1u);
    EXPECT_EQ(playingChannels(), 1);
}

TEST_F(SoundBank, ChangingTheMusicStopsTheOldLoopBeforeStartingTheNew) {
    Module::sound& s = bank();
    // The game scene's protocol written out, then the same through switchLoop.
    s.loopPlay(s.home);
    const int effect = s.play(s.btn); // an effect that plays meanwhile is left alone
    s.stop(s.loopPlayer);
    s.loopPlayer = 0;
    s.loopPlay(s.enemy);
    s.switchLoop(s.bonus);

    const auto& rec = audio().played();
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec.back().path, (resource() / "Audio/bonusBgm.mp3").string());
    EXPECT_EQ(rec.back().loops, -1);
    EXPECT_EQ(rec.back().channel, s.loopPlayer);
    EXPECT_TRUE(audio().isPlaying(s.loopPlayer));
    EXPECT_TRUE(audio().isPlaying(effect));
    EXPECT_EQ(playingChannels(), 2) << "one music loop and the effect, never two loops";
}

TEST_F(SoundBank, StopOfNothingStopsNothingAndStopLeavesTheLoopPlayerSet) {
    Module::sound& s = bank();
    s.loopPlay(s.home);
    const int music = s.loopPlayer;
    const int voice = s.play(s.random[0]);
    s.stop();
    s.stop(0);
    s.stop(audio().channels() + 5); // a channel that does not exist
    EXPECT_TRUE(audio().isPlaying(music));
    EXPECT_TRUE(audio().isPlaying(voice));

    s.stop(music);
    EXPECT_FALSE(audio().isPlaying(music));
    EXPECT_EQ(s.loopPlayer, music) << "emptying it is the caller's step";
    s.loopPlay(s.bonus);
    EXPECT_FALSE(audio().isPlaying(s.loopPlayer)) << "still refused until the caller empties it";
}

TEST_F(SoundBank, NoFreeChannelLeavesTheLoopPlayerEmpty) {
    Module::sound& s = bank();
    std::vector<int> busy;
    while (audio().findFreeChannel() != 0) busy.push_back(audio().play(s.put, {.loops = -1}));
    ASSERT_EQ(static_cast<int>(busy.size()), audio().channels() - audio().reservedChannels());

    s.loopPlay(s.home);
    EXPECT_EQ(s.loopPlayer, 0);
    EXPECT_EQ(s.play(s.btn), 0);
    s.randomPlay();
    EXPECT_EQ(s.randomPlayer, 0);

    s.stop(busy[3]); // a channel comes free: the next change starts the music there
    s.loopPlay(s.home);
    EXPECT_EQ(s.loopPlayer, busy[3]);
    EXPECT_TRUE(audio().isPlaying(busy[3]));
}

TEST_F(SoundBank, RandomPlayPlaysEachOfTheNineteenVoicesOnceAndNeverAnother) {
    Module::sound& s = bank();
    std::set<std::string> voices;
    for (int k = 1; k <= 19; ++k)
        voices.insert((resource() / ("Audio/cat/random" + std::to_string(k) + ".mp3")).string());

    // Voices overlap: a second one takes another channel and the first plays on.
    s.randomPlay();
    const int first = s.randomPlayer;
    s.randomPlay();
    EXPECT_NE(s.randomPlayer, first);
    EXPECT_TRUE(audio().isPlaying(first));
    audio().stopAll();

    std::set<std::string> heard;
    for (int i = 0; i < 600; ++i) {
        s.randomPlay();
        ASSERT_NE(s.randomPlayer, 0);
        const engine::PlayRecord& r = audio().played().back();
        ASSERT_TRUE(voices.count(r.path)) << r.path;
        EXPECT_EQ(r.loops, 0);
        EXPECT_EQ(r.channel, s.randomPlayer);
        heard.insert(r.path);
        s.stop(s.randomPlayer); // keeps channels free; nothing pumps here
    }
    EXPECT_EQ(heard, voices);
}

TEST_F(SoundBank, TheSeedSettingReplaysTheSameVoices) {
    auto draws = [this] {
        std::vector<std::string> out;
        for (int i = 0; i < 30; ++i) {
            bank().randomPlay();
            out.push_back(audio().played().back().path);
            bank().stop(bank().randomPlayer);
        }
        return out;
    };
    const auto first = draws();
    game->relaunch();
    EXPECT_EQ(draws(), first);
    bank().generator().seed(12345); // tests and tools may inject their own sequence
    EXPECT_NE(draws(), first);
}

// The generated assets of the build tree: every sound the bank names exists and decodes.
TEST(SoundAssets, TheBuildsOwnSoundsFillEveryHandle) {
    testsupport::TempDir dir("sound-assets");
    App app(testsupport::appOnFolders(dir.path(), {.builtAssets = true}));
    ASSERT_TRUE(app.engine().audio.hasDevice());
    Module::sound& s = app.require<Module::sound>();
    const engine::Sound handles[] = {s.home,  s.bonus, s.friend_, s.enemy, s.money, s.btn,
                                     s.punch, s.open,  s.levelup, s.put,   s.atack};
    for (size_t i = 0; i < std::size(handles); ++i) EXPECT_TRUE(handles[i]) << Module::sound::soundPaths()[i];
    for (int k = 0; k < Module::sound::voices; ++k) EXPECT_TRUE(s.random[k]) << "random" << k + 1;
}

TEST_F(SoundBank, SetSoundInsistsOnAnId) {
    Module::sound& s = bank();
    EXPECT_NO_THROW(s.setSound("home"));
    EXPECT_NO_THROW(s.init(3));
    try {
        s.setSound(nullptr);
        FAIL() << "no assertion";
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), "Fatal error : not found id"); }
}

} // namespace
