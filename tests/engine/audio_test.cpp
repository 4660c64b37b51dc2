// Audio over SDL's dummy driver: name fallbacks, channel choice, the play record, completions
// delivered only from pump(), streams, effects at the device's format, the silent bookkeeping
// of a second engine and of a device that won't open.
#include "engine/Clock.h"
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 16-bit PCM WAV of `ms` milliseconds of a quiet square wave (mono at 22050 Hz unless told).
void writeWav(const fs::path& path, int ms, uint32_t rate = 22050, uint16_t channels = 1) {
    // Counts samples over all channels, multiplying before dividing so that short sounds keep
    // their frames: 22050 * 20 / 1000 = 441 frames for 20 ms, doubled for stereo.
    const uint32_t samples = rate * ms / 1000 * channels;
    std::vector<int16_t> pcm(samples);
    // Dividing by channels gives the frame number, so both sides of a stereo frame get the same
    // value. The sign flips every 25 frames, a period of 50, which is 441 Hz at the default rate.
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = (i / channels / 25) % 2 ? 2000 : -2000;
    // The bytes go out in the machine's own order, which fits WAV's little-endian fields on a
    // little-endian host.
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(path, std::ios::binary);
    uint32_t bytes = samples * 2;
    o.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // data.
    u32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1); // PCM
    u16(o, channels);
    u32(o, rate);
    // Bytes per second, at 2 bytes a sample: 44100 for mono at 22050 Hz. The next field is the
    // size of one frame, 2 bytes for mono and 4 for stereo.
    u32(o, rate * 2 * channels);
    u16(o, static_cast<uint16_t>(2 * channels));
    u16(o, 16);
    o.write("data", 4);
    u32(o, bytes);
    o.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

// The temporary stream closes at the end of the statement, so the file is complete before a test
// loads it.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives each test a fresh folder, a clock moved by hand and an open Audio. The clock is declared
// before the Audio that reads it and so outlives it; the optional lets a test drop the Audio and
// build one with another configuration.
struct AudioFixture : ::testing::Test {
    fs::path dir;
    engine::Clock clock;
    std::optional<engine::Audio> audio;

    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and the string
        // holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "audio_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        writeWav(dir / "put.wav", 20);
        writeWav(dir / "loop.wav", 200);
        audio.emplace(clock, engine::AudioConfig{});
        ASSERT_TRUE(audio->hasDevice()) << "the dummy audio driver should always open";
    }
    void TearDown() override {
        // The Audio goes first, so nothing loaded from the folder is still in use when it is
        // deleted. The error_code overload keeps a failed removal from throwing.
        audio.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Runs the virtual clock past the end of one play of sound, then pumps: headless, an effect
    // ends when the engine clock says so (sooner only if the dummy driver got there first).
    void playOut(engine::Sound sound) {
        // One millisecond past the end, so a 20 ms sound moves the clock by 21 and is over without
        // doubt when pump() looks.
        clock.advance(audio->durationMs(sound) + 1);
        audio->pump();
    }
};

TEST_F(AudioFixture, LoadsByTheGivenNameOrFallsBackFromMp3ToOggThenWav) {
    writeText(dir / "garbage.mp3", "not a sound");
    writeWav(dir / "garbage.wav", 20);
    writeText(dir / "broken.wav", "RIFF....WAVE but nothing else");
    struct Case {
        const char* name;
        const char* file;
    };
    // A null file means the load must fail. The fallback starts from an .mp3 name, so "put"
    // without an extension finds nothing although put.wav exists.
    for (auto [name, file] : {Case{"put.wav", "put.wav"},
                              {"put.mp3", "put.wav"},
                              {"PUT.MP3", nullptr},           // the folder is case sensitive
                              {"garbage.mp3", "garbage.wav"}, // undecodable .mp3, then .wav
                              {"broken.wav", nullptr},
                              {"missing.mp3", nullptr},
                              {"", nullptr},
                              {"put", nullptr}}) {
        SCOPED_TRACE(name);
        engine::Sound s = audio->loadSound(path(name));
        EXPECT_EQ(bool(s), file != nullptr);
        if (!s) {
            // An empty handle may be given to play(), which answers 0, the value for "no channel".
            EXPECT_EQ(audio->play(s), 0);
            continue;
        }
        ASSERT_NE(audio->play(s), 0);
        // The record keeps both names: path is what was asked for, file is what was opened, so
        // "put.mp3" stays visible next to put.wav.
        EXPECT_EQ(audio->played().back().path, path(name));
        EXPECT_EQ(audio->played().back().file, path(file));
    }
}

