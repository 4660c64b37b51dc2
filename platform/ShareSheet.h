// The phone's share sheet and LINE's address, in our own form. A share carries a text, links,
// pictures and a service name; its completion reports an action ("sent", "cancelled"). LINE is
// only an address handed over; whether it was sent is for the caller to judge.
// Two implementations: the desktop sheet (an in-game panel with the text, the link and the
// picture, buttons "送信" and "キャンセル"; what is sent goes to an outbox of JSON lines in the
// platform's folder) and a recording double that tests finish by hand.
#pragma once

#include "platform/JsonLines.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Group;
} // namespace engine

namespace platform {

struct ShareRequest {
    std::string service; // "twitter", "share", ...
    std::string message;
    std::vector<std::string> urls;
    std::vector<std::filesystem::path> images; // full paths of pictures that exist
    std::string tags;
};

struct ShareOutcome {
    std::string action;        // "sent" or "cancelled"
    bool limitReached = false; // never true on the desktop
};

using ShareDone = std::function<void(const ShareOutcome&)>;

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Opens the sheet; done is called once, when the player sends or cancels.
    virtual void share(const ShareRequest& request, ShareDone done) = 0;
    // Hands a "line://" (or http) address over to LINE.
    virtual void openLine(const std::string& address) = 0;
};

// For tests: keeps every request and address; finish() completes the oldest open share.
class RecordingShareSheet : public ShareSheet {
public:
    struct Open {
        ShareRequest request;
        ShareDone done;
    };
    void share(const ShareRequest& request, ShareDone done) override {
        open.push_back({request, std::move(done)});
        shared.push_back(request);
    }
    void openLine(const std::string& address) override { lineAddresses.push_back(address); }
    // False when no share is open.
    bool finish(const std::string& action);

    std::vector<ShareRequest> shared; // every request, in order
    std::vector<Open> open;           // not finished yet, oldest first
    std::vector<std::string> lineAddresses;
};

// The desktop sheet: one panel at a time on the engine's stage (a second share while one is
// open is cancelled at once). "送信" appends {time, kind "share", service, message, urls,
// images, tags} to the outbox; a LINE address goes there as {time, kind "line", address}.
class DesktopShareSheet : public ShareSheet {
public:
    static constexpr const char* sendLabel = "送信";
    static constexpr const char* cancelLabel = "キャンセル";

    DesktopShareSheet(engine::Engine& engine, JsonLinesFile outbox);
    ~DesktopShareSheet() override;

    void share(const ShareRequest& request, ShareDone done) override;
    void openLine(const std::string& address) override;

    // The open panel (null when none), and its two buttons, for tests and the headless host.
    engine::Group* panel() const { return panel_.get(); }
    engine::Group* sendButton() const { return send_.get(); }
    engine::Group* cancelButton() const { return cancel_.get(); }
    const JsonLinesFile& outbox() const { return outbox_; }

private:
    void finish(const std::string& action);
    std::shared_ptr<engine::Group> button(engine::Group& parent, const std::string& label, double left, double top,
                                          double width, double height, bool primary);

    engine::Engine& engine_;
    JsonLinesFile outbox_;
    std::shared_ptr<engine::Group> panel_, send_, cancel_;
    ShareRequest request_;
    ShareDone done_;
};

} // namespace platform
