/*
 * Reads an incoming push from JSON text and implements the push service twice, for the desktop and
 * for tests. DesktopPush holds no tags in memory: each change loads the file, edits the object and
 * saves it whole. RecordingPush edits its public tags member and queues tag reads until
 * answerTags. In both, messages reach the handler only after start, while the tag calls work
 * without it.
 */
#include "platform/Push.h"

#include "engine/Files.h"
#include "engine/data/Json.h"

namespace fs = std::filesystem;

namespace platform {

std::optional<PushMessage> pushFromJson(const std::string& text) {
    const auto j = engine::parseJson<nlohmann::json>(text);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto m = j.find("message");
    if (m == j.end() || !m->is_string()) return std::nullopt;
    PushMessage out;
    out.message = m->get<std::string>();
    // A null additionalData counts as absent.
    if (auto d = j.find("additionalData"); d != j.end() && !d->is_null()) out.additionalData = *d;
    return out;
}

DesktopPush::DesktopPush(fs::path within, fs::path folder, std::string fileName)
    : within_(std::move(within)), folder_(std::move(folder)), fileName_(std::move(fileName)) {}

void DesktopPush::start(const std::string& appKey, const std::string& sender, PushHandler handler) {
    appKey_ = appKey;
    sender_ = sender;
    handler_ = std::move(handler);
    started_ = true;
}

// The file functions take a path relative to within_, so the tags path is normalized and expressed
// that way.
std::string DesktopPush::relative() const {
    return tagsPath().lexically_normal().lexically_relative(within_.lexically_normal()).string();
}

nlohmann::json DesktopPush::load() const {
    const auto file = engine::files::read(within_, relative());
    // A file that isn't there or isn't a JSON object reads as an empty set of tags.
    if (file.state != engine::files::State::File) return nlohmann::json::object();
    auto j = engine::parseJson<nlohmann::json>(file.text);
    return !j.is_discarded() && j.is_object() ? j : nlohmann::json::object();
}

void DesktopPush::save(const nlohmann::json& tags) const {
    const fs::path rel = relative();
    fs::path dir;
    // Folders are made one level at a time, outermost first: "a/b/tags.json" makes "a", then
    // "a/b".
    for (const auto& part : rel.parent_path()) engine::files::makeFolder(within_, (dir /= part).string());
    engine::files::WriteSetup setup;
    // Readable and writable by the owner alone.
    setup.mode = 0600;
    engine::files::write(within_, rel.string(), engine::dumpJson(tags, 2), setup);
}

void DesktopPush::getTags(TagsReply reply) {
    if (reply) reply(load());
}

void DesktopPush::deleteTags(const std::vector<std::string>& names) {
    auto tags = load();
    // Erasing a name that isn't there does nothing.
    for (const auto& n : names) tags.erase(n);
    save(tags);
}

void DesktopPush::sendTags(const nlohmann::json& tags) {
    if (!tags.is_object()) return;
    auto all = load();
    // Merges: sent names overwrite, other stored tags stay.
    for (const auto& [k, v] : tags.items()) all[k] = v;
    save(all);
}

void DesktopPush::deliver(const PushMessage& message) {
    if (started_ && handler_) handler_(message);
}

void RecordingPush::start(const std::string& key, const std::string& number, PushHandler handler) {
    calls.push_back("start");
    appKey = key;
    sender = number;
    handler_ = std::move(handler);
    started_ = true;
}

void RecordingPush::getTags(TagsReply reply) {
    calls.push_back("getTags");
    // An empty reply is queued too, and later uses up one answerTags call.
    waiting_.push_back(std::move(reply));
}

bool RecordingPush::answerTags() {
    if (waiting_.empty()) return false;
    // Taken off the queue before the call, because the reply may call getTags again. It gets the
    // tags as they are now, not as they were when asked for.
    auto reply = std::move(waiting_.front());
    waiting_.pop_front();
    if (reply) reply(tags);
    return true;
}

void RecordingPush::deleteTags(const std::vector<std::string>& names) {
    std::string line = "deleteTags ";
    for (size_t i = 0; i < names.size(); ++i) {
        line += (i ? "," : "") + names[i];
        tags.erase(names[i]);
    }
    calls.push_back(line);
}

void RecordingPush::sendTags(const nlohmann::json& sent) {
    // Logged before the type check, so a call with something other than an object is recorded
    // though it changes nothing.
    calls.push_back("sendTags " + sent.dump());
    if (sent.is_object())
        for (const auto& [k, v] : sent.items()) tags[k] = v;
}

void RecordingPush::deliver(const PushMessage& message) {
    // Recorded even before start, when the message itself goes nowhere.
    calls.push_back("deliver");
    if (started_ && handler_) handler_(message);
}

} // namespace platform
