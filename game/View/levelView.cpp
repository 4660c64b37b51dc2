// The cat list page: wallpaper, scroll view, frames behind each row, fifteen cells.
#include "View/levelView.h"

#include "App.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/lua.h"
#include "View/charaPopupView.h"

namespace View {

levelView::page::~page() { remove(); }

void levelView::page::remove() {
    if (removed_) return;
    removed_ = true;
    // The cells stop listening now, while the model is quiet, not inside some later dispatch.
    auto& model = app_.require<Model::charaModel>();
    for (auto& c : cells)
        if (c->listener) model.removeEventListener(c->listener);
    if (group) group->removeSelf();
}

void levelView::page::setCellsEnabled(bool on) {
    cellsEnabled_ = on;
    // A cell that takes no hits lets the tap reach the wallpaper, which swallows it.
    for (auto& c : cells)
        if (c->hit) c->hit->isHitTestable = on;
}

levelView::levelView(App& app) : app_(app) {
    app_.require<Model::charaModel>();
    app_.require<Module::display>();
    app_.require<Module::sound>();
    app_.require<charaPopupView>();
}

std::shared_ptr<levelView::page> levelView::newPage(engine::Group& parent) {
    const auto& g = app_.g;
    std::shared_ptr<page> p(new page(app_));
    p->group = parent.newGroup();
    p->group->name = "levelPage";

    p->background =
        Module::newWallpaper(app_.require<Module::display>(), *p->group, g.ImgDir + "store/background.png", g.W, g.H);

    engine::ScrollViewDef sv;
    sv.left = 0;
    sv.top = scrollTop;
    sv.width = g.W;
    sv.height = g.H - scrollTop - g.SH;
    sv.scrollHeight = sv.height; // the grid's own bottom decides how far it scrolls
    p->scrollView = p->group->newScrollView(sv);
    p->scrollView->name = "scrollView";

    p->grid = p->scrollView->content().newGroup();
    p->grid->name = "grid";
    p->grid->x = gridLeft;
    p->grid->y = gridTop;

    // Frames lie under every cell. A frame is taller than the row pitch, so each one reaches
    // under the next row's frame; the upper rows are drawn on top to keep their cushions whole.
    auto frames = p->grid->newGroup();
    frames->name = "frames";
    auto& list = app_.require<Model::charaModel>().get();
    const int count = static_cast<int>(list.size());
    for (int k = 1; k <= count; ++k) {
        const double left = ((k - 1) % 2) * columnPitch;
        const double top = ((k - 1) / 2) * rowPitch;
        if (k % 2 == 1) {
            // A row's frame lies behind its cells: one for two cats, a single one for the last
            // cat of an odd count.
            const bool pair = k < count;
            auto frame = app_.require<Module::display>().newImage(
                *frames, g.ImgDir + (pair ? "level/frame.png" : "level/frame2.png"));
            if (frame) {
                frames->insert(0, frame);
                frame->name = pair ? "frame" : "frame2";
                frame->x = pair ? columnPitch / 2 + cellWidth / 2 : cellWidth / 2;
                frame->y = top + frameDrop;
                p->frames.push_back(frame);
            }
        }
        addCell(*p, k, left, top);
    }
    // The content's own bottom is the last row's; below it the page scrolls on until that row
    // clears the footer slot and the tab bar.
    const double clearance = tabBarHeight + footerHeight - g.SH + bottomMargin;
    p->scrollView->setScrollHeight(p->scrollView->scrollHeight() + clearance);
    return p;
}

void levelView::addCell(page& p, int id, double left, double top) {
    auto c = std::make_shared<cell>();
    c->id = id;
    c->group = p.grid->newGroup();
    c->group->name = "cell" + std::to_string(id);
    c->group->x = left;
    c->group->y = top;

    const Model::chara* record = app_.require<Model::charaModel>().getFromId(id);
    setPicture(*c, record && record->opened);

    engine::RectDef hitDef;
    hitDef.width = cellWidth;
    hitDef.height = cellHeight;
    c->hit = c->group->newRect(hitDef);
    c->hit->name = "hit";
    c->hit->isVisible = false;
    c->hit->isHitTestable = true;

    App& app = app_;
    c->hit->on("tap", [&app, id](engine::TouchEvent&) {
        if (Model::chara* r = app.require<Model::charaModel>().getFromId(id)) {
            app.require<charaPopupView>().newPopup(*r);
            auto& s = app.require<Module::sound>();
            s.play(s.btn);
        }
        return true;
    });

    std::weak_ptr<cell> weak = c;
    c->listener = makeListener([this, weak](Event& e) {
        if (e.name != "chara-set") return;
        auto self = weak.lock();
        if (!self || !self->group || self->group->removed()) return;
        if (!e.has("id") || lua::tonumber(e.fields["id"]) != static_cast<double>(self->id)) return;
        // A cell never returns to the lock picture.
        if (self->locked && e.has("data") && e.fields["data"].is_object() &&
            lua::truthy(e.fields["data"].value("opened", nlohmann::ordered_json())))
            setPicture(*self, true);
    });
    app_.require<Model::charaModel>().addEventListener(c->listener);
    p.cells.push_back(std::move(c));
}

void levelView::setPicture(cell& c, bool opened) {
    std::string path = app_.g.ImgDir + "level/lockCat.png";
    if (opened)
        if (const Model::chara* r = app_.require<Model::charaModel>().getFromId(c.id)) path = r->icon;
    if (c.picture) c.picture->removeSelf();
    c.picture = app_.require<Module::display>().newImage(*c.group, path);
    c.locked = !opened;
    if (!c.picture) return;
    c.picture->name = opened ? "icon" : "lock";
    // Under the hit area, whatever came first.
    c.group->insert(0, c.picture);
    const double w = c.picture->width();
    const double s = w > 0 ? pictureWidth / w : 1;
    c.picture->xScale = s;
    c.picture->yScale = s;
    c.picture->x = cellWidth / 2;
    c.picture->y = cellHeight / 2 + pictureDrop;
}

} // namespace View
