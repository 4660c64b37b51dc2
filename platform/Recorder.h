// The phone's voice recorder, in our own form: one recording at a time into a WAV file (mono,
// 16-bit PCM, the requested rate). The desktop one captures through SDL: the capture callback
// only fills a ring buffer, which pump() drains into the file on the game thread; stop() drains
// the rest and patches the header's sizes. Without a capture device start() fails and leaves no
// file. The recording double writes silence of a length the test sets and records every call.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Recorder {
public:
    virtual ~Recorder() = default;
    // False when it can't record (no capture device, file not writable, one already running).
    virtual bool start(const std::filesystem::path& path, int rate) = 0;
    // Ends the recording and completes its file; false when none runs.
    virtual bool stop() = 0;
    // Moves what was captured into the file (once a frame, on the game thread).
    virtual void pump() = 0;
    virtual bool recording() const = 0;
};

// The desktop recorder: the default capture device through SDL.
std::unique_ptr<Recorder> makeSdlRecorder();

// A mono 16-bit PCM WAV file written as it grows: the header's sizes are patched by close().
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool open(const std::filesystem::path& path, int rate);
    // Past 2 GB of samples the rest is dropped (the header's sizes must stay in 32 bits).
    bool write(const int16_t* samples, size_t count);
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    uint64_t samples() const { return samples_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t samples_ = 0;
    int rate_ = 0;
    bool failed_ = false;
};

// One writer thread (the capture callback), one reader thread (the game): lock-free, fixed size.
// What does not fit is dropped and counted, never blocking the writer.
class SampleRing {
public:
    explicit SampleRing(size_t capacityPow2 = size_t(1) << 17);
    size_t push(const int16_t* samples, size_t count); // writer: how many were taken
    size_t pop(int16_t* out, size_t max);              // reader: how many were given
    uint64_t dropped() const { return dropped_.load(); }
    size_t capacity() const { return buffer_.size(); }

private:
    std::vector<int16_t> buffer_;
    size_t mask_;
    std::atomic<uint64_t> head_{0}, tail_{0}, dropped_{0}; // head: written, tail: read
};

// The recording double: start answers as told, stop writes `seconds` of silence at the rate.
class RecordingRecorder : public Recorder {
public:
    struct Call {
        std::string what; // "start", "stop"
        std::string path;
        int rate = 0;
    };
    bool startFails = false;
    double seconds = 1; // the length of the next file
    std::vector<Call> calls;

    bool start(const std::filesystem::path& path, int rate) override;
    bool stop() override;
    void pump() override {}
    bool recording() const override { return running_; }

private:
    bool running_ = false;
    std::filesystem::path path_;
    int rate_ = 0;
};

} // namespace platform
