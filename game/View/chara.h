// The falling cats: each one comes out of the current tapping tool at the top of the field,
// falls to a floor line set by its depth, lands and walks off to the right, then ends. Owns the
// live cats, the current tool and the four tool slots; saves nothing and adds no cats to the score.
// A cat takes no touches: a finger passes over it to what lies beneath.
//
// Every cat ends through finish(), exactly once: at the end of its walk, or when the sprite cap
// takes its sprite. finish stops its visitor listener, its timers and transitions, frees its
// tool slot and takes its container off the screen, so a dead cat leaves nothing behind.
// A finished cat is kept off the screen, with its container and tool pictures (and its sprite
// kept by the sprites' view), and taken up again by a later cat: once the game has shown its
// cats, a new one makes nothing. It starts exactly as a new one would.
#pragma once

#include "Model/charaData.h"
#include "Model/stageData.h"
#include "Module/object.h"
#include "View/charaView.h"

#include "engine/Timers.h"
#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

class App;

namespace Model {
class enemyModel;
class stageModel;
} // namespace Model

namespace Module {
class sound;
}

namespace View {

class chara : public Module::object {
public:
    static constexpr int toolCap = 4;     // falling cats that show their tool at once
    static constexpr double startY = 100; // the container's y when it is made
    static constexpr double dropInMs = 400, toolLeavesMs = 300, toolFadeMs = 300;
    static constexpr double toolRise = 40; // how far the leaving claw withdraws upwards
    static constexpr double fallMs = 1600, walkMs = 5400, walkDistance = 800;
    static constexpr double hitAfterMs = 800; // surprised, then hit, after a visitor's attack
    static constexpr double spriteScale = 0.3;
    // The sprite's top edge in its container: below the tool's top, so the cat hangs in the
    // claw's fingers under the header band instead of behind it, the rod above its head.
    static constexpr double spriteTop = 78;
    // The sprite's top edge lands at this plus 30 x depth, in its container.
    static constexpr double floorTop = 104 + 250;
    // Finished cats kept for the next ones, beyond the sprite cap (the least recently finished go).
    static constexpr size_t spare = 8;

    // One falling cat.
    class cat : public std::enable_shared_from_this<cat> {
    public:
        int num = 1;                             // depth 1 to 5 (5 in front)
        engine::Handle<engine::Group> container; // the play field puts it in layer num
        View::charaView::spriteRef sprite;
        engine::Handle<engine::DisplayObject> image;  // the tool holding the cat
        engine::Handle<engine::DisplayObject> image2; // the tool that has let go
        bool showsTool = false;

        // The steps of its life, each run by the one before (public for the play field's tests).
        void fall();
        void slid();
        // The one way a cat ends; safe twice and from inside its own callbacks.
        void finish();
        bool finished() const { return finished_; }
        bool landed() const { return landed_; }

    private:
        friend class chara;
        void dropIn();
        void toolLeaves();
        void freeToolSlot();
        void atacked();
        void takeTool(engine::Handle<engine::DisplayObject>& tool, const std::string& picture, std::string& made,
                      double& madeY, engine::Group& box);

        chara* owner_ = nullptr;
        // The pictures its tool pair was made of, and where each was made in the container.
        std::string toolPicture_, toolPicture2_;
        double toolY_ = 0, tool2Y_ = 0;
        Listener enemyListener_;
        engine::TimerId toolTimer_ = 0, hitTimer_ = 0;
        engine::TransitionId dropTransition_ = 0, toolTransition_ = 0, fallTransition_ = 0, walkTransition_ = 0;
        bool holdsToolSlot_ = false, landed_ = false, finished_ = false;
    };
    using catRef = std::shared_ptr<cat>;
    // The group a cat of depth num goes into (the play field's layers).
    using layerFn = std::function<engine::Group&(int num)>;

    // Reads the current tool from the tool model and follows its "stage-getBackground".
    explicit chara(App& app);
    ~chara() override;

    // Makes a falling cat of the record and starts its drop at once. Its container is made in
    // layerOf(depth), or on the engine's stage when none is given (the caller then moves it
    // into its layer with insert). The x of the container is the caller's to set.
    catRef create(const Model::chara& record, const layerFn& layerOf = {});
    // The same from a "chara-appear" event's record; null when the record names no cat.
    catRef create(const nlohmann::ordered_json& record, const layerFn& layerOf = {});

    const Model::stage& currentStage() const { return stage_; }
    int toolsShown() const { return toolsShown_; }
    // Cats that have not finished, oldest first.
    const std::vector<catRef>& live() const { return live_; }
    // Finished cats waiting to be taken up again.
    size_t kept() const { return kept_.size(); }
    std::mt19937_64& generator() { return random_; }

private:
    App& app_;
    View::charaView& view_;
    Model::enemyModel& enemy_;
    Model::stageModel& stageModel_;
    Module::sound& sound_;
    Model::stage stage_;
    nlohmann::ordered_json stageJson_; // the record stage_ was read from
    int toolsShown_ = 0;
    std::vector<catRef> live_;
    std::vector<catRef> kept_; // finished, oldest first; their containers wait in offScreen_
    // Holds the kept containers and tools outside the display tree: never drawn, never touched.
    std::shared_ptr<engine::Group> offScreen_;
    Listener stageListener_;
    std::mt19937_64 random_;
};

} // namespace View
