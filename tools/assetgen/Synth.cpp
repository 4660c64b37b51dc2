// Instrument voices: additive marimba, Karplus-Strong pluck, two-operator FM bell, band-limited
// square lead, triangle and sine basses, and a small drum kit (kick, snare, hat, shaker).
// Every voice shapes its own envelope so notes start and end without clicks.
#include "Synth.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen::synth {

namespace {

// A short linear fade-in and fade-out around an envelope value.
double edges(double t, double total, double attack = 0.004, double release = 0.01) {
    // Both ramps are linear and multiply together. With total 0.32 and release 0.02, t = 0.31
    // gives 0.5; past the end the factor stays at 0 instead of turning negative.
    double a = t < attack ? t / attack : 1;
    double r = t > total - release ? std::max(0.0, (total - t) / release) : 1;
    return a * r;
}

// Grows the buffer with silence and never shrinks it, so voices can add with += and overlapping
// notes mix. A voice must call this before it writes.
void ensure(std::vector<float>& out, size_t n) {
    if (out.size() < n) out.resize(n, 0.0f);
}

// PolyBLEP correction of a naive step at phase t (0..1) with increment dt.
double blep(double t, double dt) {
    // Just after the wrap the correction rises from -1 to 0, and just before it from 0 to 1. A
    // sample exactly on a -1 to 1 step becomes 1 - 1 = 0, which softens the jump and cuts
    // aliasing.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

void marimba(const Note& n, int rate, size_t start, std::vector<float>& out) {
    // Low notes ring longer, up to a cap: 440 Hz gives 1.25 s and 110 Hz is held to 2 s, plus 0.3
    // of the held length. A frequency of zero would break the division.
    const double ring = std::min(2.0, 0.35 + 0.9 * 440 / n.freq) + n.seconds * 0.3;
    const size_t len = static_cast<size_t>(ring * rate);
    ensure(out, start + len);
    // Each row is a frequency ratio, a level and a base decay time in seconds.
    const double partials[][3] = {{1, 1, 0.9}, {3.93, 0.28, 0.18}, {9.2, 0.08, 0.05}, {2.0, 0.08, 0.35}};
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate, v = 0;
        for (const auto& p : partials) {
            double f = n.freq * p[0];
            // Partials near half the sample rate would fold back as false tones. At 22050 Hz the
            // limit is 9922 Hz, so the 9.2 partial drops out for notes above about 1078 Hz.
            if (f > rate * 0.45) continue;
            double tau = p[2] * std::min(1.5, 440 / n.freq + 0.3);
            v += p[1] * std::sin(2 * kPi * f * t) * std::exp(-t / tau);
        }
        out[start + i] += static_cast<float>(n.gain * v * edges(t, ring, 0.002, 0.05));
    }
}

void pluck(const Note& n, int rate, size_t start, std::vector<float>& out) {
    const double ring = std::max(0.25, std::min(1.6, n.seconds + 0.6));
    const size_t len = static_cast<size_t>(ring * rate);
    ensure(out, start + len);
    const double period = rate / n.freq;
    // The delay line holds the whole samples of one period, at least 2 so that i % p works. At
    // 22050 Hz a 440 Hz note has period 50.11, so p = 50, and the allpass with ap = 0.80 supplies
    // the remaining 0.11.
    const size_t p = std::max<size_t>(2, static_cast<size_t>(period));
    const double frac = period - p; // fractional delay by a first-order allpass
    const double ap = (1 - frac) / (1 + frac);
    std::vector<double> line(p);
    Noise noise(n.seed);
    double prev = 0;
    for (auto& s : line) {
        double w = noise.next();
        s = 0.5 * (w + prev); // a softer pick
        prev = w;
    }
    double apState = 0, last = 0;
    // Loss per trip round the line, set so that damping alone halves the level after 0.8 of the
    // held length plus 0.15 s. For a 0.25 s note at 440 Hz that is 0.35 s, or 154 trips.
    const double damp = std::pow(0.5, 1.0 / (n.freq * std::max(0.1, n.seconds * 0.8 + 0.15)));
    for (size_t i = 0; i < len; ++i) {
        // The stored sample is heard first, then averaged with its neighbour, damped and written
        // back for the next period. The averaging wears down high partials fastest, so the tone
        // dulls as it rings.
        size_t k = i % p;
        double cur = line[k];
        double avg = 0.5 * (cur + last) * damp;
        last = cur;
        double y = ap * avg + apState;
        apState = avg - ap * y;
        line[k] = y;
        double t = static_cast<double>(i) / rate;
        out[start + i] += static_cast<float>(n.gain * cur * edges(t, ring, 0.001, 0.08));
    }
}

void bell(const Note& n, int rate, size_t start, std::vector<float>& out) {
    const double ring = 1.6 + n.seconds * 0.5;
    const size_t len = static_cast<size_t>(ring * rate);
    ensure(out, start + len);
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate;
        // The modulation depth falls from 2.6 towards 0.4, so the strike is bright and the tail
        // mellow. The modulator's 3.5 ratio puts sidebands between the harmonics, which gives the
        // metallic colour.
        double index = 2.2 * std::exp(-t * 5) + 0.4;
        double mod = std::sin(2 * kPi * n.freq * 3.5 * t) * index;
        double v = std::sin(2 * kPi * n.freq * t + mod) * std::exp(-t / 0.7);
        v += 0.25 * std::sin(2 * kPi * n.freq * 2 * t) * std::exp(-t / 0.25);
        out[start + i] += static_cast<float>(n.gain * v * edges(t, ring, 0.002, 0.1));
    }
}

