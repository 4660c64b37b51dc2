// Fuzz target: the depth bound of the door for outside JSON against the parser itself. What the
// door lets through is JSON no deeper than the bound; valid JSON within the bound always passes;
// too-deep text is refused before any value is built.
#include "engine/data/Json.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

int depthOf(const nlohmann::json& v) {
    int deepest = 0;
    if (v.is_structured())
        for (const auto& e : v) deepest = std::max(deepest, depthOf(e));
    return v.is_structured() ? deepest + 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = engine::parseJson<nlohmann::json>(text);
    if (!value.is_discarded() && depthOf(value) > engine::kJsonMaxDepth) std::abort();
    // Within a depth the plain parser's recursion survives, compare with it. The parser takes a
    // NUL byte for the end of its input while the depth scan reads on, so such texts are left out.
    if (text.find('\0') == std::string_view::npos && engine::jsonDepthWithin(text, 1000)) {
        auto plain = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (!plain.is_discarded() && depthOf(plain) <= engine::kJsonMaxDepth && value.is_discarded()) std::abort();
        if (plain.is_discarded() && !value.is_discarded()) std::abort();
    }
    return 0;
}
