// Fuzz target: any bytes as an uploaded voice, through the stand-in server's WAV reader. It may
// read nothing outside the bytes (the sanitizers watch), and a length it gives is a real one:
// never negative, and within what the bytes can hold at one byte a second.
#include "tools/game-server/Wav.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, in a buffer of their own, so a read past them is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const double seconds = gameserver::wavSeconds(bytes);
    if (!std::isfinite(seconds) || seconds < 0 || seconds > static_cast<double>(size)) std::abort();
    if (seconds > 0 && !gameserver::looksLikeWav(bytes)) std::abort();
    return 0;
}
