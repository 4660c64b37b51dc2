/*
 * Fills share texts from templates and sends them to the share sheet or to LINE. The public calls
 * store the filled option in current_, and the step methods work on it: twitterSteps goes through
 * _post to the sheet, lineSteps opens a LINE address. A LINE share counts as sent once the game
 * has been suspended long enough and resumes; line_share_tap_, suspendTime_ and lineListener_
 * carry it across that trip. System events count just while listening_ is set, which a timer ends
 * some time after the return.
 */
#include "Plugin/share.h"

#include "App.h"
#include "Module/lua.h"
#include "Module/seeded.h"
#include "Module/textutil.h"
#include "Plugin/analytics.h"
#include "Plugin/browser.h"

#include "engine/Engine.h"
#include "engine/Files.h"

#include <cmath>

namespace Plugin {

namespace {

constexpr uint64_t kTag = 0x7368617265ULL; // "share"

// The search continues behind the inserted text, so a name that itself contains "@name" cannot
// make the loop run forever. what must not be empty, since an empty text is found at every
// position.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The major version: the number before the first point of the version text.
int majorVersion(const std::string& version) {
    // Without a point, find gives npos and substr takes the whole text: "16.4.1" gives 16 and "9"
    // gives 9.
    const auto n = lua::tonumber(version.substr(0, version.find('.')));
    // Text that is no number gives 0. The range check comes before the cast, because converting a
    // double that does not fit an int is undefined.
    return n && std::isfinite(*n) && std::abs(*n) < 1e6 ? static_cast<int>(*n) : 0;
}

// limitReached is the text "nil" here, not a null value.
Event lineCompletion() { return Event("popup", {{"type", "social"}, {"action", "sent"}, {"limitReached", "nil"}}); }

} // namespace

share::share(App& app) : app_(app), random_(Module::seeded(app, kTag)) {
    app_.require<Plugin::analytics>();
    platform::JsonLinesFile out;
    out.within = app.engine().folders.documents;
    out.relative = outbox;
    sheet_ = std::make_unique<platform::DesktopShareSheet>(app.engine(), out);
    // One system listener for the run: a share call only switches listening on, so one resume
    // can never complete a LINE share twice.
    system_ = std::make_shared<std::function<void(const engine::SystemEvent&)>>(
        [this](const engine::SystemEvent& e) { onSystem(e); });
    app_.engine().runtime.addSystem(system_);
}

share::~share() {
    // The listener and the stop timer capture this, so both have to go before the object does.
    app_.engine().runtime.removeSystem(system_);
    app_.engine().timers.cancel(stopTimer_);
}

std::string share::default_service() const { return app_.g.platform == "Android" ? "share" : "twitter"; }

// --- templates ------------------------------------------------------------------------------

share_option share::filled(share_option option) {
    // Works on its own copy of the option. Without a template for the type, the caller's message
    // and url stay, but the placeholders in the message are still replaced.
    const auto& data = app_.g.share_data;
    if (data.is_object() && !option.type.empty()) {
        auto it = data.find(option.type);
        if (it != data.end() && it->is_object()) {
            const auto& tmpl = *it;
            const auto comment = tmpl.find("comment");
            if (comment != tmpl.end() && comment->is_string()) {
                option.message = comment->get<std::string>();
            } else if (comment != tmpl.end() && comment->is_array() && !comment->empty()) {
                const auto& list = *comment;
                // Stages count from 1: with three comments, stage 3 takes list[2], while stage 0
                // or 4 leaves the message as it was.
                if (option.stage && *option.stage >= 1 && static_cast<size_t>(*option.stage) <= list.size() &&
                    list[*option.stage - 1].is_string())
                    option.message = list[*option.stage - 1].get<std::string>();
                const auto random = tmpl.find("random");
                if (random != tmpl.end() && lua::truthy(*random)) {
                    // The draw overrides the stage's choice. Both ends of the distribution are
                    // included, hence size() - 1, which cannot wrap because this branch requires a
                    // list that is not empty.
                    std::uniform_int_distribution<size_t> pick(0, list.size() - 1);
                    const auto& drawn = list[pick(random_)];
                    if (drawn.is_string()) option.message = drawn.get<std::string>();
                }
            }
            const auto url = tmpl.find("url");
            if (url != tmpl.end() && url->is_string()) option.url = url->get<std::string>();
        }
    }
    if (!option.message.empty()) {
        replaceAll(option.message, "@name", option.name);
        replaceAll(option.message, "@rarity", option.rarity);
        // The score is rounded down, so 1234.7 counts as 1234; without a score function it is 0.
        replaceAll(option.message, "@score", lua::tostring(std::floor(score ? score() : 0)));
    }
    return option;
}

// --- the calls ------------------------------------------------------------------------------

void share::begin(const share_option& option) {
    // A LINE share still pending stays so: it completes at a later resume while a newer share
    // call listens.
    current_ = filled(option);
}

void share::twitter(const share_option& option) {
    begin(option);
    twitterSteps(false);
    listen();
}

void share::line(const share_option& option) {
    begin(option);
    lineSteps();
    listen();
}

void share::post(const share_option& option) {
    begin(option);
    if (current_.fever && *current_.fever) {
        const share_option chosen = current_;
        const char* first = app_.g.platform == "Android" ? "その他SNS" : "Twitter";
        app_.engine().showAlert({chooserTitle, chooserMessage, {first, "LINE", "戻る"}, [this, chosen](int button) {
                                     // Buttons count from 1, so 3 is the last label, and choosing
                                     // it shares nothing.
                                     if (button == 3) return;
                                     // The chooser's own share, whatever came since it opened.
                                     current_ = chosen;
                                     if (button == 1) twitterSteps(true);
                                     else if (button == 2) lineSteps();
                                 }});
    }
    listen();
}

void share::twitterSteps(bool logFirst) {
    // On Android the caller's service stays, and _post falls back to default_service when there is
    // none.
    if (app_.g.platform != "Android") current_.service = "twitter";
    const auto& data = app_.g.share_data;
    // A truthy image entry in the template clears the option's picture, so the post goes out
    // without one.
    if (!current_.image.empty() && data.is_object() && data.contains(current_.type)) {
        const auto& tmpl = data[current_.type];
        if (tmpl.is_object() && tmpl.contains("image") && lua::truthy(tmpl["image"])) current_.image.clear();
    }
    // The chooser logs its choice before the post; a direct share logs after it.
    if (logFirst) log("twitter", current_.type, true);
    _post(current_);
    if (!logFirst) log("twitter", current_.type, true);
}

void share::_post(const share_option& option) {
    platform::ShareRequest request;
    request.message = option.message.empty() ? default_message : option.message;
    if (!option.url.empty()) request.urls.push_back(option.url);
    if (!option.image.empty()) {
        // Only a picture inside its folder goes out; a missing one shares without it.
        const auto& root = app_.engine().folders.root(option.imageDir);
        if (engine::files::probe(root, option.image) == engine::files::State::File)
            if (auto full = engine::files::resolve(root, option.image)) request.images.push_back(*full);
    }
    request.service = option.service.value_or(default_service());
    request.tags = option.tags.value_or(defaultTags);
    if (request.service != "murmura") {
        // Copied because option refers to current_, which a newer share may replace before the
        // outcome arrives.
        ListenerFn listener = option.listener;
        sheet_->share(request, [this, listener](const platform::ShareOutcome& outcome) {
            Event completion("popup",
                             {{"type", "social"}, {"action", outcome.action}, {"limitReached", outcome.limitReached}});
            app_.print({"share: the sheet reports", outcome.action});
            if (listener) listener(completion);
        });
    }
    // This entry carries no page and is written for "murmura" too, which skips the sheet above.
    log(request.service);
}

std::string share::lineAddress(const std::string& message, const std::string& url) const {
    const std::string version = app_.settings().text("platform_ver", app_.engine().device().version);
    // iPhone OS from major version 9 gets the game server's page. A version that cannot be read
    // counts as 0 and so takes the line: address below.
    if (app_.g.platform == "iPhone OS" && majorVersion(version) >= 9)
        return Module::joinUrl(app_.g.urlBase, "line.php?line_message=") + Module::url_encode(message + url);
    // Here an ideographic space separates the message from the url. Encoding the joined text keeps
    // characters such as & or spaces from breaking the address.
    return "line://msg/text/" + Module::url_encode(message + "\u3000" + url);
}

void share::lineSteps() {
    const std::string address = lineAddress(current_.message, current_.url);
    log("line", current_.type, true);
    // The pending state is set before LINE opens, so that a suspend following at once already
    // finds it.
    line_share_tap_ = true;
    lineListener_ = current_.listener; // the completion is this share's, whatever comes later
    // A time left from an earlier trip would otherwise let the next resume measure from the wrong
    // start.
    suspendTime_.reset();
    // Needed besides the call in post: the chooser may be answered after the stop timer has ended
    // the listening.
    listen();
    sheet_->openLine(address);
    // Leaving for LINE: the page card is LINE here, and the trip back completes the share.
    app_.require<Plugin::browser>().open(address);
}

void share::log(const std::string& type, const std::string& page, bool withPage) {
    platform::AnalyticsParams params{{"type", type}};
    if (withPage) params["page"] = page;
    app_.require<Plugin::analytics>().logEvent("share", params);
}

// --- the trip to LINE and back ---------------------------------------------------------------

void share::listen() {
    listening_ = true;
    // A stop still pending from an earlier return would otherwise end the listening in the middle
    // of the new share.
    app_.engine().timers.cancel(stopTimer_);
    stopTimer_ = 0;
}

void share::stopListeningLater() {
    // Replacing the timer makes the period count from the latest resume or exit.
    app_.engine().timers.cancel(stopTimer_);
    stopTimer_ = app_.engine().timers.after(listenAfterMs, [this](engine::TimerEvent&) {
        stopTimer_ = 0;
        listening_ = false;
    });
}

void share::onSystem(const engine::SystemEvent& e) {
    if (!listening_) return;
    const double now = app_.engine().clock.wallSeconds();
    if (e.type == "applicationSuspend") {
        // A further suspend overwrites the time, so the absence is measured from the latest
        // departure.
        if (line_share_tap_) suspendTime_ = now;
    } else if (e.type == "applicationResume") {
        // The absence must be longer than lineAwaySeconds, not equal to it. After a shorter one
        // the share stays pending, and another trip can still complete it while listening lasts.
        if (line_share_tap_ && suspendTime_ && now - *suspendTime_ > lineAwaySeconds) {
            // The state is cleared before the listener runs, so a LINE share started from inside
            // the listener keeps its own flag and listener. The explicit nullptr is needed because
            // a moved-from std::function is left in an unspecified state.
            ListenerFn listener = std::move(lineListener_);
            line_share_tap_ = false;
            lineListener_ = nullptr;
            suspendTime_.reset();
            Event done = lineCompletion();
            app_.print({"share: LINE counts as sent"});
            if (listener) listener(done);
        }
        stopListeningLater();
    } else if (e.type == "applicationExit") {
        stopListeningLater();
    }
}

} // namespace Plugin
