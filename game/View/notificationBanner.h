// The in-game banner of a local notification that falls due while the game runs: a dark plate
// across the top of the screen with the game's title and the notification's text, above every
// screen and below the alerts. It fades in, stays a few seconds and fades out; a tap takes it
// away at once and goes no further. A newer notification replaces the banner on screen.
#pragma once

#include "engine/display/Display.h"
#include "engine/Timers.h"
#include "engine/transition/Transitions.h"
#include "Module/object.h"

#include <memory>
#include <string>

class App;

namespace View {

class notificationBanner {
public:
    static constexpr double fadeInMs = 200;
    static constexpr double stayMs = 4000;
    static constexpr double fadeOutMs = 300;
    static constexpr size_t maxCharacters = 80; // a longer text is cut and ends in "…"
    static constexpr double left = 16, top = 16, width = 608;

    // Listens to the local notifications from now on.
    explicit notificationBanner(App& app);
    ~notificationBanner();
    notificationBanner(const notificationBanner&) = delete;
    notificationBanner& operator=(const notificationBanner&) = delete;

    void show(const std::string& text);
    void dismiss();
    // The banner on screen, or nothing.
    std::shared_ptr<engine::Group> group() const { return group_; }
    std::shared_ptr<engine::Text> text() const { return text_; }

private:
    App& app_;
    Listener listener_;
    std::shared_ptr<engine::Group> group_;
    std::shared_ptr<engine::Text> text_;
    engine::TouchListenerRef swallow_;
    engine::TimerId stay_ = 0;
};

// The first maxChars characters of a UTF-8 text (whole characters only), with "…" when cut.
std::string shortenedText(const std::string& text, size_t maxChars);

} // namespace View
