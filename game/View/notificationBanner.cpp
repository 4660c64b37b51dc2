/*
 * Turns a "localNotification" event into a plate with title and text on the stage, holding at most
 * one banner at a time. The listener passes the alert text to show(), which clears the old banner,
 * builds the new one and starts a fade-in and a timer; the timer starts the fade-out, whose end
 * removes the group. A tap or a newer message goes through dismiss(), which stops whichever step
 * is pending. The timer id and the group are the shared state, so they must be cancelled and
 * cleared together.
 */
#include "View/notificationBanner.h"

#include "App.h"
#include "Module/textutil.h"
#include "Plugin/notification/localNotification.h"
#include "engine/Engine.h"

namespace View {

// Cuts only when a further character follows the limit: with maxChars 3, "abc" comes back whole
// and "abcd" becomes "abc…", so the result can be one character longer than maxChars.
std::string shortenedText(const std::string& text, size_t maxChars) {
    size_t pos = 0, count = 0;
    while (pos < text.size()) {
        const auto n = Module::utf8charbytes(text, pos);
        if (!n || pos + static_cast<size_t>(*n) > text.size()) break; // a broken character ends the text
        if (count == maxChars) return text.substr(0, pos) + "…";
        pos += static_cast<size_t>(*n);
        ++count;
    }
    return text.substr(0, pos);
}

notificationBanner::notificationBanner(App& app) : app_(app) {
    listener_ = makeListener([this](Event& e) {
        if (e.name != "localNotification") return;
        // A missing or non-string alert becomes "", which show() ignores.
        show(e.has("alert") && e.at("alert").is_string() ? e.at("alert").get<std::string>() : "");
    });
    app_.require<Plugin::localNotification>().addEventListener(listener_);
    // One listener serves every banner, as it refers to this object and not to a group. Returning
    // true for touches as well keeps them from the screen below.
    swallow_ = std::make_shared<engine::TouchListener>([this](engine::TouchEvent& ev) {
        if (ev.name == "tap") dismiss();
        return true;
    });
}

notificationBanner::~notificationBanner() {
    if (app_.loaded<Plugin::localNotification>())
        app_.require<Plugin::localNotification>().removeEventListener(listener_);
    // The timer and the fade-out callback both use this, so they are cancelled before the members
    // go.
    app_.engine().timers.cancel(stay_);
    if (group_) {
        app_.engine().transitions.cancel(group_.get());
        group_->removeSelf();
    }
}

void notificationBanner::show(const std::string& message) {
    // Checked before dismiss(), so an empty message leaves the current banner standing.
    if (message.empty()) return;
    dismiss();
    auto& e = app_.engine();
    group_ = e.stage().newGroup(); // on top of everything the stage holds now
    const std::string body = shortenedText(message, maxCharacters);
    engine::TextDef textDef{.text = body,
                            .left = left + 24,
                            .top = top + 54,
                            .width = width - 48,
                            .size = 26,
                            .color = {255, 255, 255, 255}};
    // The plate fits the text: lay it out first, then put the plate beneath it.
    text_ = group_->newText(textDef);
    // 54 units above the text hold the title and 20 lie below it: a text 60 high gives a plate of
    // 134.
    const double plateHeight = 54 + text_->height() + 20;
    auto plate = group_->newRoundedRect({{.left = left,
                                          .top = top,
                                          .width = width,
                                          .height = plateHeight,
                                          .fill = {34, 30, 44, 238},
                                          .stroke = {255, 214, 120, 255},
                                          .strokeWidth = 3},
                                         18});
    group_->insert(0, plate);
    plate->addEventListener("touch", swallow_);
    plate->addEventListener("tap", swallow_);
    group_->newText({.text = app_.g.appTitle,
                     .left = left + 24,
                     .top = top + 14,
                     .size = 24,
                     .color = {255, 214, 120, 255},
                     .bold = true});
    group_->alpha = 0;
    e.transitions.to(group_, {.timeMs = fadeInMs, .alpha = 1.0});
    // The delay counts from now, so the fade-in is added: the fade-out starts at 4200 ms and ends
    // at about 4500.
    stay_ = e.timers.after(fadeInMs + stayMs, [this](engine::TimerEvent&) {
        stay_ = 0;
        if (!group_) return;
        // The callback keeps its own reference and clears the members only if they still name this
        // banner, so a newer one is not forgotten.
        auto leaving = group_;
        app_.engine().transitions.to(leaving, {.timeMs = fadeOutMs, .alpha = 0.0, .onComplete = [this, leaving] {
                                                   leaving->removeSelf();
                                                   if (group_ == leaving) {
                                                       group_.reset();
                                                       text_.reset();
                                                   }
                                               }});
    });
}

void notificationBanner::dismiss() {
    // A timer left running would fade out the next banner too early.
    app_.engine().timers.cancel(stay_);
    stay_ = 0;
    if (!group_) return;
    app_.engine().transitions.cancel(group_.get());
    group_->removeSelf();
    group_.reset();
    text_.reset();
}

} // namespace View
