// The stand-in server's players: uid, a digest of the token (never the token itself), the device
// the player registered from and the best score posted, kept in the store (Store.h) before a
// change is answered. A "players.json" of an earlier server in the data folder is brought over
// once at the start and then set aside as "players.json.imported".
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace gameserver {

struct NewPlayer {
    std::string uid;
    std::string token; // handed to the client once; only its digest is kept
};

class Store;

class Players {
public:
    Players(Store& store, const std::filesystem::path& dataDir);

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

    // What the start found: the name an unreadable "players.json" was moved to, if it was.
    const std::string& keptAside() const { return keptAside_; }

private:
    void removeStaleTemporaries(const std::filesystem::path& file) const;
    // Inside a transaction: the record of a player, and its change kept.
    std::optional<nlohmann::json> record(const std::string& uid) const;
    void keep(const std::string& uid, const nlohmann::json& rec);

    Store& store_;
    std::string keptAside_;
};

} // namespace gameserver
