// The stand-in of the social service: its login check, voice upload, picture upload and
// timeline update, under "/murmura/3.0/" (the app host's paths) and "/murmura-api/" (the API
// host's). An unknown alias signs up at its first login; each login hands out a fresh token of
// the game server's player records, so the rankings take the same account. Accounts (a salted
// password digest, never the password), posts and the uploaded files live in the data folder.
#pragma once

#include "tools/game-server/GameServer.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>

namespace gameserver {

class Players;

class Social {
public:
    static constexpr const char* kAppPrefix = "/murmura/3.0/";
    static constexpr const char* kApiPrefix = "/murmura-api/";

    Social(Players& players, std::filesystem::path dataDir);
    // Answers a path of the service; false for any other path.
    bool route(const std::string& path, const LoggedRequest& in, httplib::Response& res,
               const std::string& origin);
    nlohmann::json posts() const;

private:
    void save(); // under mutex_
    std::string keep(const std::string& folder, const std::string& ext, const std::string& bytes);

    Players& players_;
    std::filesystem::path dir_;
    mutable std::mutex mutex_;
    nlohmann::json state_ = {{"accounts", nlohmann::json::object()}, {"posts", nlohmann::json::array()}};
};

// The length in seconds of a PCM WAV file's data, or 0 when the bytes are no WAV.
double wavSeconds(const std::string& bytes);

} // namespace gameserver
