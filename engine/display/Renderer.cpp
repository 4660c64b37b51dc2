// Shapes become triangle fans and rings through SDL_RenderGeometry; textures go through a
// plain copy when the transform only scales (mirroring by flips), else as two textured
// triangles. Alpha modulation is set only when an object really fades.
#include "engine/display/Renderer.h"

#include "engine/display/Group.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Multiplies an object's opacity by a colour's own alpha. Clamping first keeps the product within
// a byte: opacity 0.5 on alpha 255 gives 127.5, which rounds to 128. The drawing methods test the
// result for 0, so a fade too faint to round up to 1 draws nothing.
uint8_t alphaByte(double alpha, uint8_t a) {
    double v = std::clamp(alpha, 0.0, 1.0) * a;
    return static_cast<uint8_t>(std::lround(v));
}

// These settings stay on the SDL texture between draws, so all three are set before each use;
// otherwise a tint or fade from the last object drawn with it would carry over.
void setTextureState(SDL_Texture* tex, SDL_Color mod, bool blend) {
    SDL_SetTextureAlphaMod(tex, mod.a);
    SDL_SetTextureColorMod(tex, mod.r, mod.g, mod.b);
    SDL_SetTextureBlendMode(tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

// SDL_RenderGeometry has no transform of its own, so each local point is mapped to target
// coordinates here, which is how rotation and scale reach the shapes.
SDL_Vertex vertex(const Transform& t, double x, double y, SDL_Color c, float u = 0, float v = 0) {
    double ox, oy;
    t.apply(x, y, ox, oy);
    return SDL_Vertex{{static_cast<float>(ox), static_cast<float>(oy)}, c, {u, v}};
}

} // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
    outer_.reserve(256);
    inner_.reserve(256);
    verts_.reserve(1024);
    indices_.reserve(3072);
    clips_.reserve(16);
    holders_.reserve(16);
}

void Renderer::copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, SDL_RendererFlip flip, SDL_Color mod,
                    bool blend) {
    // While recording, the texture's state is left alone too: mod and blend travel with the call
    // into the list.
    if (list_) return list_->copy(tex, src, dst, flip, mod, blend);
    setTextureState(tex, mod, blend);
    if (flip == SDL_FLIP_NONE) SDL_RenderCopyF(sdl_, tex, &src, &dst);
    else SDL_RenderCopyExF(sdl_, tex, &src, &dst, 0, nullptr, flip);
}

void Renderer::geometry(SDL_Texture* tex, const SDL_Vertex* v, int n, const int* idx, int ni, SDL_Color mod,
                        bool blend) {
    if (list_) return list_->geometry(tex, v, n, idx, ni, mod, blend);
    // SDL takes the blend mode for textured triangles from the texture and for plain ones from the
    // renderer's draw state.
    if (tex) setTextureState(tex, mod, blend);
    else SDL_SetRenderDrawBlendMode(sdl_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(sdl_, tex, v, n, idx, ni);
}

void Renderer::setClip(const SDL_Rect* rect) {
    if (list_) return list_->clip(rect);
    SDL_RenderSetClipRect(sdl_, rect);
}

// Segments per corner grow with the radius so big circles stay round; 0 for sharp corners.
int Renderer::segments(double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2);
    // Roughly one segment per three units of radius, within 4 to 24: radius 5 gives 4, radius 30
    // gives 10, radius 90 gives 24.
    return r <= 0 ? 0 : std::clamp(static_cast<int>(r / 3), 4, 24);
}

// Points around the box [0, w] x [0, h], clockwise from the top of the top-left corner:
// 4 corners when seg is 0, else 4 arcs of seg + 1 points (a radius of 0 repeats the corner).
void Renderer::outline(double w, double h, double r, int seg, std::vector<SDL_FPoint>& out) const {
    out.clear();
    // A stroke wider than its box asks for a negative inner size; zero keeps the radius limits
    // below in order, as std::clamp requires.
    w = std::max(w, 0.0);
    h = std::max(h, 0.0);
    if (seg <= 0) {
        out.push_back({0, 0});
        out.push_back({float(w), 0});
        out.push_back({float(w), float(h)});
        out.push_back({0, float(h)});
        return;
    }
    r = std::clamp(r, 0.0, std::min(w, h) / 2);
    // The arc centres go top right, bottom right, bottom left, top left. With y pointing down,
    // -pi/2 is straight up, so the first point is (w - r, 0).
    const double cx[4] = {w - r, w - r, r, r};
    const double cy[4] = {r, h - r, h - r, r};
    const double start[4] = {-M_PI / 2, 0, M_PI / 2, M_PI};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= seg; ++i) {
            // Both ends of the quarter turn are included, so seg 4 yields 20 points; the straight
            // edges are the gaps between one arc's last point and the next arc's first.
            double a = start[k] + (M_PI / 2) * i / seg;
            out.push_back({float(cx[k] + r * std::cos(a)), float(cy[k] + r * std::sin(a))});
        }
}

