// Font lookup through fontconfig (IPAGothic, then Noto Sans CJK JP, then any font for
// Japanese); lines broken where the Unicode line-breaking rules allow (libunibreak, with the
// Japanese rules of what may not start or end a line), a hashtag kept whole; each line drawn
// run by run in the fonts that have its characters, into one surface.
#include "engine/display/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few bytes parsing the system's configuration files, once a process;
// not ours to mend, so sanitized builds don't count it as a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace engine {

namespace {

// Code points looked up in the fallback fonts are remembered up to this many (a text of
// thousands of distinct rare characters starts the memory afresh).
constexpr size_t kMaxRemembered = 4096;
// Families asked for by name, remembered up to this many.
constexpr size_t kMaxFamilies = 64;

// File of the best match for a pattern, if its family is the one asked for (or any when
// family is null).
std::string match(const char* pattern, const char* family) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return "";
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    std::string path;
    if (found) {
        FcChar8* file = nullptr;
        bool familyOk = family == nullptr;
        for (int i = 0; !familyOk; ++i) {
            FcChar8* fam = nullptr;
            if (FcPatternGetString(found, FC_FAMILY, i, &fam) != FcResultMatch) break;
            if (strcasecmp(reinterpret_cast<const char*>(fam), family) == 0) familyOk = true;
        }
        if (familyOk && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return path;
}

// Any installed font that covers Japanese.
std::string anyJapanese() {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    std::string path;
    if (set) {
        for (int i = 0; i < set->nfont && path.empty(); ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                path = reinterpret_cast<const char*>(file);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return path;
}

// The code point at i and its length in bytes; a broken sequence reads as one byte of
// code point 0xFFFFFFFF (no font has it).
constexpr uint32_t kBroken = 0xFFFFFFFFu;
uint32_t decode(const std::string& s, size_t i, size_t end, size_t& length) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    length = 1;
    if (c < 0x80) return c;
    size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > end) return kBroken;
    uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return kBroken;
        cp = (cp << 6) | (d & 0x3F);
    }
    const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBroken;
    length = n;
    return cp;
}

size_t nextChar(const std::string& s, size_t i, size_t end) {
    if (i >= end) return end;
    size_t n = 1;
    decode(s, i, end, n);
    return std::min(end, i + n);
}

// Spaces at a wrap point hang past the line's end: they take no width.
size_t withoutTrailingSpaces(const std::string& s, size_t start, size_t end) {
    while (end > start && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    if (end >= start + 3 && s.compare(end - 3, 3, "\u3000") == 0) return withoutTrailingSpaces(s, start, end - 3);
    return end;
}

bool isSpace(const std::string& s, size_t i) { return s[i] == ' ' || s[i] == '\t' || s.compare(i, 3, "\u3000") == 0; }

// A hashtag ("#" or "＃" up to the next space) reads as one word: no break inside it, as a
// tailoring of the line-breaking rules (a tag split over two lines no longer reads as a tag).
void keepHashtagsWhole(const std::string& s, size_t start, size_t end, std::vector<char>& breaks) {
    for (size_t i = start; i < end;) {
        const bool hash = s[i] == '#' || s.compare(i, 3, "\uFF03") == 0;
        if (!hash || (i > start && !isSpace(s, i - 1) && breaks[i - 1 - start] == LINEBREAK_NOBREAK)) {
            i = nextChar(s, i, end);
            continue;
        }
        size_t tagEnd = i;
        while (tagEnd < end && !isSpace(s, tagEnd)) tagEnd = nextChar(s, tagEnd, end);
        for (size_t k = i; k + 1 < tagEnd; ++k)
            if (breaks[k - start] == LINEBREAK_ALLOWBREAK) breaks[k - start] = LINEBREAK_NOBREAK;
        i = std::max(tagEnd, i + 1);
    }
}

} // namespace

Fonts::Fonts() {
    static std::once_flag breaking;
    std::call_once(breaking, init_linebreak);
    if (TTF_Init() == 0) ttfInit_ = true;
    if (FcInit()) {
        defaultPath_ = match("IPAGothic", "IPAGothic");
        if (defaultPath_.empty()) defaultPath_ = match("Noto Sans CJK JP", "Noto Sans CJK JP");
        if (defaultPath_.empty()) defaultPath_ = anyJapanese();
    }
    if (defaultPath_.empty()) std::fprintf(stderr, "engine: no Japanese font found through fontconfig\n");
}

Fonts::~Fonts() { close(); }

void Fonts::close() {
    for (auto& f : faces_)
        if (f.font) TTF_CloseFont(f.font);
    faces_.clear();
    if (fallbacks_) FcFontSetDestroy(fallbacks_);
    fallbacks_ = nullptr;
    fallbackOf_.clear();
    if (ttfInit_) {
        TTF_Quit();
        ttfInit_ = false;
    }
}

int Fonts::pixelSize(double size) {
    if (std::isnan(size)) return kMinPx;
    return static_cast<int>(std::lround(std::clamp(size, double(kMinPx), double(kMaxPx))));
}

std::string Fonts::pathOf(const std::string& family) {
    if (family.empty()) return defaultPath_;
    auto it = familyPaths_.find(family);
    if (it != familyPaths_.end()) return it->second;
    std::string p = match(family.c_str(), nullptr);
    if (p.empty()) p = defaultPath_;
    if (familyPaths_.size() >= kMaxFamilies) familyPaths_.clear();
    familyPaths_[family] = p;
    return p;
}

TTF_Font* Fonts::face(const std::string& path, int px, bool bold) {
    if (!ttfInit_ || path.empty()) return nullptr;
    ++clock_;
    for (auto& f : faces_)
        if (f.px == px && f.bold == bold && f.path == path) {
            f.used = clock_;
            f.pass = pass_;
            return f.font;
        }
    if (faces_.size() >= kMaxOpen) {
        // The least recently used face goes, unless the layout or render under way holds it.
        auto oldest = faces_.end();
        for (auto it = faces_.begin(); it != faces_.end(); ++it)
            if (it->pass != pass_ && (oldest == faces_.end() || it->used < oldest->used)) oldest = it;
        if (oldest != faces_.end()) {
            if (oldest->font) TTF_CloseFont(oldest->font);
            faces_.erase(oldest);
        }
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), px);
    // The Japanese fonts have no bold face: embolden the regular one.
    if (font && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    faces_.push_back({path, px, bold, font, clock_, pass_});
    return font;
}

TTF_Font* Fonts::get(const std::string& family, double size, bool bold) {
    ++pass_;
    return face(pathOf(family), pixelSize(size), bold);
}

TTF_Font* Fonts::fallback(uint32_t codePoint, int px, bool bold) {
    if (codePoint == kBroken) return nullptr;
    if (!fallbacksLoaded_) {
        fallbacksLoaded_ = true;
        if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"))) {
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result;
            fallbacks_ = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
            FcPatternDestroy(pat);
        }
    }
    if (!fallbacks_) return nullptr;
    auto it = fallbackOf_.find(codePoint);
    if (it == fallbackOf_.end()) {
        int found = -1;
        for (int i = 0; i < fallbacks_->nfont && found < 0; ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(fallbacks_->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch &&
                FcCharSetHasChar(chars, codePoint))
                found = i;
        }
        if (fallbackOf_.size() >= kMaxRemembered) fallbackOf_.clear();
        it = fallbackOf_.emplace(codePoint, found).first;
    }
    if (it->second < 0) return nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(fallbacks_->fonts[it->second], FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    TTF_Font* font = face(reinterpret_cast<const char*>(file), px, bold);
    // A font FreeType can't open at this size (a bitmap-only one) has nothing to give.
    return font && TTF_GlyphIsProvided32(font, codePoint) ? font : nullptr;
}

void Fonts::runsOf(const std::string& s, size_t start, size_t end, TTF_Font* primary, int px, bool bold) {
    runs_.clear();
    for (size_t i = start; i < end;) {
        size_t n = 1;
        const uint32_t cp = decode(s, i, end, n);
        TTF_Font* font = cp != kBroken && TTF_GlyphIsProvided32(primary, cp) ? primary : fallback(cp, px, bold);
        if (font) {
            if (!runs_.empty() && runs_.back().font == font && runs_.back().start + runs_.back().length == i)
                runs_.back().length += n;
            else runs_.push_back({font, i, n});
        }
        i += n;
    }
}

double Fonts::measure(const std::string& s, size_t start, size_t end, TTF_Font* primary, int px, bool bold) {
    runsOf(s, start, end, primary, px, bold);
    double width = 0;
    for (const Run& r : runs_) {
        piece_.assign(s, r.start, r.length);
        int w = 0, h = 0;
        if (TTF_SizeUTF8(r.font, piece_.c_str(), &w, &h) == 0) width += w;
    }
    return width;
}

void Fonts::wrapParagraph(const std::string& s, size_t start, size_t end, int wrap, TTF_Font* font, int px, bool bold,
                          TextLayout& out) {
    const size_t n = end - start;
    breaks_.assign(n, LINEBREAK_NOBREAK);
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(s.data() + start), n, "ja", breaks_.data());
    keepHashtagsWhole(s, start, end, breaks_);
    // A break "after byte b-1" ends a line at b; the paragraph's end always does.
    auto breakAt = [&](size_t b) { return b == end ? LINEBREAK_MUSTBREAK : static_cast<int>(breaks_[b - 1 - start]); };
    size_t lineStart = start;
    while (lineStart < end) {
        // A line holds at most wrap + 1 characters (every glyph is a pixel wide at least), so a
        // paragraph with no break for thousands of characters costs no more than a short one.
        size_t best = 0, chars = 0;
        for (size_t b = nextChar(s, lineStart, end); chars <= static_cast<size_t>(wrap);
             b = nextChar(s, b, end), ++chars) {
            const int kind = breakAt(b);
            if (kind == LINEBREAK_ALLOWBREAK || kind == LINEBREAK_MUSTBREAK) {
                if (measure(s, lineStart, withoutTrailingSpaces(s, lineStart, b), font, px, bold) > wrap) break;
                best = b;
                if (kind == LINEBREAK_MUSTBREAK) break;
            }
            if (b >= end) break;
        }
        if (best == 0) {
            // No break the rules allow fits: cut between characters, one at least a line.
            best = nextChar(s, lineStart, end);
            for (size_t c = nextChar(s, best, end); c <= end && c > best; c = nextChar(s, c, end)) {
                if (measure(s, lineStart, c, font, px, bold) > wrap) break;
                best = c;
                if (c >= end) break;
            }
        }
        const size_t shown = withoutTrailingSpaces(s, lineStart, best);
        out.lines.push_back({lineStart, best - lineStart, measure(s, lineStart, shown, font, px, bold)});
        lineStart = best;
    }
}

