// The random generators of the game's draws (falling cats, visitors, their walks): seeded from
// the "seed" setting when there is one, so a headless replay draws the same, else from the
// system's random device. Each owner mixes in its own tag so that two draws never run in step.
#pragma once

#include "App.h"

#include <cstdint>
#include <random>

namespace Module {

inline std::mt19937_64 seeded(const App& app, uint64_t tag) {
    if (app.settings().has("seed")) {
        std::seed_seq seq{static_cast<uint64_t>(app.settings().number("seed")), tag};
        return std::mt19937_64(seq);
    }
    std::random_device rd;
    return std::mt19937_64((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ tag);
}

// A whole number from lo to hi, both ends possible.
inline int randomInt(std::mt19937_64& random, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

} // namespace Module
