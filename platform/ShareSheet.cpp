/*
 * Shows a share panel on the stage and records the outcome as a line in an outbox file. share
 * builds veil, card and two buttons and keeps the request and its callback; a tap on a button
 * leads to finish, which writes the line, takes the panel down and reports back. panel_ doubles as
 * the "sheet is open" flag, so share refuses and finish does nothing according to it.
 * RecordingShareSheet instead lets its caller finish the shares held in a list.
 */
#include "platform/ShareSheet.h"

#include "engine/Engine.h"

#include <algorithm>

namespace platform {

namespace {

constexpr engine::Color kInk{74, 46, 35, 255};
constexpr engine::Color kCard{255, 250, 240, 255};
constexpr engine::Color kBorder{216, 185, 138, 255};
constexpr engine::Color kLink{40, 110, 190, 255};
// kInner is the width left for contents: 560 less 28 on either side, 504.
constexpr double kCardW = 560, kPad = 28, kInner = kCardW - 2 * kPad;
constexpr double kPictureMaxH = 260;
constexpr double kButtonW = 236, kButtonH = 84;
constexpr size_t kMessageMaxBytes = 2000; // a longer text is cut on the panel, never in the outbox

std::string serviceTitle(const std::string& service) {
    if (service == "twitter") return "Twitterでシェア";
    if (service == "line") return "LINEで送る";
    return "シェア";
}

// Cut at a character boundary, so the panel never draws half a UTF-8 sequence.
std::string cut(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // end is the first byte left out. If it continues a character, the cut moves back to that
    // character's start: with three-byte characters and a limit of 4, three bytes stay. The
    // ellipsis comes on top of the limit.
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// Takes the event and does nothing with it; for the veil behind the card.
bool swallow(engine::TouchEvent&) { return true; }

} // namespace

bool RecordingShareSheet::finish(const std::string& action) {
    if (open.empty()) return false;
    // Taken out of the list before the callback runs, so the callback can change the list.
    Open first = std::move(open.front());
    open.erase(open.begin());
    if (first.done) first.done({action, false});
    return true;
}

// Keeps a reference to the engine, which must outlive the sheet.
DesktopShareSheet::DesktopShareSheet(engine::Engine& engine, JsonLinesFile outbox)
    : engine_(engine), outbox_(std::move(outbox)) {}

DesktopShareSheet::~DesktopShareSheet() {
    // The button handlers hold this, so an open panel has to leave with the sheet. The pending
    // callback isn't called.
    if (panel_) panel_->removeSelf();
}

std::shared_ptr<engine::Group> DesktopShareSheet::button(engine::Group& parent, const std::string& label, double left,
                                                         double top, double width, double height, bool primary) {
    auto g = parent.newGroup();
    g->name = label;
    engine::RoundedRectDef face;
    face.left = left;
    face.top = top;
    face.width = width;
    face.height = height;
    face.radius = 20;
    face.fill = primary ? engine::Color{92, 180, 235, 255} : engine::Color{200, 196, 190, 255};
    face.stroke = kInk;
    face.strokeWidth = 3;
    g->newRoundedRect(face);
    engine::TextDef t;
    t.text = label;
    t.size = 30;
    t.bold = true;
    t.color = primary ? engine::Color{255, 255, 255, 255} : kInk;
    t.left = left;
    t.width = width;
    t.align = engine::TextAlign::Center;
    auto text = g->newText(t);
    // The text's height is known only once it exists, so it is centred afterwards: a text 36 high
    // on a button 84 high starts 24 below the top.
    text->setTopLeft(left + (width - text->width()) / 2, top + (height - text->height()) / 2);
    return g;
}

void DesktopShareSheet::share(const ShareRequest& request, ShareDone done) {
    if (panel_) {
        // One sheet at a time, as on a phone: the newer share does not open.
        if (done) done({"cancelled", false});
        return;
    }
    // Copied, because finish needs it when the button is tapped, long after this call.
    request_ = request;
    done_ = std::move(done);
    const double W = engine_.contentWidth(), H = engine_.contentHeight();

    panel_ = engine_.stage().newGroup();
    panel_->name = "shareSheet";
    engine::RectDef veil;
    veil.width = W;
    veil.height = H;
    veil.fill = {0, 0, 0, 170};
    auto v = panel_->newRect(veil);
    v->on("tap", swallow);
    v->on("touch", swallow);

    auto card = panel_->newGroup();
    card->name = "card";
    engine::RoundedRectDef back;
    back.width = kCardW;
    back.radius = 28;
    back.fill = kCard;
    back.stroke = kBorder;
    back.strokeWidth = 4;
    // Its height is known once the contents are laid out: a placeholder now, sized below.
    auto plate = card->newRoundedRect(back);

    // y is the top of the next item; each one laid out adds its height and a gap, and at the end y
    // is the card's height.
    double y = kPad;
    engine::TextDef title;
    title.text = serviceTitle(request.service);
    title.size = 34;
    title.bold = true;
    title.color = kInk;
    title.left = kPad;
    title.top = y;
    title.width = kInner;
    title.align = engine::TextAlign::Center;
    y += card->newText(title)->height() + 18;

    for (const auto& file : request.images) {
        engine::ImageDef pic;
        pic.path = file.string();
        auto image = card->newImage(pic);
        // A picture that can't be had is skipped and the next one is tried.
        if (!image) continue;
        // Fits width and height without ever enlarging: 1008 by 400 gives factors 0.5 and 0.65, so
        // it becomes 504 by 200. The max guards against dividing by zero.
        const double scale =
            std::min({kInner / std::max(1.0, image->width()), kPictureMaxH / std::max(1.0, image->height()), 1.0});
        image->setSize(image->width() * scale, image->height() * scale);
        image->setTopLeft(kPad + (kInner - image->width()) / 2, y);
        y += image->height() + 18;
        break; // the first picture is the one a sheet shows
    }

    engine::TextDef message;
    message.text = cut(request.message, kMessageMaxBytes);
    message.size = 26;
    message.color = kInk;
    message.left = kPad;
    message.top = y;
    message.width = kInner;
    // An empty message takes no room, but its definition is still needed as the pattern for the
    // links.
    if (!message.text.empty()) y += card->newText(message)->height() + 12;

    for (const auto& url : request.urls) {
        if (url.empty()) continue;
        engine::TextDef link = message;
        link.text = cut(url, 400);
        link.size = 22;
        link.color = kLink;
        link.top = y;
        y += card->newText(link)->height() + 8;
    }
    y += 16;
    cancel_ = button(*card, cancelLabel, kPad, y, kButtonW, kButtonH, false);
    // Right-aligned at 560 - 28 - 236 = 296, which leaves 32 between the buttons.
    send_ = button(*card, sendLabel, kCardW - kPad - kButtonW, y, kButtonW, kButtonH, true);
    y += kButtonH + kPad;
    plate->setSize(kCardW, y);
    plate->setTopLeft(0, 0);
    card->x = (W - kCardW) / 2;
    // Centred, but the top stays at least 20 down when the card is taller than the content.
    card->y = std::max(20.0, (H - y) / 2);

    send_->on("tap", [this](engine::TouchEvent&) {
        finish("sent");
        return true;
    });
    cancel_->on("tap", [this](engine::TouchEvent&) {
        finish("cancelled");
        return true;
    });
}

void DesktopShareSheet::finish(const std::string& action) {
    // Ignores a second tap that arrives after the sheet was closed.
    if (!panel_) return;
    if (action == "sent") {
        nlohmann::json images = nlohmann::json::array();
        // The outbox gets file names without their folders.
        for (const auto& f : request_.images) images.push_back(f.filename().string());
        const bool written = appendJsonLine(outbox_, {{"time", engine_.clock.wallEpoch()},
                                                      {"kind", "share"},
                                                      {"service", request_.service},
                                                      {"message", request_.message},
                                                      {"urls", request_.urls},
                                                      {"images", images},
                                                      {"tags", request_.tags}});
        // A share that could not be kept did not go out.
        if (!written) return finish("cancelled");
    }
    // The panel goes first: the completion may open the next share.
    auto panel = std::move(panel_);
    send_.reset();
    cancel_.reset();
    // Removed after this tap's dispatch is over, so the button being tapped stays alive.
    engine_.timers.after(0, [panel](engine::TimerEvent&) { panel->removeSelf(); });
    // Hidden at once, since the removal waits for the timer.
    panel->isVisible = false;
    ShareDone done = std::move(done_);
    // Cleared before the call: the callback may open a new share, whose own callback must not be
    // wiped afterwards.
    done_ = nullptr;
    if (done) done({action, false});
}

// Needs no panel: the line is written at once, with kind "line" to tell it from a share.
void DesktopShareSheet::openLine(const std::string& address) {
    appendJsonLine(outbox_, {{"time", engine_.clock.wallEpoch()}, {"kind", "line"}, {"address", address}});
}

} // namespace platform
