#include "engine/Engine.h"

#include "engine/backend/Backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <malloc.h>

namespace engine {

namespace {

// A picture passes through buffers of up to a few MiB as it is decoded, converted and uploaded,
// each freed as the next is made. From mmap, as glibc gives blocks that large, every one costs
// its pages' faults again (a sixth of a start's CPU time); kept on the heap, the freed ones serve
// the next. Whole process, set once, before the first picture.
void keepPictureBuffersOnTheHeap() {
    static const bool set = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)set;
}

// The actual content height for a window: the designed height, or taller so a tall window
// is filled edge to edge at the content width. Runs first of all the engine's parts, so the
// heap is set before the backend or the display makes any picture.
EngineConfig prepared(EngineConfig c) {
    keepPictureBuffersOnTheHeap();
    const int designed = c.contentHeight > 0 ? c.contentHeight : 1136;
    if (c.contentWidth <= 0) c.contentWidth = 640;
    if (c.windowWidth <= 0) c.windowWidth = c.contentWidth;
    if (c.windowHeight <= 0) c.windowHeight = designed;
    int h = designed;
    if (static_cast<double>(c.windowHeight) * c.contentWidth > static_cast<double>(designed) * c.windowWidth)
        h = static_cast<int>(std::lround(static_cast<double>(c.windowHeight) * c.contentWidth / c.windowWidth));
    c.contentHeight = std::max(h, designed);
    return c;
}

constexpr double kFrameMs = 1000.0 / 60;

} // namespace

Engine::Engine(EngineConfig config)
    : config_(prepared(std::move(config))),
      backend_(config_.headless ? makeHeadlessBackend(config_) : makeWindowBackend(config_)), folders(config_.folders),
      display(backend_->renderer(), config_.contentWidth, config_.contentHeight) {
    clock.setWall(config_.wallStart);
    display.setDrawChangedOnly(config_.drawChangedOnly);
    display.setCanvas(backend_->canvas());
    if (config_.handleSignals || !config_.headless) signals_ = std::make_unique<SignalWatch>();
}

// Members go in reverse order: alerts, scenes and transitions let go of display objects
// while the display and the renderer still stand; the display then frees its textures.
Engine::~Engine() = default;

bool Engine::headless() const { return backend_->headless(); }

void Engine::system(const char* type, const std::string& url) {
    SystemEvent e;
    e.type = type;
    e.url = url;
    runtime.dispatchSystem(e);
}

void Engine::start() {
    if (started_) return;
    started_ = true;
    system("applicationStart");
    if (!config_.openUrl.empty()) system("applicationOpen", config_.openUrl);
}

void Engine::frame(double dtMs) {
    start();
    backend_->poll(*this);
    if (signals_ && SignalWatch::take()) exit();
    if (!exited_) pollOutside();
    if (pendingPage_ && !exited_) leaveForPage();
    if (suspended_ && awayPage_ && !exited_) pageFrame();
    if (exited_ || suspended_) return;
    http.pump();
    audio.pump();
    native.pump();
    timers.update();
    FrameEvent fe;
    fe.timeMs = clock.nowMs();
    fe.dtMs = dtMs;
    fe.frame = frameCount_++;
    runtime.dispatchFrame(fe);
    transitions.update();
    physicsMoved_ = physics.step(dtMs);
    for (size_t i = 0; i < physicsSteps.size(); ++i) physicsSteps[i](dtMs);
    scenes.update();
    if (!backend_->headless() && display.drawIfChanged()) backend_->present(display.changedRects());
}

void Engine::advance(double ms, const std::function<void()>& beforeFrame) {
    start();
    if (exited_) return;
    if (suspended_ && !awayPage_) {
        // A suspended app runs nothing; only the world's clock goes on (and what outside it
        // may call it back).
        clock.advanceWall(ms / 1000.0);
        pollOutside();
        return;
    }
    if (suspended_) {
        // Away on a page: its frames run, on the wall clock alone.
        for (int64_t left = Clock::toTicks(ms); left > 0 && !exited_ && suspended_ && awayPage_;) {
            if (beforeFrame) beforeFrame();
            const int64_t dt = std::min(Clock::kTicksPerFrame, left);
            clock.advanceWall(Clock::toMs(dt) / 1000.0);
            left -= dt;
            frame(Clock::toMs(dt));
        }
        return;
    }
    if (ms <= 0) {
        if (beforeFrame) beforeFrame();
        frame(0);
        return;
    }
    // Whole frames of exactly 1000 ticks, the last one shorter, landing on the target tick:
    // timers due then do fire, and 60 frames are one second to the tick.
    const int64_t target = clock.nowTicks() + Clock::toTicks(ms);
    while (!exited_ && !suspended_ && clock.nowTicks() < target) {
        if (beforeFrame) beforeFrame();
        const int64_t dt = std::min(Clock::kTicksPerFrame, target - clock.nowTicks());
        clock.advanceTicks(dt);
        frame(Clock::toMs(dt));
    }
    if (suspended_ && clock.nowTicks() < target) clock.advanceWall(Clock::toMs(target - clock.nowTicks()) / 1000.0);
}

