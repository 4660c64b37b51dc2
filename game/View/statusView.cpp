// The status page. Positions on the sheet follow the boxes its picture draws (sheet-local
// content units, top-left origin).
#include "View/statusView.h"

#include "App.h"
#include "Module/sound.h"
#include "Model/resultModel.h"
#include "Model/scoreModel.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/lua.h"
#include "Module/number.h"
#include "Module/textutil.h"
#include "engine/Engine.h"

#include <cmath>

namespace View {

namespace {

struct Box {
    double left, top, width, height;
};

// The first row's value plate; the others follow rowPitch below.
constexpr Box kFirstRow{300, 103, 256, 44};
constexpr double kValueInset = 4; // off the plate's right end
// Tap boxes in sheet units: the review box ends at 608, the share boxes start at 630 and lie side
// by side with 20 between them.
constexpr Box kReview{135, 518, 370, 90}, kTwitter{30, 630, 280, 90}, kLine{330, 630, 280, 90};

// Shows no decimals. The two score rows floor their value first, so 1999.7 counts as 1999 and is
// not rounded up.
std::string whole(double v) { return Module::number::format(v, 0); }

} // namespace

// --- page ----------------------------------------------------------------------------------

statusView::page::~page() { remove(); }

void statusView::page::remove() {
    // The flag lets drop() and the destructor both come through here, with the listener taken off
    // the two models just once.
    if (removed_) return;
    removed_ = true;
    app_.require<Model::scoreModel>().removeEventListener(listener_);
    app_.require<Model::resultModel>().removeEventListener(listener_);
}

// Unlike remove(), which only ends the listening, this also takes the page's objects off the
// screen. The destructor does not do that, so the holder has to call drop() for it.
void statusView::page::drop() {
    remove();
    if (group) group->removeSelf();
}

// Builds the page from back to front: wallpaper, scroll view, sheet, then the value texts and tap
// areas on the sheet. Rows start empty and are filled by model events that arrive after this.
std::shared_ptr<engine::Group> statusView::page::create(engine::Group& parent) {
    const auto& g = app_.g;
    auto& display = app_.require<Module::display>();
    group = parent.newGroup();
    group->name = "statusPage";

    background = Module::newWallpaper(display, *group, g.ImgDir + "store/background.png", g.W, g.H);

    engine::ScrollViewDef sv;
    sv.top = scrollTop;
    sv.width = g.W;
    // The window starts at scrollTop and stops g.SH short of the screen's height.
    sv.height = g.H - scrollTop - g.SH;
    scrollView = group->newScrollView(sv);
    scrollView->name = "scrollView";

    contents = scrollView->content().newGroup();
    contents->name = "contents";
    contents->x = (g.W - sheetWidth) / 2;
    contents->y = g.SH;
    // A missing sheet picture leaves out only the picture; rows and areas are placed by the
    // constants, not by its size.
    if (auto sheet = display.newImage(*contents, g.ImgDir + "status/status.png")) sheet->name = "sheet";
    // The scroll height counts from the content's top, so the sheet's own offset is part of it.
    scrollView->setScrollHeight(contents->y + sheetHeight + bottomClearance);

    for (size_t i = 0; i < rowCount; ++i) {
        engine::TextDef def;
        def.text = "";
        def.size = valueSize;
        def.bold = true;
        def.color = {0, 0, 0, 255};
        auto t = contents->newText(def);
        t->name = "row" + std::to_string(i + 1);
        // Anchored at the right end and mid-height, x is the text's right edge: 300 + 256 - 4 =
        // 552. The first row's y is 103 + 22 = 125.
        t->setAnchor(1, 0.5);
        t->x = kFirstRow.left + kFirstRow.width - kValueInset;
        t->y = kFirstRow.top + kFirstRow.height / 2 + static_cast<double>(i) * rowPitch;
        rows[i] = t;
    }

    // The tap handlers hold the view and the app, not the page, so the page's objects must not be
    // tapped after the view is gone.
    statusView& owner = owner_;
    App& app = app_;
    reviewArea = Module::newHitArea(*contents, kReview.left, kReview.top, kReview.width, kReview.height);
    reviewArea->name = "review";
    reviewArea->on("tap", [&owner, &app](engine::TouchEvent&) {
        auto& s = app.require<Module::sound>();
        s.play(s.btn);
        owner.dispatchEvent(Event("statusView-review"));
        return true;
    });

    auto shareButton = [&](const char* name, const Box& box) {
        // A string of its own for the handler to copy; it becomes the event's "type", "twitter" or
        // "line".
        const std::string type = name;
        auto b = app.require<Module::btn>().newHiddenRect(
            *contents, box.left, box.top, box.width, box.height, [&owner, type](engine::TouchEvent&) {
                owner.dispatchEvent(Event("statusView-share", {{"type", type}}));
                return true;
            });
        b->name = name;
        return b;
    };
    twitter = shareButton("twitter", kTwitter);
    line = shareButton("line", kLine);
    return group;
}

// Lays one medal per record, left to right and then down. Anything but an array yields an empty
// group, never null, so the caller can place or remove the result without a check.
std::shared_ptr<engine::Group> statusView::page::newResultGrid(const nlohmann::ordered_json& list, double top) {
    auto grid = contents->newGroup();
    grid->name = "results";
    if (!list.is_array()) return grid;
    const double left = (sheetWidth - (gridColumns - 1) * gridPitchX - 90) / 2; // the 90-wide medals, centred
    App& app = app_;
    int i = 0;
    for (const auto& record : list) {
        const std::string name = record.is_object() && record.contains("name") ? lua::tostring(record["name"]) : "";
        // Remainder and whole division give column and row: with five columns, medal 7 would stand
        // in column 2 of row 1, both counted from 0.
        auto medal = app.require<Module::display>().newImage(*grid, app.g.ImgDir + "results/icon.png",
                                                             left + (i % gridColumns) * gridPitchX,
                                                             top + (i / gridColumns) * gridPitchY);
        // Counted before the null check, so a medal whose picture fails leaves a gap and the
        // others keep their places.
        ++i;
        if (!medal) continue;
        // The slot is shared so that every copy of the handler sees the same popup, and weak so
        // that it does not keep a closed popup alive.
        auto open = std::make_shared<std::weak_ptr<engine::Group>>();
        medal->on("tap", [&app, name, open](engine::TouchEvent&) {
            // While this medal's popup is up another tap is only swallowed. Removal is checked
            // too, because a popup taken off the screen may still be held somewhere.
            if (auto shown = open->lock(); shown && !shown->removed()) return true;
            *open = showCondition(app, name);
            return true;
        });
    }
    return grid;
}

// Puts plain left-aligned lines on the sheet with the same pitch as the value rows; an empty list
// gives an empty group.
std::shared_ptr<engine::Group> statusView::page::newTextRows(const std::vector<std::string>& lines, double top) {
    auto group = contents->newGroup();
    group->name = "textRows";
    for (size_t i = 0; i < lines.size(); ++i) {
        engine::TextDef def;
        def.text = lines[i];
        def.left = textRowLeft;
        def.top = top + static_cast<double>(i) * rowPitch;
        def.size = valueSize;
        def.bold = true;
        def.color = {0, 0, 0, 255};
        group->newText(def);
    }
    return group;
}

// An achievement's condition above everything: a half-dark veil that swallows taps, a panel with
// the title, the condition and a close icon.
std::shared_ptr<engine::Group> statusView::showCondition(App& app, const std::string& name) {
    const auto& g = app.g;
    // The popup hangs on the stage and not on the page, so it lies above the tab's content, and
    // dropping the page does not close it.
    auto popup = app.engine().stage().newGroup();
    popup->name = "resultPopup";
    Module::createBlackFilter(0, 0, g.W, g.H, *popup, engine::Color{0, 0, 0, resultVeilAlpha})->name = "veil";
    engine::RoundedRectDef panel;
    panel.width = 520;
    panel.height = 300;
    panel.left = (g.W - panel.width) / 2;
    panel.top = (g.H - panel.height) / 2;
    panel.radius = 24;
    panel.fill = {255, 250, 238, 255};
    panel.stroke = {74, 46, 35, 255};
    panel.strokeWidth = 4;
    popup->newRoundedRect(panel)->name = "panel";
    // Both texts are placed by x and y on the screen's middle. A wrap of 0 is for the one-line
    // title; the condition gets the panel's width less 60.
    auto label = [&](const std::string& text, double size, double cy, double wrap) {
        engine::TextDef def;
        def.text = text;
        def.size = size;
        def.bold = true;
        def.color = {74, 46, 35, 255};
        def.width = wrap;
        def.align = engine::TextAlign::Center;
        auto t = popup->newText(def);
        t->x = g.W / 2;
        t->y = cy;
        return t;
    };
    label("開放条件", 34, panel.top + 60, 0)->name = "title";
    auto condition = label(name, 28, panel.top + 180, panel.width - 60);
    condition->name = "condition";
    // The box is 460 x 150 around a centre 180 below the panel's top, so it spans 105 to 255 of
    // the panel's 300 and stays under the title.
    Module::fitText(*condition, panel.width - 60, 150);
    // The close handler belongs to a child of the popup; a strong pointer in it would make a cycle
    // and the popup would never be freed.
    std::weak_ptr<engine::Group> weak = popup;
    if (auto close = app.require<Module::display>().newImage(*popup, g.ImgDir + "icons/close_icon.png",
                                                             panel.left + panel.width - 70, panel.top + 10)) {
        close->name = "close";
        close->on("tap", [weak](engine::TouchEvent&) {
            if (auto p = weak.lock()) p->removeSelf();
            return true;
        });
    }
    return popup;
}

void statusView::page::setRow(size_t index, const std::string& text) {
    // The index must be below rowCount. A row is null until create() has run, and a figure that
    // comes earlier is dropped here.
    auto& t = rows[index];
    if (!t || t->text() == text) return; // the same figure again: nothing to draw anew
    // An earlier long number may have shrunk the font, so each new text starts from full size
    // before it is fitted to 248 x 44.
    t->setFontSize(valueSize);
    t->setText(text);
    // Anchored at its right end, it stays right-aligned; a long number steps down to its plate.
    Module::fitText(*t, kFirstRow.width - 2 * kValueInset, kFirstRow.height);
}

void statusView::page::onModel(Event& e) {
    if (removed_) return;
    // Each event fills one row of the sheet, top to bottom from 0. Row 5 is a difference: 12
    // visits with an "Atack" count of 5 show 7.
    const std::string& n = e.name;
    if (n == "score-setTotal") setRow(0, whole(std::floor(e.number("totalScore"))));
    else if (n == "score-setMax") setRow(1, whole(std::floor(e.number("maxScore"))));
    else if (n == "score-setStartedDate") setRow(2, Module::date_cast(e.text("startedDate")));
    else if (n == "score-setTotalTap") setRow(3, whole(e.number("totalTap")));
    else if (n == "score-setTotalEnemy") setRow(4, whole(e.number("totalEnemy")));
    else if (n == "score-setTotalEnemyAtack") setRow(5, whole(e.number("totalEnemy") - e.number("totalEnemyAtack")));
    else if (n == "score-setTotalSpNum") setRow(6, whole(e.number("setTotalSpNum")));
    else if (n == "score-setTotalRejectIdol") setRow(7, whole(e.number("totalRejectIdol")));
    // "result-get" and everything else: nothing to show.
}

// --- module --------------------------------------------------------------------------------

statusView::statusView(App& app) : app_(app) {
    app_.require<Module::display>();
    app_.require<Module::btn>();
    app_.require<Module::sound>();
    app_.require<Model::scoreModel>();
    app_.require<Model::resultModel>();
}

// The page listens from here on but has no display objects until its create() is called.
std::shared_ptr<statusView::page> statusView::newPage() {
    std::shared_ptr<page> p(new page(*this, app_));
    std::weak_ptr<page> weak = p;
    // The page owns this listener, so a strong pointer back would keep the page alive for good and
    // its destructor would never take the listener off the models.
    p->listener_ = makeListener([weak](Event& e) {
        if (auto self = weak.lock()) self->onModel(e);
    });
    app_.require<Model::scoreModel>().addEventListener(p->listener_);
    app_.require<Model::resultModel>().addEventListener(p->listener_);
    return p;
}

} // namespace View
