#include "engine/display/DrawList.h"

#include "engine/display/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace engine {

namespace {

// The last stamp given out. It is incremented before use, so the first stamp is 1 and 0 stays free
// to mean "no stamp".
uintptr_t nextStamp = 0;

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The pool offsets are left out because they follow from the counts: with equal counts in every
// earlier op, both lists place this op's ranges at the same spot.
bool sameOp(const DrawList::Op& a, const DrawList::Op& b) {
    return a.kind == b.kind && a.blend == b.blend && a.flip == b.flip && a.clipOn == b.clipOn &&
           sameColor(a.color, b.color) && a.texture == b.texture && a.stamp == b.stamp && sameRect(a.rect, b.rect) &&
           sameRect(a.dst, b.dst) && a.vertices == b.vertices && a.indices == b.indices;
}

} // namespace

// Null user data means "never drawn or rewritten since", so a fresh texture at a reused address
// never passes for the old one.
uintptr_t textureStamp(SDL_Texture* texture) {
    if (!texture) return 0;
    auto stamp = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture));
    if (stamp == 0) {
        stamp = ++nextStamp;
        // The user data slot holds the number itself, not an address, so it must not be
        // dereferenced.
        SDL_SetTextureUserData(texture, reinterpret_cast<void*>(stamp));
    }
    return stamp;
}

void textureChanged(SDL_Texture* texture) {
    // Ops already recorded keep the old stamp. If a texture had stamp 3 and the counter stands at
    // 7, its next recording gets 8 and the lists differ.
    if (texture) SDL_SetTextureUserData(texture, nullptr);
}

DrawList::DrawList() {
    ops_.reserve(512);
    vertices_.reserve(4096);
    indices_.reserve(8192);
}

void DrawList::clear() {
    owner_ = nullptr;
    ops_.clear();
    vertices_.clear();
    indices_.clear();
}

void DrawList::keepFirst(size_t n) {
    // Nothing to drop, so the pools stay too and any geometry remains valid.
    if (n >= ops_.size()) return;
    ops_.resize(n);
    // The pools are emptied whole, so a kept geometry op would point at vertices that are gone.
    vertices_.clear();
    indices_.clear();
}

void DrawList::clearScreen(SDL_Color color) {
    Op op;
    op.kind = Op::Kind::Clear;
    op.owner = owner_;
    op.color = color;
    ops_.push_back(op);
}

void DrawList::clip(const SDL_Rect* rect) {
    Op op;
    op.kind = Op::Kind::Clip;
    op.owner = owner_;
    op.clipOn = rect != nullptr;
    if (rect) op.rect = *rect;
    ops_.push_back(op);
}

void DrawList::copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_RendererFlip flip,
                    SDL_Color modulation, bool blend) {
    Op op;
    op.kind = Op::Kind::Copy;
    op.owner = owner_;
    op.texture = texture;
    op.stamp = textureStamp(texture);
    op.rect = src;
    op.dst = dst;
    op.flip = static_cast<uint8_t>(flip);
    op.color = modulation;
    op.blend = blend;
    ops_.push_back(op);
}

void DrawList::geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                        int indexCount, SDL_Color modulation, bool blend) {
    Op op;
    op.kind = Op::Kind::Geometry;
    op.owner = owner_;
    op.texture = texture;
    op.stamp = textureStamp(texture);
    op.color = texture ? modulation : SDL_Color{};
    op.blend = blend;
    op.vertex = static_cast<int>(vertices_.size());
    op.vertices = vertexCount;
    op.index = static_cast<int>(indices_.size());
    op.indices = indexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
    ops_.push_back(op);
}

void DrawList::replay(SDL_Renderer* r, SDL_Surface* canvas) const { issue(r, nullptr, canvas); }

void DrawList::replay(SDL_Renderer* r, const SDL_Rect& area, SDL_Surface* canvas) const {
    issue(r, &area, canvas);
    SDL_RenderSetClipRect(r, nullptr);
}

