// The few rules of the original scripting language the game's data still depends on, written
// once: truthiness, number-to-text and text-to-number.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace lua {

// Only absent, null and false are false; 0 and "" are true.
template <class Json> bool truthy(const Json& v) {
    return !(v.is_null() || (v.is_boolean() && !v.template get<bool>()));
}

// Numbers as text: integral values below 2^53 in full, anything else as %.14g.
inline std::string tostring(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9007199254740992.0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

// A JSON value as text, the way the game prints it (texts bare, numbers as above).
template <class Json> std::string tostring(const Json& v) {
    if (v.is_string()) return v.template get<std::string>();
    if (v.is_number()) return tostring(v.template get<double>());
    if (v.is_boolean()) return v.template get<bool>() ? "true" : "false";
    if (v.is_null()) return "nil";
    return v.dump();
}

// Text to number: decimal or 0x hex, surrounding blanks allowed, nothing else.
inline std::optional<double> tonumber(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::nullopt;
    size_t e = s.find_last_not_of(" \t\r\n");
    std::string t = s.substr(b, e - b + 1);
    const char* p = t.c_str();
    char* end = nullptr;
    double v;
    if (t.size() > 2 && (t[0] == '0') && (t[1] == 'x' || t[1] == 'X'))
        v = static_cast<double>(std::strtoull(p, &end, 16));
    else v = std::strtod(p, &end);
    if (end == p || *end != '\0') return std::nullopt;
    return v;
}

// A JSON value read as a number the way the game's data is: numbers as they are, texts parsed.
template <class Json> std::optional<double> tonumber(const Json& v) {
    if (v.is_number()) return v.template get<double>();
    if (v.is_string()) return tonumber(v.template get<std::string>());
    return std::nullopt;
}

// The one way a field of an event or a record is read. A number: the number as it is, a text by
// tonumber; anything else (absent, null, a boolean, a text that is no number, or no record at
// all) gives the fallback.
template <class Json> double numberAt(const Json& record, const std::string& key, double fallback = 0) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    return it == record.end() ? fallback : tonumber(*it).value_or(fallback);
}

// A text: absent or null (or no record) is "", anything else tostring (numbers as above).
template <class Json> std::string textAt(const Json& record, const std::string& key) {
    if (!record.is_object()) return "";
    auto it = record.find(key);
    return it == record.end() || it->is_null() ? std::string() : tostring(*it);
}

} // namespace lua
