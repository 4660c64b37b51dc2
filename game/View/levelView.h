// The cat list page: a wallpaper that swallows taps, a vertical scroll view and in it a grid of
// fifteen cells in two columns, each a cat picture (or the lock) that opens the cat popup.
// Saves nothing; a cell follows its cat's unlock, and stops listening when its page goes down.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"
#include "engine/widget/ScrollView.h"

#include <memory>
#include <vector>

class App;

namespace View {

class levelView : public Module::object {
public:
    // Layout, content units.
    static constexpr double scrollTop = 103;             // the scroll view's top
    static constexpr double gridLeft = 10, gridTop = 20; // the grid inside the scroll content
    static constexpr double columnPitch = 320, rowPitch = 320;
    static constexpr double cellWidth = 300, cellHeight = 400; // a cell's invisible hit area
    static constexpr double pictureWidth = 190;                // the picture, scaled uniformly
    static constexpr double pictureDrop = 30;                  // its centre below the hit area's centre
    static constexpr double frameDrop = 200;                   // a frame's centre below its row's top
    // The window reaches down to _H - _SH, behind the tab bar (107) and the footer slot above
    // it (100): at full scroll the last row ends this far above the footer slot.
    static constexpr double tabBarHeight = 107, footerHeight = 100, bottomMargin = 20;

    // One cat of the grid. The display tree owns its objects.
    struct cell {
        int id = 0;
        std::shared_ptr<engine::Group> group;           // origin at the hit area's top-left
        std::shared_ptr<engine::Rect> hit;              // the invisible hit area
        std::shared_ptr<engine::DisplayObject> picture; // the icon or the lock
        bool locked = true;                             // shows the lock picture
        Listener listener;                              // "chara-set" of its own cat
    };

    // The page made by newPage. It lives as long as its holder keeps it; taking it down (or
    // dropping it) removes every cell's model listener at once.
    class page {
    public:
        ~page();
        page(const page&) = delete;
        page& operator=(const page&) = delete;

        std::shared_ptr<engine::Group> group; // the page (`create`'s result)
        std::shared_ptr<engine::DisplayObject> background;
        std::shared_ptr<engine::ScrollView> scrollView;
        std::shared_ptr<engine::Group> grid;
        std::vector<std::shared_ptr<engine::DisplayObject>> frames; // bottom row last
        std::vector<std::shared_ptr<cell>> cells;                   // cells[k-1] is cat k

        // Stops the cells' listening and removes the page from the screen. Safe twice.
        void remove();
        // While the list fades out a cell must not open a popup whose requests nobody hears:
        // the scene turns the cells off when its hide starts and on again when it shows.
        void setCellsEnabled(bool on);
        bool cellsEnabled() const { return cellsEnabled_; }
        bool removed() const { return removed_; }

    private:
        friend class levelView;
        explicit page(App& app) : app_(app) {}
        App& app_;
        bool removed_ = false;
        bool cellsEnabled_ = true;
    };

    explicit levelView(App& app);

    // `new` and `create` of the list view: builds the page on top of parent from the player's
    // cat list and subscribes its cells to the cat model.
    std::shared_ptr<page> newPage(engine::Group& parent);

private:
    void addCell(page& p, int id, double left, double top);
    // Puts the cat's icon (opened) or the lock picture into the cell, scaled and placed.
    void setPicture(cell& c, bool opened);

    App& app_;
};

} // namespace View
