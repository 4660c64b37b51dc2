// What the player hands in on the command line, in the headless script and in the settings,
// read with bounds: a number only counts when it is one (finite, the whole text) inside the
// bounds its use can hold, whole where an integer is made of it, so no conversion overflows;
// a file only when it is a regular file of a bounded size (not a folder, a FIFO or a device).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

struct NumberBounds {
    double low = 0;
    double high = 0;
    bool whole = true;
    // "a whole number from 0 to 9007199254740992", for error messages.
    std::string describe() const;
};

// The limits of each number the game takes in, in one place.
namespace inputBounds {
// A seed is kept as a JSON number and read back as a double: up to 2^53 every one is exact.
inline constexpr NumberBounds seed{0, 9007199254740992.0, true};
// Epoch seconds up to the last second of the year 9999.
inline constexpr NumberBounds wall{0, 253402300799.0, false};
// A day of frames at most in one step, so a step ends; ten years away at most.
inline constexpr NumberBounds waitMs{0, 86400000.0, false};
inline constexpr NumberBounds awaySeconds{0, 315360000.0, false};
// Content coordinates: far outside the screen still counts as outside, never as a huge value.
inline constexpr NumberBounds coordinate{-1000000.0, 1000000.0, false};
inline constexpr NumberBounds button{1, 99, true};
inline constexpr NumberBounds windowSize{1, 16384, true};
} // namespace inputBounds

// The whole text as a decimal number within bounds (blanks, trailing characters, hexadecimal,
// "inf" and "nan" refused); a whole one is compared exactly, so 2^53 + 1 is not taken as 2^53.
std::optional<double> checkedNumber(const std::string& text, const NumberBounds& bounds);
// A JSON number, or a text holding one, within bounds.
std::optional<double> checkedNumber(const nlohmann::json& value, const NumberBounds& bounds);

// The content of a regular file of at most maxBytes, opened without blocking; else nothing and
// error says why ("... is a folder", "... is larger than N bytes", ...).
std::optional<std::string> readInputFile(const std::filesystem::path& file, size_t maxBytes, std::string& error);