void Renderer::fillBox(const Transform& t, double w, double h, double r, Color c, double alpha) {
    const uint8_t a = alphaByte(alpha, c.a);
    if (a == 0 || w <= 0 || h <= 0) return;
    outline(w, h, r, segments(w, h, r), outer_);
    SDL_Color col{c.r, c.g, c.b, a};
    verts_.clear();
    indices_.clear();
    for (auto& p : outer_) verts_.push_back(vertex(t, p.x, p.y, col));
    // A fan from point 0 covers the box because the outline is convex: four points give the
    // triangles 0 1 2 and 0 2 3.
    for (int i = 1; i + 1 < static_cast<int>(verts_.size()); ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    geometry(nullptr, verts_.data(), int(verts_.size()), indices_.data(), int(indices_.size()), {}, a < 255);
}

void Renderer::strokeBox(const Transform& t, double w, double h, double r, double sw, Color c, double alpha) {
    const uint8_t a = alphaByte(alpha, c.a);
    if (a == 0 || sw <= 0) return;
    // Outer and inner outlines with the same number of points make a ring of quads.
    const int seg = r > 0 ? segments(w + sw, h + sw, r + sw / 2) : 0;
    // Half the stroke lies on either side of the edge: a 100 wide box with radius 10 and stroke 4
    // gets an outer outline 104 wide with radius 12 and an inner one 96 wide with radius 8. A
    // sharp box keeps radius 0 so its outer corners stay square.
    outline(w + sw, h + sw, r > 0 ? r + sw / 2 : 0, seg, outer_);
    // Passing the outer outline's seg, even when this radius drops to 0, keeps the point counts
    // equal, which the pairing by index below relies on.
    outline(w - sw, h - sw, std::max(r - sw / 2, 0.0), seg, inner_);
    SDL_Color col{c.r, c.g, c.b, a};
    verts_.clear();
    indices_.clear();
    const int n = static_cast<int>(outer_.size());
    for (int i = 0; i < n; ++i) {
        // Each outline starts at its own origin, so the outer one moves back by half the stroke
        // and the inner one forward by as much.
        verts_.push_back(vertex(t, outer_[i].x - sw / 2, outer_[i].y - sw / 2, col));
        verts_.push_back(vertex(t, inner_[i].x + sw / 2, inner_[i].y + sw / 2, col));
    }
    for (int i = 0; i < n; ++i) {
        // Outer points have even indices and inner ones odd. The modulo joins the last pair to the
        // first: with n = 4 and i = 3, o1 is 0 and i1 is 1.
        int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
        indices_.insert(indices_.end(), {o0, o1, i0, i0, o1, i1});
    }
    geometry(nullptr, verts_.data(), int(verts_.size()), indices_.data(), int(indices_.size()), {}, a < 255);
}

void Renderer::polyline(const Transform& t, const std::vector<std::pair<double, double>>& pts, double width, Color c,
                        double alpha) {
    const uint8_t a = alphaByte(alpha, c.a);
    if (a == 0 || pts.size() < 2 || width <= 0) return;
    SDL_Color col{c.r, c.g, c.b, a};
    verts_.clear();
    indices_.clear();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double dx = pts[i + 1].first - pts[i].first, dy = pts[i + 1].second - pts[i].second;
        double len = std::hypot(dx, dy);
        // A repeated point has no direction, and the division by len below needs a length above 0.
        if (len <= 0) continue;
        // The segment's normal, scaled to half the width: from (0, 0) to (10, 0) at width 4 the
        // corners lie at y = 2 and y = -2.
        double nx = -dy / len * width / 2, ny = dx / len * width / 2;
        // Taken from the vertices so far rather than from i, since skipped segments add none.
        int base = static_cast<int>(verts_.size());
        verts_.push_back(vertex(t, pts[i].first + nx, pts[i].second + ny, col));
        verts_.push_back(vertex(t, pts[i].first - nx, pts[i].second - ny, col));
        verts_.push_back(vertex(t, pts[i + 1].first + nx, pts[i + 1].second + ny, col));
        verts_.push_back(vertex(t, pts[i + 1].first - nx, pts[i + 1].second - ny, col));
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
    if (verts_.empty()) return;
    geometry(nullptr, verts_.data(), int(verts_.size()), indices_.data(), int(indices_.size()), {}, a < 255);
}

void Renderer::texture(SDL_Texture* tex, const SDL_Rect& src, bool opaque, const Transform& t, double w, double h,
                       Color tint, double alpha) {
    const uint8_t a = alphaByte(alpha, tint.a);
    if (!tex || a == 0 || w == 0 || h == 0) return;
    const SDL_Color mod{tint.r, tint.g, tint.b, a};
    // Blending can be left out only when neither the picture nor the fade lets anything through.
    const bool blend = !(opaque && a == 255);
    if (t.axisAligned()) {
        double x0 = t.tx, y0 = t.ty, x1 = t.a * w + t.tx, y1 = t.d * h + t.ty;
        int flip = SDL_FLIP_NONE;
        // A negative scale puts the far edge first: a = -1, w = 50, tx = 100 gives x1 = 50, so the
        // target becomes 50 to 100 and the picture is mirrored.
        if (x1 < x0) {
            std::swap(x0, x1);
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if (y1 < y0) {
            std::swap(y0, y1);
            flip |= SDL_FLIP_VERTICAL;
        }
        SDL_FRect dst{float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
        copy(tex, src, dst, static_cast<SDL_RendererFlip>(flip), mod, blend);
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    if (tw <= 0 || th <= 0) return;
    // Texture coordinates are fractions of the whole texture, while src is in pixels.
    const float u0 = float(src.x) / tw, v0 = float(src.y) / th;
    const float u1 = float(src.x + src.w) / tw, v1 = float(src.y + src.h) / th;
    SDL_Vertex v[4] = {vertex(t, 0, 0, mod, u0, v0), vertex(t, w, 0, mod, u1, v0), vertex(t, w, h, mod, u1, v1),
                       vertex(t, 0, h, mod, u0, v1)};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    geometry(tex, v, 4, idx, 6, mod, blend);
}

void Renderer::setCover(const DisplayObject* cover, const Bounds& screen) {
    // hidden() clears cover_ once the walk reaches it; given_ stays, so the object can still be
    // recognised there.
    cover_ = given_ = cover;
    found_ = nullptr;
    lost_ = false;
    screen_ = screen;
    holders_.clear();
    // The cover's ancestors must not be skipped, or the walk would never get down to the cover.
    for (const DisplayObject* p = cover ? cover->parent() : nullptr; p; p = p->parent()) holders_.push_back(p);
}

bool Renderer::hidden(const DisplayObject& object, const Transform& parentWorld, double parentAlpha) {
    if (cover_) {
        if (&object != cover_) return std::find(holders_.begin(), holders_.end(), &object) == holders_.end();
        cover_ = nullptr; // everything after it is drawn
        holders_.clear();
    }
    // Inside a clip (or drawing elsewhere) nothing hides the screen.
    const double alpha = parentAlpha * object.alpha;
    if (list_ && clips_.empty() && object.isVisible && alpha > 0 &&
        object.hidesAreaUnder(parentWorld, alpha, screen_)) {
        // Cuts the list back to its length when recording started, so the operations before the
        // frame's objects survive.
        list_->keepFirst(base_);
        found_ = &object;
    } else if (&object == given_) {
        // The cover was reached but failed the test above, so what was skipped on its account may
        // show; coverLost() reports this.
        lost_ = true;
    }
    if (list_) list_->setOwner(&object); // what it draws is its own, until the next object
    return false;
}

void Renderer::pushClip(const Bounds& b) {
    // Rounds outwards so partly covered pixels stay inside: 10.4 to 20.2 becomes x = 10 with width
    // 11.
    SDL_Rect r{static_cast<int>(std::floor(b.xMin)), static_cast<int>(std::floor(b.yMin)), 0, 0};
    r.w = static_cast<int>(std::ceil(b.xMax)) - r.x;
    r.h = static_cast<int>(std::ceil(b.yMax)) - r.y;
    if (!clips_.empty()) {
        SDL_Rect out;
        // An empty result is still pushed, so each pushClip has its entry for popClip to remove
        // and clips nested in it stay empty.
        if (!SDL_IntersectRect(&clips_.back(), &r, &out)) out = SDL_Rect{r.x, r.y, 0, 0};
        r = out;
    }
    clips_.push_back(r);
    if (r.w <= 0 || r.h <= 0) {
        // SDL takes an empty rectangle as "no clip"; a one-pixel clip off to the side hides all.
        SDL_Rect none{-10, -10, 1, 1};
        setClip(&none);
    } else {
        setClip(&r);
    }
}

void Renderer::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    setClip(clips_.empty() ? nullptr : &clips_.back());
}

// Reads the top of the stack, so a clip must be in force; clippedOut() checks that first. A box
// that merely touches the clip's edge does not count as outside.
bool Renderer::outsideClip(const Bounds& b) const {
    const SDL_Rect& c = clips_.back();
    return b.xMax < c.x || b.yMax < c.y || b.xMin > c.x + c.w || b.yMin > c.y + c.h;
}

} // namespace engine
