// Sounds synthesised from manifest parameters: music loops ("music"), effects ("effect") and
// cat voices ("meow"), each rendered to mono 16-bit PCM and written as WAV. Music stays mono at
// its own rate (the game streams it); effects and voices are written at the sound device's
// format, converted by SDL's own converter exactly as the mixer would convert them at load, so
// the game loads them with a copy and hears the same samples.
// Deterministic: the same entry always gives the same samples.
#pragma once

#include "manifest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools::assetgen {

struct Samples {
    int rate = 22050;
    std::vector<float> data; // -1..1
    double seconds() const { return static_cast<double>(data.size()) / rate; }
};

// Throws std::runtime_error for an unknown kind or a malformed score.
Samples synthesize(const Asset& asset);

Samples renderMusic(const nlohmann::json& entry);  // Music.cpp
Samples renderEffect(const nlohmann::json& entry); // Effects.cpp
Samples renderMeow(const nlohmann::json& entry);   // Meow.cpp

// Rounds to 16-bit PCM (clamped to -1..1).
std::vector<int16_t> pcm16(const Samples& s);
// Mono 16-bit PCM at rate, converted to the device's format (interleaved). Throws
// std::runtime_error when SDL can't convert.
std::vector<int16_t> atDeviceFormat(const std::vector<int16_t>& mono, int rate);
// 16-bit PCM, little-endian, interleaved channels; written to a temporary name and renamed.
void writeWav(const std::vector<int16_t>& pcm, int rate, int channels, const std::string& path);
// Writes a synthesised sound of that kind as the game loads it (see above).
void writeSound(const Asset& asset, const Samples& s, const std::string& path);

} // namespace tools::assetgen
