// Pictures for tests: a PNG of one colour and a given size written to a real file, its folders
// made first; the pixels a renderer shows. It owns nothing; the file stays where the test put it (a temporary folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct SDL_Renderer;

namespace testsupport {

struct Rgba {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

void writePng(const std::filesystem::path& path, int w, int h, Rgba colour = {});

// What the renderer's target holds now, ARGB8888 row by row (what was drawn is flushed first).
std::vector<uint32_t> screenPixels(SDL_Renderer* renderer);

} // namespace testsupport
