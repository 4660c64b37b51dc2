// Colours, outlined shapes, text in the game's font and the PNG/JPEG encoders of the generator.
// The font face is made once per run and shared read-only by every painter thread.
// Nothing here knows which asset it is drawing.
#include "Canvas.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace tools::assetgen {

namespace {

// Accepts either letter case and returns -1 for anything else, which Color::hex relies on to
// reject bad text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits text by the high bits of each lead byte: 0xE3, which starts a kana, gives 14 when shifted
// by 4, so three bytes are taken. A byte that fits no pattern counts as one character, so the loop
// always advances, and substr cuts a sequence short at the end of the text instead of reading past
// it.
std::vector<std::string> utf8Chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Characters that never start a line.
bool closing(const std::string& ch) {
    static const char* marks[] = {"、", "。", "！", "？", "ー", "」", "）", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ",
                                  "ゃ", "ゅ", "ょ", "ッ", "ャ", "ュ", "ョ", "!",  "?",  ",",  ".",  "〜", "…"};
    for (const char* m : marks)
        if (ch == m) return true;
    return false;
}

// Changes the font state of the context, so both callers wrap it in save and restore. Measuring
// and drawing must share these options: with metric hinting off, advances are not rounded to whole
// pixels, and a line measured by wrap keeps the same width when drawText draws it.
void useFont(cairo_t* cr, const Fonts& fonts, double size) {
    cairo_set_font_face(cr, fonts.face());
    cairo_set_font_size(cr, size);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, opts);
    cairo_font_options_destroy(opts);
}

// Greedy wrapping by character, measuring the whole candidate line each time. The result holds at
// least one line, even for empty text, so the size() - 1 in drawTextBox cannot wrap around.
std::vector<std::string> wrap(cairo_t* cr, const Fonts& fonts, const std::string& text, double size, double width) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& ch : utf8Chars(text)) {
        if (ch == "\n") {
            lines.push_back(line);
            line.clear();
            continue;
        }
        std::string tried = line + ch;
        // An empty line takes its first character whatever its width, so a box narrower than one
        // glyph still makes progress. A closing mark stays on the current line even when that runs
        // past the width.
        if (!line.empty() && textWidth(cr, fonts, tried, size) > width && !closing(ch)) {
            lines.push_back(line);
            line = ch;
        } else {
            line = tried;
        }
    }
    lines.push_back(line);
    return lines;
}

// The temporary file sits in the target's own directory, so the rename stays on one file system
// and replaces the target in one step. A failed write throws before the rename and leaves the old
// target as it was.
void atomicWrite(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::filesystem::path target(path);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
    size_t done = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing is part of the check because buffered bytes may reach the disk only then, and a full
    // disk can first show up here.
    bool ok = done == bytes.size() && std::fclose(f) == 0;
    if (!ok) throw std::runtime_error("cannot write " + tmp.string());
    std::filesystem::rename(tmp, target);
}

// libpng calls this for each piece of output; the io pointer is the byte vector that encodePng
// registered with png_set_write_fn.
void appendPng(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Must be passed even though there is nothing to flush: given a null flush function, libpng falls
// back to its stdio one, which would treat the vector as a FILE.
void flushNothing(png_structp) {}

} // namespace

// Each pair of digits becomes one channel, and alpha stays 255 when only three pairs are given.
// For example "#ff8000" gives 255, 128, 0, 255, so the colour is 1, 0.502, 0 with alpha 1.
Color Color::hex(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') throw std::runtime_error("bad colour " + text);
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = hexDigit(text[1 + 2 * i]), lo = hexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) throw std::runtime_error("bad colour " + text);
        v[i] = hi * 16 + lo;
    }
    return {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
}

// The fallback covers an entry that is no object, a missing key and a value that is not a string.
// A string that is present must parse as hex digits, else Color::hex throws.
Color colorOf(const nlohmann::json& entry, const char* key, const Color& fallback) {
    if (!entry.is_object() || !entry.contains(key) || !entry[key].is_string()) return fallback;
    return Color::hex(entry[key].get<std::string>());
}

