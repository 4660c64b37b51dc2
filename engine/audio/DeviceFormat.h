// The format the sound device is asked for: 44100 Hz, two channels, 16-bit samples in the
// machine's byte order. The generated effects are written in it, so loading one is a copy and
// not a conversion; a device that opens at another format converts at load as before.
#pragma once

namespace engine::deviceFormat {

inline constexpr int frequency = 44100; // Hz
inline constexpr int channels = 2;
inline constexpr int bits = 16;

} // namespace engine::deviceFormat
