/*
 * Reads the popup file, decides whether it concerns a path, and adds the popup's address to a JSON
 * answer. The three functions share no state: the caller passes the result of readRemotePopup to
 * remotePopupApplies before using withRemotePopup. Unusable input gives nothing or the unchanged
 * body, not an error.
 */
#include "tools/game-server/RemotePopup.h"

#include <fstream>
#include <sstream>

namespace gameserver {

std::optional<RemotePopupFile> readRemotePopup(const std::filesystem::path& dataDir) {
    if (dataDir.empty()) return std::nullopt;
    const auto file = dataDir / "remote_popup.json";
    std::error_code ec;
    // Files over 1048576 bytes are ignored. If file_size fails, it returns the largest value,
    // which this test also rejects.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > (1u << 20))
        return std::nullopt;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("popup")) return std::nullopt;
    // Without "paths" the popup applies as if "*" were given.
    return RemotePopupFile{j.value("paths", nlohmann::json("*")), j["popup"]};
}

bool remotePopupApplies(const RemotePopupFile& file, const std::string& relativePath) {
    // Comes before the "*" test, so the popup's own answer never gets a link to itself.
    if (relativePath == "remote_popup.php") return false;
    // Texts compared as texts: comparing a value with a text builds a value of it first.
    if (file.paths.is_string()) return file.paths.get_ref<const std::string&>() == "*";
    if (!file.paths.is_array()) return false;
    for (const auto& p : file.paths)
        if (p.is_string() && p.get_ref<const std::string&>() == relativePath) return true;
    return false;
}

std::string withRemotePopup(const std::string& body, const std::string& popupUrl) {
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return body;
    j["remote_popup"] = popupUrl;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace gameserver
