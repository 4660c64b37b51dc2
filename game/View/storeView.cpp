// The store page and its item popup. Positions inside a banner or card follow the boxes its
// picture draws (card-local content units, top-left origin).
#include "View/storeView.h"

#include "App.h"
#include "Module/sound.h"
#include "Model/reward.h"
#include "Model/spModel.h"
#include "Model/stageModel.h"
#include "Model/store_model.h"
#include "Model/ticketModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/btn.h"
#include "Module/lua.h"
#include "Module/number.h"
#include "engine/Engine.h"

#include <algorithm>

namespace View {

namespace {

// A box of a picture: left, top, width, height.
struct Box {
    // Boxes are relative to their own picture, so drawing code adds that picture's left and top.
    // Texts, numbers and pictures are placed by cx and cy, tap areas by left and top.
    double left, top, width, height;
    double cx() const { return left + width / 2; }
    double cy() const { return top + height / 2; }
};

// Both lefts centre their pictures on a page 640 wide: (640 - 620) / 2 = 10 and (640 - 600) / 2 =
// 20.
constexpr double kBannerLeft = 10; // the 620-wide banners
constexpr double kCardLeft = 20;   // the 600-wide cards and rows

// Fever-bell banner (620 x 280).
constexpr Box kFeverCount{380, 192, 170, 66};
// Teaser banner (620 x 140) and what lies under it.
constexpr Box kSpHeld{290, 76, 110, 52}, kSpLimit{440, 76, 110, 52};
// The card is 150 high, so it ends at 140 + 150 = 290, exactly where the first case row begins.
// Moving one of the two means moving the other.
constexpr double kNextTeaserTop = 140; // the next-teaser card (600 x 150), under the banner
constexpr double kFirstCaseTop = 290;  // the first case row (600 x 130)
// Relative to the next-teaser card, not to the banner: code adds kCardLeft and kNextTeaserTop. The
// buy area thus starts at x 20 + 410 = 430, y 140 + 46 = 186 in the teaser area.
constexpr Box kTeaserName{150, 16, 250, 50}, kTeaserPrice{150, 74, 250, 58}, kTeaserBuy{410, 46, 170, 60};
constexpr Box kCaseImage{16, 10, 110, 110}, kCaseName{140, 12, 270, 48}, kCasePrice{140, 66, 270, 52},
    kCaseBuy{420, 36, 150, 60};
// Promoted-app card (620 x 200).
constexpr double kRewardHeight = 200;
constexpr Box kRewardImage{18, 18, 124, 124}, kRewardName{150, 18, 172, 112}, kRewardGet{340, 18, 260, 90},
    kRewardPrice{330, 112, 270, 76};
// Used for the promoted app's price only; the other texts keep the default ink colour.
constexpr engine::Color kPriceRed{214, 48, 49, 255};
// Tool banner (620 x 370).
constexpr Box kStageIcon{29, 91, 150, 150}, kStageName{200, 84, 400, 48}, kStageDetail{200, 136, 400, 142},
    kStagePrice{200, 290, 200, 60}, kStageBuy{420, 290, 170, 60};
constexpr double kStageDetailWrap = 380; // inside the 400-wide plate, off its borders
// Item popup card (560 x 680).
constexpr double kPopupWidth = 560, kPopupHeight = 680;
constexpr Box kPopupImage{210, 105, 140, 140}, kPopupName{40, 256, 480, 50}, kPopupDetail{24, 310, 512, 160},
    kPopupClose{460, 0, 100, 100};
constexpr double kPopupTextMargin = 12; // between a popup's text and its plate's edges
// The cost and gold boxes belong to one card picture each. openPopup picks picture, cost box and
// gold box by the same test, and they must change together.
constexpr Box kTeaserCost{150, 480, 310, 52}, kTeaserGold{35, 535, 490, 140}; // popup3.png
// popup.png: the price between its plate's label and unit.
constexpr Box kOtherCost{372, 535, 128, 70}, kOtherGold{30, 500, 240, 140};

// Only the exact text "success" counts; an event with another result is treated as a failure.
bool isSuccess(const Event& e) { return e.text("result") == "success"; }

} // namespace

// --- page ----------------------------------------------------------------------------------

storeView::page::~page() { remove(); }

void storeView::page::destroy() {
    // The flag is set before the work starts, so the destructor's later pass, or a call that comes
    // back here meanwhile, ends at once.
    if (destroyed_) return;
    destroyed_ = true;
    // Empty when the page ends before newPage has subscribed it. One listener serves all three
    // models, so it has to be taken off each of them.
    if (listener_) {
        app_.require<Model::ticketModel>().removeEventListener(listener_);
        app_.require<Model::spModel>().removeEventListener(listener_);
        app_.require<Model::stageModel>().removeEventListener(listener_);
    }
    // Its popup goes with it, and with the popup the flag that refuses a second one: a store
    // opened again must not find itself locked.
    if (lastPopup) owner_.closePopup(lastPopup, false);
}

// Listening stops before the display goes, so no model event can draw into a group that has left
// the screen.
void storeView::page::remove() {
    destroy();
    if (group) group->removeSelf();
}

void storeView::page::onModel(Event& e) {
    // An event may still reach the page after destroy, for instance when destroy runs during a
    // dispatch; it must not draw then.
    if (destroyed_) return;
    storeView& v = owner_;
    const std::string& n = e.name;
    // Each drawing branch first checks that its field is present. An event without it leaves the
    // last drawing as it was.
    if (n == "ticket-get") {
        if (e.has("ticket")) v.drawFeverCount(*this, e.fields["ticket"]);
    } else if (n == "sp-getItems") {
        if (e.has("data")) v.drawTeasers(*this, e.fields["data"]);
    } else if (n == "stage-get") {
        if (e.has("data")) v.drawStage(*this, e.fields["data"]);
    } else if (n == "sp-buy") {
        // The popup stays open and asks the price of the teaser after it (the last one keeps
        // its price).
        if (isSuccess(e) && lastPopup && !lastPopup->removed() && e.has("nextCost") && lastPopup->cost) {
            // The item's cost and the shown text change together. Without nextCost in the event,
            // both keep the price they had.
            lastPopup->item.cost = e.number("nextCost");
            lastPopup->cost->setText(Module::number::format(lastPopup->item.cost, 0));
        }
    } else if (n == "spbox-buy") {
        // Success closes the popup with the button sound; a failure leaves it open and shows
        // nothing here. If the player has already closed it, closePopup returns early and no sound
        // is played.
        if (isSuccess(e) && lastPopup) v.closePopup(lastPopup, true);
    } else if (n == "stage-buy") {
        const std::string reason = e.text("reason");
        // The popup closes before the notice appears, and the card is then redrawn from the
        // event's own list, so it moves on to the next tool not yet owned. The failure branches
        // below leave the popup open, and a reason they don't list shows no notice.
        if (isSuccess(e)) {
            if (lastPopup) v.closePopup(lastPopup, true);
            v.alert("ねこつまみを増強したよ！");
            if (e.has("stages")) v.drawStage(*this, e.fields["stages"]);
        } else if (reason == "cost") {
            v.alert("お金が足りないよ〜");
        } else if (reason == "opened") {
            v.alert("既に解放済みです");
        } else if (reason == "locked") {
            v.alert("このねこつまみはまだ買えないみたい");
        }
    }
}

// --- module --------------------------------------------------------------------------------

storeView::storeView(App& app) : app_(app) {
    // The results are dropped here: the methods below ask the app for each module again at the
    // moment they use it.
    app_.require<Module::display>();
    app_.require<Module::number>();
    app_.require<Module::btn>();
    app_.require<Module::sound>();
    app_.require<Model::ticketModel>();
    app_.require<Model::spModel>();
    app_.require<Model::stageModel>();
    app_.require<Model::store_model>();
    app_.require<Model::reward>();
}

// An open item popup hangs on the engine's stage, outside every page group, so it has to be taken
// down explicitly.
storeView::~storeView() { remove(); }

std::shared_ptr<storeView::page> storeView::newPage(engine::Group& parent) {
    const auto& g = app_.g;
    // The page's constructor is private and open to this class as a friend. std::make_shared could
    // not call it, hence the plain new.
    std::shared_ptr<page> p(new page(*this, app_));
    p->group = parent.newGroup();
    p->group->name = "storePage";

    p->background =
        Module::newWallpaper(app_.require<Module::display>(), *p->group, g.ImgDir + "store/background.png", g.W, g.H);

    engine::ScrollViewDef sv;
    sv.top = scrollTop;
    sv.width = g.W;
    // The window loses 103 above and 20 below, so it is g.H - 123 high.
    sv.height = g.H - scrollTop - scrollBottomGap;
    p->scrollView = p->group->newScrollView(sv);
    p->scrollView->name = "scrollView";
    engine::Group& content = p->scrollView->content();

    // The y below is a running top: each block is placed at it and then pushes it down. Without a
    // reward card the tops are fever 70, sp 70 + 300 + 20 = 390 and stage 390 + 860 + 20 = 1270,
    // each plus g.SH.
    double y = areasTop + g.SH;
    y = addRewardCard(*p, y);

    // Captures y by reference and writes the area's top into the page field passed as the last
    // argument. The calls must therefore stay in the order in which the areas appear on screen.
    auto area = [&](const char* name, const char* banner, double height, double& top) {
        top = y;
        auto a = content.newGroup();
        a->name = name;
        a->y = y;
        // The reserved height holds the area's place until its contents arrive.
        engine::RectDef r;
        r.width = g.W;
        r.height = height;
        auto hold = a->newRect(r);
        hold->name = "reserved";
        hold->isVisible = false;
        // The banner is made before any contents, so whatever the draw methods add to the area
        // later lies in front of it.
        if (auto b = app_.require<Module::display>().newImage(*a, g.ImgDir + banner, kBannerLeft, 0))
            b->name = "banner";
        // Advances by the reserved height, not by what is drawn. Contents that outgrow the
        // constant would run into the next area.
        y += height + areaGap;
        return a;
    };
    p->fever = area("fever", "store/fever.png", feverHeight, p->feverTop);
    p->sp = area("sp", "store/sp.png", spHeight, p->spTop);
    p->stage = area("stage", "store/stage.png", stageHeight, p->stageTop);
    // Without a reward card y is now 1270 + 380 + 20 = 1670 plus g.SH, which gives a scroll height
    // of 1877 plus g.SH.
    p->scrollView->setScrollHeight(y + bottomClearance);

    // The page owns the listener, so a listener holding the page strongly would form a cycle and
    // the destructor would never run.
    std::weak_ptr<page> weak = p;
    p->listener_ = makeListener([weak](Event& e) {
        if (auto self = weak.lock()) self->onModel(e);
    });
    // Ahead of the controller's, which registers after the page is made: on every outcome the
    // page reacts first and the price is deducted after.
    app_.require<Model::ticketModel>().addEventListener(p->listener_);
    app_.require<Model::spModel>().addEventListener(p->listener_);
    app_.require<Model::stageModel>().addEventListener(p->listener_);
    return p;
}

// Returns y unchanged when there is nothing to promote, so no gap is left. With a card the areas
// below move down by 200 + 10 = 210.
double storeView::addRewardCard(page& p, double y) {
    // Set even when no card follows; rewardCard being null is what tells the two cases apart.
    p.rewardTop = y;
    const auto& offers = app_.require<Model::store_model>();
    // While the game counts as developed (or the ad configuration has not answered) the store
    // promotes nothing.
    if (!offers.hasReward() || app_.g.isDeveloped) return y;
    // A copy, which the button's handler copies again: a tap reports the offer that was drawn,
    // even if the model's offer has changed since.
    const nlohmann::ordered_json offer = offers.reward;
    p.rewardCard = p.scrollView->content().newGroup();
    p.rewardCard->name = "rewardCard";
    p.rewardCard->y = y;
    engine::Group& card = *p.rewardCard;
    const double l = kBannerLeft;
    if (auto b = app_.require<Module::display>().newImage(card, app_.g.ImgDir + "store/reward.png", l, 0))
        b->name = "banner";
    // The picture is fitted to 124 - 16 = 108, which leaves 8 on each side of its box. An offer
    // without an image path yields null and the box stays empty.
    if (auto pic = picture(card, lua::textAt(offer, "image"), l + kRewardImage.cx(), kRewardImage.cy(),
                           kRewardImage.width - 16))
        pic->name = "rewardImage";
    auto name = text(card, lua::textAt(offer, "name"), 30, l + kRewardName.cx(), kRewardName.cy(), 170);
    name->name = "rewardName";
    Module::fitText(*name, kRewardName.width, kRewardName.height);
    auto price = text(card, lua::textAt(offer, "price"), 22, l + kRewardPrice.cx(), kRewardPrice.cy(), 270, kPriceRed);
    price->name = "rewardPrice";
    Module::fitText(*price, kRewardPrice.width, kRewardPrice.height);

    // The card's button, sounding on release like every rectangle button.
    p.rewardButton =
        app_.require<Module::btn>().newHiddenRect(card, l + kRewardGet.left, kRewardGet.top, kRewardGet.width,
                                                  kRewardGet.height, [this, offer](engine::TouchEvent&) {
                                                      app_.require<Model::reward>().appGet(offer);
                                                      return true;
                                                  });
    p.rewardButton->name = "rewardButton";
    return y + kRewardHeight + rewardGap;
}

// The digits are built anew for each count, so the old row leaves the display first; otherwise the
// two numbers would overlap.
void storeView::drawFeverCount(page& p, const nlohmann::ordered_json& ticket) {
    if (p.feverCount) p.feverCount->group->removeSelf();
    const std::string count = lua::tostring(lua::numberAt(ticket, "number"));
    p.feverCount = app_.require<Module::number>().newImage(*p.fever, count, app_.g.ImgDir + "number1",
                                                           kBannerLeft + kFeverCount.cx(), kFeverCount.cy());
    p.feverCount->group->name = "feverCount";
}

void storeView::drawTeasers(page& p, const nlohmann::ordered_json& data) {
    // Everything this method draws hangs on spContent, so removing that one group clears the
    // previous drawing while the banner beside it stays.
    if (p.spContent) p.spContent->removeSelf();
    p.spContent = p.sp->newGroup();
    p.spContent->name = "spContent";
    // The old buttons left with the group. Dropping the references keeps the page from pointing at
    // them when the new data has no next teaser or fewer cases.
    p.nextTeaserBuy.reset();
    p.caseBuys = {};
    engine::Group& area = *p.spContent;
    auto& numbers = app_.require<Module::number>();
    const std::string digits = app_.g.ImgDir + "number1";
    const nlohmann::ordered_json sp = data.is_object() && data.contains("sp") ? data["sp"] : nlohmann::ordered_json();

    // The next teaser for sale, when there is one.
    const int nextNum = static_cast<int>(lua::numberAt(sp, "nextNum", lua::numberAt(sp, "number") + 1));
    // The conditional yields a value, so rows is a local copy whose life the reference extends.
    // row points into it and must not be used after this method.
    const auto& rows = data.is_object() && data.contains("spItems") ? data["spItems"] : nlohmann::ordered_json();
    const nlohmann::ordered_json* row = nullptr;
    // There is no break, so with duplicate ids the last record wins. When no id matches, row stays
    // null and neither card nor buy area is drawn.
    if (rows.is_array())
        for (const auto& r : rows)
            if (lua::numberAt(r, "id", -1) == nextNum) row = &r;
    if (row) {
        const double top = kNextTeaserTop;
        if (auto bg = app_.require<Module::display>().newImage(area, app_.g.ImgDir + "store/spBg1.png", kCardLeft, top))
            bg->name = "nextTeaser";
        text(area, lua::textAt(*row, "name"), 30, kCardLeft + kTeaserName.cx(), top + kTeaserName.cy())->name =
            "nextTeaserName";
        text(area, lua::textAt(*row, "coinText"), 30, kCardLeft + kTeaserPrice.cx(), top + kTeaserPrice.cy())->name =
            "nextTeaserPrice";
        storeItem item;
        item.type = "spitem";
        item.id = static_cast<int>(lua::numberAt(*row, "id"));
        item.name = lua::textAt(*row, "name");
        item.detail = lua::textAt(*row, "detail");
        item.image = lua::textAt(*row, "image");
        item.cost = lua::numberAt(*row, "coin");
        item.costText = lua::textAt(*row, "coinText");
        // The capacity is read from "limit" and falls back to "box"; the number on the banner
        // below follows the same rule, so the two agree.
        item.limit = static_cast<int>(lua::numberAt(sp, "limit", lua::numberAt(sp, "box")));
        item.num = static_cast<int>(lua::numberAt(sp, "number"));
        p.nextTeaserBuy =
            hitArea(area, kCardLeft + kTeaserBuy.left, top + kTeaserBuy.top, kTeaserBuy.width, kTeaserBuy.height);
        p.nextTeaserBuy->name = "nextTeaserBuy";
        page* self = &p;
        // The item is captured by value: the popup opens with the data of this drawing, and a
        // redraw makes a new button with new data.
        p.nextTeaserBuy->on("tap", [this, self, item](engine::TouchEvent&) {
            playButton();
            openPopup(*self, item);
            return true;
        });
    }

    // Held and capacity, side by side on the banner.
    p.spHeld = numbers.newImage(area, lua::tostring(lua::numberAt(sp, "number")), digits, kBannerLeft + kSpHeld.cx(),
                                kSpHeld.cy());
    p.spHeld->group->name = "spHeld";
    p.spLimit = numbers.newImage(area, lua::tostring(lua::numberAt(sp, "limit", lua::numberAt(sp, "box"))), digits,
                                 kBannerLeft + kSpLimit.cx(), kSpLimit.cy());
    p.spLimit->group->name = "spLimit";

    // The four cases, bought or not.
    const auto& boxes = data.is_object() && data.contains("box") ? data["box"] : nlohmann::ordered_json();
    // Stops at the first missing record, leaving the later caseBuys slots null. Records after the
    // fourth are ignored, since the page has four slots.
    for (int k = 1; k <= 4; ++k) {
        if (!boxes.is_array() || static_cast<int>(boxes.size()) < k) break;
        const auto& b = boxes[static_cast<size_t>(k - 1)];
        // The tops are 290, 430, 570 and 710. The last row ends at 710 + 130 = 840, inside the 860
        // reserved for the area.
        const double top = kFirstCaseTop + (k - 1) * casePitch;
        if (auto bg =
                app_.require<Module::display>().newImage(area, app_.g.ImgDir + "store/spItemBg.png", kCardLeft, top))
            bg->name = "case" + std::to_string(k);
        if (auto pic = picture(area, lua::textAt(b, "image"), kCardLeft + kCaseImage.cx(), top + kCaseImage.cy(), 100))
            pic->name = "caseImage" + std::to_string(k);
        text(area, lua::textAt(b, "name"), 26, kCardLeft + kCaseName.cx(), top + kCaseName.cy())->name =
            "caseName" + std::to_string(k);
        text(area, lua::textAt(b, "coinText"), 28, kCardLeft + kCasePrice.cx(), top + kCasePrice.cy())->name =
            "casePrice" + std::to_string(k);
        storeItem item;
        item.type = "spbox";
        // The id is the position in the "box" list, counted from 1, and not a field of the record.
        // The order of that list decides which case a purchase asks for.
        item.id = k;
        item.name = lua::textAt(b, "name");
        item.detail = lua::textAt(b, "detail");
        item.image = lua::textAt(b, "image");
        item.cost = lua::numberAt(b, "coin");
        item.costText = lua::textAt(b, "coinText");
        auto buy = hitArea(area, kCardLeft + kCaseBuy.left, top + kCaseBuy.top, kCaseBuy.width, kCaseBuy.height);
        buy->name = "caseBuy" + std::to_string(k);
        page* self = &p;
        buy->on("tap", [this, self, item](engine::TouchEvent&) {
            playButton();
            openPopup(*self, item);
            return true;
        });
        p.caseBuys[static_cast<size_t>(k - 1)] = buy;
    }
}

void storeView::drawStage(page& p, const nlohmann::ordered_json& stages) {
    if (!stages.is_array()) return;
    const nlohmann::ordered_json* offer = nullptr;
    for (const auto& s : stages) {
        // Id 1 is passed over whatever its state. After it the first tool in list order that is
        // not opened is offered: with 2 opened and 3 and 4 not, the card shows 3.
        if (lua::numberAt(s, "id") == 1) continue;
        if (!lua::truthy(s.is_object() && s.contains("opened") ? s["opened"] : nlohmann::ordered_json())) {
            offer = &s;
            break;
        }
    }
    if (!offer) return; // every tool owned: the card keeps what it shows

    // The old card goes only once a new offer is certain; removing it earlier would leave the
    // banner empty when every tool is owned.
    if (p.stageCard) p.stageCard->removeSelf();
    p.stageCard = p.stage->newGroup();
    p.stageCard->name = "stageCard";
    engine::Group& card = *p.stageCard;
    const double l = kBannerLeft;
    if (auto icon = picture(card, lua::textAt(*offer, "icon"), l + kStageIcon.cx(), kStageIcon.cy(), kStageIcon.width))
        icon->name = "stageIcon";
    auto name = text(card, lua::textAt(*offer, "name"), 30, 0, kStageName.cy());
    name->name = "stageName";
    name->setAnchor(0, 0.5); // a long name grows to the right
    // The name starts at 10 + 200 + 10 = 220. The detail text below also starts at 220, from 10 +
    // 200 + (400 - 380) / 2, so their left edges line up.
    name->x = l + kStageName.left + 10;
    Module::fitText(*name, kStageName.width - 10, kStageName.height);
    const std::string detail = lua::textAt(*offer, "detail");
    // The dash stands in on the card only. The item keeps the empty detail, and the popup then
    // leaves its detail text out.
    auto d = text(card, detail.empty() ? "-" : detail, 22, 0, 0, kStageDetailWrap);
    d->name = "stageDetail";
    d->setAnchor(0, 0);
    d->x = l + kStageDetail.left + (kStageDetail.width - kStageDetailWrap) / 2;
    d->y = kStageDetail.top + 12;
    // The text starts 12 below the plate's top, and 142 - 24 = 118 of height keeps the same 12
    // free at the bottom.
    Module::fitText(*d, kStageDetailWrap, kStageDetail.height - 24);
    const std::string coinText = lua::textAt(*offer, "coinText");
    text(card, coinText.empty() ? "-" : coinText, 30, l + kStagePrice.cx(), kStagePrice.cy())->name = "stagePrice";

    storeItem item;
    item.type = "stage";
    item.id = static_cast<int>(lua::numberAt(*offer, "id"));
    item.name = lua::textAt(*offer, "name");
    item.detail = detail;
    item.image = lua::textAt(*offer, "icon");
    item.cost = lua::numberAt(*offer, "coin");
    item.costText = coinText;
    p.offeredStage = item.id;
    p.stageBuy = hitArea(card, l + kStageBuy.left, kStageBuy.top, kStageBuy.width, kStageBuy.height);
    p.stageBuy->name = "stageBuy";
    page* self = &p;
    p.stageBuy->on("tap", [this, self, item](engine::TouchEvent&) {
        playButton();
        openPopup(*self, item);
        return true;
    });
}

// --- item popup ----------------------------------------------------------------------------

std::shared_ptr<storeView::popup> storeView::openPopup(page& p, const storeItem& item) {
    // One popup at a time for the whole module, across pages. A popup whose group has already left
    // the display doesn't count as open.
    if (auto open = open_.lock(); open && !open->removed()) return nullptr;
    // A destroyed page no longer hears the outcome events, so a popup opened for it would never
    // react to a purchase.
    if (p.destroyed()) return nullptr;
    const auto& g = app_.g;
    // Teasers use popup3.png, cases and tools popup.png. The flag also selects the boxes for the
    // cost and the gold button.
    const bool teaser = item.type == "spitem";
    auto pop = std::make_shared<popup>();
    pop->item = item;
    // Made on the engine's stage rather than in the page's group, so closing the page doesn't
    // remove it by itself; destroy does that. On a 640-wide screen the card's left is (640 - 560)
    // / 2 = 40.
    auto layers = Module::newModal(app_.engine().stage(), "storePopup", g.W, g.H, engine::Color{0, 0, 0, veilAlpha},
                                   "card", (g.W - kPopupWidth) / 2, (g.H - kPopupHeight) / 2);
    pop->group = layers.group;
    pop->veil = layers.veil;
    pop->card = layers.card;
    engine::Group& card = *pop->card;
    if (auto back = app_.require<Module::display>().newImage(
            card, g.ImgDir + (teaser ? "store/popup3.png" : "store/popup.png")))
        back->name = "cardPicture";

    if (!item.image.empty())
        if (auto pic = picture(card, item.image, kPopupImage.cx(), kPopupImage.cy(), kPopupImage.width))
            pic->name = "image";
    if (!item.name.empty()) {
        auto n = text(card, item.name, 30, kPopupName.cx(), kPopupName.cy());
        n->name = "name";
        Module::fitText(*n, kPopupName.width - 2 * kPopupTextMargin, kPopupName.height);
    }
    if (!item.detail.empty()) {
        // Wrapped at _W - 160 (480) on a plate a little wider, and set smaller rather than
        // touch the plate's top and bottom.
        const double wrap = g.W - 160;
        auto d = text(card, item.detail, 36, kPopupDetail.cx(), kPopupDetail.cy(), wrap);
        d->name = "detail";
        // The width limit is min(480, 512 - 24 = 488) = 480 on a 640-wide screen, and the height
        // limit is 160 - 24 = 136.
        Module::fitText(*d, std::min(wrap, kPopupDetail.width - 2 * kPopupTextMargin),
                        kPopupDetail.height - 2 * kPopupTextMargin);
    }
    const Box& costBox = teaser ? kTeaserCost : kOtherCost;
    // Formatted from the number rather than from costText, in the same way as onModel rewrites it
    // after a teaser purchase.
    pop->cost = text(card, Module::number::format(item.cost, 0), 32, costBox.cx(), costBox.cy());
    pop->cost->name = "cost";
    Module::fitText(*pop->cost, costBox.width - 4, costBox.height);

    // The popup owns its buttons and the buttons own their handlers; a strong reference in a
    // handler would keep a closed popup alive for good.
    std::weak_ptr<popup> weak = pop;
    pop->closeArea = hitArea(card, kPopupClose.left, kPopupClose.top, kPopupClose.width, kPopupClose.height);
    pop->closeArea->name = "closeArea";
    pop->closeArea->on("tap", [this, weak](engine::TouchEvent&) {
        if (auto self = weak.lock()) closePopup(self, true);
        return true;
    });

    // The gold button: an invisible rectangle button, so it sounds on release like every one.
    const Box& gold = teaser ? kTeaserGold : kOtherGold;
    pop->buyButton = app_.require<Module::btn>().newHiddenRect(
        card, gold.left, gold.top, gold.width, gold.height, [this, weak](engine::TouchEvent&) {
            auto self = weak.lock();
            if (!self || self->removed()) return true;
            // Only asks for the purchase. The popup isn't closed here: it waits for the model's
            // outcome event, which onModel handles.
            dispatchEvent(Event("store-pointBuy", {{"type", self->item.type}, {"id", self->item.id}}));
            return true;
        });
    pop->buyButton->name = "buyButton";

    // The page keeps the popup strongly, even after it has closed, so users of lastPopup test
    // removed(). The module's weak reference serves the one-at-a-time check.
    p.lastPopup = pop;
    open_ = pop;
    return pop;
}

void storeView::closePopup(const std::shared_ptr<popup>& pop, bool withSound) {
    // Makes a second close harmless and silent, for instance when the popup was closed by hand
    // before the outcome of a purchase arrived.
    if (!pop || pop->removed()) return;
    if (withSound) playButton();
    pop->group->removeSelf();
    if (open_.lock() == pop) open_.reset();
}

// Closes without the button sound, since no tap caused it. The page stays as it is and can open
// another popup.
void storeView::remove() {
    if (auto open = open_.lock()) closePopup(open, false);
    open_.reset();
}

std::shared_ptr<storeView::popup> storeView::openItemPopup() const {
    auto open = open_.lock();
    return open && !open->removed() ? open : nullptr;
}

// --- helpers -------------------------------------------------------------------------------

std::shared_ptr<engine::Text> storeView::text(engine::Group& parent, const std::string& s, double size, double cx,
                                              double cy, double wrap, engine::Color color) {
    // cx and cy are the text's centre unless the caller changes the anchor afterwards, as
    // drawStage does for its name and detail. With wrap 0 no alignment is set.
    engine::TextDef def;
    def.text = s;
    def.size = size;
    def.bold = true;
    def.color = color;
    def.width = wrap;
    if (wrap > 0) def.align = engine::TextAlign::Center;
    auto t = parent.newText(def);
    t->x = cx;
    t->y = cy;
    return t;
}

std::shared_ptr<engine::Rect> storeView::hitArea(engine::Group& parent, double left, double top, double w, double h) {
    return Module::newHitArea(parent, left, top, w, h);
}

engine::DisplayObjectRef storeView::picture(engine::Group& parent, const std::string& path, double cx, double cy,
                                            double fit) {
    // Null means that nothing was drawn, so callers test the result before they name it.
    if (path.empty()) return nullptr;
    // A web picture arrives later into its placeholder: it is fitted again when it is there.
    auto shrink = [fit](engine::DisplayObject& pic) {
        const double side = std::max(pic.width(), pic.height());
        // Shrinks but never enlarges, and keeps the proportions: with fit 100, a 200 x 150 picture
        // gets scale 0.5 and shows as 100 x 75, while an 80 x 60 one stays at 1.
        const double s = side > fit && side > 0 ? fit / side : 1;
        pic.xScale = s;
        pic.yScale = s;
    };
    // The completion callback is set before the picture exists, so it reaches it through this
    // holder, filled after newImage returns. If the callback runs earlier it finds the holder
    // empty, and the direct shrink below does the fitting. Being weak, the holder doesn't keep a
    // removed picture alive.
    auto made = std::make_shared<std::weak_ptr<engine::DisplayObject>>();
    Module::newImageOptions o;
    o.image = path;
    o.group = &parent;
    o.onComplete = [made, shrink] {
        if (auto pic = made->lock()) shrink(*pic);
    };
    auto pic = app_.require<Module::display>().newImage(o);
    if (!pic) return nullptr;
    *made = pic;
    shrink(*pic);
    pic->x = cx;
    pic->y = cy;
    return pic;
}

// For taps on the plain hit areas, which make no sound of their own. The hidden rectangle buttons
// already sound on release, so their handlers don't call this.
void storeView::playButton() {
    auto& s = app_.require<Module::sound>();
    s.play(s.btn);
}

// Called only for the outcomes of a tool purchase; teaser and case purchases show no notice from
// this module.
void storeView::alert(const std::string& message) { app_.engine().showAlert({"", message, {"OK"}, {}}); }

} // namespace View
