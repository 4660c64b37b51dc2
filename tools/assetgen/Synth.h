// The instruments of the music and effects: each renders one note (frequency, length, level)
// added into a sample buffer at a start index. Marimba, pluck, bell, square lead, triangle
// bass, soft sine bass and the drum kit; all deterministic, no state between notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::assetgen::synth {

constexpr double kPi = 3.14159265358979323846;

struct Note {
    double freq = 440;     // Hz
    double seconds = 0.25; // held length; the instrument's ring may last longer
    double gain = 0.5;
    uint64_t seed = 1; // for the noise of plucks and drums
};

// Adds the note into out from start (samples are -1..1, the buffer grows as needed).
void play(const std::string& voice, const Note& n, int rate, size_t start, std::vector<float>& out);
bool isVoice(const std::string& voice);

double midiToFreq(double midi);
// "c5", "f#4", "bb3" -> MIDI number; throws on anything else.
int noteNumber(const std::string& name);

// Deterministic white noise.
class Noise {
public:
    explicit Noise(uint64_t seed) : s_(seed * 2654435761u + 1) {}
    double next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<double>(s_ >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    uint64_t s_;
};

} // namespace tools::assetgen::synth
