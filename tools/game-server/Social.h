// The stand-in of the social service: its login check, voice upload, picture upload and
// timeline update, under "/murmura/3.0/" (the app host's paths) and "/murmura-api/" (the API
// host's). An unknown alias signs up at its first login; each login hands out a fresh token of
// the game server's player records, so the rankings take the same account. Accounts (a salted
// password digest, never the password), posts and the uploaded files are kept in the store
// (Store.h); an upload is served back at the "abs_url" its answer gave, while it is among the
// latest ones kept. A "social/social.json" of an earlier server is brought over once.
#pragma once

#include "tools/game-server/GameServer.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace gameserver {

class Players;
class Store;

class Social {
public:
    static constexpr const char* kAppPrefix = "/murmura/3.0/";
    static constexpr const char* kApiPrefix = "/murmura-api/";

    Social(Store& store, Players& players, const std::filesystem::path& dataDir, UploadBounds bounds);
    // Answers a path of the service (in one transaction); false for any other path.
    bool route(const std::string& path, const LoggedRequest& in, httplib::Response& res, const std::string& origin);
    nlohmann::json posts() const; // the latest ones, oldest first
    size_t uploads() const;       // files kept
    const std::string& keptAside() const { return keptAside_; }

private:
    void answer(bool onApp, const std::string& rel, const LoggedRequest& in, httplib::Response& res,
                const std::string& origin);
    void addPost(const nlohmann::json& post);
    std::string keep(const std::string& folder, const std::string& ext, const FormPart& file);

    Store& store_;
    Players& players_;
    const UploadBounds bounds_;
    std::string keptAside_;
};

} // namespace gameserver
