// Sound kinds to their synthesisers, and the WAV writer (16-bit PCM, mono, little-endian),
// written to a temporary name and renamed into place.
#include "Sound.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace tools::assetgen {

Samples synthesize(const Asset& a) {
    if (a.kind == "music") return renderMusic(a.entry);
    if (a.kind == "effect") return renderEffect(a.entry);
    if (a.kind == "meow") return renderMeow(a.entry);
    throw std::runtime_error("no synthesiser for kind " + a.kind);
}

void writeWav(const Samples& s, const std::string& path) {
    std::vector<unsigned char> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(s.data.size() * 2);
    for (char c : std::string("RIFF")) bytes.push_back(c);
    u32(36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) bytes.push_back(c);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(s.rate));
    u32(static_cast<uint32_t>(s.rate * 2));
    u16(2);
    u16(16);
    for (char c : std::string("data")) bytes.push_back(c);
    u32(dataBytes);
    for (float v : s.data) {
        double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767))));
    }
    std::filesystem::path target(path), tmp = target;
    tmp += ".tmp";
    std::filesystem::create_directories(target.parent_path());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + tmp.string());
    std::filesystem::rename(tmp, target);
}

} // namespace tools::assetgen