namespace {

// A copy the software renderer makes pixel for pixel: unscaled, unmirrored, its corner a number
// in reach. It lands at its corner cut to a whole pixel, towards zero, as SDL's own cast does.
bool unscaled(const DrawList::Op& op, SDL_Point& corner) {
    if (op.flip != SDL_FLIP_NONE || op.dst.w != float(op.rect.w) || op.dst.h != float(op.rect.h) ||
        !(std::fabs(op.dst.x) <= 1e6f) || !(std::fabs(op.dst.y) <= 1e6f))
        return false;
    corner = {static_cast<int>(op.dst.x), static_cast<int>(op.dst.y)};
    return true;
}

} // namespace

bool DrawList::drawDirect(SDL_Renderer* r, const Op& op, SDL_Surface* canvas, const SDL_Rect& clip) {
    // Only what SDL would blend or copy pixel for pixel, from a picture whose pixels lie in memory
    // (a streaming texture of the software renderer), unmodulated or blended with its alpha
    // faded (as its faded copy would be).
    SDL_Point at{};
    const bool white = op.color.r == 255 && op.color.g == 255 && op.color.b == 255;
    if (!white || (op.color.a != 255 && !op.blend) || !unscaled(op, at)) return false;
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    if (SDL_QueryTexture(op.texture, &format, &access, &w, &h) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
        access != SDL_TEXTUREACCESS_STREAMING || op.rect.x < 0 || op.rect.y < 0 || op.rect.w <= 0 || op.rect.h <= 0 ||
        op.rect.x + op.rect.w > w || op.rect.y + op.rect.h > h)
        return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(op.texture, nullptr, &pixels, &pitch) != 0) return false;
    SDL_RenderFlush(r); // what SDL was given before goes first
    if (op.color.a != 255) blendFadedOnto(pixels, pitch, op.rect, canvas, at.x, at.y, clip, op.color.a);
    else if (op.blend) blendOnto(pixels, pitch, op.rect, canvas, at.x, at.y, clip);
    else copyOnto(pixels, pitch, op.rect, canvas, at.x, at.y, clip);
    SDL_UnlockTexture(op.texture);
    return true;
}

size_t DrawList::coverOf(const SDL_Rect& area) const {
    // A copy without blending paints each pixel of its rectangle (under the clip in force)
    // whatever was there: where one holds the whole area, nothing drawn before it shows.
    size_t cover = 0;
    bool clipped = false;
    SDL_Rect clip{};
    for (size_t i = 0; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        if (op.kind == Op::Kind::Clip) {
            clipped = op.clipOn;
            clip = op.rect;
            continue;
        }
        SDL_Point at{};
        if (op.kind != Op::Kind::Copy || op.blend || !unscaled(op, at)) continue;
        SDL_Rect painted{at.x, at.y, op.rect.w, op.rect.h};
        if (clipped && !SDL_IntersectRect(&painted, &clip, &painted)) continue;
        SDL_Rect both{};
        if (SDL_IntersectRect(&painted, &area, &both) && sameRect(both, area)) cover = i;
    }
    return cover;
}

