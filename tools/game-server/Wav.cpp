#include "tools/game-server/Wav.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace gameserver {

namespace {

// A little-endian 32-bit value at `at`, or nothing when fewer than 4 bytes are left there.
std::optional<uint32_t> le32(const std::string& b, size_t at) {
    if (at > b.size() || b.size() - at < 4) return std::nullopt;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

bool tagAt(const std::string& b, size_t at, const char* tag) {
    return at <= b.size() && b.size() - at >= 4 && b.compare(at, 4, tag) == 0;
}

} // namespace

bool looksLikeWav(const std::string& b) { return tagAt(b, 0, "RIFF") && tagAt(b, 8, "WAVE"); }

double wavSeconds(const std::string& b) {
    if (!looksLikeWav(b)) return 0;
    uint32_t bytesPerSecond = 0;
    size_t at = 12;
    while (at <= b.size() && b.size() - at >= 8) {
        const size_t body = at + 8;
        const uint32_t size = *le32(b, at + 4);
        const size_t left = b.size() - body;
        if (tagAt(b, at, "fmt ")) {
            // rate at +4, bytes a second at +8 of the chunk's body: both inside the chunk and the file.
            if (size < 16 || left < 16) return 0;
            bytesPerSecond = *le32(b, body + 8);
        } else if (tagAt(b, at, "data")) {
            if (bytesPerSecond == 0) return 0;
            return static_cast<double>(std::min<size_t>(size, left)) / bytesPerSecond;
        }
        // The next chunk (bodies are padded to an even length); a size past the end ends the walk.
        const size_t step = static_cast<size_t>(size) + (size & 1u);
        if (step > left) return 0;
        at = body + step;
    }
    return 0;
}

} // namespace gameserver
