// Sounds synthesised from manifest parameters: music loops ("music"), effects ("effect") and
// cat voices ("meow"), each rendered to mono 16-bit PCM and written as WAV.
// Deterministic: the same entry always gives the same samples.
#pragma once

#include "manifest.h"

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

void writeWav(const Samples& s, const std::string& path); // 16-bit PCM, mono, written atomically

} // namespace tools::assetgen
