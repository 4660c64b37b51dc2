// Cat voices by additive formant synthesis: a harmonic source whose pitch follows a contour
// (start, peak, end), shaped by vowel formants that glide along the mouth's path ("m-i-a-u"),
// with optional vibrato, a purring trill and breath. A small head lifts the formants.
#include "Sound.h"
#include "Synth.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

using synth::kPi;

struct Vowel {
    double f1, f2, f3, open; // formants (Hz, for a person's mouth) and how open the mouth is
};

Vowel vowelOf(char c) {
    switch (c) {
    case 'm': return {300, 1000, 2500, 0.25};
    case 'n': return {280, 1500, 2600, 0.3};
    case 'i': return {380, 2300, 3000, 0.75};
    case 'e': return {500, 1900, 2700, 0.85};
    case 'a': return {850, 1500, 2700, 1.0};
    case 'o': return {560, 950, 2600, 0.85};
    case 'u': return {360, 800, 2400, 0.6};
    case 'r': return {420, 1200, 1600, 0.5};
    default: throw std::runtime_error(std::string("unknown vowel ") + c);
    }
}

double smooth(double u) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(u, 0.0, 1.0)); }

// The pitch contour: start -> peak (at peakAt) -> end, eased.
double contour(double u, double f0, double fp, double f1, double peakAt) {
    if (u < peakAt) return f0 + (fp - f0) * smooth(u / peakAt);
    return fp + (f1 - fp) * smooth((u - peakAt) / (1 - peakAt));
}

} // namespace

Samples renderMeow(const nlohmann::json& e) {
    Samples s;
    s.rate = e.value("rate", 22050);
    const double dur = e.at("seconds");
    const double f0 = e.at("start"), fp = e.at("peak"), f1 = e.at("end");
    const double peakAt = e.value("peakAt", 0.35);
    const std::string path = e.value("vowels", "miau");
    const double head = e.value("head", 1.3); // formant lift of a small head
    const double vibRate = e.value("vibrato", 0.0), vibDepth = e.value("vibratoDepth", 0.02);
    const double trill = e.value("trill", 0.0), breath = e.value("breath", 0.04);
    const size_t n = static_cast<size_t>(dur * s.rate);
    s.data.assign(n, 0.0f);

    std::vector<Vowel> vowels;
    for (char c : path)
        if (c != '-') vowels.push_back(vowelOf(c));
    if (vowels.empty()) throw std::runtime_error("a meow needs vowels");

    std::array<double, 48> phase{};
    synth::Noise noise(static_cast<uint64_t>(f0 * 131 + fp * 17 + dur * 1000));
    double breathLow = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate, u = t / dur;
        double f = contour(u, f0, fp, f1, peakAt);
        if (vibRate > 0) f *= 1 + vibDepth * std::sin(2 * kPi * vibRate * t) * smooth(u * 3);
        // Where along the vowel path we are.
        double pos = u * (vowels.size() - 1);
        size_t k = std::min(vowels.size() - 1, static_cast<size_t>(pos));
        size_t k2 = std::min(vowels.size() - 1, k + 1);
        double w = smooth(pos - k);
        Vowel v{vowels[k].f1 + (vowels[k2].f1 - vowels[k].f1) * w, vowels[k].f2 + (vowels[k2].f2 - vowels[k].f2) * w,
                vowels[k].f3 + (vowels[k2].f3 - vowels[k].f3) * w,
                vowels[k].open + (vowels[k2].open - vowels[k].open) * w};
        const double F[3] = {v.f1 * head, v.f2 * head, v.f3 * head}, B[3] = {160, 260, 380}, G[3] = {1, 0.6, 0.3};
        double sample = 0;
        for (size_t h = 1; h <= phase.size(); ++h) {
            double fh = f * h;
            if (fh > s.rate * 0.45) break;
            double amp = 0.15 / h;
            for (int j = 0; j < 3; ++j) amp += G[j] * std::exp(-std::pow((fh - F[j]) / B[j], 2));
            phase[h - 1] += 2 * kPi * fh / s.rate;
            if (phase[h - 1] > 2 * kPi) phase[h - 1] -= 2 * kPi;
            sample += amp * std::sin(phase[h - 1]);
        }
        double x = noise.next();
        breathLow += (x - breathLow) * 0.3;
        sample += breath * 1.5 * (x - breathLow);
        double env = smooth(t / 0.03) * smooth((dur - t) / 0.09) * (0.55 + 0.45 * v.open);
        if (trill > 0) env *= 0.6 + 0.4 * std::sin(2 * kPi * trill * t);
        s.data[i] = static_cast<float>(sample * env);
    }
    float peak = 0;
    for (float v : s.data) peak = std::max(peak, std::fabs(v));
    const float scale = peak > 0 ? static_cast<float>(e.value("level", 0.75)) / peak : 1;
    for (float& v : s.data) v *= scale;
    return s;
}

} // namespace tools::assetgen
