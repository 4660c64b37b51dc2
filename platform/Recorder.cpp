/*
 * Captures microphone sound into a WAV file, with a double that writes silence instead. SDL's
 * audio thread pushes samples into SampleRing; pump, on the game thread, pops them and hands them
 * to WavWriter, so file work stays out of the callback. Stopping must close the device, drain the
 * ring and close the file in that order. The header is written with zero sizes at first and again
 * with the real ones on close.
 */
#include "platform/Recorder.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace platform {

namespace {

// Shifts give little-endian bytes on any host, as WAV needs: 0x01020304 is stored as 04 03 02 01.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

constexpr uint64_t kMaxSamples = (uint64_t(1) << 31) / 2 - 64; // data bytes stay below 2 GB

// The RIFF size counts everything after its own field, hence 36 header bytes plus the data. At
// rate 16000 the byte rate is 32000, two bytes a sample.
std::array<unsigned char, 44> header(int rate, uint32_t dataBytes) {
    std::array<unsigned char, 44> h{};
    std::copy_n("RIFF", 4, h.begin());
    put32(&h[4], 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    put32(&h[16], 16);
    put16(&h[20], 1); // PCM
    put16(&h[22], 1); // mono
    put32(&h[24], static_cast<uint32_t>(rate));
    put32(&h[28], static_cast<uint32_t>(rate) * 2);
    put16(&h[32], 2);
    put16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    put32(&h[40], dataBytes);
    return h;
}

void littleEndian(int16_t* samples, size_t count) {
    if constexpr (SDL_BYTEORDER == SDL_BIG_ENDIAN)
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<int16_t>(SDL_Swap16(static_cast<Uint16>(samples[i])));
}

} // namespace

bool WavWriter::open(const std::filesystem::path& path, int rate) {
    // A file still open is completed first.
    close();
    if (rate <= 0) return false;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    samples_ = 0;
    rate_ = rate;
    failed_ = false;
    const auto h = header(rate, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
    return !failed_;
}

bool WavWriter::write(const int16_t* samples, size_t count) {
    if (!file_ || failed_) return false;
    // samples_ never exceeds kMaxSamples, so the subtraction can't wrap. At the limit count
    // becomes 0 and the call still succeeds.
    count = static_cast<size_t>(std::min<uint64_t>(count, kMaxSamples - samples_));
    if (count == 0) return true;
    // Swapping works in place and the caller's samples are const, hence the copy.
    std::vector<int16_t> copy(samples, samples + count);
    littleEndian(copy.data(), count);
    // A failure sticks: later writes are refused and close returns false.
    if (std::fwrite(copy.data(), 2, count, file_) != count) return !(failed_ = true);
    samples_ += count;
    return true;
}

bool WavWriter::close() {
    if (!file_) return false;
    bool ok = !failed_;
    // After a failed write the header keeps its zero sizes; the file is closed all the same.
    if (ok) {
        const auto h = header(rate_, static_cast<uint32_t>(samples_ * 2));
        ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    }
    // fclose flushes buffered data, so an error can first show here.
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
}

// The size is rounded up to a power of two so that a mask can replace the modulo: 100 becomes 128,
// with mask 127.
SampleRing::SampleRing(size_t capacityPow2) : buffer_(std::max<size_t>(std::bit_ceil(capacityPow2), 2)) {
    mask_ = buffer_.size() - 1;
}

// head_ and tail_ are running totals, masked only to index. With capacity 8, head 10 and tail 5,
// five samples wait and three fit; pushing four fills slots 2 to 4 and counts one dropped.
size_t SampleRing::push(const int16_t* samples, size_t count) {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    // Acquire pairs with the release in pop: a slot is reused only after the reader has copied it
    // out.
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    const size_t room = buffer_.size() - static_cast<size_t>(head - tail);
    const size_t n = std::min(room, count);
    for (size_t i = 0; i < n; ++i) buffer_[(head + i) & mask_] = samples[i];
    // Release publishes the samples before the new head; the reader must not see the count first.
    head_.store(head + n, std::memory_order_release);
    if (n < count) dropped_.fetch_add(count - n, std::memory_order_relaxed);
    return n;
}

size_t SampleRing::pop(int16_t* out, size_t max) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    const uint64_t head = head_.load(std::memory_order_acquire);
    const size_t n = std::min(static_cast<size_t>(head - tail), max);
    for (size_t i = 0; i < n; ++i) out[i] = buffer_[(tail + i) & mask_];
    tail_.store(tail + n, std::memory_order_release);
    return n;
}

namespace {

class SdlRecorder : public Recorder {
public:
    // Closes the device before the members go, as the callback uses ring_.
    ~SdlRecorder() override { stop(); }

    bool start(const std::filesystem::path& path, int rate) override {
        if (device_ != 0) return false;
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &SdlRecorder::capture;
        want.userdata = this;
        // The file comes first, so a device that opens never records into nothing; it is
        // removed again when the device can't be had.
        if (!wav_.open(path, rate)) return false;
        // With 0 for allowed changes SDL converts to the wanted format, so the callback can count
        // on mono 16-bit samples.
        device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (device_ == 0) {
            wav_.close();
            std::error_code ec;
            std::filesystem::remove(path, ec);
            return false;
        }
        // SDL opens devices paused; this starts the capture.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool stop() override {
        if (device_ == 0) return false;
        SDL_CloseAudioDevice(device_); // the callback has ended when this returns
        device_ = 0;
        // Must follow the close, or samples from the last callbacks would be missing from the
        // file.
        pump();
        return wav_.close();
    }

    // The default ring holds 131072 samples, about 3 seconds at 44100 Hz; a longer gap between
    // calls loses sound. A failed write surfaces in stop's result.
    void pump() override {
        int16_t chunk[4096];
        for (size_t n; (n = ring_.pop(chunk, std::size(chunk))) > 0;) wav_.write(chunk, n);
    }

    bool recording() const override { return device_ != 0; }

private:
    static void SDLCALL capture(void* self, Uint8* stream, int len) {
        // len is in bytes, two to a sample.
        auto* r = static_cast<SdlRecorder*>(self);
        r->ring_.push(reinterpret_cast<const int16_t*>(stream), static_cast<size_t>(len) / 2);
    }

    // 0 means no device, and so not recording.
    SDL_AudioDeviceID device_ = 0;
    SampleRing ring_;
    WavWriter wav_;
};

} // namespace

std::unique_ptr<Recorder> makeSdlRecorder() { return std::make_unique<SdlRecorder>(); }

bool RecordingRecorder::start(const std::filesystem::path& path, int rate) {
    calls.push_back({"start", path.string(), rate});
    // A refused start is logged but leaves the running recording's path and rate alone.
    if (startFails || running_) return false;
    running_ = true;
    path_ = path;
    rate_ = rate;
    return true;
}

bool RecordingRecorder::stop() {
    calls.push_back({"stop", path_.string(), rate_});
    if (!running_) return false;
    running_ = false;
    WavWriter w;
    if (!w.open(path_, rate_)) return false;
    // 1.5 seconds at rate 8000 gives 12000 zero samples; a negative length counts as 0 and leaves
    // a file with just the header.
    const std::vector<int16_t> silence(static_cast<size_t>(std::max(0.0, seconds) * rate_), 0);
    w.write(silence.data(), silence.size());
    return w.close();
}

} // namespace platform
