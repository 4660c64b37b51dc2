// The review prompt: a full-screen popup inviting the player to review the game, its picture
// served by the game server ("images/review.jpg", through the image cache). It opens when the
// best score first passes 10000, from the play field's review button and from the status screen;
// it only reports taps ("review-tapEventListener" {value "close" or "review"}); the game scene
// decides what they do. One prompt at a time; it saves nothing.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"

#include <functional>
#include <memory>
#include <string>

class App;

namespace Controller {

class review : public Module::object {
public:
    static constexpr double openMs = 300;  // the zoom's grow and the veil's fade-in
    static constexpr double closeMs = 230; // the whole prompt's fade-out
    static constexpr double startScale = 0.1;
    static constexpr uint8_t veilAlpha = 200;                       // of 255
    static constexpr const char* picturePath = "images/review.jpg"; // under the server's base

    // One open prompt; its pieces stay until the prompt is gone.
    struct prompt {
        std::shared_ptr<engine::Group> group; // on the stage, above everything
        std::shared_ptr<engine::Rect> veil;
        std::shared_ptr<engine::Group> zoom; // origin at the screen's centre
        engine::DisplayObjectRef picture;    // the picture, or its placeholder while it downloads
        std::shared_ptr<engine::Group> closeButton;
        std::shared_ptr<engine::Rect> reviewArea;
        bool closing = false; // from the first remove on
        bool removed = false; // taken off the screen
    };

    explicit review(App& app);
    ~review() override;

    // Preloads the picture into the image cache (the object made for it goes at once), marks the
    // module prepared and calls done when given.
    void prepare(std::function<void()> done = {});
    // Opens the prompt: nothing while one is open or closing, nothing in developed mode.
    void show();
    // Starts the prompt's fade-out (again, when one is under way); true, open prompt or not.
    bool remove();
    // A tap on the close button ("close") or the review area ("review").
    bool tapEventListener(const std::string& value);

    bool prepared() const { return prepared_; }
    // The open prompt (also while it fades out), else null.
    const prompt* current() const { return open_.get(); }
    // The picture's address: the server's base and the picture's path, one "/" between.
    std::string pictureUrl() const;

private:
    void build(prompt& p);
    void takeDown(const std::shared_ptr<prompt>& p);

    App& app_;
    bool prepared_ = false;
    std::shared_ptr<prompt> open_;
};

} // namespace Controller
