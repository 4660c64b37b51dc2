// The game's settings: a JSON object from the committed default beside the binary, a file given
// with --settings and --set key=value lines, later ones winning. Keys (push, analytics, ad ids)
// live here and nowhere in code, and are never printed: see isSecret.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

class Settings {
public:
    static constexpr size_t kMaxFileBytes = 1 << 20;

    Settings() : values_(nlohmann::json::object()) {}
    explicit Settings(nlohmann::json values);

    // Merges a settings file over the current values; false when it can't be read (not a
    // regular file, larger than kMaxFileBytes) or isn't a JSON object (the values stay).
    bool mergeFile(const std::filesystem::path& file, std::string* error = nullptr);
    // "key=value": the value is read as JSON when it parses as such, else taken as text.
    bool mergeAssignment(const std::string& assignment);
    void set(const std::string& key, nlohmann::json value) { values_[key] = std::move(value); }

    std::string text(const std::string& key, const std::string& fallback = "") const;
    double number(const std::string& key, double fallback = 0) const;
    bool flag(const std::string& key, bool fallback = false) const;
    bool has(const std::string& key) const { return values_.contains(key) && !values_[key].is_null(); }
    const nlohmann::json& raw() const { return values_; }

    // Settings that hold keys or secrets: their values never reach a log or a screen.
    static bool isSecret(const std::string& key);

private:
    nlohmann::json values_;
};
