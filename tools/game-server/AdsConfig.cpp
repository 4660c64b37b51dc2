#include "tools/game-server/AdsConfig.h"
#include "tools/game-server/ShareTemplates.h"

#include <fstream>
#include <sstream>

namespace gameserver {

namespace {

using json = nlohmann::json;

constexpr std::uintmax_t kMaxTableBytes = 1 << 20; // a hand-edited table, never more

json defaults() {
    // Stand-in credentials: the fakes need some, and a real network never sees them.
    json ads = json::array({
        {{"type", "footer"}, {"service", "admob"}, {"appID", "stand-in-admob"}, {"testMode", true}},
        {{"type", "interstitial"},
         {"service", "chartboost"},
         {"appID", "stand-in-app"},
         {"appSignature", "stand-in-signature"}},
        {{"type", "rewardedVideo"},
         {"service", "chartboost"},
         {"appID", "stand-in-app"},
         {"appSignature", "stand-in-signature"}},
        {{"type", "wall"},
         {"service", "chartboost"},
         {"appID", "stand-in-app"},
         {"appSignature", "stand-in-signature"}},
    });
    // The other screens' footer banners are web-view cards of the stand-in's slot page. The icon
    // slots and the cross-promotion panel stand over the play field and the icon row: a free game
    // of this kind leaves them out, and "ads_table.json" routes them when the whole layout is wanted.
    for (const char* slot : {"footer_idol", "footer_shop", "footer_status"})
        ads.push_back({{"type", slot}, {"service", "nend"}, {"url", std::string("ads/slot.html?slot=") + slot}});
    json share = shareTemplates();
    return {{"ads", ads},     {"hidden_wall", false},    {"share", share},
            {"ads_stage", 0}, {"interstitial_stage", 0}, {"ads_switch", "banner"}};
}

// The data folder's table, or nothing when there is none or it is not a JSON object.
json table(const std::filesystem::path& dataDir) {
    if (dataDir.empty()) return nullptr;
    const auto file = dataDir / kAdsTableFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > kMaxTableBytes || ec)
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    json t = json::parse(text.str(), nullptr, false);
    return t.is_object() ? t : json(nullptr);
}

} // namespace

json adsConfiguration(const std::filesystem::path& dataDir, const std::function<std::string(const std::string&)>& url) {
    json answer = defaults();
    json own = table(dataDir);
    if (own.is_object())
        for (auto& [key, value] : own.items()) answer[key] = value;
    if (answer["ads"].is_array())
        for (auto& row : answer["ads"])
            if (row.is_object() && row.contains("url") && row["url"].is_string()) {
                std::string u = row["url"];
                if (u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0) row["url"] = url(u);
            }
    return answer;
}

} // namespace gameserver
