// The audio layer over the real engine audio (dummy driver) and the recorder double: recording
// rules, players and their events, playback from the four folders, downloads with repeats. The
// WAV writer and the capture ring of the desktop recorder are tested on their own.
#include "Plugin/murmura/mraudio.h"

#include "App.h"
#include "engine/Engine.h"
#include "support/RawServer.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Plugin::murmura;

namespace {

testsupport::TestAppOptions offline() {
    testsupport::TestAppOptions o;
    o.server = false;
    return o;
}

// Binary mode keeps the bytes as they are, since the results are compared with sounds and header
// fields. A file that cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Audio : ::testing::Test {
    testsupport::TestApp t{offline()};
    // Points to the recorder made last, which the layer owns. It is null until the first recording
    // starts.
    platform::RecordingRecorder* recorder = nullptr;
    std::vector<mraudioEvent> events;
    mraudioHandler handler = [this](const mraudioEvent& e) { events.push_back(e); };

    mraudio& layer() { return t.app().require<mraudio>(); }
    void SetUp() override {
        layer().log = false;
        layer().impl().log = false;
        // The factory is called when a recording starts, so a test can still swap it after the
        // set-up. The double supplies its half second of sound without the test having to wait for
        // it.
        layer().impl().makeRecorder = [this] {
            auto r = std::make_unique<platform::RecordingRecorder>();
            r->seconds = 0.5;
            recorder = r.get();
            return r;
        };
    }
    std::filesystem::path temp(const std::string& name) {
        return t.engine().folders.path(name, engine::Folder::Temporary);
    }
    // A half-second clip recorded through the layer.
    std::string record(const std::string& name) {
        // Start and stop together leave a finished file. The path can be given to a player, and
        // the content can be read and served elsewhere.
        const std::string path = temp(name).string();
        EXPECT_EQ(layer().startRecord(path, 44100, 1), "OK");
        EXPECT_EQ(layer().stopRecord(), "OK");
        return path;
    }
};

TEST_F(Audio, RecordingRulesOneAtATimeMonoAtMost48k) {
    EXPECT_EQ(layer().stopRecord(), "ERR: No on going recording exists");
    // Asked for 96000 Hz, the layer does not refuse but lowers the rate, and the recorder is
    // started with 48000.
    EXPECT_EQ(layer().startRecord(temp("a.m4a").string(), 96000, 2), "OK");
    EXPECT_TRUE(layer().isRecording());
    EXPECT_EQ(recorder->calls.back().rate, 48000);
    // The second start is refused before anything is made: the running recording goes on, and no
    // file appears under the second name.
    EXPECT_EQ(layer().startRecord(temp("b.m4a").string()), "ERR: On going recording exists");
    EXPECT_EQ(layer().stopRecord(), "OK");
    EXPECT_FALSE(layer().isRecording());
    EXPECT_NEAR(layer().durationOfFile(temp("a.m4a").string()), 0.5, 0.01);
    EXPECT_FALSE(std::filesystem::exists(temp("b.m4a")));
    layer().startRecord(temp("c.m4a").string());
    EXPECT_EQ(recorder->calls.back().rate, 44100); // the default rate
    layer().stopRecord();
}

TEST_F(Audio, WithoutACaptureDeviceStartFailsAndNoRecordingExists) {
    layer().impl().makeRecorder = [] {
        auto r = std::make_unique<platform::RecordingRecorder>();
        r->startFails = true;
        return r;
    };
    EXPECT_EQ(layer().startRecord(temp("x.m4a").string()), "ERR: Recording could not start");
    // A start that fails must leave nothing half begun. Otherwise the layer would count as
    // recording, and both the next start and playback would be refused.
    EXPECT_FALSE(layer().isRecording());
    EXPECT_EQ(layer().stopRecord(), "ERR: No on going recording exists");
}

TEST_F(Audio, APlayerStartsFinishesAndCanPlayAgain) {
    auto p = layer().newPlayerWithFile(record("v.wav"), handler);
    EXPECT_EQ(p->id.size(), 7u);
    EXPECT_EQ(p->currentTime(), 0);
    // Stopping a player that is not playing gives no result at all, which is neither "OK" nor an
    // error.
    EXPECT_EQ(p->stop(), std::nullopt);
    EXPECT_EQ(p->play(), "OK");
    EXPECT_TRUE(events.empty()); // never inside play
    EXPECT_NE(p->playerId.find("-v.wav"), std::string::npos);
    // Until the engine has run a frame the position is -1, which tells a player that was just
    // started from one never played, whose position is 0.
    EXPECT_EQ(p->currentTime(), -1);
    EXPECT_EQ(p->isPlaying(), true);
    t.advance(20);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "started");
    EXPECT_EQ(events[0].player, p);
    // 700 ms are more than the half-second clip, so it has run out by itself.
    t.advance(700);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].phase, "finished");
    // At the end the play's id, its entry among the playing ones and its loaded clip are all let
    // go. Playing again therefore loads the file anew; keeping the clip would add to memory with
    // every play.
    EXPECT_EQ(p->playerId, "");
    EXPECT_EQ(layer().playing(), 0u);
    EXPECT_EQ(layer().impl().clips(), 0u);
    EXPECT_EQ(p->play(), "OK");
    EXPECT_EQ(layer().playing(), 1u);
}

