/*
 * Registers the device with the game server, runs the push service and passes local notifications
 * on to localNotification. init sends the stored id, then checks the keys and starts the push
 * service. The server's answer arrives in onAnswer, which takes over the id, replaces the push
 * tags and stores the answer for the next init. Push messages go through alertFor, which decides
 * whether an alert appears.
 */
#include "Plugin/notification/notification.h"

#include "App.h"
#include "Module/library.h"
#include "Module/lua.h"
#include "Module/network.h"
#include "Plugin/notification/localNotification.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"

#include <stdexcept>

namespace Plugin {

namespace {

// The push service's alert for a message: title and text, or nothing.
struct PushAlert {
    std::string title, text;
};

// The first match wins. A message without additional data gets the general title; after that a
// discount comes before actionSelected. Data holding neither shows nothing: {"actionSelected":
// "b1"} gives "ButtonID:b1", while {"x": 1} stays silent.
std::optional<PushAlert> alertFor(const platform::PushMessage& m) {
    if (!m.additionalData) return PushAlert{"OneSignal Message", m.message};
    const auto& data = *m.additionalData;
    if (!data.is_object()) return std::nullopt;
    if (data.contains("discount") && !data["discount"].is_null()) return PushAlert{"Discount!", m.message};
    if (auto a = data.find("actionSelected"); a != data.end() && !a->is_null())
        return PushAlert{"Button Pressed!", "ButtonID:" + lua::tostring(*a)};
    return std::nullopt;
}

} // namespace

notification::notification(App& app) : app_(app) {
    const auto& docs = app.engine().folders.documents;
    push_ = std::make_unique<platform::DesktopPush>(docs, docs / localNotification::folder);
    // The phone's local-notification events: only their names go to the log.
    logLocal_ = makeListener([&app](Event& e) { app.print({"notification:", e.name}); });
    app.require<localNotification>().addEventListener(logLocal_);
}

notification::~notification() {
    // Asking loaded first keeps the destructor from loading localNotification merely to take a
    // listener off it.
    if (app_.loaded<localNotification>()) app_.require<localNotification>().removeEventListener(logLocal_);
}

void notification::init(const nlohmann::ordered_json& settings) {
    // 1. The id of an earlier registration; a file that does not decode counts as absent.
    auto& library = app_.require<Module::library>();
    if (auto text = library.readText(infoFile)) {
        const auto info = engine::parseJson(*text);
        // The id may be stored as a number or as text; tostring makes it text either way.
        if (!info.is_discarded() && info.is_object())
            if (auto i = info.find("id"); i != info.end() && !i->is_null()) id = lua::tostring(*i);
    }
    // 2. The registration goes out before the push service starts.
    nlohmann::ordered_json fields = {{"platform", app_.engine().device().platformName},
                                     {"language", app_.engine().device().language},
                                     {"app_ver", 1}}; // __ver: nothing in the game sets it
    // A device without a stored id sends no id field at all, rather than an empty one.
    if (!id.empty()) fields["id"] = id;
    app_.require<Module::network>().request(
        app_.g.urlBase + "notification/init.php", "POST",
        [this](const Module::NetworkEvent& e) { onAnswer(e.response); }, fields);
    // 3. The keys (never logged).
    const bool object = settings.is_object();
    // The request is already out at this point, so a missing key prevents the push service from
    // starting but not the registration. contains must come before the subscript, because a const
    // json object may not be subscripted with an absent key.
    if (!object || !settings.contains("one_signal_application_key") || settings["one_signal_application_key"].is_null())
        throw std::logic_error("ERROR : one_signal_application_keyが設定されていません");
    if (!settings.contains("google_product_number") || settings["google_product_number"].is_null())
        throw std::logic_error("ERROR : google_product_numberが設定されていません");
    // The number has to be quoted in the settings: "123" passes, a bare 123 throws.
    if (!settings["google_product_number"].is_string())
        throw std::logic_error("ERROR : google_product_numberは文字列にして設定して下さい");
    // 4.
    push_->start(lua::tostring(settings["one_signal_application_key"]),
                 settings["google_product_number"].get<std::string>(),
                 [this](const platform::PushMessage& m) { onPush(m); });
    // Set after start, so that an exception above leaves it false and onAnswer then leaves the
    // push tags alone.
    is_initialized = true;
}

void notification::onAnswer(const std::string& response) {
    const auto answer = engine::parseJson(response);
    // An answer that does not decode, or has no id, changes nothing: the id, the tags and the file
    // stay as they were.
    if (answer.is_discarded() || !answer.is_object()) return;
    auto i = answer.find("id");
    if (i == answer.end() || i->is_null()) return;
    id = lua::tostring(*i);
    if (auto t = answer.find("tags"); t != answer.end() && t->is_object() && is_initialized)
        replaceTags(nlohmann::json(*t));
    // The file holds the whole answer, from which init reads the id back.
    app_.require<Module::library>().writeText(infoFile, engine::dumpJson(answer));
}

void notification::replaceTags(const nlohmann::json& serverTags) {
    // Deletes the current tags before sending the server's. With a and b on the device and b and c
    // from the server, a and b are deleted, then b and c sent; in the reverse order b would be
    // lost. serverTags is copied because the callback may outlast the caller's reference.
    push_->getTags([this, serverTags](const nlohmann::json& current) {
        std::vector<std::string> names;
        if (current.is_object())
            for (const auto& [name, value] : current.items()) names.push_back(name);
        if (!names.empty()) push_->deleteTags(names);
        push_->sendTags(serverTags);
    });
}

void notification::onPush(const platform::PushMessage& message) {
    const auto alert = alertFor(message);
    if (!alert) return;
    app_.engine().showAlert({alert->title, alert->text, {"OK"}, [](int) {}});
}

uint64_t notification::schedule(std::optional<double> seconds, const nlohmann::ordered_json& options) {
    const auto n = app_.require<localNotification>().schedule(seconds, options);
    // When the seconds are missing, the exception passes through before an id is recorded.
    scheduled.push_back(n);
    return n;
}

void notification::cancel(uint64_t) {
    // Planned visits stay announced: nothing in the game cancels one.
}

void notification::removeAll() { app_.print({"removeAll"}); }

} // namespace Plugin
