// The cat detail popup: one cat full-screen above everything (header and tab bar included) with
// its level, costs, production, four items, share and close; and the item purchase popup.
// Turns taps into events on this module for the cat list; saves nothing, decides nothing.
#pragma once

#include "Model/charaData.h"
#include "Module/object.h"

#include "engine/display/Display.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class App;

namespace View {

class charaPopupView : public Module::object {
public:
    static constexpr double openMs = 300;                    // veil fade-in and the card's grow
    static constexpr double closeMs = 170;                   // the popup's fade-out
    static constexpr double itemInMs = 200, itemOutMs = 170; // the item purchase popup's fades
    static constexpr double startScale = 0.1;                // the card grows from this
    static constexpr uint8_t veilAlpha = 210;                // of 255
    static constexpr uint8_t darkTint = 65;                  // grey tint of an item not bought
    static constexpr double filterAlpha = 0.9;
    static constexpr int interstitialAfter = 3; // the opening that passes this count brings one

    // One cell of the item grid.
    struct itemCell {
        int id = 0; // 1-4
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::DisplayObject> picture, badge, filter, lock; // lock: items 2-4
        std::shared_ptr<engine::Group> button;
    };

    // The item purchase popup over the cat popup.
    struct itemPopup {
        int itemId = 0;
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::Group> closeArea, getArea;
        bool closing = false;
    };

    // One open cat popup. It reads its cat's record live from the cat model.
    class popup : public std::enable_shared_from_this<popup> {
    public:
        ~popup();
        popup(const popup&) = delete;
        popup& operator=(const popup&) = delete;

        int id = 0;                           // the cat's id
        std::shared_ptr<engine::Group> group; // the popup on the stage; gone once closed
        std::shared_ptr<engine::Rect> veil;
        std::shared_ptr<engine::Group> card; // origin at the screen's centre
        std::shared_ptr<engine::DisplayObject> picture, lockPicture, unlockButton;
        std::shared_ptr<engine::Text> name, detail, level, levelupCost, unlockCost, production;
        std::shared_ptr<engine::Rect> twitterArea, lineArea, levelupArea;
        std::shared_ptr<engine::Group> closeArea;
        std::array<itemCell, 4> items;
        std::shared_ptr<itemPopup> purchase; // while one is open

        // From the first close tap on, no area of the popup reacts.
        bool closing() const { return closing_; }
        // Removed from the screen and no longer listening.
        bool closed() const { return closed_; }

        // Starts the close: fade, then removal and "charaPopup" {phase "close", open}.
        void close(bool open);
        // Takes the popup down at once, without a close event (its page is going). Safe twice.
        void remove();
        // The texts and pictures from the cat's record (the item cells are left alone).
        void redraw();
        // The open look of every item cell, then the reload look of every cell.
        void refreshItems();

    private:
        friend class charaPopupView;
        explicit popup(charaPopupView& owner) : owner_(owner) {}
        void finishClose(bool open);
        void openLook(itemCell& cell);
        void reloadLook(itemCell& cell);
        void onItemTap(int itemId);
        void onLevelupTap(bool unlockButton);
        void onShareTap(const std::string& type);
        void openPurchase(const Model::item& it);
        void closePurchase();
        void onModel(Event& e);

        charaPopupView& owner_;
        Listener listener_;
        bool closing_ = false, closed_ = false;
    };

    explicit charaPopupView(App& app);
    ~charaPopupView() override;

    // `new`(chara): opens the popup for the cat on the engine's stage, counts the opening
    // (every fourth brings an interstitial) and dispatches "charaPopup" {phase "showed"}.
    std::shared_ptr<popup> newPopup(const Model::chara& record);

    // Openings since the last interstitial (0-3); never saved.
    int counter() const { return counter_; }
    // The popups open now, oldest first.
    const std::vector<std::shared_ptr<popup>>& popups() const { return popups_; }
    // After an unlock, until the play field's unlock popup has faded in: a full-screen shield
    // on top that swallows every tap, so a quick second tap on the unlock button can't fall on
    // that popup's share or close area while it is still invisible. Null otherwise.
    const std::shared_ptr<engine::Rect>& unlockShield() const { return shield_; }

private:
    void build(popup& p);
    void buildItem(popup& p, itemCell& cell, const Model::item& it, double left, double top);
    std::shared_ptr<engine::Text> text(engine::Group& parent, const std::string& s, double size, engine::Color color,
                                       double width = 0);
    std::shared_ptr<engine::Group> area(engine::Group& parent, double left, double top, double width, double height,
                                        std::function<bool(engine::TouchEvent&)> action);
    void forget(popup* p);
    void raiseUnlockShield();
    void dropUnlockShield();
    void alert(const std::string& title, const std::string& message);

    App& app_;
    int counter_ = 0;
    std::vector<std::shared_ptr<popup>> popups_;
    std::shared_ptr<engine::Rect> shield_;
    uint64_t shieldTimer_ = 0;
};

} // namespace View
