/*
 * Scans the bytes once with a counter and a string flag, so its own stack use stays constant
 * however deep the nesting.
 */
#include "engine/data/Json.h"

namespace engine {

bool jsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i; // the escaped character can't end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth) return false;
            break;
        case ']':
        case '}':
            // Stray closers stop at zero: counted below it, a leading "]]" would let two more
            // levels open than maxDepth allows.
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return true;
}

} // namespace engine