TEST_F(AudioFixture, PlaysOnTheFirstFreeUnreservedChannelAndRecordsEachPlay) {
    engine::Sound put = audio->loadSound(path("put.mp3"));
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    // Reserving 2 takes channels 1 and 2 out of the automatic choice, so the first free one is 3.
    // A caller can still name a reserved channel.
    audio->reserveChannels(2);
    clock.advance(500);
    EXPECT_EQ(audio->play(loop, {.loops = -1}), 3);
    clock.advance(250);
    EXPECT_EQ(audio->play(put), 4);
    EXPECT_EQ(audio->play(put, {.channel = 1, .loops = 2}), 1); // a reserved channel by number
    // A channel number out of range gives 0 and leaves no entry, which is why the record below
    // holds three plays and not five.
    EXPECT_EQ(audio->play(put, {.channel = 33}), 0);
    EXPECT_EQ(audio->play(put, {.channel = -1}), 0);

    ASSERT_EQ(audio->played().size(), 3u);
    struct Row {
        const char* name;
        int channel, loops;
        double atMs;
    };
    // atMs is the engine clock at the moment of the play: 500, then 500 + 250 = 750 for both later
    // plays.
    const Row rows[] = {{"loop.wav", 3, -1, 500}, {"put.mp3", 4, 0, 750}, {"put.mp3", 1, 2, 750}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& r = audio->played()[i];
        EXPECT_EQ(r.path, path(rows[i].name));
        EXPECT_EQ(r.channel, rows[i].channel);
        EXPECT_EQ(r.loops, rows[i].loops);
        EXPECT_EQ(r.atMs, rows[i].atMs);
    }
    for (int ch : {1, 3, 4}) EXPECT_TRUE(audio->isPlaying(ch)) << ch;
    EXPECT_FALSE(audio->isPlaying(2));
    // 1, 3 and 4 are busy and 2 is idle but reserved, so the next automatic choice is 5.
    EXPECT_EQ(audio->findFreeChannel(), 5);
}

TEST_F(AudioFixture, RunsOutOfChannelsWithoutPlaying) {
    audio.reset();
    audio.emplace(clock, engine::AudioConfig{.channels = 2});
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    EXPECT_EQ(audio->play(loop, {.loops = -1}), 1);
    EXPECT_EQ(audio->play(loop, {.loops = -1}), 2);
    // With both channels held by endless loops the third play is refused: it takes no channel from
    // another sound and adds nothing to the record.
    EXPECT_EQ(audio->play(loop, {.loops = -1}), 0);
    EXPECT_EQ(audio->played().size(), 2u);
}

TEST_F(AudioFixture, StopEndsAPlayAtOnceAndTellsItsListenerOnlyFromPump) {
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    std::vector<engine::AudioCompletion> done;
    int ch = audio->play(loop, {.loops = -1, .onComplete = [&](const auto& c) { done.push_back(c); }});
    ASSERT_NE(ch, 0);
    // stop() frees the channel at once but just queues the completion, with completed false
    // because the sound was cut off.
    EXPECT_TRUE(audio->stop(ch));
    EXPECT_FALSE(audio->isPlaying(ch));
    EXPECT_TRUE(done.empty()) << "completions wait for pump()";
    audio->pump();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].channel, ch);
    EXPECT_EQ(done[0].sound, loop);
    EXPECT_FALSE(done[0].completed);
    audio->pump();
    EXPECT_EQ(done.size(), 1u) << "the halt's own report from the mixer is stale";

    // ch is in the list because it is idle by now: stop() returns false for a channel with nothing
    // on it as well as for numbers outside 1 to channels().
    for (int bad : {0, -1, ch, audio->channels() + 1}) EXPECT_FALSE(audio->stop(bad)) << bad;
}

TEST_F(AudioFixture, ReplacingAChannelStopsWhatPlayedThereAndKeepsTheNewPlay) {
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    // Both plays share channel 5, so the channel number can't tell their completions apart; each
    // listener adds its own tag, 1 or 2.
    std::vector<std::pair<int, bool>> done; // which play, completed
    audio->play(loop, {.channel = 5, .loops = -1, .onComplete = [&](const auto& c) {
                           done.push_back({1, c.completed});
                       }});
    audio->play(loop, {.channel = 5, .loops = -1, .onComplete = [&](const auto& c) {
                           done.push_back({2, c.completed});
                       }});
    // Delivers the end of the replaced play. That report must not be taken for the end of the new
    // play, which now holds the same channel.
    audio->pump();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_pair(1, false));
    EXPECT_TRUE(audio->isPlaying(5));
    audio->stopAll();
    audio->pump();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], std::make_pair(2, false));
}

