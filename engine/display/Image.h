// A picture from a PNG or JPG file, drawn from a texture shared by every image of that file.
// Natural size: the file's (or the source rectangle's), or the width x height asked for, to
// which the picture is scaled (image-rect style). A tint multiplies its colours.
#pragma once

#include "engine/display/DisplayObject.h"

#include <memory>
#include <optional>
#include <string_view>

namespace engine {

struct Texture;

// A part of the picture, in the file's pixels (a frame of an image sheet).
struct SourceRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct ImageDef {
    std::string path{};           // file path as the filesystem takes it
    double left = 0, top = 0;     // top-left corner in the parent's coordinates
    double width = 0, height = 0; // 0: the picture's own size
    std::optional<SourceRect> source{};
};

class Image : public DisplayObject {
public:
    void setFillColor(Color tint) override;
    Color tint() const { return tint_; }
    const std::string& path() const;
    // Shows another file's picture in this image's place, as a new image made with the same def
    // but that path would show it: the whole picture or the def's part of it (kept inside the
    // picture), at the picture's own size unless a size was asked (at making, or by setSize
    // since). The reference point stays where it is. A picture loaded before changes without
    // making anything. False, and nothing changes, when the file can't be read as a picture.
    bool setFile(std::string_view path);
    // Forgets the sizes of its last draws, so that an image shown again after a time off the
    // screen is drawn as a new one of its picture would be.
    void forgetDraws() {
        seen_ = {};
        steadyDraws_ = 0;
    }
    // Asks for a natural size, which a later setFile keeps.
    void setSize(double w, double h) override;
    void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) override;
    bool hidesArea(const Transform& world, double alpha, const Bounds& area) const override;
    bool hidesAreaUnder(const Transform& parentWorld, double alpha, const Bounds& area) const override;

private:
    friend class Group;
    // The picture's part and natural size as the asked ones and the picture make them.
    void show(const Texture& texture);
    bool opaqueAt(double alpha) const; // paints its whole box opaquely at alpha
    const Texture* texture_ = nullptr; // owned by the texture cache
    SourceRect src_;
    Color tint_{255, 255, 255, 255};
    // The on-screen size and mirroring of the last draws: once steady, a baked copy is made.
    struct Seen {
        int w = 0, h = 0;
        bool flipX = false, flipY = false;
        bool operator==(const Seen&) const = default;
    } seen_;
    int steadyDraws_ = 0;
    // Last: a draw never reads them, and what it reads then fits fewer cache lines.
    std::shared_ptr<const std::string> path_; // the texture cache's, shared by every image of it
    std::optional<SourceRect> askedSource_;
    double askedWidth_ = 0, askedHeight_ = 0; // 0: the picture's own
};

} // namespace engine
