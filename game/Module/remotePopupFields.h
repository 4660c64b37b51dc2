// Reading the server-driven popup's element definitions (remotePopup's files share them): a
// field of the kind wanted, else the fallback.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

namespace Module::remotePopupFields {

using ojson = nlohmann::ordered_json;

inline double num(const ojson& def, const char* key, double fallback) {
    auto it = def.find(key);
    return it != def.end() && it->is_number() ? it->get<double>() : fallback;
}
inline std::string text(const ojson& def, const char* key, const std::string& fallback = "") {
    auto it = def.find(key);
    return it != def.end() && it->is_string() ? it->get<std::string>() : fallback;
}
inline uint8_t channel(const ojson& def, const char* key, double fallback) {
    return static_cast<uint8_t>(std::clamp(num(def, key, fallback), 0.0, 255.0));
}

} // namespace Module::remotePopupFields