TEST_F(AudioFixture, ASoundThatEndsIsDeliveredOnTheGameThreadFromPump) {
    engine::Sound put = audio->loadSound(path("put.wav"));
    std::vector<engine::AudioCompletion> done;
    std::thread::id game = std::this_thread::get_id();
    // The listener plays again from inside pump(). The new play starts at the clock's already
    // advanced time, so the same pump() doesn't end it, and it has no listener, so done stays at
    // one entry.
    int ch = audio->play(put, {.onComplete = [&](const auto& c) {
                             EXPECT_EQ(std::this_thread::get_id(), game);
                             done.push_back(c);
                             // A listener may start the next sound at once, even on the same channel.
                             audio->play(put, {.channel = c.channel});
                         }});
    ASSERT_NE(ch, 0);
    playOut(put);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].completed);
    EXPECT_EQ(done[0].channel, ch);
    EXPECT_TRUE(audio->isPlaying(ch)) << "the listener's new play holds the channel";
    playOut(put);
    EXPECT_FALSE(audio->isPlaying(ch));
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(audio->played().size(), 2u);
}

TEST_F(AudioFixture, AStreamOccupiesItsChannelAndOnlyOneStreamPlays) {
    // There is no loop.mp3, so streams follow the same fallback to .wav as sounds do. The two
    // handles are separate streams of one file.
    engine::Sound home = audio->loadStream(path("loop.mp3"));
    engine::Sound fever = audio->loadStream(path("loop.wav"));
    ASSERT_TRUE(home);
    ASSERT_TRUE(fever);
    EXPECT_FALSE(audio->loadStream(path("missing.mp3")));
    std::vector<std::pair<int, bool>> done;
    int a = audio->play(home, {.loops = -1, .onComplete = [&](const auto& c) {
                                   done.push_back({c.channel, c.completed});
                               }});
    // Starting the second stream ends the first, but its channel is picked while the first still
    // counts as busy, so b differs from a.
    int b = audio->play(fever, {.loops = -1});
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b) << "the stream's channel is not free";
    EXPECT_FALSE(audio->isPlaying(a));
    EXPECT_TRUE(audio->isPlaying(b));
    audio->pump();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_pair(a, false));
    // A second pump() must not report the first stream's end again.
    audio->pump();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(audio->isPlaying(b));
}

TEST_F(AudioFixture, UnloadStopsItsPlaysAndLeavesAnEmptyHandleBehind) {
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    engine::Sound put = audio->loadSound(path("put.wav"));
    // Endless loops, so a play that is over after unload() was ended by it and didn't simply run
    // out.
    int a = audio->play(loop, {.loops = -1});
    int b = audio->play(put, {.loops = -1});
    audio->unload(loop);
    // Unloading a handle twice is harmless, and the other sound keeps playing.
    audio->unload(loop);
    EXPECT_FALSE(audio->isPlaying(a));
    EXPECT_TRUE(audio->isPlaying(b));
    EXPECT_EQ(audio->play(loop), 0);
}

TEST_F(AudioFixture, PauseResumeAndVolumesStayOnTheirChannel) {
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    int ch = audio->play(loop, {.loops = -1});
    audio->pause(ch);
    EXPECT_TRUE(audio->isPaused(ch));
    // A paused channel still counts as playing, so it stays taken. resumeAll() also lifts a pause
    // that was set on one channel alone.
    EXPECT_TRUE(audio->isPlaying(ch));
    audio->resumeAll();
    EXPECT_FALSE(audio->isPaused(ch));
    audio->pauseAll();
    audio->stop(ch);
    EXPECT_FALSE(audio->isPaused(ch)) << "a stopped channel is not paused";

    audio->setVolume(ch, 0.25);
    // Levels outside 0 to 1 read back as the nearer end: 7 as 1, and the master's -1 as 0.
    audio->setVolume(ch + 1, 7);
    audio->setMasterVolume(-1);
    // The volume belongs to the channel and not to the play, so 0.25 outlasts both the stop before
    // it and this new play.
    audio->play(loop, {.channel = ch});
    EXPECT_EQ(audio->volume(ch), 0.25);
    EXPECT_EQ(audio->volume(ch + 1), 1);
    EXPECT_EQ(audio->masterVolume(), 0);
    // Channels count from 1, so 0 names none and reads as silent.
    EXPECT_EQ(audio->volume(0), 0);
}

