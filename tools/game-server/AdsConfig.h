// The stand-in's answer to "ads/init.php": which ad service serves which slot, the developed
// flag ("hidden_wall") and the share templates. The table comes from "ads_table.json" in the data
// folder when it is there (its keys replace the default's; a relative "url" is taken under the
// base path), re-read at every request; the default routes what a free game shows (the footer
// banners, the interstitial, the video and the wall) with hidden_wall false, so a local game shows
// the real flow; the icon slots and the cross-promotion panel are left unrouted.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace gameserver {

inline constexpr const char* kAdsTableFile = "ads_table.json";

// url: a path under the base path to a full address of this server.
nlohmann::json adsConfiguration(const std::filesystem::path& dataDir,
                                const std::function<std::string(const std::string&)>& url);

} // namespace gameserver
