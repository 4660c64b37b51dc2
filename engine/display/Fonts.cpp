// Font lookup through fontconfig (IPAGothic, then Noto Sans CJK JP, then any font for
// Japanese), layout with line breaks at any character for Japanese and at spaces inside
// Latin words, and rasterising line by line into one surface.
#include "engine/display/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few bytes parsing the system's configuration files, once a process;
// not ours to mend, so sanitized builds don't count it as a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace engine {

namespace {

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

size_t utf8Next(const std::string& s, size_t i) {
    if (i >= s.size()) return s.size();
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(s.size(), i + n);
}

bool isLatinWordByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x80 && u != ' ' && u != '\n' && u != '\t';
}

// Closing marks hang on the line before rather than start a new one.
bool startsWithClosingMark(const std::string& s, size_t i) {
    static const char* marks[] = {"、", "。", "，", "．", "」", "』", "）", "！", "？", "ー", "…", "ぁ", "ぃ",
                                  "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ッ", "ャ", "ュ", "ョ", ")", ",", ".", "!", "?"};
    for (const char* m : marks)
        if (s.compare(i, std::strlen(m), m) == 0) return true;
    return false;
}

} // namespace

Fonts::Fonts() {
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
    for (auto& [key, font] : open_)
        if (font) TTF_CloseFont(font);
    open_.clear();
    if (ttfInit_) {
        TTF_Quit();
        ttfInit_ = false;
    }
}

std::string Fonts::pathOf(const std::string& family) {
    if (family.empty()) return defaultPath_;
    auto it = familyPaths_.find(family);
    if (it != familyPaths_.end()) return it->second;
    std::string p = match(family.c_str(), nullptr);
    if (p.empty()) p = defaultPath_;
    familyPaths_[family] = p;
    return p;
}

TTF_Font* Fonts::get(const std::string& family, double size, bool bold) {
    if (!ttfInit_) return nullptr;
    const int px = std::max(1, static_cast<int>(std::lround(size)));
    const std::string path = pathOf(family);
    if (path.empty()) return nullptr;
    auto key = std::make_tuple(path, px, bold);
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    // The Japanese fonts have no bold face: embolden the regular one.
    if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    open_[key] = f;
    return f;
}

void Fonts::layout(const TextDef& def, TextLayout& out) {
    out.lines.clear();
    out.width = out.height = out.lineSkip = 0;
    TTF_Font* font = get(def.font, def.size, def.bold);
    if (!font) return;
    out.lineSkip = TTF_FontLineSkip(font);
    const std::string& s = def.text;
    const int wrap = def.width > 0 ? static_cast<int>(std::floor(def.width)) : 0;
    std::string piece;
    auto measure = [&](size_t start, size_t len) {
        piece.assign(s, start, len);
        int w = 0, h = 0;
        if (!piece.empty()) TTF_SizeUTF8(font, piece.c_str(), &w, &h);
        return static_cast<double>(w);
    };
    size_t pos = 0;
    for (;;) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos) end = s.size();
        // One paragraph: [pos, end).
        size_t start = pos;
        if (wrap <= 0 || start == end) {
            out.lines.push_back({start, end - start, measure(start, end - start)});
        } else {
            while (start < end) {
                piece.assign(s, start, end - start);
                int extent = 0, count = 0;
                TTF_MeasureUTF8(font, piece.c_str(), wrap, &extent, &count);
                // count is in characters; walk that many code points.
                size_t cut = start;
                for (int i = 0; i < count && cut < end; ++i) cut = utf8Next(s, cut);
                if (cut <= start) cut = utf8Next(s, start); // at least one character a line
                if (cut < end) {
                    if (isLatinWordByte(s[cut]) && cut > start && isLatinWordByte(s[cut - 1])) {
                        // Inside a Latin word: break at the last space, when the line has one.
                        size_t sp = s.rfind(' ', cut - 1);
                        if (sp != std::string::npos && sp > start) cut = sp + 1;
                    } else if (startsWithClosingMark(s, cut)) {
                        cut = utf8Next(s, cut);
                    }
                }
                size_t len = cut - start;
                // Spaces at a wrap point don't count for the width.
                size_t shown = len;
                while (shown > 0 && s[start + shown - 1] == ' ') --shown;
                out.lines.push_back({start, len, measure(start, shown)});
                start = cut;
            }
        }
        if (end >= s.size()) break;
        pos = end + 1;
    }
    for (auto& l : out.lines) out.width = std::max(out.width, l.width);
    out.height = out.lines.size() * out.lineSkip;
}

SDL_Surface* Fonts::render(const TextDef& def, const TextLayout& layout, double boxWidth) {
    TTF_Font* font = get(def.font, def.size, def.bold);
    if (!font || layout.lines.empty() || layout.width <= 0) return nullptr;
    const int w = static_cast<int>(std::ceil(boxWidth > 0 ? boxWidth : layout.width));
    const int h = static_cast<int>(std::ceil(layout.height));
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // White with no alpha underneath, so blended glyph edges stay white.
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    const SDL_Color white{255, 255, 255, 255};
    std::string piece;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& l = layout.lines[i];
        piece.assign(def.text, l.start, l.length);
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        if (piece.empty()) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, piece.c_str(), white);
        if (!line) continue;
        int x = 0;
        if (def.align == TextAlign::Center) x = static_cast<int>(std::lround((w - l.width) / 2));
        if (def.align == TextAlign::Right) x = static_cast<int>(std::lround(w - l.width));
        SDL_Rect dst{x, static_cast<int>(std::lround(i * layout.lineSkip)), line->w, line->h};
        SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(line, nullptr, out, &dst);
        SDL_FreeSurface(line);
    }
    return out;
}

} // namespace engine
