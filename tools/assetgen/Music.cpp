// Music loops from a small score in the manifest: a tempo, one chord per bar (or two), and
// parts that either spell their notes ("e5/2 g5/2 ...", lengths in sixteenths, bars between
// "|" checked to hold 16) or follow the chords in a style (bass patterns, arpeggios, stabs),
// plus drum patterns. The ring past the loop's end is folded onto its start, so it loops seamlessly.
#include "Sound.h"
#include "Synth.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace tools::assetgen {

namespace {

using synth::Note;

// The chords a score names end up as note numbers in styled(), which adds tones to root after
// shifting root by whole octaves.
struct Chord {
    int root = 60;          // MIDI, octave 4
    // Starts at 0, rises, and holds three or four entries for every chord parseChord() accepts;
    // tone() in styled() divides by this size, so it must not be empty.
    std::vector<int> tones; // semitones above the root
};

// Splits a name into letter, optional accidental and quality: "F#m7" gives the root "f#4" and the
// quality "m7". The letter may be either case, but the quality must match exactly, and an unknown
// one throws.
Chord parseChord(const std::string& name) {
    if (name.empty()) throw std::runtime_error("empty chord");
    std::string low(1, static_cast<char>(std::tolower(name[0])));
    size_t i = 1;
    // A 'b' in second place is read as a flat, so "Bb" is B flat major.
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) low += name[i++];
    Chord c;
    c.root = synth::noteNumber(low + "4");
    std::string q = name.substr(i);
    if (q == "") c.tones = {0, 4, 7};
    else if (q == "m") c.tones = {0, 3, 7};
    else if (q == "7") c.tones = {0, 4, 7, 10};
    else if (q == "m7") c.tones = {0, 3, 7, 10};
    else if (q == "maj7") c.tones = {0, 4, 7, 11};
    else if (q == "sus4") c.tones = {0, 5, 7};
    else if (q == "dim") c.tones = {0, 3, 6};
    else throw std::runtime_error("unknown chord " + name);
    return c;
}

// Splits on any run of whitespace; blank text gives an empty list, which chordsOf() uses to
// recognise blank cells.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// One chord per half bar: a bar holds one chord (both halves) or two.
std::vector<Chord> chordsOf(const nlohmann::json& e, int bars) {
    std::vector<Chord> halves;
    std::string bar;
    std::istringstream in(e.at("chords").get<std::string>());
    std::vector<std::string> cells;
    // Blank cells are dropped, so a leading or trailing "|" does no harm, but an empty bar in the
    // middle doesn't count as a bar either and shows up as a wrong total below.
    for (std::string cell; std::getline(in, cell, '|');)
        if (!words(cell).empty()) cells.push_back(cell);
    if (static_cast<int>(cells.size()) != bars)
        throw std::runtime_error("chords name " + std::to_string(cells.size()) + " bars, the score has " +
                                 std::to_string(bars));
    for (const auto& cell : cells) {
        auto w = words(cell);
        if (w.size() == 1) {
            // A lone chord is pushed twice so that the result has exactly two entries per bar;
            // styled() derives each chord's time from its index alone.
            halves.push_back(parseChord(w[0]));
            halves.push_back(parseChord(w[0]));
        } else if (w.size() == 2) {
            halves.push_back(parseChord(w[0]));
            halves.push_back(parseChord(w[1]));
        } else {
            throw std::runtime_error("a bar holds one or two chords: " + cell);
        }
    }
    return halves;
}

// One note to play, before swing, transposition and legato are applied. The gain is relative to
// the part's own gain.
struct Event {
    double step;   // sixteenths from the loop's start
    double length; // sixteenths
    int midi;
    double gain;
};

// Walks the words with a running position in sixteenths. "c5+e5/4" yields two events at the same
// step and then moves on by 4 once; "r/4" only moves on.
std::vector<Event> spelled(const std::string& notes, int bars) {
    std::vector<Event> out;
    double step = 0, barStart = 0;
    int bar = 0;
    auto closeBar = [&] {
        // The comparison is exact, so lengths should be sums of binary fractions such as 1.5 or
        // 0.25; rounded thirds can miss 16 and throw.
        if (step - barStart != 16)
            throw std::runtime_error("bar " + std::to_string(bar + 1) + " holds " + std::to_string(step - barStart) +
                                     " sixteenths");
        ++bar;
        barStart = step;
    };
    for (const std::string& w : words(notes)) {
        if (w == "|") {
            closeBar();
            continue;
        }
        auto slash = w.find('/');
        if (slash == std::string::npos) throw std::runtime_error("note without length: " + w);
        double len = std::stod(w.substr(slash + 1));
        std::string pitch = w.substr(0, slash);
        if (pitch != "r") {
            std::istringstream chord(pitch);
            for (std::string p; std::getline(chord, p, '+');) out.push_back({step, len, synth::noteNumber(p), 1});
        }
        step += len;
    }
    // The last bar may end without "|"; with one, step equals barStart here and the bar isn't
    // counted twice.
    if (step > barStart) closeBar();
    if (bar != bars)
        throw std::runtime_error("the notes fill " + std::to_string(bar) + " bars of " + std::to_string(bars));
    return out;
}