// Needs at least four numbers: at() throws on a shorter array, and further elements are ignored.
Rect Rect::of(const nlohmann::json& v) {
    return {v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>(), v.at(3).get<double>()};
}

// Mixes in one byte at a time with multiplication that wraps at 64 bits, so the order of the bytes
// matters. Reading them as unsigned char keeps the result the same where plain char is signed, so
// seeds made from names do not vary between platforms.
uint64_t hashText(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
    // Capped at half the shorter side so the corner arcs cannot overlap: a 40 by 20 box asked for
    // radius 15 gets 10, which makes its short ends half circles.
    double rad = std::min(radius, std::min(r.w, r.h) / 2);
    // Starts a fresh sub-path, else cairo would join the first arc to the previous point with a
    // line. The straight edges come from cairo linking each arc to the next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.w - rad, r.y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.w - rad, r.y + r.h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, r.x + rad, r.y + r.h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + rad, r.y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Draws a unit circle under a scaled matrix. The path survives the restore while the scale does
// not, so a later stroke has an even width all round. Both radii must be non-zero, because a zero
// scale puts the cairo context into an error state.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Starts straight up, as y grows downwards, and alternates outer and inner corners. Five
        // points give ten corners 36 degrees apart.
        double a = -M_PI / 2 + turn + i * M_PI / points;
        double rad = i % 2 ? inner : outer;
        cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
    }
    cairo_close_path(cr);
}

