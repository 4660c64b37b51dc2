/*
 * Holds one JSON object, lays later sources over it key by key, and reads it through typed getters
 * that convert where they can and otherwise give the caller's fallback. A null counts as unset in
 * the getters, so a later source can undo an earlier value. The lookups rely on values_ being an
 * object, which the constructor ensures.
 */
#include "Settings.h"
#include "CheckedInput.h"
#include "engine/data/Json.h"

Settings::Settings(nlohmann::json values) : values_(std::move(values)) {
    if (!values_.is_object()) values_ = nlohmann::json::object();
}

bool Settings::mergeFile(const std::filesystem::path& file, std::string* error) {
    std::string why;
    auto text = readInputFile(file, kMaxFileBytes, why);
    if (!text) {
        if (error) *error = why;
        return false;
    }
    auto parsed = engine::parseJson<nlohmann::json>(*text);
    if (!parsed.is_object()) {
        if (error) *error = file.string() + " is not a JSON object";
        return false;
    }
    // Top-level values are replaced whole, not merged: {"a": {"x": 1}} followed by {"a": {"y": 2}}
    // leaves only y.
    for (auto& [k, v] : parsed.items()) values_[k] = v;
    return true;
}

bool Settings::mergeAssignment(const std::string& assignment) {
    // The first '=' splits, so "a=b=c" sets a to "b=c"; "=x" has no key and is refused.
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string key = assignment.substr(0, eq);
    std::string value = assignment.substr(eq + 1);
    auto parsed = engine::parseJson<nlohmann::json>(value);
    // Only scalars are read as JSON, so "--set server_host=127.0.0.1:8080" stays a text.
    if (!parsed.is_discarded() &&
        (parsed.is_boolean() || parsed.is_number() || parsed.is_null() || parsed.is_object() || parsed.is_array()))
        values_[key] = parsed;
    else values_[key] = value;
    return true;
}

std::string Settings::text(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->is_null()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

double Settings::number(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        try {
            // stod takes a leading number, so "12px" gives 12; text without one, or out of range,
            // throws and yields the fallback.
            return std::stod(it->get<std::string>());
        } catch (...) { return fallback; }
    }
    return fallback;
}

bool Settings::flag(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->is_null()) return fallback;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    // Any other text is false, whatever the fallback.
    if (it->is_string()) return *it == "true" || *it == "1" || *it == "yes";
    return fallback;
}

bool Settings::isSecret(const std::string& key) {
    // A part may match anywhere in the name: "push_app_key" matches by "key", "push_sender" by
    // "sender".
    for (const char* part : {"key", "secret", "token", "password", "sender", "_id"})
        if (key.find(part) != std::string::npos) return true;
    return false;
}
