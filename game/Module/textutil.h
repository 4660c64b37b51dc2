// Text, time and URL helpers shared by the framework, the screens and the services: hex digits,
// URL encoding, the start date as year/month/day, UTF-8 character steps, splitting, and shortening a
// text to a width. Pure functions: no state, no files; widths come from the caller's measure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Module {

// The bytes as hex digits, two a byte, lower-case (upper-case for %XX escapes).
std::string toHex(const unsigned char* bytes, size_t n, bool upper = false);

// Line feeds become CR LF, every byte but ASCII letters, digits and the space becomes %XX
// (upper-case hex), then spaces become "+". Nothing stays nothing.
std::string url_encode(const std::string& text);
std::string url_encode(const char* text);
std::optional<std::string> url_encode(const std::optional<std::string>& text);
// "+" becomes a space, %XX (either case) its byte, then CR LF a line feed: undoes url_encode.
std::string url_decode(const std::string& text);

// base and path joined with exactly one "/" between them, however many either side brings
// ("http://h/side/" + "/images/review.jpg"); an empty base gives the path as it is.
std::string joinUrl(const std::string& base, const std::string& path);

// "2016-04-01 12:00:00" gives "2016/04/01"; a shorter text gives a shorter result.
std::string date_cast(const std::string& date);

// The byte length of the UTF-8 character whose lead byte stands at pos (0-based): 1 to 4, or
// nothing for a byte that can't start one (0, a continuation byte, 0xC0, 0xC1, 0xF5 to 0xFF) or
// a position past the end.
std::optional<int> utf8charbytes(const std::string& text, size_t pos = 0);
// Characters in text; a byte that does not start a whole, well-formed character counts as one.
size_t utf8len(const std::string& text);

// The pieces between occurrences of the separator (a plain text), empty pieces kept; the whole
// text when it doesn't occur. An empty separator is refused (std::invalid_argument).
std::vector<std::string> split(const std::string& text, const std::string& separator);

// Width of a text on screen, in content units (the display's text measure at a font and size).
using MeasureText = std::function<double(const std::string&)>;
// The text without its line feeds when it is narrower than maxWidth; else its longest prefix of
// whole characters that fits with the ellipsis appended (at most maxWidth wide), followed by the
// ellipsis; "" when not even one character fits. At most 600 characters are tried.
std::string textTruncate(const std::string& text, const std::string& ellipsis, double maxWidth,
                         const MeasureText& measure);

} // namespace Module
