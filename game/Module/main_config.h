// The start-up settings: main_config::apply fixes the game's globals (Module/globals.h) once,
// before any module loads; main sets the rest as it starts the game.
#pragma once

#include <string>

class App;

namespace Module {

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