// Lays the same figure over every half bar, each entry of halves starting 8 sixteenths after the
// one before.
std::vector<Event> styled(const std::string& style, const std::vector<Chord>& halves, int octave) {
    std::vector<Event> out;
    const int shift = (octave - 4) * 12;
    for (size_t h = 0; h < halves.size(); ++h) {
        const Chord& c = halves[h];
        const double at = h * 8.0;
        const int r = c.root + shift;
        // Chord tones counted upwards, continuing an octave higher when they run out. For C at
        // octave 3 (r = 48), tone(3) of a triad is 48 + 0 + 12 = 60, while for C7 it is the
        // seventh, 58.
        auto tone = [&](size_t k) {
            return r + c.tones[k % c.tones.size()] + 12 * static_cast<int>(k / c.tones.size());
        };
        if (style == "root-fifth") {
            out.push_back({at, 3, r, 1});
            out.push_back({at + 4, 3, r + 7, 0.85});
        } else if (style == "octave") {
            for (int k = 0; k < 4; ++k) out.push_back({at + k * 2, 1.6, r + (k % 2 ? 12 : 0), k % 2 ? 0.8 : 1});
        } else if (style == "oompah") {
            out.push_back({at, 2, r, 1});
            // Five semitones down is the fifth above the root, dropped an octave.
            out.push_back({at + 4, 2, r - 5, 0.8});
        } else if (style == "sustain") {
            out.push_back({at, 7.5, r, 1});
        } else if (style == "arp") {
            const size_t order[] = {0, 1, 2, 3};
            for (int k = 0; k < 4; ++k) out.push_back({at + k * 2, 2, tone(order[k]), k == 0 ? 1 : 0.8});
        } else if (style == "arp16") {
            const size_t order[] = {0, 1, 2, 3, 2, 1, 2, 3};
            for (int k = 0; k < 8; ++k) out.push_back({at + k, 1, tone(order[k]), 0.8});
        } else if (style == "stabs") {
            for (int beat = 0; beat < 2; ++beat)
                for (size_t k = 0; k < 3; ++k) out.push_back({at + beat * 4 + 2, 1, tone(k), 0.7});
        } else if (style == "strum") {
            // Each string enters 0.12 sixteenths after the last.
            for (size_t k = 0; k < 3; ++k) out.push_back({at + k * 0.12, 7, tone(k), 0.7});
        } else {
            throw std::runtime_error("unknown accompaniment style " + style);
        }
    }
    return out;
}

std::vector<Event> drums(const std::string& pattern, int bars) {
    // A pattern of x (hit), o (soft hit) and . over sixteenths, repeated every bar.
    std::string p;
    for (char ch : pattern)
        if (ch != ' ' && ch != '|') p += ch;
    // Spaces and bars are already stripped, so 32 marks make a two-bar pattern that alternates;
    // one longer than the loop is cut off at the loop's end.
    if (p.empty() || p.size() % 16) throw std::runtime_error("a drum pattern counts sixteenths in bars: " + pattern);
    std::vector<Event> out;
    const size_t perLoop = p.size();
    for (int b = 0; b < bars * 16; ++b) {
        char ch = p[b % perLoop];
        if (ch == 'x' || ch == 'o') out.push_back({static_cast<double>(b), 1, 60, ch == 'x' ? 1.0 : 0.55});
    }
    return out;
}

} // namespace

Samples renderMusic(const nlohmann::json& e) {
    Samples s;
    s.rate = e.value("rate", 44100);
    const double bpm = e.at("bpm");
    const int bars = e.at("bars");
    const double sixteenth = 60.0 / bpm / 4;
    // At 120 bpm a sixteenth lasts 0.125 s, so 4 bars are 64 sixteenths, 8 s, or 352800 samples at
    // 44100.
    const size_t loop = static_cast<size_t>(std::llround(bars * 16 * sixteenth * s.rate));
    // Runs even if no part uses a style, so every score must have "chords" that match its bar
    // count.
    const std::vector<Chord> halves = chordsOf(e, bars);
    const double swing = e.value("swing", 0.0); // delay of the off-beat eighths, in sixteenths

    std::vector<float> mix(loop, 0.0f);
    uint64_t seed = 1;
    for (const auto& part : e.at("parts")) {
        const std::string voice = part.at("voice");
        const double gain = part.value("gain", 0.5);
        std::vector<Event> events;
        // The first key found wins: notes, then style, then pattern.
        if (part.contains("notes")) events = spelled(part["notes"], bars);
        else if (part.contains("style")) events = styled(part["style"], halves, part.value("octave", 3));
        else if (part.contains("pattern")) events = drums(part["pattern"], bars);
        else throw std::runtime_error("a part needs notes, a style or a pattern");
        const int transpose = part.value("transpose", 0);
        const double legato = part.value("legato", 0.9);
        for (const Event& ev : events) {
            double step = ev.step;
            // Only events exactly on an off-beat eighth (2, 6, 10 or 14 in the bar) move; odd
            // sixteenths stay put.
            if (swing > 0 && std::fmod(step, 4.0) == 2.0) step += swing;
            Note n;
            n.freq = synth::midiToFreq(ev.midi + transpose);
            n.seconds = ev.length * sixteenth * legato;
            n.gain = gain * ev.gain;
            // The seed runs on across parts, so a score renders with the same seeds each time, but
            // adding a note shifts those of all later ones.
            n.seed = seed++;
            // Computed from the absolute step, so rounding doesn't build up over the loop. The
            // modulo wraps a start that swing pushes past the end.
            size_t at = static_cast<size_t>(std::llround(step * sixteenth * s.rate)) % loop;
            synth::play(voice, n, s.rate, at, mix);
        }
    }
    // Fold everything that rang past the end back onto the start: the loop is seamless.
    for (size_t i = loop; i < mix.size(); ++i) mix[i % loop] += mix[i];
    mix.resize(loop);
    // Measured after folding, since the added tails can raise the peak.
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::fabs(v));
    float scale = peak > 0 ? static_cast<float>(e.value("level", 0.7)) / peak : 1;
    if (!e.value("normalize", true)) scale = 1; // for balancing the parts by ear or by meter
    for (float& v : mix) v *= scale;
    s.data = std::move(mix);
    return s;
}

} // namespace tools::assetgen
