// The stand-in's server-driven popup: when its data folder holds "remote_popup.json", of the form
//   {"paths": ["user/init.php", ...] (or "*" for every answer), "popup": [elements...]},
// every status-200 JSON object answer of those paths gains "remote_popup" pointing at
// "remote_popup.php" of this server, which answers the "popup" list. The file is read at each
// request, so a test or a developer changes the popup without a restart.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace gameserver {

struct RemotePopupFile {
    nlohmann::json paths; // a list of relative paths, or "*"
    nlohmann::json popup; // what "remote_popup.php" answers
};

// Nothing when the folder has no such file or it is not of the form above.
std::optional<RemotePopupFile> readRemotePopup(const std::filesystem::path& dataDir);
bool remotePopupApplies(const RemotePopupFile& file, const std::string& relativePath);
// The answer with "remote_popup" added when it is a JSON object; otherwise as it was.
std::string withRemotePopup(const std::string& body, const std::string& popupUrl);

} // namespace gameserver