void square(const Note& n, int rate, size_t start, std::vector<float>& out, double duty, double vibrato) {
    const double rel = 0.06, total = n.seconds + rel;
    const size_t len = static_cast<size_t>(total * rate);
    ensure(out, start + len);
    double phase = 0;
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate;
        // Vibrato waits 0.15 s so the attack stays in tune; a depth of 0.006 swings the pitch by
        // 0.6 percent each way.
        double vib = vibrato > 0 && t > 0.15 ? 1 + vibrato * std::sin(2 * kPi * 5.5 * t) : 1;
        double dt = n.freq * vib / rate;
        double v = (phase < duty ? 1.0 : -1.0) + blep(phase, dt);
        // The wave rises at phase 0 and falls at phase duty. Shifting by 1 - duty makes p2 wrap to
        // 0 right at the fall, so the same correction serves there with its sign reversed.
        double p2 = phase + (1 - duty);
        if (p2 >= 1) p2 -= 1;
        v -= blep(p2, dt);
        phase += dt;
        if (phase >= 1) phase -= 1;
        // Rises in 5 ms, sinks to 0.65 by 80 ms and holds. The release scales whatever level was
        // reached, so short notes don't jump.
        double env = t < 0.005 ? t / 0.005 : t < 0.08 ? 1 - 0.35 * (t - 0.005) / 0.075 : 0.65;
        if (t > n.seconds) env *= std::max(0.0, 1 - (t - n.seconds) / rel);
        out[start + i] += static_cast<float>(n.gain * 0.35 * v * env);
    }
}

void triangle(const Note& n, int rate, size_t start, std::vector<float>& out) {
    const double rel = 0.04, total = n.seconds + rel;
    const size_t len = static_cast<size_t>(total * rate);
    ensure(out, start + len);
    double phase = 0;
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate;
        // The wave starts at its peak of 1, so the fade-in below is what prevents a click.
        // Triangle harmonics fall off quickly, so the corners go without blep.
        double v = 4 * std::fabs(phase - 0.5) - 1;
        phase += n.freq / rate;
        if (phase >= 1) phase -= 1;
        // Sags to 0.75 over the held length; the 0.05 floor keeps a zero-length note from dividing
        // by zero.
        double env = t < 0.004 ? t / 0.004 : 1 - 0.25 * std::min(1.0, t / std::max(0.05, n.seconds));
        if (t > n.seconds) env *= std::max(0.0, 1 - (t - n.seconds) / rel);
        out[start + i] += static_cast<float>(n.gain * v * env);
    }
}

void sineBass(const Note& n, int rate, size_t start, std::vector<float>& out) {
    const double rel = 0.12, total = n.seconds + rel;
    const size_t len = static_cast<size_t>(total * rate);
    ensure(out, start + len);
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate;
        double v = std::sin(2 * kPi * n.freq * t) + 0.2 * std::sin(4 * kPi * n.freq * t);
        double env = (t < 0.01 ? t / 0.01 : 1) * std::exp(-t * 0.8);
        if (t > n.seconds) env *= std::max(0.0, 1 - (t - n.seconds) / rel);
        out[start + i] += static_cast<float>(n.gain * v * env);
    }
}

