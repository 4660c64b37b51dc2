// The audio layer's implementation over the engine: one voice recording at a time through the
// platform's recorder, and clips played whole on engine channels, each kept under a player id
// until it ends. The end of a clip goes out as "mraudiomulti-native-playing-finish" on this
// module, which stands for the engine's global event channel. It saves nothing.
#pragma once

#include "Module/object.h"
#include "engine/audio/Audio.h"
#include "engine/Runtime.h"
#include "platform/Recorder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin::murmura {

class mraudioKilnImpl : public Module::object {
public:
    static constexpr const char* kPlayingFinish = "mraudiomulti-native-playing-finish";
    static constexpr const char* kRecordingFinish = "mraudiomulti-native-recording-finish";

    explicit mraudioKilnImpl(App& app);
    ~mraudioKilnImpl() override;

    // The recorder made at every startRecord: the desktop's unless a test hands in its double.
    std::function<std::unique_ptr<platform::Recorder>()> makeRecorder = platform::makeSdlRecorder;
    bool log = true; // "MRAudioKilnImpl: " lines to the error stream and the debug print

    // "OK", "ERR: On going recording exists", or "ERR: Recording could not start" (no device).
    std::string startRecord(const std::string& path, std::optional<double> rate = {},
                            std::optional<double> channels = {});
    std::string stopRecord();
    bool isRecording() const { return recorder_ != nullptr; }
    // Seconds; -1 when the file can't be decoded.
    double durationOfFile(const std::string& path);

    struct PlayStart {
        nlohmann::ordered_json result; // "OK", -1000 or -1
        std::string playerId;
    };
    PlayStart startPlay(const std::string& path);
    std::optional<bool> stopPlay(const std::string& id);
    std::optional<bool> isPlaying(const std::string& id);
    std::optional<bool> pausePlay(const std::string& id);
    std::optional<bool> resumePlay(const std::string& id);
    double currentTimeOfPlay(const std::string& id);

    size_t clips() const { return clips_.size(); }

private:
    struct Clip {
        std::string playerId;
        engine::Sound sound;
        int channel = 0;
    };
    void say(const std::string& line);
    engine::Sound loadFromAnywhere(const std::string& path);
    const Clip* clip(const std::string& id) const;

    App& app_;
    std::unique_ptr<platform::Recorder> recorder_;
    std::map<std::string, Clip> clips_;
    engine::FrameListener drain_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Plugin::murmura
