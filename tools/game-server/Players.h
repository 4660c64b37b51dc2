// The stand-in server's players: uid, a digest of the token (never the token itself), the device
// the player registered from and the best score posted. Saved whole and compact to "players.json"
// in the data folder (temporary file, synced, renamed) before a change is answered; changes that
// come in while a save runs share the next one. No data folder keeps them in memory.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace gameserver {

struct NewPlayer {
    std::string uid;
    std::string token; // handed to the client once; only its digest is kept
};

class Players {
public:
    explicit Players(std::filesystem::path dataDir);

    // Registers a new player with fresh random uid and token; `device` is stored as it came
    // (device_id, platform, model, platform_ver, app_ver).
    NewPlayer add(const nlohmann::json& device);
    // True when uid is known and token is its token (compared in constant time).
    bool check(const std::string& uid, const std::string& token) const;
    // Notes a visit (init) and a posted score; false for an unknown uid.
    bool touch(const std::string& uid, const nlohmann::json& device);
    bool postScore(const std::string& uid, double score);
    // A fresh token for a known player (its digest replaces the old one); nothing for an unknown uid.
    std::optional<std::string> renewToken(const std::string& uid);
    // The record of a player (no token in it), or nothing.
    std::optional<nlohmann::json> find(const std::string& uid) const;
    // Every player with a score, best first: {uid, name, score}.
    nlohmann::json ranking() const;
    size_t size() const;

    const std::filesystem::path& file() const { return file_; }
    // What the last load found: the name the unreadable file was moved to, if it was.
    const std::string& keptAside() const { return keptAside_; }

private:
    void load();
    void removeStaleTemporaries() const;
    // Returns once a save holding change number `change` is in place.
    void commit(uint64_t change);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    uint64_t changes_ = 0;    // under mutex_
    std::mutex saveMutex_;    // one save at a time
    uint64_t saved_ = 0;      // under saveMutex_: the changes the file holds
    nlohmann::json players_ = nlohmann::json::object(); // uid -> record
    std::string keptAside_;
};

// Whole-file write that never leaves a torn file (temporary file, fsync, rename), owner-only.
bool writeAtomically(const std::filesystem::path& file, const std::string& text);

} // namespace gameserver
