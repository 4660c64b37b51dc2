// The stand-in's ad pages: the web-view slots' page (an ad for a made-up app: its name as title,
// its icon as first picture, a shop link, a jump inside the page and a link to the ad wall), the ad wall on the wall host ("localhost" where the rest is 127.0.0.1),
// the own network's wall, affiliate, interstitial and zunabi pages with the links their panels
// act on ("store", "product", "html#close"), the web rewarded video's page whose return link
// carries solt, hash (SHA-256 of the session followed by solt, hex) and session, and
// "ads/get.php" (a slot's page address). Nothing here is a real ad.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace gameserver {

struct AdAnswer {
    bool page = true; // an HTML page (title, html) or else a JSON body
    std::string title, html;
    nlohmann::json body;
};

// The answer for rel (a path under the base path), or nothing when it is no ad path.
// field: a form field or query value of the request; baseUrl: the server's base address.
std::optional<AdAnswer> adAnswer(const std::string& rel, const std::function<std::string(const std::string&)>& field,
                                 const std::string& baseUrl);

// The return address of the web rewarded video for a session and a solt.
std::string videoReturn(const std::string& session, const std::string& solt);

} // namespace gameserver