TEST_F(Audio, PlaybackLooksInTheFourFoldersInOrderAndIsRefusedWhileRecording) {
    const std::string clip = slurp(record("clip.wav"));
    auto put = [&](engine::Folder f) {
        std::ofstream(t.engine().folders.path("only.wav", f), std::ios::binary) << clip;
    };
    put(engine::Folder::Resource);
    // The folder in the path does not exist. The file is found all the same, because the name
    // alone is looked up in the known folders.
    auto p = layer().newPlayerWithFile("/nowhere/only.wav", handler);
    EXPECT_EQ(p->play(), "OK");
    auto missing = layer().newPlayerWithFile("/nowhere/none.wav", handler);
    // A refusal comes twice: as the return value, and later as an "erroroccurred" event with the
    // same number as its reason.
    EXPECT_EQ(missing->play(), -1);
    layer().startRecord(temp("r.wav").string());
    EXPECT_EQ(p->play(), -1000);
    layer().stopRecord();
    t.advance(20);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].phase, "started");
    EXPECT_EQ(events[1].phase, "erroroccurred");
    EXPECT_EQ(events[1].reason, -1);
    EXPECT_EQ(events[2].reason, -1000);
    // Each earlier folder wins over the later ones.
    for (engine::Folder f : {engine::Folder::Documents, engine::Folder::Temporary}) {
        // Files put earlier stay where they are, so each round adds a rival: Documents has to win
        // over Resource, then Temporary over both.
        put(f);
        auto q = layer().newPlayerWithFile("/nowhere/only.wav");
        q->play();
        EXPECT_EQ(t.engine().audio.played().back().file, t.engine().folders.path("only.wav", f).string());
    }
}

TEST_F(Audio, ADownloadThatKeepsFailingIsReportedOnceAfterTheSixthTry) {
    testsupport::RawServer server({.head = "HTTP/1.1 500 Oops\r\nContent-Length: 0", .body = ""});
    const std::string url = server.url("/voice/a.wav");
    layer().preparePlayerWithURL(url, handler);
    ASSERT_TRUE(t.pumpUntil([&] { return !events.empty(); }, 3000));
    // Time goes on after the report, so that a seventh request would still be counted below.
    t.advance(100);
    // One first try and five repeats. The handler hears of the last failure alone, with the url
    // and without a player.
    EXPECT_EQ(server.connections(), 6u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "erroroccurred");
    EXPECT_EQ(events[0].reason, "network error");
    EXPECT_EQ(events[0].url, url);
    EXPECT_EQ(events[0].player, nullptr);
    // Reporting the failure clears the url's count, so a later preparation starts with all its
    // tries again.
    EXPECT_TRUE(layer().failures().empty());
}

TEST_F(Audio, ADownloadedClipGetsAPlayer) {
    const std::string clip = slurp(record("src.wav"));
    testsupport::RawServer server(
        {.head = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + std::to_string(clip.size()),
         .body = clip});
    // The escaped slashes would decode to a path leading upwards. Whatever name is made from them,
    // the file has to lie directly in the temporary folder, as the parent check below shows.
    layer().preparePlayerWithURL(server.url("/v/a%2F..%2Fb.wav?x=1"), handler);
    ASSERT_TRUE(t.pumpUntil([&] { return !events.empty(); }, 3000));
    ASSERT_EQ(events[0].phase, "downloaded");
    EXPECT_EQ(events[0].reason, "download ok");
    ASSERT_TRUE(events[0].player);
    const std::filesystem::path file = events[0].player->path;
    EXPECT_EQ(file.parent_path(), t.engine().folders.temporary);
    EXPECT_EQ(slurp(file), clip);
    EXPECT_EQ(events[0].player->play(), "OK");
}