TEST_F(AudioFixture, KeepsOnlyTheNewestPlaysInItsRecord) {
    audio.reset();
    // Five plays at 100, 200, 300, 400 and 500 ms go into a record of three. The first two drop
    // out, so the front is the one at 300.
    audio.emplace(clock, engine::AudioConfig{.recordLimit = 3});
    engine::Sound put = audio->loadSound(path("put.wav"));
    for (int i = 0; i < 5; ++i) {
        clock.advance(100);
        audio->play(put, {.loops = -1});
    }
    ASSERT_EQ(audio->played().size(), 3u);
    EXPECT_EQ(audio->played().front().atMs, 300);
    EXPECT_EQ(audio->played().back().atMs, 500);
    audio->clearRecord();
    EXPECT_TRUE(audio->played().empty());
}

TEST_F(AudioFixture, ARecordGoneRoundManyTimesKeepsTheNewestInOrderEitherWay) {
    audio.reset();
    audio.emplace(clock, engine::AudioConfig{.recordLimit = 4});
    const engine::Sound sounds[] = {audio->loadSound(path("put.wav")), audio->loadSound(path("loop.wav"))};
    audio->clearRecord(); // cleared while empty: nothing changes
    // Clearing after play 11 leaves plays 12 to 22, eleven of them, to pass through a record of
    // four. For i = 19 the sound is loop.wav, the channel 1 + 19 % 3 = 2 and the time 20 * 10 =
    // 200.
    for (int i = 0; i < 23; ++i) {
        clock.advance(10);
        audio->play(sounds[i % 2], {.channel = 1 + i % 3, .loops = i});
        if (i == 11) audio->clearRecord(); // and while it holds plays, then filled again
    }
    // The last four plays, 19 to 22, oldest first; the sounds unloaded since keep their names.
    audio->unload(sounds[0]);
    std::vector<std::string> forth, back;
    for (const auto& p : audio->played())
        forth.push_back(p.path.substr(p.path.rfind('/') + 1) + " " + p.file.substr(p.file.rfind('/') + 1) + " " +
                        std::to_string(p.channel) + " " + std::to_string(p.loops) + " " +
                        std::to_string(static_cast<int>(p.atMs)));
    // Walks the record backwards as well, since iteration must cross the point where it wraps
    // round in both directions.
    for (auto it = audio->played().rbegin(); it != audio->played().rend(); ++it)
        back.push_back(std::to_string(it->loops));
    EXPECT_EQ(forth, (std::vector<std::string>{"loop.wav loop.wav 2 19 200", "put.wav put.wav 3 20 210",
                                               "loop.wav loop.wav 1 21 220", "put.wav put.wav 2 22 230"}));
    EXPECT_EQ(back, (std::vector<std::string>{"22", "21", "20", "19"}));
    ASSERT_EQ(audio->played().size(), 4u);
    // An index counts from the oldest kept play, so 1 is play 20.
    EXPECT_EQ(audio->played()[1].loops, 20);
    EXPECT_EQ(audio->played().front().loops, 19);
    EXPECT_EQ(audio->played().back().loops, 22);
}

// The device is one per process: a second engine keeps the books without sound.
TEST_F(AudioFixture, ASecondEngineRunsSilentButKeepsTheBookkeeping) {
    // The fixture's Audio already holds the device, so this one must come up without it.
    engine::Audio silent(clock, engine::AudioConfig{});
    EXPECT_FALSE(silent.hasDevice());
    // Loading still reads the files without a device: a missing one gives an empty handle and
    // put.mp3 falls back to put.wav.
    EXPECT_FALSE(silent.loadSound(path("missing.mp3")));
    engine::Sound put = silent.loadSound(path("put.mp3"));
    ASSERT_TRUE(put);
    std::vector<bool> done;
    int once = silent.play(put, {.onComplete = [&](const auto& c) { done.push_back(c.completed); }});
    int forever = silent.play(put, {.loops = -1});
    EXPECT_TRUE(silent.isPlaying(once));
    // The clock hasn't moved, yet the single play completes: without a device a play that doesn't
    // loop for ever is over at the next pump(). The endless one keeps its channel.
    silent.pump();
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_FALSE(silent.isPlaying(once));
    EXPECT_TRUE(silent.isPlaying(forever));
    EXPECT_EQ(silent.played().size(), 2u);

    // The engine that holds the device is untouched by the silent one.
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    EXPECT_NE(audio->play(loop, {.loops = -1}), 0);
}

} // namespace

