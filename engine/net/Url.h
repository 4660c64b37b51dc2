// Where an http(s) URL leads: its scheme, host and port, read strictly, so that a check of a URL
// that a server named judges the place a request to it would really go. Anything unusual in the
// authority (user info, a percent sign, a blank, a backslash) makes the URL unreadable here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Origin {
    std::string scheme; // "http" or "https"
    std::string host;   // lower case, without a trailing dot; an IPv6 address keeps its brackets
    int port = 0;       // the explicit port, else 80 or 443
    bool operator==(const Origin&) const = default;
};

// "host", "host:port" or "[v6]:port"; the port is empty when none is written.
struct HostPort {
    std::string host;
    std::optional<int> port;
};

std::optional<HostPort> parseHostPort(std::string_view authority);
std::optional<Origin> originOf(std::string_view url);

} // namespace engine
