// Fuzz target: any bytes as a web page, through the web views' page reader, with its own bounds
// and with small ones (so the cuts of the bounding pass are reached often). Nothing may crash,
// and what comes out keeps the reader's promises: at most maxLinks links, every text whole UTF-8
// characters within its length, blanks folded, every link a resolved address.
#include "platform/PageReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool wholeUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool folded(const std::string& s) {
    if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) return false;
    if (s.find("  ") != std::string::npos) return false;
    return s.find_first_of("\t\n\r\f") == std::string::npos;
}

void check(std::string_view html, const platform::PageLimits& limits) {
    const platform::Page page = platform::readPage(html, "http://fuzz.example/d/page.html", limits);
    if (page.links.size() > limits.maxLinks) std::abort();
    if (page.title.size() > limits.maxTextLength || !wholeUtf8(page.title) || !folded(page.title)) std::abort();
    for (const auto& link : page.links) {
        if (link.url.empty() || link.text.size() > limits.maxTextLength) std::abort();
        if (!wholeUtf8(link.text) || !folded(link.text)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    check(html, {});
    check(html,
          {.maxBytes = 4096, .maxTags = 16, .maxTextBytes = 64, .maxUrlBytes = 32, .maxLinks = 3, .maxTextLength = 7});
    return 0;
}
