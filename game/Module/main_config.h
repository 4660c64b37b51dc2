// The start-up settings: the game's globals (app version, profile file, title, device id,
// screen metrics, the server's base address, the folder constants). main_config::apply fixes
// them once, before any module loads; main sets the rest as it starts the game.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

class App;

namespace Module {

struct Globals {
    double app_ver = 1;                              // __app_ver
    std::string userInfoDataFile = "userInfo.text";  // __userInfoDataFile
    std::string appTitle = "ころりんみけだま！";      // __appTitle
    std::string device_id;                           // __device_id (empty: not known)
    double W = 640;                                  // _W: content width
    double H = 1136;                                 // _H: actual content height (1136 or more)
    double SH = 45;                                  // _SH: vertical offset of some screens
    std::string urlBase;                             // urlBase: the game server, ends with "/"
    bool apiDeveloped = false;                       // _apiDeveloped: never set by the game
    std::string platform = "Android";                // the platform's name, "Android" or "iPhone OS"

    std::string ImgDir = "Images/";
    std::string AudioDir = "Audio/";
    std::string SEDir = "Audio/SE/";
    std::string ViewDir = "View.";
    std::string ModelDir = "Model.";
    std::string ContDir = "Controller.";
    std::string ModDir = "Module.";
    std::string PluginDir = "Plugin.";

    // Set by main and the models as the game runs.
    bool isDeveloped = true;                         // __isDeveloped
    double score = 0;                                // __score: the score mirror
    nlohmann::json userInfoData = nlohmann::json::object(); // userInfoData: the player profile
    nlohmann::json userData;                         // userData: the decoded profile file
    bool isTested = false;                           // __isTested: set from the profile, read by nothing
    nlohmann::json share_data;                       // __share_data: share templates (null until set)
};

namespace main_config {

// Fixes the globals from the settings and the engine's screen; called once by App.
void apply(App& app);

// The server's base address from the settings: scheme "://" host path, ending with "/";
// empty when no host is set.
std::string urlBaseFrom(const std::string& scheme, const std::string& host, const std::string& path);

// Whether url names a server: "http://" or "https://" and a host. Without a server host the
// callers' urlBase + "user/init.php" is relative, which curl would read as the host "user".
bool isServerUrl(const std::string& url);

} // namespace main_config
} // namespace Module
