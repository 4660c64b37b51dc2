// The one door for JSON from outside the game (server replies, saves, platform files, settings).
// The text's nesting depth is measured before any value is built, so a hostile
// "[[[[...]]]]" of any length is refused as a parse error instead of exhausting the stack.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

// Deep enough for every file and reply the game knows (they nest three or four levels).
constexpr int kJsonMaxDepth = 64;

// True when no array or object in `text` nests deeper than `maxDepth` (strings are skipped,
// escapes included). Malformed text may pass; the parser refuses it afterwards.
bool jsonDepthWithin(std::string_view text, int maxDepth = kJsonMaxDepth);

// Parses `text`, or gives a discarded value (is_discarded()) when it is too deep or not JSON.
template <class J = nlohmann::ordered_json> J parseJson(std::string_view text, int maxDepth = kJsonMaxDepth) {
    if (!jsonDepthWithin(text, maxDepth)) return J(J::value_t::discarded);
    return J::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

// The text of `j` for a file or a message (indent as dump's). A string that is no valid UTF-8
// (outside text cut in the middle of a character) has each bad byte written as U+FFFD, where a
// plain dump() would throw: a save must not end the program, least of all from a destructor.
template <class J> std::string dumpJson(const J& j, int indent = -1) {
    return j.dump(indent, ' ', false, J::error_handler_t::replace);
}

} // namespace engine
