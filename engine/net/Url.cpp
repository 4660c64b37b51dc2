/*
 * Reads URLs by refusing what it does not accept rather than repairing it: the first bad character
 * or piece ends the parse with an empty result. originOf checks the bytes of the whole URL, cuts
 * out the authority and passes it to parseHostPort, then fills in the scheme's default port.
 * Nothing is kept between calls.
 */
#include "engine/net/Url.h"

#include <cctype>

namespace engine {

namespace {

constexpr size_t kMaxUrl = 8192;
constexpr size_t kMaxHost = 253;

bool hostChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_'; }

bool v6Char(char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.'; }

// tolower is undefined for a negative char, hence the detour through unsigned char.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::optional<HostPort> parseHostPort(std::string_view authority) {
    if (authority.empty() || authority.size() > kMaxHost + 8) return std::nullopt;
    HostPort out;
    std::string_view portText;
    bool hasPort = false;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        // "[]" has its closing bracket at index 1 and is refused as empty.
        if (close == std::string_view::npos || close < 2) return std::nullopt;
        out.host = lower(authority.substr(0, close + 1));
        for (size_t i = 1; i < close; ++i)
            if (!v6Char(out.host[i])) return std::nullopt;
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        // The first colon splits, so an unbracketed "::1" leaves an empty host and is refused;
        // "a:1:2" fails later on the colon inside its port.
        const size_t colon = authority.find(':');
        out.host = lower(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
        // "example.com." is the same host as "example.com".
        if (!out.host.empty() && out.host.back() == '.') out.host.pop_back();
        if (out.host.empty() || out.host.front() == '.') return std::nullopt;
        for (char c : out.host)
            if (!hostChar(c)) return std::nullopt;
    }
    // An empty port ("host:") is the default one, as the client reads it.
    if (hasPort && !portText.empty()) {
        // Five digits keep the sum at 99999 or less, so the int can't overflow before the range
        // check.
        if (portText.size() > 5) return std::nullopt;
        int port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return std::nullopt;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return std::nullopt;
        out.port = port;
    }
    return out;
}

std::optional<Origin> originOf(std::string_view url) {
    if (url.size() > kMaxUrl) return std::nullopt;
    // Read as unsigned, bytes from 0x80 up pass here; in a host they are still refused by hostChar
    // or v6Char.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    Origin o;
    o.scheme = lower(url.substr(0, sep));
    if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
    const size_t start = sep + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string_view authority =
        url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // User info ("allowed.example@elsewhere") only hides where a URL goes; percent signs likewise.
    if (authority.find_first_of("@%") != std::string_view::npos) return std::nullopt;
    auto hp = parseHostPort(authority);
    if (!hp) return std::nullopt;
    o.host = std::move(hp->host);
    o.port = hp->port.value_or(o.scheme == "https" ? 443 : 80);
    return o;
}

} // namespace engine
