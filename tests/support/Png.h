// Pictures for tests: a PNG of one colour and a given size written to a real file, its folders
// made first. It owns nothing; the file stays where the test put it (a temporary folder).
#pragma once

#include <cstdint>
#include <filesystem>

namespace testsupport {

struct Rgba {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

void writePng(const std::filesystem::path& path, int w, int h, Rgba colour = {});

} // namespace testsupport