namespace {

TEST_F(AudioFixture, HeadlessEffectsEndOnTheEngineClockSoChannelsDoNotFillUp) {
    // The virtual clock runs far ahead of the dummy driver: 40 plays of a 200 ms sound, one
    // every 300 ms of engine time, never need more than one channel.
    engine::Sound loop = audio->loadSound(path("loop.wav"));
    int completed = 0;
    for (int i = 0; i < 40; ++i) {
        // completed is a bool, so the sum counts just the plays that ran to their end; a play cut
        // off would add 0.
        int ch = audio->play(loop, {.onComplete = [&](const auto& c) { completed += c.completed; }});
        EXPECT_EQ(ch, 1) << "play " << i;
        clock.advance(300);
        audio->pump();
        EXPECT_FALSE(audio->isPlaying(ch)) << "over after its 200 ms";
    }
    EXPECT_EQ(completed, 40);
    // A sound that loops without end holds its channel whatever the clock says.
    int ch = audio->play(loop, {.loops = -1});
    // A minute is 300 rounds of the 200 ms sound, and still no end is reported.
    clock.advance(60000);
    audio->pump();
    EXPECT_TRUE(audio->isPlaying(ch));
}

} // namespace

namespace {

// The generated effects are written at the device's format; mono files at other rates still
// load. Either way one play lasts what the file holds.
TEST_F(AudioFixture, EffectsAtTheDeviceFormatOrAnyOtherLastWhatTheFileHolds) {
    struct Case {
        const char* name;
        uint32_t rate;
        uint16_t channels;
    };
    for (auto c : {Case{"device.wav", engine::deviceFormat::frequency, engine::deviceFormat::channels},
                   Case{"mono22.wav", 22050, 1}, Case{"mono44.wav", 44100, 1}}) {
        SCOPED_TRACE(c.name);
        writeWav(dir / c.name, 300, c.rate, c.channels);
        engine::Sound s = audio->loadSound(path(c.name));
        ASSERT_TRUE(s);
        // Half a millisecond leaves room for rounding when a rate is converted. At 22050 Hz the
        // file holds 6615 frames, at 44100 Hz 13230, both exactly 300 ms.
        EXPECT_NEAR(audio->durationMs(s), 300, 0.5);
    }
}

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    // Empty means the variable was not set at all, which differs from being set to an empty
    // string; the destructor then unsets it.
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* v = std::getenv(n)) old = v;
        setenv(n, value, 1);
    }
    ~ScopedEnv() {
        if (old) setenv(name.c_str(), old->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// A device that won't open (SDL's file-writing driver pointed into a missing folder): the game
// runs silent with its bookkeeping; SDL's audio subsystem stays up until the Audio goes (letting
// go of it at once stalls the window's start), and the next Audio opens a device as ever.
TEST(AudioWithoutADevice, RunsSilentAndLetsGoOfSDLAudioOnlyAtItsEnd) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("audio_test_nodevice_" + std::to_string(getpid()));
    fs::create_directories(dir);
    writeWav(dir / "put.wav", 20);
    engine::Clock clock;
    {
        // Both variables are set before the Audio is built, since SDL reads them on opening.
        // Locals go in reverse order, so the Audio is destroyed first and the environment restored
        // after it.
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", (dir / "missing" / "out.raw").c_str());
        engine::Audio audio(clock, engine::AudioConfig{.headless = false});
        EXPECT_FALSE(audio.hasDevice());
        EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO));
        engine::Sound put = audio.loadSound((dir / "put.mp3").string());
        ASSERT_TRUE(put);
        bool done = false;
        const int ch = audio.play(put, {.onComplete = [&](const auto& c) { done = c.completed; }});
        EXPECT_NE(ch, 0);
        // One pump() finishes the play here too, as in the silent second engine, so a game waiting
        // for a completion doesn't hang.
        audio.pump();
        EXPECT_TRUE(done);
        EXPECT_FALSE(audio.isPlaying(ch));
    }
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    // Built after the block, with the old driver setting back in place and SDL's audio subsystem
    // shut down, so it starts it afresh.
    engine::Audio next(clock, engine::AudioConfig{});
    EXPECT_TRUE(next.hasDevice());
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
