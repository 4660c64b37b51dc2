// Sound kinds to their synthesisers, the conversion to the device's format, and the WAV writer
// (16-bit PCM, little-endian), written to a temporary name and renamed into place.
#include "Sound.h"

#include "engine/audio/DeviceFormat.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace tools::assetgen {

// Turns a manifest entry into samples and samples into a WAV file. The asset's kind picks the
// synthesiser, and an unknown kind throws. On writing, music stays mono at its own rate, while
// other sounds are first converted to the device's rate and channels; both paths meet in the WAV
// writer.
Samples synthesize(const Asset& a) {
    if (a.kind == "music") return renderMusic(a.entry);
    if (a.kind == "effect") return renderEffect(a.entry);
    if (a.kind == "meow") return renderMeow(a.entry);
    throw std::runtime_error("no synthesiser for kind " + a.kind);
}

// Clamping comes before the cast because a value beyond 16 bits would not survive it. The scale is
// the same on both sides: -1 gives -32767, 1 gives 32767, and 0.5 rounds up to 16384.
std::vector<int16_t> pcm16(const Samples& s) {
    std::vector<int16_t> out;
    out.reserve(s.data.size());
    for (float v : s.data) {
        double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
        out.push_back(static_cast<int16_t>(std::lround(c * 32767)));
    }
    return out;
}

std::vector<int16_t> atDeviceFormat(const std::vector<int16_t>& mono, int rate) {
    // The same steps as SDL_mixer's load of a WAV in another format: one converter from the
    // file's format to the device's, over a zeroed buffer of len * len_mult bytes.
    static_assert(engine::deviceFormat::bits == 16);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, 1, rate, AUDIO_S16LSB, engine::deviceFormat::channels,
                          engine::deviceFormat::frequency) < 0)
        throw std::runtime_error(std::string("SDL audio converter: ") + SDL_GetError());
    // Nothing to convert when the source already has the device's rate and channel count.
    if (!cvt.needed) return mono;
    cvt.len = static_cast<int>(mono.size() * sizeof(int16_t));
    // SDL converts in place, so the buffer must hold the largest intermediate result, not just the
    // input; len counts bytes, not samples.
    std::vector<Uint8> buf(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buf.data(), mono.data(), static_cast<size_t>(cvt.len));
    cvt.buf = buf.data();
    if (SDL_ConvertAudio(&cvt) < 0) throw std::runtime_error(std::string("SDL audio conversion: ") + SDL_GetError());
    // The real result is len_cvt bytes, which may be less than the buffer, so only that part is
    // copied.
    std::vector<int16_t> out(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
    std::memcpy(out.data(), buf.data(), out.size() * sizeof(int16_t));
    return out;
}

// The rate and channels given to the writer must describe the samples as they are now: s.rate for
// untouched music, the device's values after conversion.
void writeSound(const Asset& a, const Samples& s, const std::string& path) {
    if (a.kind == "music") writeWav(pcm16(s), s.rate, 1, path);
    else
        writeWav(atDeviceFormat(pcm16(s), s.rate), engine::deviceFormat::frequency, engine::deviceFormat::channels,
                 path);
}

void writeWav(const std::vector<int16_t>& pcm, int rate, int channels, const std::string& path) {
    std::vector<unsigned char> bytes;
    // Shifting out the lowest byte first gives little-endian output whatever the host's byte
    // order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    const uint16_t frameBytes = static_cast<uint16_t>(2 * channels);
    for (char c : std::string("RIFF")) bytes.push_back(c);
    // The size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. For 1000 samples it is 2036, in a file of 2044 bytes.
    u32(36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) bytes.push_back(c);
    u32(16);
    u16(1); // PCM
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: 44100 frames of 16-bit stereo, 4 bytes each, give 176400.
    u32(static_cast<uint32_t>(rate) * frameBytes);
    u16(frameBytes);
    u16(16);
    for (char c : std::string("data")) bytes.push_back(c);
    u32(dataBytes);
    for (int16_t v : pcm) u16(static_cast<uint16_t>(v));
    std::filesystem::path target(path), tmp = target;
    tmp += ".tmp";
    std::filesystem::create_directories(target.parent_path());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; it can also fail itself, when
    // buffered bytes are flushed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + tmp.string());
    // Reached only after a complete write, so a failed one leaves an earlier target as it was. The
    // temporary file lies in the same directory, which keeps this a plain rename.
    std::filesystem::rename(tmp, target);
}

} // namespace tools::assetgen
