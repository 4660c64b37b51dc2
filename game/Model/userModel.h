// The player model: the player's identity on the game server (uid and token) and the flags the
// server sends with it. Saves the last profile handled to "userInfo.text" (whole, atomically,
// readable by its owner only) and mirrors it into userInfoData; a stored file that is not a usable
// profile is kept aside before a new registration. It never logs the token and never shows a thing.
#pragma once

#include "Module/network.h"
#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <string>

class App;

namespace Model {

class userModel : public Module::object {
public:
    explicit userModel(App& app);

    // Start-up's restore (main, step 9): decodes the profile file into userData, then init()
    // with its uid and token when it is a usable profile, else register_().
    void restore();
    // `register`: posts "user/register.php" (a C++ keyword, hence the underscore).
    void register_();
    // Replays the stored profile at once, then posts "user/init.php" with uid and token.
    void init(std::string uid, std::string token); // by value: the replay may replace what the caller handed in
    // Writes the profile to the file, then "user_model-setCache" {data}. A null profile is a
    // programming error: "Fatal Error : not found data".
    void setCache(const nlohmann::ordered_json& profile);
    // Reads the file; when it holds a profile, fills userInfoData and "user_model-getCache" {data}.
    void getCache();
    // The reply handler of both endpoints (and of the replay): a JSON object whose result is set
    // and whose profile holds a uid and a token is cached, mirrored and announced in
    // "user_model-initListener" {type, data}; anything else changes nothing.
    void initListener(const std::string& response);

    // Longest uid or token taken from a server or a save: anything longer is no identity (it
    // would be stored, and uploaded at every start).
    static constexpr size_t kMaxIdentityBytes = 256;

    // A JSON object whose uid and token are non-empty texts of at most kMaxIdentityBytes or
    // finite numbers.
    static bool usable(const nlohmann::ordered_json& profile);

private:
    void handleReply(const nlohmann::ordered_json& reply);
    Module::NetworkListener replyListener();
    void fill(const nlohmann::ordered_json& profile);
    nlohmann::ordered_json deviceFields() const;
    const std::string& file() const;

    App& app_;
};

} // namespace Model