int Engine::run() {
    using steady = std::chrono::steady_clock;
    auto last = steady::now();
    start();
    while (!exited_) {
        const auto frameStart = steady::now();
        double dt = std::chrono::duration<double, std::milli>(frameStart - last).count();
        last = frameStart;
        const int64_t ticks = suspended_ ? 0 : Clock::toTicks(std::clamp(dt, 0.0, 1000.0));
        const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        clock.advanceTicks(ticks);
        clock.setWall(wall); // after: the wall is the real time, not a frame ahead of it
        frame(Clock::toMs(ticks));
        if (exited_) break;
        // Something moves every frame: keep the frame rate. Otherwise sleep until the next
        // timer or an input event, so an idle game costs almost nothing.
        const bool moving = transitions.size() > 0 || runtime.enterFrameCount() > 0 || physicsMoved_ ||
                            !physicsSteps.empty() || scenes.busy() || input.fingers() > 0;
        double waitMs;
        if (suspended_) {
            waitMs = awayPage_ && pageHttp.running() > 0 ? 10 : 250;
        } else if (moving) {
            const double spent = std::chrono::duration<double, std::milli>(steady::now() - frameStart).count();
            waitMs = kFrameMs - spent;
        } else {
            const double due = timers.nextDueMs();
            waitMs = due < 0 ? 1000 : std::min(1000.0, due - clock.nowMs());
        }
        if (http.running() > 0) waitMs = std::min(waitMs, 10.0);
        // A timer due within the next millisecond is slept for, not spun for.
        if (waitMs > 0) backend_->wait(std::max(1, static_cast<int>(std::ceil(waitMs))));
    }
    return 0;
}

void Engine::touch(TouchPhase phase, double x, double y, int id) {
    start();
    if (exited_ || (suspended_ && !awayPage_)) return; // a page the player is on takes fingers
    input.touch(phase, x, y, id);
}

void Engine::tap(double x, double y, int id) {
    touch(TouchPhase::Began, x, y, id);
    touch(TouchPhase::Ended, x, y, id);
}

bool Engine::screenshot(const std::string& path) {
    if (backend_->headless()) {
        // The surface keeps what was drawn last: a frame with the same list is there already.
        display.drawIfChanged();
        return backend_->screenshot(path);
    }
    display.render(); // a window's back buffer holds nothing certain after a present
    bool ok = backend_->screenshot(path);
    display.requestRedraw(); // the window shows a fresh frame next
    return ok;
}

void Engine::suspend() {
    start();
    if (suspended_ || exited_) return;
    suspended_ = true;
    input.cancelAll();
    system("applicationSuspend");
    audio.pauseAll(); // a minimised game is silent
}

void Engine::resume() {
    start();
    if (!suspended_ || exited_ || awayPage_) return;
    suspended_ = false;
    audio.resumeAll();
    system("applicationResume");
}

void Engine::exit() {
    start();
    if (exited_) return;
    system("applicationExit");
    exited_ = true;
}

uint64_t Engine::addOutsidePoll(std::function<void()> poll) {
    const uint64_t key = nextOutsidePoll_++;
    outsidePolls_.emplace(key, std::move(poll));
    return key;
}

void Engine::removeOutsidePoll(uint64_t key) { outsidePolls_.erase(key); }

void Engine::pollOutside() {
    // By key, so a poll that removes one (or itself) never leaves the walk on a freed entry.
    std::vector<uint64_t> keys;
    for (const auto& [key, poll] : outsidePolls_) keys.push_back(key);
    for (uint64_t key : keys) {
        auto it = outsidePolls_.find(key);
        if (it == outsidePolls_.end()) continue;
        auto poll = it->second;
        poll();
    }
}

void Engine::raise() {
    ++raises_;
    backend_->raise();
}

void Engine::openWith(const std::string& url) {
    start();
    if (exited_) return;
    system("applicationOpen", url);
}

void Engine::suspendFor(std::shared_ptr<DisplayObject> page) {
    if (!page || exited_) return;
    pendingPage_ = std::move(page);
}

void Engine::leaveForPage() {
    auto page = std::move(pendingPage_);
    pendingPage_.reset();
    if (page->removed()) return;
    if (awayPage_ && awayPage_ != page) awayPage_->removeSelf(); // one page at a time
    display.alertLayer().insert(page);
    suspend();
    awayPage_ = std::move(page);
}

void Engine::pageFrame() {
    if (awayPage_->removed()) {
        comeBack();
        return;
    }
    pageHttp.pump();
    native.pump();
    if (!backend_->headless() && display.drawIfChanged()) backend_->present(display.changedRects());
}

void Engine::comeBack() {
    pendingPage_.reset();
    if (!awayPage_) return;
    auto page = std::move(awayPage_);
    awayPage_.reset();
    if (!page->removed()) page->removeSelf();
    resume();
}

} // namespace engine
