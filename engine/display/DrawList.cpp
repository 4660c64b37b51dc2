/*
 * Records one frame as a flat list of ops, with the geometry's vertices and indices kept in two
 * pools that the ops point into by offset and count. The recording methods append in paint order,
 * replay() walks the ops in that order, and operator== tells whether two recordings would paint
 * the same. Textures are held as bare pointers next to a content stamp taken at recording time, so
 * they must still exist when the list is replayed. The stamp counter is shared by all lists, which
 * makes stamps from different lists comparable.
 */
#include "engine/display/DrawList.h"

#include <algorithm>
#include <cstring>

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
    op.color = color;
    ops_.push_back(op);
}

void DrawList::clip(const SDL_Rect* rect) {
    Op op;
    op.kind = Op::Kind::Clip;
    op.clipOn = rect != nullptr;
    if (rect) op.rect = *rect;
    ops_.push_back(op);
}

void DrawList::copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_RendererFlip flip,
                    SDL_Color modulation, bool blend) {
    Op op;
    op.kind = Op::Kind::Copy;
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
    op.texture = texture;
    op.stamp = textureStamp(texture);
    // Without a texture the modulation has no effect on replay, so it is zeroed to keep it from
    // making two lists differ.
    op.color = texture ? modulation : SDL_Color{};
    op.blend = blend;
    // Offsets are taken before the pools grow. After a first op with 4 vertices and 6 indices, the
    // second gets vertex 4 and index 6; its own indices still count from 0, because replay()
    // passes a pointer to its first vertex.
    op.vertex = static_cast<int>(vertices_.size());
    op.vertices = vertexCount;
    op.index = static_cast<int>(indices_.size());
    op.indices = indexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
    ops_.push_back(op);
}

void DrawList::replay(SDL_Renderer* r) const {
    // What this replay last set: a copy of the same texture in the same state sets nothing.
    SDL_Texture* lastTexture = nullptr;
    SDL_Color lastColor{};
    bool lastBlend = false;
    // A blend flag compares as 0 or 1, so -1 matches neither and the first untextured geometry
    // sets the mode.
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
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Op::Kind::Clear:
            SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
            SDL_RenderClear(r);
            break;
        // The clip stays on the renderer until another Clip op changes it, even past the end of
        // the list.
        case Op::Kind::Clip: SDL_RenderSetClipRect(r, op.clipOn ? &op.rect : nullptr); break;
        case Op::Kind::Copy:
            textureState(op);
            if (op.flip == SDL_FLIP_NONE)
                SDL_RenderCopyF(r, op.texture, &op.rect, &op.dst);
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
