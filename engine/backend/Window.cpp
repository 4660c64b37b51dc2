// The window backend: a resizable SDL window, letterboxed by the renderer's logical size,
// vsync when the driver has it. Mouse = finger 0, SDL touch fingers = 1, 2, ...; the wheel
// scrolls the scroll view under the pointer; minimise = suspend, close = exit.
#include "engine/Engine.h"
#include "engine/backend/Backend.h"
#include "engine/display/Blend.h"
#include "engine/widget/ScrollView.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <stdexcept>
#include <vector>

namespace engine {

namespace {

// What an OpenGL renderer draws with (its GL_RENDERER string), "" for another kind of renderer.
std::string glRendererName(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name =
        getString ? getString(0x1F01) : nullptr; // GL_RENDERER; the renderer's context is current
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Asking OpenGL what it draws with loads its driver, and a driver on the CPU (Mesa's, with
// LLVM) stays mapped once loaded: some 70 MiB resident for nothing when the answer is "the CPU".
// So a child process asks: this program again, started with kProbe set, answers on its standard
// output before main and exits.
constexpr const char* kProbe = "ENGINE_GL_PROBE";

[[noreturn]] void answerProbe() {
    std::string name = "?";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        if (SDL_Window* w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN))
            if (SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED)) name = glRendererName(r);
    std::fputs(name.c_str(), stdout);
    std::fflush(stdout);
    _exit(0);
}

const bool probing = [] {
    const char* probe = std::getenv(kProbe);
    if (probe && std::strcmp(probe, "1") == 0) answerProbe();
    return false;
}();

// The probe under way: started before the window is made, read when the renderer is.
class GlProbe {
public:
    GlProbe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> env{std::string(kProbe) + "=1"};
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, kProbe, std::strlen(kProbe)) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char name[] = "gl-probe";
        char* argv[] = {name, nullptr};
        if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (pid_ > 0) fd_ = fds[0];
        else close(fds[0]);
    }
    ~GlProbe() { answer(); }
    GlProbe(const GlProbe&) = delete;
    GlProbe& operator=(const GlProbe&) = delete;
    // GL_RENDERER as the child saw it; "" when it could not tell within a few seconds.
    std::string answer() {
        if (fd_ >= 0) {
            char buf[512];
            size_t n = 0;
            pollfd p{fd_, POLLIN, 0};
            const Uint64 until = SDL_GetTicks64() + 5000;
            while (n < sizeof buf - 1) {
                const Uint64 now = SDL_GetTicks64();
                if (now >= until || poll(&p, 1, static_cast<int>(until - now)) <= 0) break;
                const ssize_t got = read(fd_, buf + n, sizeof buf - 1 - n);
                if (got <= 0) break;
                n += static_cast<size_t>(got);
            }
            answer_.assign(buf, n);
            if (answer_ == "?") answer_.clear();
            close(fd_);
            fd_ = -1;
        }
        if (pid_ > 0) {
            if (waitpid(pid_, nullptr, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        return answer_;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string answer_;
};

// SDL's accelerated renderer, or nullptr where its software renderer does better: the renderer
// setting decides, "auto" by what the accelerated one would draw with (probe: the answer of a
// child, when one was asked). Logs the choice.
SDL_Renderer* acceleratedRenderer(SDL_Window* window, const std::string& setting, GlProbe* probe) {
    const char* why = "the renderer setting asks for it";
    std::string reason;
    const std::string probed = probe && setting == "auto" ? probe->answer() : "";
    if (glDrawsOnCpu(probed)) {
        reason = "its OpenGL draws on the CPU: " + probed;
        why = reason.c_str();
    } else if (setting != "software") {
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (r) {
            const std::string gl = glRendererName(r);
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE"); // Mesa's own switch to its CPU rasteriser
            const bool onCpu = glDrawsOnCpu(gl) || (!gl.empty() && forced && *forced && std::strcmp(forced, "0") != 0);
            if (setting == "accelerated" || !onCpu) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "renderer: %s%s%s (%s)", info.name, gl.empty() ? "" : " on ",
                            gl.c_str(), setting == "accelerated" ? why : "accelerated");
                return r;
            }
            reason = "its OpenGL draws on the CPU: " + gl;
            SDL_DestroyRenderer(r);
        } else {
            reason = std::string("no accelerated renderer: ") + SDL_GetError();
        }
        why = reason.c_str();
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "renderer: software, into the window surface (%s)", why);
    return nullptr;
}

// Where the content shows in a window of w x h: as large as fits, centred (black bands around).
SDL_Rect letterbox(int w, int h, int contentW, int contentH) {
    const double k = std::min(static_cast<double>(w) / contentW, static_cast<double>(h) / contentH);
    SDL_Rect r{0, 0, std::max(1, static_cast<int>(std::lround(contentW * k))),
               std::max(1, static_cast<int>(std::lround(contentH * k)))};
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

} // namespace

namespace {

// Nearest-neighbour scaling by tables made once a size: a pixel of the window always samples the
// same pixel of the content, so a rectangle scaled alone matches the whole picture scaled.
struct Scale {
    int contentW = 0, contentH = 0;
    SDL_Rect at{};
    std::vector<int> cols, rows; // for each column / row of at: the content's

    void fit(int cw, int ch, const SDL_Rect& to) {
        if (cw == contentW && ch == contentH && SDL_RectEquals(&to, &at)) return;
        contentW = cw;
        contentH = ch;
        at = to;
        cols.resize(static_cast<size_t>(at.w));
        rows.resize(static_cast<size_t>(at.h));
        for (int i = 0; i < at.w; ++i)
            cols[static_cast<size_t>(i)] = std::min(cw - 1, static_cast<int>((2L * i + 1) * cw / (2L * at.w)));
        for (int i = 0; i < at.h; ++i)
            rows[static_cast<size_t>(i)] = std::min(ch - 1, static_cast<int>((2L * i + 1) * ch / (2L * at.h)));
    }
    // The window's pixels (a part of at) showing the content rectangle r, a pixel of margin around.
    SDL_Rect shown(const SDL_Rect& r) const {
        SDL_Rect o{at.x + static_cast<int>(static_cast<long>(r.x) * at.w / contentW) - 1,
                   at.y + static_cast<int>(static_cast<long>(r.y) * at.h / contentH) - 1, 0, 0};
        o.w = at.x + static_cast<int>((static_cast<long>(r.x + r.w) * at.w + contentW - 1) / contentW) + 1 - o.x;
        o.h = at.y + static_cast<int>((static_cast<long>(r.y + r.h) * at.h + contentH - 1) / contentH) + 1 - o.y;
        SDL_Rect cut{};
        SDL_IntersectRect(&o, &at, &cut);
        return cut;
    }
    // Copies the window pixels part (inside at) from the content; both surfaces 32-bit, same order.
    void copy(const SDL_Surface* content, SDL_Surface* shown, const SDL_Rect& part) const {
        for (int y = part.y; y < part.y + part.h; ++y) {
            const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(content->pixels) +
                                                              static_cast<long>(rows[static_cast<size_t>(y - at.y)]) *
                                                                  content->pitch);
            auto* dst =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(shown->pixels) + static_cast<long>(y) * shown->pitch);
            scaleRow(src, content->w, cols.data() + (part.x - at.x), dst + part.x, part.w);
        }
    }
};

Scale windowScale;                // the process's one window
SDL_Surface* scaledFor = nullptr; // the window surface the last present drew all of, and its size
int scaledW = 0, scaledH = 0;
std::vector<SDL_Rect> windowRects;

} // namespace

