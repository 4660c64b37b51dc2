/*
 * Works on text byte by byte, with no locale and no state. toHex and hexValue serve the two
 * directions of URL coding. utf8charbytes judges a lead byte and charLength adds the check of the
 * bytes after it; utf8len and textTruncate walk by charLength, so they step over whole characters
 * and still reach the end of broken text.
 */
#include "Module/textutil.h"

#include <stdexcept>

namespace Module {

namespace {

bool asciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed character at i, or 1 for a broken byte (so a walk always moves on).
size_t charLength(const std::string& text, size_t i) {
    // A lead byte that promises more bytes than are left, or that is not followed by continuation
    // bytes, counts as one: 0xC3 0xA9 gives 2, a 0xC3 at the end of the text gives 1.
    auto n = utf8charbytes(text, i);
    if (!n || i + static_cast<size_t>(*n) > text.size()) return 1;
    for (int k = 1; k < *n; ++k)
        if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return 1;
    return static_cast<size_t>(*n);
}

} // namespace

std::string toHex(const unsigned char* bytes, size_t n, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string url_encode(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // A CR already in the text is escaped by itself, so CR LF becomes %0D%0D%0A, which
        // url_decode turns back into CR LF.
        if (c == '\n') {
            out += "%0D%0A";
        } else if (c == ' ') {
            out += '+';
        } else if (asciiAlnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += toHex(&c, 1, true);
        }
    }
    return out;
}

std::string url_encode(const char* text) { return text ? url_encode(std::string(text)) : std::string(); }

std::optional<std::string> url_encode(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return url_encode(*text);
}

std::string url_decode(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Tested on the raw text, so an escaped plus (%2B) comes out as "+" and not as a space.
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%4a" gives 4 * 16 + 10 = 74, the letter J. A "%" without two hex digits after it,
            // as in "100%", is kept as it stands.
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    std::string out;
    out.reserve(bytes.size());
    // A second pass over the decoded bytes finds CR LF whether it came escaped or raw. Only a CR
    // right before a line feed is dropped; a lone one stays.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

std::string date_cast(const std::string& date) {
    // Fields are cut by position and not checked; the test on from keeps substr from throwing past
    // the end. The slashes are added regardless: "2016-04" gives "2016/04/".
    auto part = [&](size_t from, size_t count) { return from < date.size() ? date.substr(from, count) : ""; };
    return part(0, 4) + "/" + part(5, 2) + "/" + part(8, 2);
}

std::optional<int> utf8charbytes(const std::string& text, size_t pos) {
    if (pos >= text.size()) return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 1 && c <= 127) return 1;
    if (c >= 194 && c <= 223) return 2;
    if (c >= 224 && c <= 239) return 3;
    if (c >= 240 && c <= 244) return 4;
    return std::nullopt;
}

size_t utf8len(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += charLength(text, i)) ++count;
    return count;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    if (separator.empty()) throw std::invalid_argument("split: the separator is empty");
    std::vector<std::string> pieces;
    size_t from = 0;
    // Each search starts after the last separator, so ",a,,b" split at "," gives "", "a", "" and
    // "b", the last one pushed after the loop.
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

std::string textTruncate(const std::string& text, const std::string& ellipsis, double maxWidth,
                         const MeasureText& measure) {
    std::string flat;
    flat.reserve(text.size());
    for (char c : text)
        if (c != '\n') flat += c;
    if (measure(flat) < maxWidth) return flat;
    constexpr int kMaxSteps = 600; // each step measures once: keep long texts bounded
    std::string best;
    size_t end = 0;
    for (int step = 0; step < kMaxSteps && end < flat.size(); ++step) {
        end += charLength(flat, end);
        std::string candidate = flat.substr(0, end) + ellipsis;
        // Stopping at the first prefix that is too wide relies on the width growing with the
        // length. best then holds the last prefix that fitted.
        if (measure(candidate) > maxWidth) break;
        best = std::move(candidate);
    }
    return best;
}

std::string joinUrl(const std::string& base, const std::string& path) {
    // Without this an empty base would turn a relative path into one that starts with "/".
    if (base.empty()) return path;
    size_t end = base.size();
    while (end > 0 && base[end - 1] == '/') --end;
    size_t begin = 0;
    while (begin < path.size() && path[begin] == '/') ++begin;
    return base.substr(0, end) + "/" + path.substr(begin);
}

} // namespace Module
