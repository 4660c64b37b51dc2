// The score header: its band picture, a tap guard over the top band, the score in digit pictures with the unit
// picture after it, and the rate text under them, all on the engine's stage.
#include "View/headerView.h"

#include "App.h"
#include "Model/scoreModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/number.h"
#include "engine/Engine.h"

namespace View {

namespace {

// Placement inside the header band of the play field's art (its panel spans y 8 to 88).
constexpr double kUnitRight = 620; // the unit picture's right edge
constexpr double kUnitGap = 4;     // between the score's right edge and the unit picture
constexpr double kScoreY = 34;     // centre line of the score row
constexpr double kScoreLeft = 148; // the score never reaches over the title on the left
constexpr double kRateRight = 616; // the rate text's right edge
constexpr double kRateY = 74;      // its centre line
constexpr double kRateSize = 28;
// What number::format(value, 0, true) writes: digits, commas, the units' letters, a sign ("---").
constexpr const char* kScoreCharacters = "0123456789,-mockde";

} // namespace

headerView::headerView(App& app) : app_(app) {
    app_.require<Model::scoreModel>();
    app_.require<Module::number>();
    app_.require<Module::display>();
}

headerView::~headerView() {
    if (pulse_) app_.engine().transitions.cancel(pulse_);
    if (listener_) app_.require<Model::scoreModel>().removeEventListener(listener_);
}

std::string headerView::rateText(double rate) { return Module::number::format(rate, rate < 100 ? 1 : 0) + "匹/秒"; }

std::shared_ptr<engine::Group> headerView::create() {
    if (group_) return group_;
    auto& g = app_.g;
    group_ = app_.engine().stage().newGroup();
    group_->name = "header";

    // The band is the header's own picture: the play field's cats pass behind it.
    if (auto band = app_.require<Module::display>().newImage(*group_, g.ImgDir + "header/band.png", 0, 0))
        band->name = "band";

    engine::RectDef guardDef;
    guardDef.width = g.W;
    guardDef.height = guardHeight;
    auto guard = group_->newRect(guardDef);
    guard->name = "tapGuard";
    guard->isVisible = false;
    guard->isHitTestable = true;
    guard->on("touch", Module::returnTrue);
    guard->on("tap", Module::returnTrue);

    // The score changes every second or so: its pictures change their files instead of being
    // made anew, and every character a score can show is read here, not in a frame of play.
    const std::string digits = g.ImgDir + "number1";
    score_ = app_.require<Module::number>().newImage(*group_, kScoreCharacters, digits, 0, kScoreY);
    score_->group->name = "score";
    score_->keepPictures();
    unit_ = app_.require<Module::display>().newImage(*group_, g.ImgDir + "number1/G.png");
    if (unit_) unit_->name = "unit";

    engine::TextDef rateDef;
    rateDef.text = "匹/秒";
    rateDef.size = kRateSize;
    rateDef.bold = true;
    rateDef.color = white;
    rate_ = group_->newText(rateDef);
    rate_->name = "rate";
    rate_->setAnchor(1, 0.5); // right-aligned: a longer text grows to the left
    rate_->x = kRateRight;
    rate_->y = kRateY;
    rate_->xScale = startNarrow;

    setScore(0);

    listener_ = makeListener([this](Event& e) { onScoreEvent(e); });
    app_.require<Model::scoreModel>().addEventListener(listener_);
    return group_;
}

void headerView::setScore(double value) {
    if (!score_) return;
    score_->text(Module::number::format(value, 0, true));
    const double unitWidth = unit_ ? unit_->width() : 0;
    const double unitLeft = kUnitRight - unitWidth;
    const double rowWidth = score_->inner ? score_->inner->childBounds().width() : 0;
    // The longest scores (twelve characters and more) are drawn smaller to stay in the band.
    const double room = unitLeft - kUnitGap - kScoreLeft;
    const double scale = rowWidth > room ? room / rowWidth : 1;
    score_->group->xScale = scale;
    score_->group->yScale = scale;
    score_->group->x = unitLeft - kUnitGap - rowWidth * scale / 2;
    score_->group->y = kScoreY;
    if (unit_) unit_->setTopLeft(unitLeft, kScoreY - unit_->height() / 2);
}

void headerView::setRate(double rate) {
    if (rate_) rate_->setText(rateText(rate));
}

void headerView::onScoreEvent(Event& e) {
    if (e.name == "setScore") {
        if (e.has("score")) setScore(e.number("score"));
    } else if (e.name == "score-autoIncrementRate") {
        if (e.has("rate")) setRate(e.number("rate"));
    } else if (e.name == "score-bonus") {
        const std::string phase = e.text("phase");
        if (phase == "started" && e.has("increment")) {
            if (e.has("score")) setRate(e.number("score"));
            if (rate_) rate_->setFillColor(fever);
            incrementAnim();
        } else if (phase == "finished") {
            if (e.has("score")) setRate(e.number("score"));
            if (rate_) rate_->setFillColor(white);
            stopAnim();
        }
    }
}

void headerView::incrementAnim() {
    if (pulse_ || !rate_) return; // one pulse at a time
    pulseStep(true);
}

void headerView::pulseStep(bool grow) {
    engine::TransitionDef def;
    def.timeMs = pulseMs;
    def.xScale = grow ? pulseScale : 1.0;
    def.yScale = grow ? pulseScale : 1.0;
    def.onComplete = [this, grow] {
        pulse_ = 0;
        pulseStep(!grow);
    };
    pulse_ = app_.engine().transitions.to(rate_, std::move(def));
}

void headerView::stopAnim() {
    if (pulse_) app_.engine().transitions.cancel(pulse_);
    pulse_ = 0;
    if (rate_) {
        rate_->xScale = 1;
        rate_->yScale = 1;
    }
}

} // namespace View