TEST_F(Audio, ASuccessAfterFailuresLeavesALaterPreparationOnlyTheRepeatsLeft) {
    // The stand-in server answers twice with a failure, then with the clip.
    testsupport::TestApp online;
    online.server().script("/voice/a.wav", gameserver::Script::withStatus(500).forTimes(2));
    online.server().script("/voice/a.wav", gameserver::Script::reply(200, slurp(record("src.wav")), "audio/wav"));
    const std::string url = "http://" + online.server().address() + "/voice/a.wav";
    // The local name hides the fixture's method, so this-> is needed to call it.
    auto& layer = this->layer();
    layer.preparePlayerWithURL(url, handler);
    ASSERT_TRUE(t.pumpUntil([&] { return !events.empty(); }, 3000));
    ASSERT_EQ(events[0].phase, "downloaded");
    EXPECT_EQ(online.server().count("/voice/a.wav"), 3u);
    ASSERT_EQ(layer.failures().count(url), 1u);
    // A success does not clear the count: the two failures stay on record for this url.
    EXPECT_EQ(layer.failures().at(url), 2);

    // From now on every try fails: three repeats are left, so the fourth failure is reported.
    online.server().script("/voice/a.wav", gameserver::Script::withStatus(500).always());
    events.clear();
    layer.preparePlayerWithURL(url, handler);
    ASSERT_TRUE(t.pumpUntil([&] { return !events.empty(); }, 3000));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "erroroccurred");
    EXPECT_EQ(events[0].reason, "network error");
    // The count goes on from 2: the failures bring it to 3, 4 and 5, each followed by a repeat,
    // and the fourth brings it to 6, which is reported. Three requests came from the first
    // preparation, four from this one.
    EXPECT_EQ(online.server().count("/voice/a.wav"), 3u + 4u);
    EXPECT_TRUE(layer.failures().empty());
}

TEST(DownloadName, KeepsPlainCharactersInsideTheTemporaryFolder) {
    testsupport::TestApp t{offline()};
    auto& layer = t.app().require<mraudio>();
    struct Case {
        const char* url;
        const char* tail;
    };
    // Only the last part of the path is used, without query and fragment; spaces and backslashes
    // are left out. The name begins with seven characters and a dash, so even ".." becomes an
    // ordinary file name and not a step upwards.
    for (auto [url, tail] : {Case{"http://h/a/voice.m4a", "-voice.m4a"},
                             {"http://h/..", "-.."},
                             {"http://h/%2e%2e/x y\\z.wav?q=/a#f", "-xyz.wav"},
                             {"http://h/", "-"}}) {
        SCOPED_TRACE(url);
        const std::string name = layer.downloadName(url);
        ASSERT_EQ(name.size(), 7 + std::string(tail).size());
        EXPECT_EQ(name.substr(7), tail);
    }
    const std::string longName = layer.downloadName("http://h/" + std::string(200, 'a') + ".wav");
    // The whole name is cut to 64 characters, prefix included, so a long url cannot produce a name
    // the file system refuses.
    EXPECT_EQ(longName.size(), 64u);
}

TEST(Wav, TheHeaderCarriesTheSizesWrittenAndTheRingDropsWhatDoesNotFit) {
    testsupport::TempDir dir{"wav"};
    platform::WavWriter w;
    ASSERT_TRUE(w.open(dir / "a.wav", 8000));
    const std::vector<int16_t> s(1000, 7);
    w.write(s.data(), s.size());
    ASSERT_TRUE(w.close());
    const std::string bytes = slurp(dir / "a.wav");
    // 1000 samples of two bytes make 2000, after a header of 44.
    ASSERT_EQ(bytes.size(), 44u + 2000);
    // Puts the number together byte by byte, so the result does not depend on the machine's byte
    // order. The cast to uint8_t keeps bytes above 127 from being extended with their sign.
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: 2044 - 8 = 2036.
    EXPECT_EQ(le32(4), 36u + 2000);
    EXPECT_EQ(le32(24), 8000u);
    EXPECT_EQ(le32(40), 2000u);

    platform::SampleRing ring(8);
    const int16_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The ring is full after 8, so the two newest samples, 9 and 10, are lost and counted, and the
    // ones already waiting are kept.
    EXPECT_EQ(ring.push(in, 10), 8u);
    EXPECT_EQ(ring.dropped(), 2u);
    int16_t out[16];
    EXPECT_EQ(ring.pop(out, 3), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(ring.push(in, 3), 3u); // wraps around
    // Asked for 16, it gives the 8 it holds: 4 to 8 from the first push, then 1, 2, 3 from the
    // second. That puts 8 at index 4 and 3 at index 7, in order across the wrap.
    EXPECT_EQ(ring.pop(out, 16), 8u);
    EXPECT_EQ(out[4], 8);
    EXPECT_EQ(out[7], 3);
}

} // namespace
