// A fresh headless engine on a virtual clock in a temporary folder, for one test, and small
// helpers to read back what it drew.
#pragma once

#include "engine/Engine.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>

namespace enginetest {

struct EngineTest : ::testing::Test {
    testsupport::TempDir dir{"engine"};
    engine::Engine e{config()};
    engine::Group& stage = e.stage();

    engine::EngineConfig config() {
        engine::EngineConfig c;
        c.headless = true;
        c.folders.documents = dir.path();
        c.folders.resource = dir.path();
        c.folders.temporary = dir.path();
        return c;
    }

    static engine::RectDef rect(double left, double top, double w, double h,
                                engine::Color fill = {255, 255, 255, 255}) {
        engine::RectDef d;
        d.left = left;
        d.top = top;
        d.width = w;
        d.height = h;
        d.fill = fill;
        return d;
    }

    // A PNG of w x h in one colour, written to the test folder.
    std::string writePng(const std::string& name, int w, int h, engine::Color c) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        std::string path = (dir / name).string();
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    }
};

// Pixels of a saved screenshot.
class Picture {
public:
    explicit Picture(const std::string& path) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (raw) {
            s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() {
        if (s_) SDL_FreeSurface(s_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return s_ != nullptr; }
    int width() const { return s_ ? s_->w : 0; }
    int height() const { return s_ ? s_->h : 0; }
    engine::Color at(int x, int y) const {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch);
        uint32_t p = row[x];
        return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
    }
    // Pixels in the box that differ from black.
    int litIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                engine::Color c = at(x, y);
                if (c.r > 40 || c.g > 40 || c.b > 40) ++n;
            }
        return n;
    }

private:
    SDL_Surface* s_ = nullptr;
};

inline bool near(engine::Color a, engine::Color b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

} // namespace enginetest
