// The window backend: a resizable SDL window, letterboxed by the renderer's logical size,
// vsync when the driver has it. Mouse = finger 0, SDL touch fingers = 1, 2, ...; the wheel
// scrolls the scroll view under the pointer; minimise = suspend, close = exit.
#include "engine/Engine.h"
#include "engine/backend/Backend.h"
#include "engine/widget/ScrollView.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace engine {

namespace {

class WindowBackend : public Backend {
public:
    explicit WindowBackend(const EngineConfig& c) {
        // Each device speaks for itself: no mouse made up from touches, or the reverse.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        if (c.windowOnDummyVideo) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("no display available (") + SDL_GetError() + ")");
        videoInit_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool offscreen =
            !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
        if (offscreen && !c.windowOnDummyVideo)
            throw std::runtime_error(std::string("no display available (video driver ") + (driver ? driver : "none") +
                                     "); use the headless mode");
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        int w = c.windowWidth, h = c.windowHeight;
        // Fit the window on the screen, keeping its shape.
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            double k = std::min({1.0, 0.95 * usable.w / w, 0.95 * usable.h / h});
            w = std::max(1, static_cast<int>(w * k));
            h = std::max(1, static_cast<int>(h * k));
        }
        window_ = SDL_CreateWindow(c.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) throw std::runtime_error(std::string("no display available (") + SDL_GetError() + ")");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
        SDL_RenderSetLogicalSize(renderer_, c.contentWidth, c.contentHeight);
        SDL_StopTextInput(); // SDL starts with it on; the text field that takes the keyboard turns it on
    }
    ~WindowBackend() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    SDL_Renderer* renderer() const override { return renderer_; }
    bool headless() const override { return false; }
    void present() override { SDL_RenderPresent(renderer_); }
    bool screenshot(const std::string& path) override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return false;
        bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
                  savePng(s, path);
        SDL_FreeSurface(s);
        return ok;
    }
    void wait(int maxMs) override { SDL_WaitEventTimeout(nullptr, std::max(0, maxMs)); }
    void raise() override {
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }

    void poll(Engine& engine) override {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
            case SDL_QUIT: engine.exit(); break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) engine.suspend();
                if (ev.window.event == SDL_WINDOWEVENT_RESTORED) engine.resume();
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_EXPOSED)
                    engine.display.requestRedraw();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = true;
                engine.touch(TouchPhase::Began, ev.button.x, ev.button.y, 0);
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
                engine.touch(TouchPhase::Moved, ev.motion.x, ev.motion.y, 0);
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
                mouseDown_ = false;
                engine.touch(TouchPhase::Ended, ev.button.x, ev.button.y, 0);
                break;
            case SDL_MOUSEWHEEL: wheel(engine, ev.wheel.y); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: finger(engine, ev.tfinger); break;
            // Typed text goes to the text field that has the keyboard, if any.
            case SDL_TEXTINPUT: engine.textInput.text(ev.text.text); break;
            case SDL_TEXTEDITING: engine.textInput.editing(ev.edit.text); break;
            case SDL_KEYDOWN:
                if (ev.key.keysym.sym == SDLK_BACKSPACE) engine.textInput.key(TextInput::Key::Backspace);
                if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER)
                    engine.textInput.key(TextInput::Key::Return);
                break;
            default: break;
            }
        }
    }

private:
    void toContent(float nx, float ny, float& cx, float& cy) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_RenderWindowToLogical(renderer_, static_cast<int>(nx * w), static_cast<int>(ny * h), &cx, &cy);
    }
    void finger(Engine& engine, const SDL_TouchFingerEvent& f) {
        float cx, cy;
        toContent(f.x, f.y, cx, cy);
        if (f.type == SDL_FINGERDOWN) {
            int id = nextFinger_++;
            fingers_[f.fingerId] = id;
            engine.touch(TouchPhase::Began, cx, cy, id);
            return;
        }
        auto it = fingers_.find(f.fingerId);
        if (it == fingers_.end()) return;
        int id = it->second;
        if (f.type == SDL_FINGERUP) fingers_.erase(it);
        engine.touch(f.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, cx, cy, id);
    }
    void wheel(Engine& engine, int dy) {
        int mx, my;
        SDL_GetMouseState(&mx, &my);
        float cx, cy;
        SDL_RenderWindowToLogical(renderer_, mx, my, &cx, &cy);
        std::vector<DisplayObjectRef> hits;
        engine.display.hitTest(cx, cy, hits);
        for (auto& h : hits)
            if (auto sv = std::dynamic_pointer_cast<ScrollView>(h)) {
                sv->scrollToY(sv->scrollY() + dy * 60.0);
                return;
            }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool videoInit_ = false;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

} // namespace

std::unique_ptr<Backend> makeWindowBackend(const EngineConfig& config) {
    return std::make_unique<WindowBackend>(config);
}

} // namespace engine
