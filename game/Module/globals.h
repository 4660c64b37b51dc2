// The game's globals: app version, profile file, title, device id, screen metrics, the server's
// base address, the folder constants (fixed by main_config::apply before any module loads), and
// what main and the models set as the game runs. The score is not among them: the score model
// holds it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Module {

struct Globals {
    double app_ver = 1;                             // __app_ver
    std::string userInfoDataFile = "userInfo.text"; // __userInfoDataFile
    std::string appTitle = "ころりんみけだま！";    // __appTitle
    std::string device_id;                          // __device_id (empty: not known)
    double W = 640;                                 // _W: content width
    double H = 1136;                                // _H: actual content height (1136 or more)
    double SH = 45;                                 // _SH: vertical offset of some screens
    std::string urlBase;                            // urlBase: the game server, ends with "/"
    bool apiDeveloped = false;                      // _apiDeveloped: never set by the game
    std::string platform = "Android";               // the platform's name, "Android" or "iPhone OS"

    std::string ImgDir = "Images/";
    std::string AudioDir = "Audio/";
    std::string SEDir = "Audio/SE/";
    std::string ContDir = "Controller.";

    // Set by main and the models as the game runs.
    bool isDeveloped = true;                                // __isDeveloped
    nlohmann::json userInfoData = nlohmann::json::object(); // userInfoData: the player profile
    nlohmann::json userData;                                // userData: the decoded profile file
    bool isTested = false;                                  // __isTested: set from the profile, read by nothing
    nlohmann::json share_data;                              // __share_data: share templates (null until set)
};

} // namespace Module
