// The falling cat's sprite: one pose of four from a pose set drawn from the cat's record, on an
// invisible 500 x 500 frame, and the cap on cat sprites (the oldest goes when a 52nd comes).
// Owns the list of live sprites; saves nothing; does not move a sprite (the falling cat does).
// A removed sprite is kept off the screen, with its pose pictures, for the next sprite of the
// same pose set: once the game has shown its cats, a new one makes nothing.
#pragma once

#include "Model/charaData.h"
#include "Module/object.h"

#include "engine/display/Display.h"

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

class App;

namespace Module {
class pictures;
}

namespace View {

class charaView : public Module::object {
public:
    static constexpr size_t limit = 50;      // more than this in the list: the oldest goes
    size_t cap = limit;                      // the limit in force (a benchmark raises it)
    static constexpr double frameSize = 500; // the invisible frame, content units
    // Removed sprites kept for the next ones, beyond the cap (the least recently removed go).
    static constexpr size_t spare = 8;

    // Poses: 1 dangling from the tool, 2 normal (falling, walking), 3 hit, 4 surprised.
    enum pose { move = 1, normal = 2, hit = 3, surprised = 4 };

    class sprite {
    public:
        // The sprite's group (its origin is the frame's top-left corner); the display tree
        // owns it, so it is gone once the sprite is removed.
        engine::Handle<engine::Group> group;
        std::string imageoutline; // the set's pose-2 picture; nothing reads it
        int num = 1;              // 1 to 5; nothing reads it

        // Shows pose 2, 3 or 4 (any other value: pose 1) in place of the pose shown.
        void set(int pose);
        void create() { set(move); }
        int pose() const { return pose_; }
        // The picture of the pose shown (a resource path), empty when it could not be read.
        const std::string& picture() const { return picture_; }
        bool removed() const;

        // Called once when the sprite goes, whoever removes it (the cap, the walk's end).
        std::function<void()> onRemove;

    private:
        friend class charaView;
        charaView* owner_ = nullptr;
        Model::poseSet poses_;
        int pose_ = 0;
        engine::Handle<engine::DisplayObject> image_;                     // the pose shown
        std::array<engine::Handle<engine::DisplayObject>, 5> poseImages_; // by pose: made at its first showing
        std::string picture_;
        bool removed_ = false;
    };
    using spriteRef = std::shared_ptr<sprite>;

    explicit charaView(App& app);
    ~charaView() override;

    // A sprite of the cat in pose 1, on top of parent, entered in the list (which may remove
    // the oldest sprite first).
    spriteRef create(const Model::chara& record, engine::Group& parent);
    // Takes the sprite off the screen and out of the list, then calls its onRemove. A sprite
    // already gone: nothing. It is kept for a later create of its pose set, once nobody else
    // holds it.
    void remove(const spriteRef& s);

    // The live sprites, oldest first.
    const std::vector<spriteRef>& list() const { return list_; }
    // Removed sprites waiting to be shown again.
    size_t kept() const { return kept_.size(); }
    std::mt19937_64& generator() { return random_; }

private:
    App& app_;
    Module::pictures& pictures_;
    // Takes a kept sprite of the pose set nobody else holds out of kept_; null when none.
    spriteRef reuse(const Model::poseSet& poses);
    // The picture of a pose of to's set that another sprite made and does not show, given up
    // by it; null when none.
    engine::DisplayObjectRef lend(const sprite& to, int pose);

    std::vector<spriteRef> list_;
    std::vector<spriteRef> kept_; // oldest first; their groups wait in offScreen_
    // Holds the kept sprites' groups outside the display tree: never drawn, never touched.
    std::shared_ptr<engine::Group> offScreen_;
    std::mt19937_64 random_;
};

} // namespace View
