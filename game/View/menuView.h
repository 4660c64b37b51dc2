// The tab bar: the strip at the bottom of every screen with the game, cat list, store and status
// tabs, which open their screen as an overlay above the game scene (the game tab closes it) and
// lay out that screen's ad slots, and the mark that shows while the mischievous cat visits.
// Built once by start-up and never removed; it saves nothing.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"

#include <array>
#include <memory>
#include <string>

class App;

namespace View {

class menuView : public Module::object {
public:
    static constexpr double height = 107; // the bar; start-up puts its top at _H - 107
    static constexpr double fadeMs = 100; // the overlays come and go with this fade
    static constexpr std::array<const char*, 4> tabs{"game", "level", "store", "status"};

    explicit menuView(App& app);
    ~menuView() override;

    // `new`: builds the bar on the engine's stage (once; a later call returns the same group),
    // subscribes it to the visitor model and returns its group, whose y start-up sets.
    std::shared_ptr<engine::Group> create();

    // The tab areas' handler: the button sound, "menu-" + name on this module, the tab's
    // selected picture, then the overlay (or its close for "game") and the ad slot layout.
    void tapBtn(const std::string& name);
    // As a tap on the game tab.
    void select() { tapBtn("game"); }

    // The parts, for start-up and tests.
    std::shared_ptr<engine::Group> group() const { return group_; }
    // The tab area / selected picture of tabs[i].
    std::shared_ptr<engine::Group> area(size_t i) const { return areas_[i]; }
    std::shared_ptr<engine::Group> selected(size_t i) const { return selected_[i]; }
    std::shared_ptr<engine::DisplayObject> mark() const { return mark_; }
    // The tab whose selected picture shows.
    std::string chosen() const;

private:
    void onEnemy(Event& e);

    App& app_;
    std::shared_ptr<engine::Group> group_;
    std::array<std::shared_ptr<engine::Group>, 4> areas_, selected_;
    std::shared_ptr<engine::DisplayObject> mark_;
    Listener enemyListener_;
};

} // namespace View
