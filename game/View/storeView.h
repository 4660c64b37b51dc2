// The store page: a wallpaper that swallows taps, a scroll view with the promoted-app card (while
// there is an offer and the game does not count as developed), the fever-bell, cat-teaser and
// tapping-tool areas, and the item popup each offer opens above everything. Saves nothing and
// decides nothing: the popup's gold button asks for a purchase ("store-pointBuy") on this module.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"
#include "engine/widget/ScrollView.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>

class App;

namespace Module {
class numberRow;
}

namespace View {

// What an offer hands to its item popup.
struct storeItem {
    std::string type; // "spitem" (a teaser), "spbox" (a teaser case) or "stage" (a tool)
    int id = 0;
    std::string name, detail, image;
    double cost = 0; // cats
    std::string costText;
    std::optional<int> limit, num; // teasers only; the popup shows neither
};

class storeView : public Module::object {
public:
    // Layout, content units.
    static constexpr double scrollTop = 103;      // the scroll view's top
    static constexpr double scrollBottomGap = 20; // its window ends this far above the screen's bottom
    static constexpr double areasTop = 70;        // the first area, below the scroll top (+ _SH)
    static constexpr double rewardGap = 10;       // after the promoted-app card
    static constexpr double areaGap = 20;         // after each area
    static constexpr double feverHeight = 300, spHeight = 860, stageHeight = 380; // reserved
    static constexpr double casePitch = 140;                                      // between two teaser-case rows
    // Below the last area the page scrolls on this far, so the tool card clears the tab bar
    // (107) and the footer slot above it (100).
    static constexpr double bottomClearance = 207;
    static constexpr uint8_t veilAlpha = 210; // of 255

    // One item popup, on the engine's stage above the header and the tab bar.
    struct popup {
        storeItem item;
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::Rect> veil;
        std::shared_ptr<engine::Group> card; // origin at the card's top-left
        std::shared_ptr<engine::Text> cost;
        std::shared_ptr<engine::Rect> closeArea;
        std::shared_ptr<engine::Group> buyButton; // the invisible gold button
        bool removed() const { return !group || group->removed(); }
    };

    // The page of one opening of the store. It follows the bell, teaser and tool models from
    // its making until destroy.
    class page {
    public:
        ~page();
        page(const page&) = delete;
        page& operator=(const page&) = delete;

        std::shared_ptr<engine::Group> group; // the page (`create`'s result)
        std::shared_ptr<engine::DisplayObject> background;
        std::shared_ptr<engine::ScrollView> scrollView;
        double rewardTop = 0, feverTop = 0, spTop = 0, stageTop = 0; // in the scroll content
        std::shared_ptr<engine::Group> rewardCard;                   // the promoted-app card, when shown
        std::shared_ptr<engine::Group> rewardButton;                 // its invisible button: a visit of the app
        std::shared_ptr<engine::Group> fever, sp, stage;             // the three areas, banner first
        std::shared_ptr<Module::numberRow> feverCount, spHeld, spLimit;
        std::shared_ptr<engine::Group> spContent;    // everything "sp-getItems" draws
        std::shared_ptr<engine::Rect> nextTeaserBuy; // none with 10 teasers held
        std::array<std::shared_ptr<engine::Rect>, 4> caseBuys;
        std::shared_ptr<engine::Group> stageCard; // the offered tool, over the banner
        std::shared_ptr<engine::Rect> stageBuy;
        int offeredStage = 0;             // the tool on the card, 0 for none
        std::shared_ptr<popup> lastPopup; // the popup that outcome events refer to

        // Stops listening to the models and takes its item popup down (so another can open).
        // The page stays on screen. Safe twice.
        void destroy();
        // destroy, then the page leaves the screen. Safe twice.
        void remove();
        bool destroyed() const { return destroyed_; }

    private:
        friend class storeView;
        page(storeView& owner, App& app) : owner_(owner), app_(app) {}
        void onModel(Event& e);
        storeView& owner_;
        App& app_;
        Listener listener_;
        bool destroyed_ = false;
    };

    explicit storeView(App& app);
    ~storeView() override;

    // `new` and `create`: builds a page on top of parent and subscribes it to the bell, teaser
    // and tool models. Its areas stay empty until those models' events arrive.
    std::shared_ptr<page> newPage(engine::Group& parent);

    // The item popup for an offer of p; nothing (null) while another popup is open.
    std::shared_ptr<popup> openPopup(page& p, const storeItem& item);
    // Takes the open item popup down from outside. Safe when none is open.
    void remove();
    // The item popup open now, or null.
    std::shared_ptr<popup> openItemPopup() const;

    // Redraws from the models' event data (what the page's listener calls).
    void drawFeverCount(page& p, const nlohmann::ordered_json& ticket);
    void drawTeasers(page& p, const nlohmann::ordered_json& data);
    // The first tool after tier 1 not owned yet; with none the card stays as it is.
    void drawStage(page& p, const nlohmann::ordered_json& stages);

private:
    // The promoted-app card's place at the top of the page; returns the next area's top.
    double addRewardCard(page& p, double y);
    void closePopup(const std::shared_ptr<popup>& pop, bool withSound);
    std::shared_ptr<engine::Text> text(engine::Group& parent, const std::string& s, double size, double cx, double cy,
                                       double wrap = 0, engine::Color color = ink);
    std::shared_ptr<engine::Rect> hitArea(engine::Group& parent, double left, double top, double w, double h);
    engine::DisplayObjectRef picture(engine::Group& parent, const std::string& path, double cx, double cy, double fit);
    void playButton();
    void alert(const std::string& message);

    static constexpr engine::Color ink{74, 46, 35, 255};

    App& app_;
    std::weak_ptr<popup> open_; // the one item popup, while it is up
};

} // namespace View
