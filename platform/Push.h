// The phone's push service, in our own form. The game starts it with its registration keys
// (settings, held here and never written or logged), reads, deletes and sends the device's tags,
// and hears incoming messages through one handler. Two implementations: DesktopPush keeps the
// tags in a JSON file of the platform's data folder and takes incoming messages that a second
// start of the binary hands over (deliver); RecordingPush is the test double that records every
// call and answers a tag read only when the test says so.
#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PushMessage {
    std::string message;
    std::optional<nlohmann::json> additionalData; // none: the message came without any
};
using PushHandler = std::function<void(const PushMessage&)>;
using TagsReply = std::function<void(const nlohmann::json& tags)>; // an object: name -> value

// An incoming push as the command line hands it over: {"message": text, "additionalData": {...}}.
// Nothing when the text is not such an object (too deep, not JSON, no text message).
std::optional<PushMessage> pushFromJson(const std::string& text);

class PushService {
public:
    virtual ~PushService() = default;
    virtual void start(const std::string& appKey, const std::string& sender, PushHandler handler) = 0;
    virtual bool started() const = 0;
    // The device's current tags, told to reply (at once or later, always on the caller's thread).
    virtual void getTags(TagsReply reply) = 0;
    virtual void deleteTags(const std::vector<std::string>& names) = 0;
    virtual void sendTags(const nlohmann::json& tags) = 0;
    // An incoming message; ignored until the service was started.
    virtual void deliver(const PushMessage& message) = 0;
};

class DesktopPush : public PushService {
public:
    // The tags file lives at folder/fileName; within is the folder no path may leave.
    DesktopPush(std::filesystem::path within, std::filesystem::path folder, std::string fileName = "push_tags.json");

    void start(const std::string& appKey, const std::string& sender, PushHandler handler) override;
    bool started() const override { return started_; }
    void getTags(TagsReply reply) override;
    void deleteTags(const std::vector<std::string>& names) override;
    void sendTags(const nlohmann::json& tags) override;
    void deliver(const PushMessage& message) override;

    std::filesystem::path tagsPath() const { return folder_ / fileName_; }

private:
    nlohmann::json load() const;
    void save(const nlohmann::json& tags) const;
    std::string relative() const;

    std::filesystem::path within_, folder_;
    std::string fileName_;
    std::string appKey_, sender_; // only held: a desktop has no push network to show them to
    PushHandler handler_;
    bool started_ = false;
};

class RecordingPush : public PushService {
public:
    void start(const std::string& appKey, const std::string& sender, PushHandler handler) override;
    bool started() const override { return started_; }
    void getTags(TagsReply reply) override;
    void deleteTags(const std::vector<std::string>& names) override;
    void sendTags(const nlohmann::json& tags) override;
    void deliver(const PushMessage& message) override;

    // Answers the oldest tag read with tags; false when none waits.
    bool answerTags();
    std::vector<std::string> calls; // "start", "getTags", "deleteTags a,b", "sendTags {...}", "deliver"
    std::string appKey, sender;
    nlohmann::json tags = nlohmann::json::object(); // the device's tags as the calls left them

private:
    std::deque<TagsReply> waiting_;
    PushHandler handler_;
    bool started_ = false;
};

} // namespace platform