void DrawList::issue(SDL_Renderer* r, const SDL_Rect* area, SDL_Surface* canvas) const {
    // What this replay last set: a copy of the same texture in the same state sets nothing.
    SDL_Texture* lastTexture = nullptr;
    SDL_Color lastColor{};
    bool lastBlend = false;
    int drawBlend = -1; // the draw blend mode: unknown at the start
    auto textureState = [&](const Op& op) {
        if (op.texture == lastTexture && sameColor(op.color, lastColor) && op.blend == lastBlend) return;
        SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
        SDL_SetTextureAlphaMod(op.texture, op.color.a);
        SDL_SetTextureBlendMode(op.texture, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        lastTexture = op.texture;
        lastColor = op.color;
        lastBlend = op.blend;
    };
    const SDL_Rect screen = area ? *area : SDL_Rect{};
    if (area) SDL_RenderSetClipRect(r, area);
    if (canvas && !sdlBlendsSo()) canvas = nullptr;
    const SDL_Rect whole = canvas ? SDL_Rect{0, 0, canvas->w, canvas->h} : SDL_Rect{};
    SDL_Rect clipNow = area ? *area : whole; // for the direct blends: the clip SDL would apply
    // In an area, drawing starts at the last op that hides all of it (the clips before it still count).
    const size_t from = area ? coverOf(*area) : 0;
    for (size_t i = 0; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        if (i < from && op.kind != Op::Kind::Clip) continue;
        if (area && op.kind != Op::Kind::Clip) {
            const SDL_Rect b = bounds(op, screen);
            if (!SDL_HasIntersection(&b, area)) continue;
        }
        switch (op.kind) {
        case Op::Kind::Clear:
            SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
            if (area) {
                // A clear ignores the clip: only the area is cleared.
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                drawBlend = 0;
                SDL_RenderFillRect(r, area);
            } else {
                SDL_RenderClear(r);
            }
            break;
        case Op::Kind::Clip:
            if (area) {
                SDL_Rect cut;
                if (!op.clipOn) cut = *area;
                else if (!SDL_IntersectRect(&op.rect, area, &cut)) cut = SDL_Rect{-10, -10, 1, 1}; // nothing shows
                SDL_RenderSetClipRect(r, &cut);
                clipNow = cut;
            } else {
                SDL_RenderSetClipRect(r, op.clipOn ? &op.rect : nullptr);
                if (!op.clipOn) clipNow = whole;
                else if (!SDL_IntersectRect(&op.rect, &whole, &clipNow)) clipNow = SDL_Rect{};
            }
            break;
        case Op::Kind::Copy:
            if (canvas && drawDirect(r, op, canvas, clipNow)) break;
            textureState(op);
            if (op.flip == SDL_FLIP_NONE) SDL_RenderCopyF(r, op.texture, &op.rect, &op.dst);
            else
                SDL_RenderCopyExF(r, op.texture, &op.rect, &op.dst, 0, nullptr, static_cast<SDL_RendererFlip>(op.flip));
            break;
        case Op::Kind::Geometry:
            if (op.texture) {
                textureState(op);
            } else if (drawBlend != op.blend) {
                SDL_SetRenderDrawBlendMode(r, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                drawBlend = op.blend;
            }
            SDL_RenderGeometry(r, op.texture, vertices_.data() + op.vertex, op.vertices, indices_.data() + op.index,
                               op.indices);
            break;
        }
    }
}

SDL_Rect DrawList::bounds(const Op& op, const SDL_Rect& screen) const {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    switch (op.kind) {
    case Op::Kind::Clear: return screen;
    case Op::Kind::Clip: return SDL_Rect{};
    case Op::Kind::Copy:
        x0 = op.dst.x;
        y0 = op.dst.y;
        x1 = op.dst.x + op.dst.w;
        y1 = op.dst.y + op.dst.h;
        break;
    case Op::Kind::Geometry: {
        if (op.vertices <= 0) return SDL_Rect{};
        const SDL_Vertex* v = vertices_.data() + op.vertex;
        x0 = x1 = v[0].position.x;
        y0 = y1 = v[0].position.y;
        for (int i = 1; i < op.vertices; ++i) {
            x0 = std::min(x0, v[i].position.x);
            x1 = std::max(x1, v[i].position.x);
            y0 = std::min(y0, v[i].position.y);
            y1 = std::max(y1, v[i].position.y);
        }
        break;
    }
    }
    // Far off screen, the bounds stop at a million pixels; not a number, the box spreads to them
    // (the screen holds it). Rounded here, not by the library: a busy frame's changes are
    // thousands of boxes, and every coordinate was a call.
    constexpr int lo = -(1 << 20), hi = 1 << 20;
    auto down = [](float v) {
        if (!(v > float(lo))) return lo;
        if (!(v < float(hi))) return hi;
        const int i = static_cast<int>(v);
        return i - (v < float(i));
    };
    auto up = [](float v) {
        if (!(v < float(hi))) return hi;
        if (!(v > float(lo))) return lo;
        const int i = static_cast<int>(v);
        return i + (v > float(i));
    };
    const int ix0 = down(x0) - 1, iy0 = down(y0) - 1;
    const int ix1 = up(x1) + 1, iy1 = up(y1) + 1;
    return SDL_Rect{ix0, iy0, ix1 - ix0, iy1 - iy0};
}

bool DrawList::sameDrawing(const Op& a, const DrawList& other, const Op& b) const {
    if (a.kind != b.kind || a.blend != b.blend || a.flip != b.flip || !sameColor(a.color, b.color) ||
        a.texture != b.texture || a.stamp != b.stamp)
        return false;
    switch (a.kind) {
    case Op::Kind::Clear: return true;
    case Op::Kind::Clip: return a.clipOn == b.clipOn && (!a.clipOn || sameRect(a.rect, b.rect));
    case Op::Kind::Copy: return sameRect(a.rect, b.rect) && sameRect(a.dst, b.dst);
    case Op::Kind::Geometry:
        return a.vertices == b.vertices && a.indices == b.indices &&
               std::memcmp(vertices_.data() + a.vertex, other.vertices_.data() + b.vertex,
                           static_cast<size_t>(a.vertices) * sizeof(SDL_Vertex)) == 0 &&
               std::memcmp(indices_.data() + a.index, other.indices_.data() + b.index,
                           static_cast<size_t>(a.indices) * sizeof(int)) == 0;
    }
    return false;
}

namespace {

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

long area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

constexpr size_t kMaxRects = 8;

// Adds r to a few rectangles: merged with one it overlaps or nearly touches (the union costs
// little more than both), else kept apart; past the limit, merged where the union grows least.
// Inside one already, it adds nothing (most of a busy frame's changes land where others did).
void add(std::vector<SDL_Rect>& rects, SDL_Rect r) {
    for (;;) {
        size_t best = rects.size();
        long bestGrowth = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            if (contains(rects[i], r)) return;
            const long growth = area(unite(rects[i], r)) - area(rects[i]) - area(r);
            if (growth <= 32 * 32 && (best == rects.size() || growth < bestGrowth)) {
                best = i;
                bestGrowth = growth;
            }
        }
        if (best == rects.size() && rects.size() >= kMaxRects) {
            bestGrowth = 0;
            for (size_t i = 0; i < rects.size(); ++i) {
                const long growth = area(unite(rects[i], r)) - area(rects[i]);
                if (best == rects.size() || growth < bestGrowth) {
                    best = i;
                    bestGrowth = growth;
                }
            }
        }
        if (best == rects.size()) {
            rects.push_back(r);
            return;
        }
        // The union may now reach others: add it again.
        r = unite(rects[best], r);
        rects.erase(rects.begin() + static_cast<long>(best));
    }
}

} // namespace

namespace {

// Kept between frames, so a steady frame's comparison allocates nothing.
struct Pairing {
    std::vector<SDL_Rect> clipBefore, clipAfter;   // the clip in force at each op
    std::vector<uint32_t> runBefore, runAfter;     // each op's place in its owner's run of ops
    std::vector<uint32_t> drawsBefore, drawsAfter; // the ops that draw (all but clips), in order
};

Pairing& pairing() {
    static thread_local Pairing p;
    return p;
}

// How far ahead a missing pair is looked for: what came or went is mostly an op or two (a cat).
constexpr size_t kLookAhead = 16;

} // namespace

void DrawList::changes(const DrawList& before, const DrawList& after, const SDL_Rect& screen,
                       std::vector<SDL_Rect>& out) {
    out.clear();
    Pairing& p = pairing();
    auto setClip = [&](const Op& op, SDL_Rect& clip) {
        if (!op.clipOn) clip = screen;
        else if (!SDL_IntersectRect(&op.rect, &screen, &clip)) clip = SDL_Rect{};
    };
    // Each op's clip and its place in its owner's run (clips are no owner's drawing).
    auto scan = [&](const DrawList& list, std::vector<SDL_Rect>& clips, std::vector<uint32_t>& runs,
                    std::vector<uint32_t>& draws) {
        clips.resize(list.ops_.size());
        runs.resize(list.ops_.size());
        draws.clear();
        SDL_Rect clip = screen;
        const Op* last = nullptr;
        uint32_t run = 0;
        for (size_t i = 0; i < list.ops_.size(); ++i) {
            const Op& op = list.ops_[i];
            if (op.kind == Op::Kind::Clip) setClip(op, clip);
            clips[i] = clip;
            if (op.kind == Op::Kind::Clip) continue;
            run = last && last->owner == op.owner ? run + 1 : 0;
            runs[i] = run;
            draws.push_back(static_cast<uint32_t>(i));
            last = &op;
        }
    };
    scan(before, p.clipBefore, p.runBefore, p.drawsBefore);
    scan(after, p.clipAfter, p.runAfter, p.drawsAfter);

    auto visible = [&](const DrawList& list, size_t i, const std::vector<SDL_Rect>& clips) {
        const SDL_Rect b = list.bounds(list.ops_[i], screen);
        SDL_Rect v;
        return SDL_IntersectRect(&b, &clips[i], &v) ? v : SDL_Rect{};
    };
    auto wentAt = [&](uint32_t i) {
        if (const SDL_Rect v = visible(before, i, p.clipBefore); !empty(v)) add(out, v);
    };
    auto cameAt = [&](uint32_t j) {
        if (const SDL_Rect v = visible(after, j, p.clipAfter); !empty(v)) add(out, v);
    };
    auto sameOwner = [&](uint32_t i, uint32_t j) {
        return before.ops_[i].owner == after.ops_[j].owner && p.runBefore[i] == p.runAfter[j];
    };
    // Both lists walked in order: pairs are taken in order in both, so what is kept paints every
    // pixel in the same order. Where the drawers differ, the ops that went (the next ones of
    // before) or came (of after) before they meet again count; failing both, the two count.
    const std::vector<uint32_t>&B = p.drawsBefore, &A = p.drawsAfter;
    size_t x = 0, y = 0;
    while (x < B.size() && y < A.size()) {
        const uint32_t i = B[x], j = A[y];
        if (sameOwner(i, j)) {
            if (!sameRect(p.clipBefore[i], p.clipAfter[j]) ||
                !before.sameDrawing(before.ops_[i], after, after.ops_[j])) {
                wentAt(i);
                cameAt(j);
            }
            ++x;
            ++y;
            continue;
        }
        size_t gone = 0, came = 0;
        for (size_t d = 1; d <= kLookAhead && gone == 0 && came == 0; ++d) {
            if (x + d < B.size() && sameOwner(B[x + d], j)) gone = d;
            else if (y + d < A.size() && sameOwner(i, A[y + d])) came = d;
        }
        if (gone > 0) {
            for (; gone > 0; --gone) wentAt(B[x++]);
        } else if (came > 0) {
            for (; came > 0; --came) cameAt(A[y++]);
        } else {
            wentAt(i);
            cameAt(j);
            ++x;
            ++y;
        }
    }
    for (; x < B.size(); ++x) wentAt(B[x]);
    for (; y < A.size(); ++y) cameAt(A[y]);
    if (out.empty()) return;
    // Grow every rectangle over the sampled ops it cuts, until none is cut.
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t i = 0; i < after.ops_.size(); ++i) {
            const Op& op = after.ops_[i];
            const bool sampled =
                (op.kind == Op::Kind::Copy &&
                 (op.flip != SDL_FLIP_NONE || op.dst.w != float(op.rect.w) || op.dst.h != float(op.rect.h))) ||
                (op.kind == Op::Kind::Geometry && op.texture);
            if (!sampled) continue;
            const SDL_Rect v = visible(after, i, p.clipAfter);
            if (empty(v)) continue;
            for (size_t k = 0; k < out.size(); ++k)
                if (SDL_HasIntersection(&out[k], &v) && !contains(out[k], v)) {
                    const SDL_Rect r = unite(out[k], v);
                    out.erase(out.begin() + static_cast<long>(k));
                    add(out, r);
                    grown = true;
                    break;
                }
        }
    }
}

bool DrawList::operator==(const DrawList& o) const {
    if (ops_.size() != o.ops_.size() || vertices_.size() != o.vertices_.size() || indices_.size() != o.indices_.size())
        return false;
    for (size_t i = 0; i < ops_.size(); ++i)
        if (!sameOp(ops_[i], o.ops_[i])) return false;
    // SDL_Vertex is floats and bytes without padding; the indices are plain ints.
    if (vertices_.empty() && indices_.empty()) return true;
    // Bytes are stricter than float equality: 0.0 and -0.0 differ here, which at worst reports two
    // equal frames as different.
    return std::memcmp(vertices_.data(), o.vertices_.data(), vertices_.size() * sizeof(SDL_Vertex)) == 0 &&
           std::memcmp(indices_.data(), o.indices_.data(), indices_.size() * sizeof(int)) == 0;
}

} // namespace engine