bool presentContent(SDL_Window* window, SDL_Surface* content, const std::vector<SDL_Rect>* changed) {
    SDL_Surface* shown = SDL_GetWindowSurface(window); // made again by SDL after a resize
    if (!shown) return false;
    const SDL_Rect at = letterbox(shown->w, shown->h, content->w, content->h);
    // The content is ARGB8888; a window surface of the same 32-bit order takes it pixel for pixel.
    const Uint32 f = shown->format->format;
    const bool direct = f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
    if (direct) windowScale.fit(content->w, content->h, at);
    const bool lock = SDL_MUSTLOCK(shown);
    if (direct && changed && scaledFor == shown && scaledW == shown->w && scaledH == shown->h &&
        (!lock || SDL_LockSurface(shown) == 0)) {
        windowRects.clear();
        for (const SDL_Rect& r : *changed) {
            const SDL_Rect part = windowScale.shown(r);
            if (part.w <= 0 || part.h <= 0) continue;
            windowScale.copy(content, shown, part);
            windowRects.push_back(part);
        }
        if (lock) SDL_UnlockSurface(shown);
        if (windowRects.empty()) return true;
        return SDL_UpdateWindowSurfaceRects(window, windowRects.data(), static_cast<int>(windowRects.size())) == 0;
    }
    const Uint32 black = SDL_MapRGB(shown->format, 0, 0, 0);
    const SDL_Rect bands[4] = {{0, 0, shown->w, at.y},
                               {0, at.y + at.h, shown->w, shown->h - at.y - at.h},
                               {0, at.y, at.x, at.h},
                               {at.x + at.w, at.y, shown->w - at.x - at.w, at.h}};
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0) SDL_FillRect(shown, &band, black);
    bool drawn = true;
    if (direct && (!lock || SDL_LockSurface(shown) == 0)) {
        windowScale.copy(content, shown, at);
        if (lock) SDL_UnlockSurface(shown);
        scaledFor = shown;
        scaledW = shown->w;
        scaledH = shown->h;
    } else {
        SDL_Rect to = at;
        drawn = (at.w == content->w && at.h == content->h ? SDL_BlitSurface(content, nullptr, shown, &to)
                                                          : SDL_BlitScaled(content, nullptr, shown, &to)) == 0;
        scaledFor = nullptr;
    }
    return SDL_UpdateWindowSurface(window) == 0 && drawn;
}

