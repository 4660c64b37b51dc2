// Reading what a client posted: multipart/form-data bodies (RFC 7578, an empty form included),
// urlencoded bodies and query strings. Pure functions over bytes; nothing here touches a socket.
// Outside input: every malformed body gives "not a form" instead of a guess.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

struct FormPart {
    std::string name;
    std::optional<std::string> filename; // set for file parts
    std::string contentType;             // empty when the part gives none
    std::string content;                 // the bytes, exactly as sent
};

// The boundary of a "multipart/form-data; boundary=..." content type, or nothing.
std::optional<std::string> multipartBoundary(const std::string& contentType);

// The parts of a multipart body in the order they were sent, or nothing when the body is not a
// well-formed multipart body for this boundary. A preamble before the first delimiter is skipped;
// a body holding only the closing delimiter is an empty form.
std::optional<std::vector<FormPart>> parseMultipart(const std::string& body, const std::string& boundary);

// "a=1&b=x%20y" into its pairs (later names win); '+' is a space.
std::map<std::string, std::string> parseUrlEncoded(const std::string& text);

// Percent-decoding of a whole text (invalid escapes are kept as they are).
std::string percentDecode(const std::string& text, bool plusIsSpace);

} // namespace gameserver
