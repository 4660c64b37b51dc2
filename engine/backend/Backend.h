// Where frames go: an SDL window for players, or a software surface for headless runs.
// A backend owns the SDL window/surface and renderer; it reads no game state. The window
// backend also turns SDL events into engine input and system events.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

class Engine;
struct EngineConfig;

class Backend {
public:
    virtual ~Backend() = default;
    virtual SDL_Renderer* renderer() const = 0;
    // The surface a software renderer draws the frame into (nullptr for an accelerated one).
    virtual SDL_Surface* canvas() const { return nullptr; }
    virtual bool headless() const = 0;
    // Shows the frame just drawn (window) or nothing (headless): only the rectangles changed
    // (content units) where the window can, all of it for nullptr.
    virtual void present(const std::vector<SDL_Rect>* changed = nullptr) = 0;
    // Reads the frame just drawn (before present) into a PNG file.
    virtual bool screenshot(const std::string& path) = 0;
    // Reads pending input and system events into the engine (window only).
    virtual void poll(Engine&) {}
    // Sleeps until an event comes or maxMs pass (window only).
    virtual void wait(int /*maxMs*/) {}
    // Brings the window to the front, restored if it was minimised (window only).
    virtual void raise() {}
};

// Throws std::runtime_error with a readable reason when SDL can't make the surface.
std::unique_ptr<Backend> makeHeadlessBackend(const EngineConfig& config);
// Throws std::runtime_error when no display is available (no window system, or only SDL's
// dummy/offscreen drivers), so a game can say so and exit non-zero.
std::unique_ptr<Backend> makeWindowBackend(const EngineConfig& config);

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that draws on the CPU
// (Mesa's llvmpipe, softpipe, swrast): the window then takes SDL's software renderer instead,
// unless the renderer setting says otherwise.
bool glDrawsOnCpu(const std::string& glRenderer);

// The software window's present: the frame, drawn at content size into content, scaled onto
// the window surface (letterboxed: as large as fits, centred, black bands around) and shown;
// with changed (content units), only those rectangles, while the window keeps its size.
// The window keeps content as its window data named kContentSurface (for benchmarks that
// replay a frame's SDL calls).
bool presentContent(SDL_Window* window, SDL_Surface* content, const std::vector<SDL_Rect>* changed = nullptr);
inline constexpr const char* kContentSurface = "engine.content";

// Saves a surface as a PNG file; false also when the last bytes could not be written (a full
// disk), which IMG_SavePNG alone does not tell: it closes the file without a check.
bool savePng(SDL_Surface* surface, const std::string& path);

// Exit signals (SIGINT, SIGTERM): the handler only sets an atomic flag that the engine reads
// once a frame. One flag for the process is unavoidable: a signal handler has no context.
class SignalWatch {
public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    // True once per signal received.
    static bool take();
};

} // namespace engine