void Fonts::layout(const TextDef& def, TextLayout& out) {
    out.lines.clear();
    out.width = out.height = out.lineSkip = 0;
    ++pass_;
    const int px = pixelSize(def.size);
    TTF_Font* font = face(pathOf(def.font), px, def.bold);
    if (!font) return;
    out.lineSkip = TTF_FontLineSkip(font);
    const std::string& s = def.text;
    const int wrap = def.width > 0 ? static_cast<int>(std::floor(std::min(def.width, 1e6))) : 0;
    size_t pos = 0;
    for (;;) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos) end = s.size();
        if (wrap <= 0 || pos == end) out.lines.push_back({pos, end - pos, measure(s, pos, end, font, px, def.bold)});
        else wrapParagraph(s, pos, end, wrap, font, px, def.bold, out);
        if (end >= s.size()) break;
        pos = end + 1;
    }
    for (auto& l : out.lines) out.width = std::max(out.width, l.width);
    out.height = out.lines.size() * out.lineSkip;
}

SDL_Surface* Fonts::render(const TextDef& def, const TextLayout& layout, double boxWidth) {
    ++pass_;
    const int px = pixelSize(def.size);
    TTF_Font* font = face(pathOf(def.font), px, def.bold);
    if (!font || layout.lines.empty() || layout.width <= 0) return nullptr;
    const int w = static_cast<int>(std::ceil(boxWidth > 0 ? boxWidth : layout.width));
    // Lines below a box's height are never shown: not drawn either.
    const double shownH = def.height > 0 ? std::min(def.height, layout.height) : layout.height;
    const int h = static_cast<int>(std::ceil(shownH));
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // White with no alpha underneath, so blended glyph edges stay white.
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    const SDL_Color white{255, 255, 255, 255};
    const int ascent = TTF_FontAscent(font);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& l = layout.lines[i];
        const int top = static_cast<int>(std::lround(i * layout.lineSkip));
        if (top >= h) break;
        if (l.start + l.length > def.text.size()) break; // a layout of another text
        runsOf(def.text, l.start, withoutTrailingSpaces(def.text, l.start, l.start + l.length), font, px, def.bold);
        int x = 0;
        if (def.align == TextAlign::Center) x = static_cast<int>(std::lround((w - l.width) / 2));
        if (def.align == TextAlign::Right) x = static_cast<int>(std::lround(w - l.width));
        for (const Run& r : runs_) {
            piece_.assign(def.text, r.start, r.length);
            int advance = 0, unused = 0;
            TTF_SizeUTF8(r.font, piece_.c_str(), &advance, &unused);
            if (SDL_Surface* run = TTF_RenderUTF8_Blended(r.font, piece_.c_str(), white)) {
                // Runs of other fonts sit on the line's baseline.
                SDL_Rect dst{x, top + ascent - TTF_FontAscent(r.font), run->w, run->h};
                SDL_SetSurfaceBlendMode(run, SDL_BLENDMODE_BLEND);
                SDL_BlitSurface(run, nullptr, out, &dst);
                SDL_FreeSurface(run);
            }
            x += advance;
        }
    }
    return out;
}

} // namespace engine
