// Thousands marks for a number's text: "-1234567.5" becomes "-1,234,567.5". Only the first run of
// digits (after a leading minus) is grouped, so a fraction or an exponent stays as it is.
#pragma once

#include <string>

namespace engine {

inline std::string groupThousands(const std::string& text) {
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t run = start;
    while (run < text.size() && text[run] >= '0' && text[run] <= '9') ++run;
    // Built afresh rather than by inserting, which gcc 12 at -O3 takes for an overlapping copy.
    std::string out(text, 0, start);
    out.reserve(text.size() + (run - start) / 3);
    for (size_t at = start; at < run; ++at) {
        if (at > start && (run - at) % 3 == 0) out += ',';
        out += text[at];
    }
    out.append(text, run, std::string::npos);
    return out;
}

} // namespace engine
