// The status page: the wallpaper that swallows taps and, in a vertical scroll view, the status
// sheet with the eight play statistics (filled and kept live by the score ledger's statistics
// events), the review area and the two share buttons. Saves nothing, decides nothing: it
// dispatches "statusView-review" and "statusView-share" {type} on this module.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"
#include "engine/widget/ScrollView.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

class App;

namespace View {

class statusView : public Module::object {
public:
    // Layout, content units.
    static constexpr double scrollTop = 103;                     // the scroll view's top
    static constexpr double sheetWidth = 640, sheetHeight = 780; // "status/status.png"
    static constexpr size_t rowCount = 8;
    static constexpr double rowPitch = 50; // between two statistics, top to bottom
    static constexpr double valueSize = 32;
    // Below the sheet the page scrolls on this far, so the share buttons clear the tab bar
    // (107) and the footer slot above it (100).
    static constexpr double bottomClearance = 207;
    static constexpr int gridColumns = 6;
    static constexpr double gridPitchX = 102, gridPitchY = 100;
    static constexpr uint8_t resultVeilAlpha = 100; // of 255
    static constexpr double textRowLeft = 40;

    // The page of one opening. It follows the score ledger and the achievement list from its
    // making until remove.
    class page {
    public:
        ~page();
        page(const page&) = delete;
        page& operator=(const page&) = delete;

        // `create`: the page's display on top of parent; returns its group.
        std::shared_ptr<engine::Group> create(engine::Group& parent);
        // Stops listening to the models; the display stays (it leaves with the overlay).
        // Safe twice.
        void remove();
        // remove, then the display goes too.
        void drop();

        // The achievement grid at top of the contents: one medal per record of list, six to a
        // row, each opening its condition ("開放条件") in a popup, one per medal at a time.
        // Nothing calls it: the screen shows no achievements.
        std::shared_ptr<engine::Group> newResultGrid(const nlohmann::ordered_json& list, double top);
        // Plain text rows on the contents: one black text a line (the statistics' font), left
        // at textRowLeft, the first with its top at top and each next rowPitch below. Nothing
        // calls it.
        std::shared_ptr<engine::Group> newTextRows(const std::vector<std::string>& lines, double top);

        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::DisplayObject> background;
        std::shared_ptr<engine::ScrollView> scrollView;
        std::shared_ptr<engine::Group> contents;                  // the sheet and what lies on it
        std::array<std::shared_ptr<engine::Text>, rowCount> rows; // from the top
        std::shared_ptr<engine::Rect> reviewArea;
        std::shared_ptr<engine::Group> twitter, line; // the share buttons

    private:
        friend class statusView;
        page(statusView& owner, App& app) : owner_(owner), app_(app) {}
        void onModel(Event& e);
        void setRow(size_t index, const std::string& text);
        statusView& owner_;
        App& app_;
        Listener listener_;
        bool removed_ = false;
    };

    explicit statusView(App& app);

    // `new`: a page, subscribed at once to the score ledger and the achievement list.
    std::shared_ptr<page> newPage();

private:
    static std::shared_ptr<engine::Group> showCondition(App& app, const std::string& name);
    App& app_;
};

} // namespace View