namespace {

class WindowBackend : public Backend {
public:
    static constexpr int kPacingMs = 17; // the longest wait between two frames at 60 a second
    explicit WindowBackend(const EngineConfig& c) {
        // What OpenGL would draw with, asked while the window is made (not on SDL's dummy driver).
        std::unique_ptr<GlProbe> probe;
        if (c.renderer == "auto" && !c.windowOnDummyVideo) probe = std::make_unique<GlProbe>();
        // Each device speaks for itself: no mouse made up from touches, or the reverse.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        if (c.windowOnDummyVideo) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("no display available (") + SDL_GetError() + ")");
        videoInit_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool offscreen = !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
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
        renderer_ = acceleratedRenderer(window_, c.renderer, probe.get());
        if (renderer_) {
            SDL_RenderSetLogicalSize(renderer_, c.contentWidth, c.contentHeight);
        } else {
            // The frame is drawn at the content's own size (one pixel a unit, as headless: sprites
            // from copies at their size, fades from faded copies), then scaled once onto the
            // window surface. No GL texture in between: the surface goes to the X server as it is.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (!SDL_GetWindowSurface(window_))
                throw std::runtime_error(std::string("no window surface: ") + SDL_GetError());
            content_ = SDL_CreateRGBSurfaceWithFormat(0, c.contentWidth, c.contentHeight, 32, SDL_PIXELFORMAT_ARGB8888);
            if (content_) SDL_SetSurfaceBlendMode(content_, SDL_BLENDMODE_NONE);
            renderer_ = content_ ? SDL_CreateSoftwareRenderer(content_) : nullptr;
            if (!renderer_) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
            SDL_SetWindowData(window_, kContentSurface, content_);
        }
        SDL_StopTextInput(); // SDL starts with it on; the text field that takes the keyboard turns it on
    }
    ~WindowBackend() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (content_) SDL_FreeSurface(content_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    SDL_Renderer* renderer() const override { return renderer_; }
    SDL_Surface* canvas() const override { return content_; }
    bool headless() const override { return false; }
    void present(const std::vector<SDL_Rect>* changed) override {
        if (!content_) return SDL_RenderPresent(renderer_);
        SDL_RenderFlush(renderer_);
        presentContent(window_, content_, changed);
    }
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
    void wait(int maxMs) override {
        // Up to the next frame, a sleep: the frame reads what came meanwhile. Waiting on the X
        // connection for that long asks it for events a dozen times over, for no earlier answer
        // than the frame's own. A longer wait (nothing moves) wakes for the first input.
        if (maxMs <= kPacingMs) SDL_Delay(static_cast<Uint32>(std::max(0, maxMs)));
        else SDL_WaitEventTimeout(nullptr, maxMs);
    }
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
                touchAt(engine, TouchPhase::Began, ev.button.x, ev.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
                touchAt(engine, TouchPhase::Moved, ev.motion.x, ev.motion.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
                mouseDown_ = false;
                touchAt(engine, TouchPhase::Ended, ev.button.x, ev.button.y);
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
    // A point of the window (in its coordinates) in content units.
    void windowToContent(int x, int y, float& cx, float& cy) const {
        if (!content_) return SDL_RenderWindowToLogical(renderer_, x, y, &cx, &cy);
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const SDL_Rect at = letterbox(w, h, content_->w, content_->h);
        cx = static_cast<float>((x - at.x) * static_cast<double>(content_->w) / at.w);
        cy = static_cast<float>((y - at.y) * static_cast<double>(content_->h) / at.h);
    }
    // The mouse: SDL gives an accelerated renderer's events in content units already.
    void touchAt(Engine& engine, TouchPhase phase, int x, int y) {
        float cx = static_cast<float>(x), cy = static_cast<float>(y);
        if (content_) windowToContent(x, y, cx, cy);
        engine.touch(phase, cx, cy, 0);
    }
    void toContent(float nx, float ny, float& cx, float& cy) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        windowToContent(static_cast<int>(nx * w), static_cast<int>(ny * h), cx, cy);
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
        windowToContent(mx, my, cx, cy);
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
    SDL_Surface* content_ = nullptr; // the software renderer's: the frame at content size
    bool videoInit_ = false;
    bool mouseDown_ = false;
    // SDL's finger id to the engine's number, held from finger down to finger up.
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

} // namespace

// Mesa's rasterisers on the CPU: with them SDL's OpenGL renderer costs several times what its
// software renderer on the window surface does (every frame uploaded, then drawn by threads).
bool glDrawsOnCpu(const std::string& glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

// The constructor does all the opening, so a returned backend already has its window and renderer,
// and its exceptions pass straight to the caller.
std::unique_ptr<Backend> makeWindowBackend(const EngineConfig& config) {
    return std::make_unique<WindowBackend>(config);
}

} // namespace engine
