/*
 * Decodes the two ways a form can arrive, multipart bodies and url-encoded text. For multipart,
 * multipartBoundary takes the boundary from the Content-Type header and parseMultipart splits the
 * body with it, reading each part's name through dispositionParams. The multipart side is strict
 * and answers nothing for a malformed body, while percentDecode and parseUrlEncoded accept
 * whatever comes and leave bad escapes as they are.
 */
#include "tools/game-server/FormData.h"

#include <cctype>

namespace gameserver {

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values, so each char goes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    // Text of blanks only would have no last character to cut at, so it returns early. CR and LF
    // are not trimmed.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a character that is no hex digit, which percentDecode tests before it uses the
    // value.
    return -1;
}

// Names in a disposition carry '"', CR and LF percent-encoded; nothing else is decoded, so a
// name with a literal "%41" stays as it was sent.
std::string decodeDispositionName(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // a%22b becomes a"b. The length test keeps a "%" near the end, with fewer than two
        // characters after it, as plain text.
        if (s[i] == '%' && i + 2 < s.size()) {
            std::string code = lower(s.substr(i + 1, 2));
            if (code == "22") {
                out += '"';
                i += 2;
                continue;
            }
            if (code == "0d") {
                out += '\r';
                i += 2;
                continue;
            }
            if (code == "0a") {
                out += '\n';
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The parameters of a Content-Disposition value: form-data; name="a"; filename="b".
std::optional<std::map<std::string, std::string>> dispositionParams(const std::string& value) {
    size_t semi = value.find(';');
    // Without a ";" semi is npos and substr takes the whole value, so a bare "form-data" passes
    // and yields an empty map. Requiring a name is left to parseMultipart.
    if (lower(trim(value.substr(0, semi))) != "form-data") return std::nullopt;
    std::map<std::string, std::string> params;
    size_t i = semi == std::string::npos ? value.size() : semi + 1;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ';')) ++i;
        if (i >= value.size()) break;
        size_t eq = value.find('=', i);
        // A parameter without "=" makes the whole value invalid.
        if (eq == std::string::npos) return std::nullopt;
        std::string key = lower(trim(value.substr(i, eq - i)));
        i = eq + 1;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            // A quoted value runs to the next quote, so a ";" inside it does not end it:
            // name="a;b" gives a;b. A backslash has no special meaning.
            size_t close = value.find('"', i + 1);
            if (close == std::string::npos) return std::nullopt;
            v = value.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t end = value.find(';', i);
            v = trim(value.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? value.size() : end;
        }
        // When a parameter is repeated, the last one wins.
        params[key] = decodeDispositionName(v);
    }
    return params;
}

} // namespace

std::optional<std::string> multipartBoundary(const std::string& contentType) {
    size_t semi = contentType.find(';');
    const std::string type = lower(trim(contentType.substr(0, semi)));
    if (type.compare("multipart/form-data") != 0) return std::nullopt;
    // The search runs on a lowercase copy, but the boundary is cut from the original because its
    // case matters. Lowercasing keeps the length, so positions agree in both.
    std::string l = lower(contentType);
    size_t at = l.find("boundary=", semi == std::string::npos ? 0 : semi);
    if (at == std::string::npos) return std::nullopt;
    // 9 is the length of "boundary=".
    std::string b = contentType.substr(at + 9);
    size_t end = b.find(';');
    b = trim(b.substr(0, end));
    if (b.size() >= 2 && b.front() == '"' && b.back() == '"') b = b.substr(1, b.size() - 2);
    // MIME allows a boundary of 1 to 70 characters.
    if (b.empty() || b.size() > 70) return std::nullopt;
    return b;
}

std::optional<std::vector<FormPart>> parseMultipart(const std::string& body, const std::string& boundary) {
    if (boundary.empty()) return std::nullopt;
    const std::string dash = "--" + boundary;
    // The line break before a boundary belongs to the delimiter, so it doesn't end up in the
    // part's content.
    const std::string delimiter = "\r\n" + dash;
    size_t pos;
    // The first delimiter may open the body with no line break before it. Otherwise whatever comes
    // before the first one found is skipped.
    if (body.compare(0, dash.size(), dash) == 0) {
        pos = dash.size();
    } else {
        size_t at = body.find(delimiter);
        if (at == std::string::npos) return std::nullopt;
        pos = at + delimiter.size();
    }
    std::vector<FormPart> parts;
    while (true) {
        // After a delimiter: "--" closes the body, else padding and a line break open a part.
        if (body.compare(pos, 2, "--") == 0) return parts;
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
        pos += 2;
        // Every part of a form names itself, so its header block is never empty.
        size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string::npos) return std::nullopt;
        std::string headerBlock = body.substr(pos, headersEnd - pos);
        // Skips the blank line that ends the headers; content starts right after it, even when it
        // is empty.
        pos = headersEnd + 4;
        FormPart part;
        bool named = false;
        size_t h = 0;
        while (h < headerBlock.size()) {
            size_t eol = headerBlock.find("\r\n", h);
            std::string line = headerBlock.substr(h, eol == std::string::npos ? std::string::npos : eol - h);
            h = eol == std::string::npos ? headerBlock.size() : eol + 2;
            size_t colon = line.find(':');
            // A header line without a colon rejects the whole body, not just this part.
            if (colon == std::string::npos) return std::nullopt;
            std::string name = lower(trim(line.substr(0, colon)));
            std::string value = trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                auto params = dispositionParams(value);
                if (!params || !params->count("name")) return std::nullopt;
                part.name = params->at("name");
                if (params->count("filename")) part.filename = params->at("filename");
                named = true;
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        if (!named) return std::nullopt;
        // Content is taken byte for byte up to the next delimiter, so zero bytes and line breaks
        // inside a file survive.
        size_t end = body.find(delimiter, pos);
        // A body cut off before its next delimiter gives nothing at all, not the parts read so
        // far.
        if (end == std::string::npos) return std::nullopt;
        part.content = body.substr(pos, end - pos);
        parts.push_back(std::move(part));
        pos = end + delimiter.size();
    }
}

std::string percentDecode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plusIsSpace) {
            // With plusIsSpace false a "+" stays a plus.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // %2B is 2 * 16 + 11 = 43, a "+". Decoded characters aren't looked at again, so %2541
            // ends as %41.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> parseUrlEncoded(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t i = 0;
    // The bound includes size() so that empty text and a trailing "&" give one empty pair, which
    // is skipped, and then end the loop.
    while (i <= text.size()) {
        size_t amp = text.find('&', i);
        std::string pair = text.substr(i, amp == std::string::npos ? std::string::npos : amp - i);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Splitting comes before decoding, so an encoded %26 or %3D stays part of its name or
            // value.
            std::string k = percentDecode(pair.substr(0, eq), true);
            std::string v = eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1), true);
            // A repeated name keeps its last value: a=1&a=2 gives a = 2. A name without "=" gets
            // an empty value.
            out[k] = v;
        }
        if (amp == std::string::npos) break;
        i = amp + 1;
    }
    return out;
}

} // namespace gameserver
