/*
 * Takes paths and prefixes apart, prints one level of a JSON table as text, and builds random
 * identifiers. For an identifier, random gets the list of bytes a class allows from characters,
 * which has matchesSet and inClass work it out once per class text and keeps it in classes_. Each
 * character is then an index into that list drawn by below from the 64-bit values of generator_.
 */
#include "Module/mrutil.h"

#include "Module/lua.h"

#include <openssl/rand.h>

#include <random>
#include <stdexcept>

namespace Module {

std::string basename(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string dds = ".dds";
    // Only a lower-case ".dds" at the very end goes; a file named just ".dds" gives an empty name.
    if (name.size() >= dds.size() && name.compare(name.size() - dds.size(), dds.size(), dds) == 0)
        name.resize(name.size() - dds.size());
    return name;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::string> getPath(const std::string& path, const std::string& separator) {
    // rfind finds an empty text at the end of path, which would return the whole path as its
    // folder.
    if (separator.empty()) return std::nullopt;
    auto at = path.rfind(separator);
    if (at == std::string::npos) return std::nullopt;
    return path.substr(0, at + separator.size());
}

std::string my_tostring(const nlohmann::ordered_json& value) {
    if (!value.is_object() && !value.is_array()) return lua::tostring(value);
    std::string s = "{";
    bool first = true;
    auto add = [&](const std::string& key, const nlohmann::ordered_json& v) {
        if (!first) s += ",";
        first = false;
        // A nested table is not opened but comes out as JSON: {"a":1,"b":[2,3]} gives
        // {a=1,b=[2,3]}.
        s += key + "=" + lua::tostring(v);
    };
    if (value.is_array()) {
        size_t i = 1;
        for (const auto& v : value) add(std::to_string(i++), v);
    } else {
        for (const auto& [k, v] : value.items()) add(k, v);
    }
    return s + "}";
}

namespace {

// The character classes of the game's text patterns, in the C locale whatever the process's is.
bool inClass(unsigned char c, char cls) {
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
    const bool alpha = lower || upper, cntrl = c < 32 || c == 127, space = c == ' ' || (c >= 9 && c <= 13);
    const bool graph = c > 32 && c < 127, punct = graph && !alpha && !digit;
    const bool xdigit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    bool r;
    // Bit 0x20 folds the class letter to lower case, so 'D' picks the same case as 'd' and is
    // turned into the complement at the end. Bytes from 128 up are in no class, so a capital class
    // takes them.
    switch (cls | 0x20) {
    case 'a': r = alpha; break;
    case 'c': r = cntrl; break;
    case 'd': r = digit; break;
    case 'g': r = graph; break;
    case 'l': r = lower; break;
    case 'p': r = punct; break;
    case 's': r = space; break;
    case 'u': r = upper; break;
    case 'w': r = alpha || digit; break;
    case 'x': r = xdigit; break;
    default: return static_cast<unsigned char>(cls) == c; // "%." is a literal point
    }
    return (cls >= 'A' && cls <= 'Z') ? !r : r;
}

// Whether c matches "[" + set + "]".
bool matchesSet(unsigned char c, const std::string& set) {
    size_t i = 0;
    bool negate = false;
    // A lone "^" is an ordinary character; it negates only with something after it.
    if (set.size() > 1 && set[0] == '^') {
        negate = true;
        i = 1;
    }
    bool found = false;
    while (i < set.size() && !found) {
        if (set[i] == '%' && i + 1 < set.size()) {
            found = inClass(c, set[i + 1]);
            i += 2;
        } else if (i + 2 < set.size() && set[i + 1] == '-') {
            // Both ends count, compared as unsigned so that bytes from 128 up sort after ASCII. A
            // hyphen at the end of the set is literal: "a-" matches 'a' and '-'.
            found = static_cast<unsigned char>(set[i]) <= c && c <= static_cast<unsigned char>(set[i + 2]);
            i += 3;
        } else {
            found = static_cast<unsigned char>(set[i]) == c;
            i += 1;
        }
    }
    return found != negate;
}

uint64_t osEntropy() {
    uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) == 1) return v;
    std::random_device rd; // OpenSSL could not seed itself: the kernel's source directly
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

} // namespace

mrutil::mrutil(App&) : generator_(osEntropy) {}

void mrutil::setGenerator(Generator generator) { generator_ = generator ? std::move(generator) : Generator(osEntropy); }

const std::vector<unsigned char>& mrutil::characters(const std::string& characterClass) {
    auto it = classes_.find(characterClass);
    if (it != classes_.end()) return it->second;
    std::vector<unsigned char> list;
    for (int c = 0; c < 256; ++c)
        if (characterClass == "." || matchesSet(static_cast<unsigned char>(c), characterClass))
            list.push_back(static_cast<unsigned char>(c));
    // Also keeps random from calling below with n = 0, which would divide by zero.
    if (list.empty()) throw std::logic_error("random: the character class \"" + characterClass + "\" matches nothing");
    return classes_.emplace(characterClass, std::move(list)).first->second;
}

uint64_t mrutil::below(uint64_t n) {
    // Rejection keeps every index equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    // The limit is a multiple of n. For n = 10 it ends in 610 and UINT64_MAX in 615; those last
    // six values are redrawn, as they would favour the indexes 0 to 5.
    uint64_t v;
    do v = generator_();
    while (v >= limit);
    return v % n;
}

std::string mrutil::random(int n, const std::string& characterClass) {
    if (n <= 0 || characterClass.empty()) return "";
    const auto& list = characters(characterClass);
    std::string s;
    s.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(list[below(list.size())]));
    return s;
}

} // namespace Module