// Two mirrored curves run from the bottom tip to the notch and back. With the centre at 50, 50 and
// s = 10, the tip is at 50, 59 and the notch at 50, 46.5.
void heart(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + s * 0.9);
    cairo_curve_to(cr, cx - s * 1.3, cy + s * 0.1, cx - s * 0.9, cy - s * 0.9, cx, cy - s * 0.35);
    cairo_curve_to(cr, cx + s * 0.9, cy - s * 0.9, cx + s * 1.3, cy + s * 0.1, cx, cy + s * 0.9);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void fillStroke(cairo_t* cr, const Color& fill, const Color& line, double width) {
    setColor(cr, fill);
    if (width > 0) {
        // Keeps the path for the stroke that follows. The stroke is centred on the edge, so half
        // its width covers the fill and half lies outside.
        cairo_fill_preserve(cr);
        setColor(cr, line);
        cairo_set_line_width(cr, width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
}

void strokeOnly(cairo_t* cr, const Color& line, double width) {
    setColor(cr, line);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void dropShadow(cairo_t* cr, const Rect& r, double radius, double dy, double alpha) {
    // A few widening translucent copies read as a soft shadow without a blur pass.
    for (int i = 3; i >= 1; --i) {
        // Copy i grows by i on every side and moves down by dy + 1. Each has a third of the alpha,
        // so where all three overlap the default 0.22 builds up to about 0.20, fading in steps
        // towards the rim.
        Rect s{r.x - i, r.y + dy - i + 1, r.w + 2 * i, r.h + 2 * i};
        roundedRect(cr, s, radius + i);
        setColor(cr, {palette::line.r, palette::line.g, palette::line.b, alpha / 3});
        cairo_fill(cr);
    }
}

// Tries the names in order of preference and keeps the first match that covers Japanese.
Fonts::Fonts() {
    if (!FcInit()) throw std::runtime_error("fontconfig did not start");
    for (const char* name : {"IPAGothic", "Noto Sans CJK JP", ":lang=ja"}) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        // fontconfig returns its nearest font even when the requested one is not installed, so a
        // result alone proves nothing; the language check below decides.
        FcPattern* found = FcFontMatch(nullptr, pat, &result);
        FcPatternDestroy(pat);
        if (!found) continue;
        FcLangSet* langs = nullptr;
        FcChar8* file = nullptr;
        bool japanese = FcPatternGetLangSet(found, FC_LANG, 0, &langs) == FcResultMatch &&
                        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
        // The file string belongs to the pattern, so it is copied into file_ before the pattern is
        // destroyed. The language set is owned by the pattern too and is not freed separately.
        if (japanese && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            file_ = reinterpret_cast<const char*>(file);
            face_ = cairo_ft_font_face_create_for_pattern(found);
            FcPatternDestroy(found);
            return;
        }
        FcPatternDestroy(found);
    }
    throw std::runtime_error("no Japanese font found (install fonts-ipafont-gothic)");
}

// The order matters: our face goes first, then cairo's caches, which can hold fontconfig objects,
// and fontconfig last. Contexts and surfaces must be gone by then, since cairo's reset expects no
// live objects.
Fonts::~Fonts() {
    if (face_) cairo_font_face_destroy(face_);
    // Hand back the font caches, so a leak checker sees only our own faults.
    cairo_debug_reset_static_data();
    FcFini();
}

// Returns the advance, not the inked width, so trailing spaces count, while the bold stroke and
// the outline do not.
double textWidth(cairo_t* cr, const Fonts& fonts, const std::string& text, double size) {
    cairo_save(cr);
    useFont(cr, fonts, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_restore(cr);
    return ext.x_advance;
}

// Paints back to front: shadow, outline, then the glyphs themselves, so the outline never covers
// the letter shapes. Any path the caller has pending is discarded.
void drawText(cairo_t* cr, const Fonts& fonts, const std::string& text, double x, double y, const TextStyle& st) {
    if (text.empty()) return;
    cairo_save(cr);
    useFont(cr, fonts, st.size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // With an advance of 100 and x = 200, the text starts at 200, 150 or 100 for left, centre and
    // right.
    double left = st.align < 0 ? x : st.align == 0 ? x - ext.x_advance / 2 : x - ext.x_advance;
    double bold = st.bold ? st.size * 0.07 : 0;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The path is rebuilt for each layer because the closing fill or stroke of the layer before
    // consumes it.
    auto glyphs = [&](double dx, double dy) {
        cairo_new_path(cr);
        cairo_move_to(cr, left + dx, y + dy);
        cairo_text_path(cr, text.c_str());
    };
    if (st.shadow) {
        glyphs(0, st.size * 0.07);
        // The shadow's alpha follows the text's own, so faded text gets an equally faded shadow.
        setColor(cr, {0.29, 0.18, 0.14, 0.35 * st.color.a});
        cairo_set_line_width(cr, bold + 2 * st.outlineWidth);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    if (st.outline.a > 0 && st.outlineWidth > 0) {
        glyphs(0, 0);
        setColor(cr, st.outline);
        // A stroke is centred on the glyph edge, hence the doubling. Bold text of size 28 with a 3
        // pixel outline strokes 7.96 wide, or 3.98 outwards; the bold stroke later covers 0.98 of
        // that and leaves 3 visible.
        cairo_set_line_width(cr, bold + 2 * st.outlineWidth);
        cairo_stroke(cr);
    }
    glyphs(0, 0);
    setColor(cr, st.color);
    if (bold > 0) {
        cairo_set_line_width(cr, bold);
        cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

// The style is taken by value, so shrinking does not touch the caller's copy.
double drawTextBox(cairo_t* cr, const Fonts& fonts, const std::string& text, const Rect& box, TextStyle st) {
    std::vector<std::string> lines;
    for (;;) {
        // Wrapped again at each size, because smaller characters fit more to a line. The width
        // leaves room for the outline on both sides.
        lines = wrap(cr, fonts, text, st.size, box.w - st.outlineWidth * 2);
        // The first line counts as one size and each further line as lineHeight sizes: three lines
        // at 20 with 1.25 take 20 * 3.5 = 70.
        double height = st.size * (1 + (lines.size() - 1) * st.lineHeight);
        // Shrinking stops once the size is 8 or less, even if the text is still too tall. The last
        // step may land below 8, as 8.5 becomes 7.82.
        if (height <= box.h || st.size <= 8) break;
        st.size *= 0.92;
    }
    double total = st.size * (1 + (lines.size() - 1) * st.lineHeight);
    // Baseline of the first line: glyphs of this font sit about 0.86 of the size above it.
    double y = box.y + (box.h - total) / 2 + st.size * 0.86;
    double x = st.align < 0 ? box.x + st.outlineWidth : st.align == 0 ? box.cx() : box.x + box.w - st.outlineWidth;
    for (const std::string& line : lines) {
        drawText(cr, fonts, line, x, y, st);
        y += st.size * st.lineHeight;
    }
    return st.size;
}

// The rows as cairo's own PNG writer gives them (RGB when every pixel is opaque, else straight
// RGBA, rounded the same way), so a picture decodes to the same pixels. But unfiltered: the art
// is flat colour, so rows without prediction compress smaller and decode about three times
// faster at the start (undoing the adaptive filters was most of the decode).
std::vector<unsigned char> encodePng(cairo_surface_t* surface) {
    // Pending drawing must reach the pixel memory before it is read directly below.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 || w <= 0 || h <= 0)
        throw std::runtime_error("PNG encoding takes a non-empty ARGB32 picture");
    auto pixel = [&](int x, int y) {
        // The stride is in bytes and may exceed four times the width, so rows are found by stride
        // and only then indexed as 32-bit pixels.
        return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
    };
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w && opaque; ++x) opaque = (pixel(x, y) >> 24) == 255;
    const int channels = opaque ? 3 : 4;
    const size_t rowBytes = static_cast<size_t>(w) * channels;
    std::vector<unsigned char> rows(rowBytes * h);
    std::vector<png_bytep> rowStarts(h);
    for (int y = 0; y < h; ++y) {
        unsigned char* out = rows.data() + rowBytes * y;
        rowStarts[y] = out;
        for (int x = 0; x < w; ++x, out += channels) {
            const uint32_t p = pixel(x, y);
            const uint32_t a = p >> 24;
            const uint32_t c[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            // cairo stores colour multiplied by alpha and PNG wants it straight, so it is divided
            // back with rounding: 64 at alpha 128 becomes (16320 + 64) / 128 = 128. Alpha 0 is
            // handled apart to avoid dividing by zero.
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<unsigned char>(opaque ? c[i] : a == 0 ? 0 : (c[i] * 255 + a / 2) / a);
            if (!opaque) out[3] = static_cast<unsigned char>(a);
        }
    }

    std::vector<unsigned char> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports its errors by longjmp; everything above is made before this point.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Turns libpng's jump into an exception, after the write structures have been freed.
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &bytes, appendPng, flushNothing);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rowStarts.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void writePng(cairo_surface_t* surface, const std::string& path) { atomicWrite(path, encodePng(surface)); }

// JPEG has no alpha, so each pixel is flattened onto bg first, one row at a time.
std::vector<unsigned char> encodeJpeg(cairo_surface_t* surface, int quality, const Color& bg) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // Starting from a null pointer makes libjpeg allocate the buffer and grow it as needed; it
    // then belongs to this function, which frees it at the end.
    jpeg_mem_dest(&info, &mem, &memSize);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and would overwrite the quality if it were called
    // after jpeg_set_quality.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        const uint32_t* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < w; ++x) {
            // Premultiplied ARGB over the background colour.
            uint32_t p = px[x];
            double a = ((p >> 24) & 255) / 255.0;
            // These are already multiplied by alpha, so only the background is weighted.
            // Half-transparent red, 128 at alpha 128, over white gives red 255 and green and blue
            // 127.
            double comp[3] = {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
            double back[3] = {bg.r, bg.g, bg.b};
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<unsigned char>(std::lround(255 * (comp[c] + back[c] * (1 - a))));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only after jpeg_finish_compress, and the bytes are copied out
    // before the buffer is freed.
    std::vector<unsigned char> bytes(mem, mem + memSize);
    jpeg_destroy_compress(&info);
    free(mem);
    return bytes;
}

void writeJpeg(cairo_surface_t* surface, const std::string& path, int quality, const Color& background) {
    atomicWrite(path, encodeJpeg(surface, quality, background));
}

} // namespace tools::assetgen
