// Sound effects by name ("effect" in the manifest line): a soft button pop, a coin, a punch,
// the unlock fanfare, the level-up chime, a cat landing, and the mischievous cat's swipe.
// Built from the instrument voices plus a few sweeps of their own.
#include "Sound.h"
#include "Synth.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

using synth::kPi;
using synth::Note;

size_t at(double seconds, int rate) { return static_cast<size_t>(std::llround(seconds * rate)); }

void note(std::vector<float>& out, const char* voice, const char* pitch, double when, double len, double gain, int rate,
          uint64_t seed = 1) {
    Note n;
    n.freq = synth::midiToFreq(synth::noteNumber(pitch));
    n.seconds = len;
    n.gain = gain;
    n.seed = seed;
    synth::play(voice, n, rate, at(when, rate), out);
}

// A sine whose pitch glides exponentially from f0 to f1, with an exponential fade.
void glide(std::vector<float>& out, double when, double len, double f0, double f1, double gain, double decay,
           int rate) {
    size_t start = at(when, rate), n = at(len, rate);
    if (out.size() < start + n) out.resize(start + n, 0.0f);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate, u = t / len;
        double f = f0 * std::pow(f1 / f0, u);
        phase += 2 * kPi * f / rate;
        double env = std::min(1.0, t / 0.003) * std::exp(-t / decay) * std::min(1.0, (len - t) / 0.01);
        out[start + i] += static_cast<float>(gain * std::sin(phase) * env);
    }
}

// Noise through a resonant band that sweeps from f0 to f1: whooshes and swipes.
void sweep(std::vector<float>& out, double when, double len, double f0, double f1, double gain, int rate,
           uint64_t seed) {
    size_t start = at(when, rate), n = at(len, rate);
    if (out.size() < start + n) out.resize(start + n, 0.0f);
    synth::Noise noise(seed);
    double low = 0, band = 0;
    for (size_t i = 0; i < n; ++i) {
        double u = static_cast<double>(i) / n;
        double f = f0 * std::pow(f1 / f0, u);
        double k = 2 * std::sin(kPi * std::min(f, rate * 0.2) / rate), q = 0.35;
        double x = noise.next();
        low += k * band;
        double high = x - low - q * band;
        band += k * high;
        double env = std::sin(kPi * u);
        out[start + i] += static_cast<float>(gain * band * env);
    }
}

} // namespace

Samples renderEffect(const nlohmann::json& e) {
    Samples s;
    s.rate = e.value("rate", 22050);
    const int r = s.rate;
    const std::string name = e.at("effect");
    std::vector<float>& o = s.data;
    if (name == "pop") {
        glide(o, 0, 0.07, 1500, 700, 0.9, 0.025, r);
        glide(o, 0.004, 0.05, 3000, 2200, 0.15, 0.01, r);
    } else if (name == "coin") {
        note(o, "square", "b5", 0, 0.07, 0.5, r);
        note(o, "square", "e6", 0.07, 0.28, 0.5, r);
        note(o, "bell", "e7", 0.07, 0.2, 0.25, r);
    } else if (name == "punch") {
        sweep(o, 0, 0.12, 400, 3000, 0.6, r, 3);
        glide(o, 0.1, 0.28, 180, 45, 1.0, 0.09, r);
        Note hit;
        hit.gain = 0.5;
        hit.seed = 9;
        synth::play("snare", hit, r, at(0.1, r), o);
        note(o, "pulse", "g4", 0.12, 0.06, 0.25, r);
    } else if (name == "open") {
        const char* up[] = {"c5", "e5", "g5", "c6", "e6"};
        for (int i = 0; i < 5; ++i) note(o, "marimba", up[i], i * 0.07, 0.2, 0.5, r);
        for (const char* p : {"c6", "e6", "g6"}) note(o, "bell", p, 0.38, 0.5, 0.22, r);
        note(o, "bell", "c7", 0.5, 0.4, 0.15, r);
    } else if (name == "levelup") {
        const char* up[] = {"g5", "c6", "e6", "g6"};
        for (int i = 0; i < 4; ++i) note(o, "lead", up[i], i * 0.06, 0.08, 0.45, r);
        for (const char* p : {"c6", "e6", "g6", "c7"}) note(o, "bell", p, 0.26, 0.5, 0.18, r);
    } else if (name == "put") {
        sweep(o, 0, 0.07, 900, 300, 0.5, r, 5);
        glide(o, 0.005, 0.12, 240, 120, 0.7, 0.04, r);
    } else if (name == "swipe") {
        // A claw swish, then a cheeky two-note "nyaha" falling away.
        sweep(o, 0, 0.22, 800, 6000, 0.7, r, 7);
        sweep(o, 0.12, 0.18, 5000, 1200, 0.5, r, 8);
        note(o, "lead", "e5", 0.26, 0.09, 0.4, r);
        note(o, "lead", "b4", 0.36, 0.12, 0.4, r);
        glide(o, 0.5, 0.2, 600, 300, 0.3, 0.08, r);
    } else {
        throw std::runtime_error("unknown effect " + name);
    }
    float peak = 0;
    for (float v : o) peak = std::max(peak, std::fabs(v));
    const float scale = peak > 0 ? static_cast<float>(e.value("level", 0.8)) / peak : 1;
    for (float& v : o) v *= scale;
    // Cut the ring where it has faded to inaudible, then fade the last bit to silence.
    const float floor = static_cast<float>(e.value("level", 0.8)) * 0.004f;
    size_t end = o.size();
    while (end > 0 && std::fabs(o[end - 1]) < floor) --end;
    o.resize(std::min(o.size(), end + at(0.02, r)));
    for (size_t i = 0, n = std::min<size_t>(o.size(), at(0.02, r)); i < n; ++i)
        o[o.size() - 1 - i] *= static_cast<float>(i) / n;
    return s;
}

} // namespace tools::assetgen
