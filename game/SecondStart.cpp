/*
 * Turns a second start's request into JSON text with a single key and, in the running game, reads
 * such text back and acts on it. The listener registers its poll with the engine when built; each
 * poll drains the socket and handles the messages in the order received. The builders and the
 * reader must agree on the key names.
 */
#include "SecondStart.h"

#include "App.h"
#include "Plugin/notification/notification.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"
#include "platform/Push.h"

namespace SecondStart {

std::string frontMessage() { return nlohmann::json{{"front", true}}.dump(); }

std::string openMessage(const std::string& url) {
    // With replace, bytes that are not valid UTF-8 become U+FFFD; the default handler would throw
    // on them.
    return nlohmann::json{{"open", url}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> pushMessage(const std::string& pushJson) {
    if (!platform::pushFromJson(pushJson)) return std::nullopt;
    const auto push = engine::parseJson<nlohmann::json>(pushJson);
    return nlohmann::json{{"push", push}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

listener::listener(App& app, std::unique_ptr<platform::InstanceListener> socket)
    : app_(app), socket_(std::move(socket)) {
    poll_ = app_.engine().addOutsidePoll([this] { poll(); });
}

// The registered callback captures this, so it has to go before the object does.
listener::~listener() { app_.engine().removeOutsidePoll(poll_); }

void listener::poll() {
    if (!socket_) return;
    for (const auto& m : socket_->poll()) take(m);
}

void listener::take(const std::string& message) {
    const auto j = engine::parseJson<nlohmann::json>(message);
    if (!j.is_discarded() && j.is_object()) {
        // The size test refuses mixed messages: {"front": true, "open": "x"} fits no branch and is
        // dropped.
        if (auto front = j.find("front"); front != j.end() && *front == true && j.size() == 1) {
            app_.print({"second start: to the front"});
            app_.engine().raise();
            return;
        }
        if (auto open = j.find("open"); open != j.end() && open->is_string() && j.size() == 1) {
            app_.print({"second start: open"});
            app_.engine().raise();
            app_.engine().openWith(open->get<std::string>());
            return;
        }
        // A push that pushFromJson can't read falls through to the log line below.
        if (auto push = j.find("push"); push != j.end() && j.size() == 1)
            if (auto m = platform::pushFromJson(push->dump())) {
                app_.print({"second start: push"});
                app_.require<Plugin::notification>().push().deliver(*m);
                return;
            }
    }
    app_.print({"second start: a message of no known kind, dropped"});
}

} // namespace SecondStart
