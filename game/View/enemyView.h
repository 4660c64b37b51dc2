// The mischievous cat on the play field: a sprite that wanders left and right on its line with
// two walking frames, reports taps ("enemy-tap"), stands still to attack, and leaves either by
// fading or punched away. Saves nothing; decides nothing about the visit (the visitor model does).
#pragma once

#include "Model/enemyModel.h"
#include "Module/object.h"
#include "View/visitorSprite.h"

#include "engine/Engine.h"
#include "engine/Timers.h"
#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <memory>
#include <random>
#include <vector>

class App;

namespace Module {
class sound;
}

namespace View {

class enemyView : public Module::object {
public:
    static constexpr size_t limit = 1;
    static constexpr double frameMs = 600; // walking frames swap
    static constexpr double leaveDelayMs = 800, leaveMs = 200;
    static constexpr double leaveScale = 1.4;
    static constexpr double punchMs = 1000, punchRiseMs = 600, punchDropMs = 400, punchFadeMs = 300;

    class sprite final : public visitorSprite, public std::enable_shared_from_this<sprite> {
    public:
        Model::enemy record;
        engine::Handle<engine::DisplayObject> atackImage, punchedImage, punch;
        bool stopped = false;

        // Walking frames: anim1 shows frame 2, anim2 frame 1, each calling the other 600 ms later.
        void anim1();
        void anim2();
        // One leg of its wander to a random x from 0 to 600, then the next.
        void move();
        // Leaves: 800 ms later it grows to 1.4 and fades over 200 ms, then it is gone.
        void remove();
        // The punched exit after a tap, ending in remove().
        void atack();
        // Sends "enemy-tap" from the module.
        void tap();

    private:
        friend class enemyView;
        friend class visitorSprite; // spawn sets owner_
        void onAtack();             // the model's "enemy-atack": the attacking pose, standing still
        void stand();               // frames and wander end
        void walkFrame(bool first, void (sprite::*next)()); // shows frame 1 or 2; next comes 600 ms later
        void finish() override;                             // off the screen, listener and timers dropped; once
        engine::Engine& eng() const;

        enemyView* owner_ = nullptr;
        Listener modelListener_;
        engine::TimerId frameTimer_ = 0, leaveTimer_ = 0;
    };
    using spriteRef = std::shared_ptr<sprite>;

    explicit enemyView(App& app);

    // A wandering sprite of the visitor on top of parent (its bottom centre at the parent's
    // origin until the caller places it); the previous sprite, if any, is sent off with remove().
    spriteRef create(const Model::enemy& record, engine::Group& parent);
    // The same from an "enemy-appear" event's record; null when it names no visitor.
    spriteRef create(const nlohmann::ordered_json& record, engine::Group& parent);

    // The sprite placed last (at most one), and every sprite not yet gone.
    const std::vector<spriteRef>& list() const { return sprites_.placed(); }
    const std::vector<spriteRef>& live() const { return sprites_.live(); }
    std::mt19937_64& generator() { return random_; }

private:
    App& app_;
    Model::enemyModel& model_;
    Module::sound& sound_;
    std::mt19937_64 random_;
    visitorSprites<sprite> sprites_; // last: it goes first
};

} // namespace View