void kick(const Note& n, int rate, size_t start, std::vector<float>& out) {
    const double total = 0.32;
    const size_t len = static_cast<size_t>(total * rate);
    ensure(out, start + len);
    double phase = 0;
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate;
        // The pitch drops from 155 Hz towards 45 Hz. Phase is accumulated because sin(2 * kPi * f
        // * t) with a moving f would give the wrong pitch.
        double f = 45 + 110 * std::exp(-t / 0.03);
        phase += 2 * kPi * f / rate;
        out[start + i] +=
            static_cast<float>(n.gain * std::sin(phase) * std::exp(-t / 0.09) * edges(t, total, 0.001, 0.02));
    }
}

void noiseHit(const Note& n, int rate, size_t start, std::vector<float>& out, double decay, double tone,
              double bright) {
    // After five decay times the noise is below 1 percent, so the cut is barely heard.
    const double total = decay * 5;
    const size_t len = static_cast<size_t>(total * rate);
    ensure(out, start + len);
    Noise noise(n.seed);
    double lp = 0, prev = 0;
    for (size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / rate;
        double w = noise.next();
        lp += (w - lp) * 0.5;
        double hp = bright * (w - prev) + (1 - bright) * lp; // brighter hats, duller snares
        prev = w;
        double v = hp * std::exp(-t / decay);
        if (tone > 0) v += 0.5 * std::sin(2 * kPi * tone * t) * std::exp(-t / (decay * 0.6));
        out[start + i] += static_cast<float>(n.gain * v * edges(t, total, 0.0008, 0.01));
    }
}

} // namespace

// 69 is a4 at 440 Hz and 12 steps double it, so 81 gives 880. Fractions between semitones work
// too.
double midiToFreq(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

int noteNumber(const std::string& name) {
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') throw std::runtime_error("bad note " + name);
    int n = base[name[0] - 'a'];
    size_t i = 1;
    // A 'b' in second place is a flat, while the first letter is always the note: "b3" is B and
    // "bb3" is B flat.
    if (name[i] == '#') {
        ++n;
        ++i;
    } else if (name[i] == 'b' && i + 1 < name.size()) {
        --n;
        ++i;
    }
    if (i >= name.size() || name[i] < '0' || name[i] > '8' || i + 1 != name.size())
        throw std::runtime_error("bad note " + name);
    // "c4" gives 5 * 12 + 0 = 60 and "a4" gives 69, matching midiToFreq. "bb3" gives 48 + 10 = 58.
    return (name[i] - '0' + 1) * 12 + n;
}

// Keep this list in step with play: a name present only here passes the check and then makes play
// throw.
bool isVoice(const std::string& v) {
    for (const char* k :
         {"marimba", "pluck", "bell", "square", "pulse", "lead", "triangle", "sine", "kick", "snare", "hat", "shaker"})
        if (v == k) return true;
    return false;
}

// Pulse and lead are the square with a narrower duty, lead adding vibrato. The drums ignore the
// note's frequency and held length; their sound comes from the constants, plus the seed for the
// noisy ones.
void play(const std::string& voice, const Note& n, int rate, size_t start, std::vector<float>& out) {
    if (voice == "marimba") marimba(n, rate, start, out);
    else if (voice == "pluck") pluck(n, rate, start, out);
    else if (voice == "bell") bell(n, rate, start, out);
    else if (voice == "square") square(n, rate, start, out, 0.5, 0);
    else if (voice == "pulse") square(n, rate, start, out, 0.25, 0);
    else if (voice == "lead") square(n, rate, start, out, 0.25, 0.006);
    else if (voice == "triangle") triangle(n, rate, start, out);
    else if (voice == "sine") sineBass(n, rate, start, out);
    else if (voice == "kick") kick(n, rate, start, out);
    else if (voice == "snare") noiseHit(n, rate, start, out, 0.045, 190, 0.3);
    else if (voice == "hat") noiseHit(n, rate, start, out, 0.012, 0, 0.95);
    else if (voice == "shaker") noiseHit(n, rate, start, out, 0.02, 0, 0.7);
    else throw std::runtime_error("unknown voice " + voice);
}

} // namespace tools::assetgen::synth
