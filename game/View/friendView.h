// A visiting friend on the play field: a sprite that wanders left and right on its line with two
// frames swapping every 1500 ms, reports its first tap ("friend-tap" {friend}) and leaves growing
// and fading. Saves nothing; grants nothing itself (the game scene asks the friend model).
#pragma once

#include "Model/friendModel.h"
#include "Module/object.h"
#include "View/visitorSprite.h"

#include "engine/Timers.h"
#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <memory>
#include <random>
#include <vector>

class App;

namespace View {

class friendView : public Module::object {
public:
    static constexpr size_t limit = 1;
    static constexpr double frameMs = 1500;
    static constexpr double leaveMs = 600, leaveScale = 2;

    class sprite final : public visitorSprite, public std::enable_shared_from_this<sprite> {
    public:
        Model::friend_ record;

        bool tapped() const { return tapped_; }

    private:
        friend class friendView;
        friend class visitorSprite; // spawn sets owner_
        void swapFrames();
        void finish() override;

        friendView* owner_ = nullptr;
        engine::TimerId frameTimer_ = 0;
        bool tapped_ = false;
    };
    using spriteRef = std::shared_ptr<sprite>;

    explicit friendView(App& app);

    // A wandering sprite of the friend on top of parent; the previous one, if any, is sent off.
    spriteRef create(const Model::friend_& record, engine::Group& parent);
    // The same from a "friend-appear" event's record; null when it names no friend.
    spriteRef create(const nlohmann::ordered_json& record, engine::Group& parent);

    // One leg of the wander to a random x from 0 to 600, then the next, until it leaves.
    void move(const spriteRef& s);
    // Grows to twice its size and fades out over 600 ms, then it is gone. Safe twice.
    void remove(const spriteRef& s);
    // The first tap sends "friend-tap" {friend}; later ones are ignored.
    void tap(const spriteRef& s);

    const std::vector<spriteRef>& list() const { return sprites_.placed(); }
    const std::vector<spriteRef>& live() const { return sprites_.live(); }
    std::mt19937_64& generator() { return random_; }

private:
    App& app_;
    std::mt19937_64 random_;
    visitorSprites<sprite> sprites_; // last: it goes first
};

} // namespace View
