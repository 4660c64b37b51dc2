// The game's own answers under the base path: registration and init of players, the ad
// configuration with its share templates, push registration, the promoted app, rankings and the
// ad pages (the pages and pictures the game opens are in Pages.cpp). Every answer is well-formed
// JSON or HTML; nothing here is a real ad, push or store service, and every address it hands out
// points back at this server.
#include "tools/game-server/GameServer.h"

#include "tools/game-server/AdPages.h"
#include "tools/game-server/AdsConfig.h"
#include "tools/game-server/Digest.h"
#include "tools/game-server/Pages.h"
#include "tools/game-server/Players.h"
#include "tools/game-server/Reward.h"
#include "tools/game-server/Social.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>

namespace gameserver {

namespace {

using json = nlohmann::json;

void sendJson(httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

std::string field(const LoggedRequest& in, const std::string& name) {
    auto it = in.fields.find(name);
    if (it != in.fields.end()) return it->second;
    auto q = in.query.find(name);
    return q == in.query.end() ? std::string() : q->second;
}

// A device field longer than this is stored cut: a client's model name or id is a short text,
// and every record is rewritten with the players' file.
constexpr size_t kDeviceFieldMax = 256;

// What a client said about its device, for the player record.
json deviceOf(const LoggedRequest& in, const char* idField) {
    json d = json::object();
    auto keep = [&](const char* from, const char* as) {
        auto it = in.fields.find(from);
        if (it != in.fields.end()) d[as] = it->second.substr(0, kDeviceFieldMax);
    };
    for (const char* k : {"app_ver", "platform", "model", "platform_ver"}) keep(k, k);
    keep(idField, "device_id");
    // Text from outside: stored only as valid UTF-8 (bad bytes become U+FFFD).
    return json::parse(d.dump(-1, ' ', false, json::error_handler_t::replace));
}

json profileOf(const std::string& uid, const std::string& token) {
    return {{"uid", uid},
            {"token", token},
            {"item", 0},
            {"rare_item", 0},
            {"is_share", false},
            {"is_review", false},
            {"is_incentive", false},
            {"ads_type", "banner"},
            {"interstitial", 0},
            {"ads_stage", 0},
            {"is_block", false},
            {"is_debug", false}};
}

} // namespace

void GameServer::route(const std::string& path, const LoggedRequest& in, httplib::Response& res) {
    if (social_->route(path, in, res, (tls() ? "https://" : "http://") + address())) return;
    const std::string& base = config_.basePath;
    if (path.compare(0, base.size(), base) != 0) {
        sendJson(res, {{"result", false}, {"reason", "not found"}}, 404);
        return;
    }
    const std::string rel = path.substr(base.size());
    if (in.multipart && !in.formValid) {
        sendJson(res, {{"result", false}, {"reason", "malformed form"}}, 400);
        return;
    }

    if (servePage(
            rel, [&in](const std::string& name) { return field(in, name); },
            [this](const std::string& name) { return picture(name); }, res))
        return;
    if (rel == "user/register.php") {
        NewPlayer p = players_->add(deviceOf(in, "__device_id"));
        sendJson(res, {{"result", "success"}, {"type", "register"}, {"profile", profileOf(p.uid, p.token)}});
    } else if (rel == "user/init.php") {
        std::string uid = field(in, "uid"), token = field(in, "token");
        if (!players_->check(uid, token)) {
            sendJson(res, {{"result", false}, {"reason", "invalid token"}});
            return;
        }
        players_->touch(uid, deviceOf(in, "device_id"));
        sendJson(res, {{"result", "success"}, {"type", "init"}, {"profile", profileOf(uid, token)}});
    } else if (rel == "ads/init.php") {
        sendJson(res, adsConfiguration(config_.dataDir, [this](const std::string& p) { return url(p); }));
    } else if (rel == "notification/init.php") {
        std::string id = field(in, "id");
        if (id.empty() || id.size() > 64) id = randomHex(8);
        sendJson(res, {{"id", id},
                       {"tags",
                        {{"platform", field(in, "platform")},
                         {"language", field(in, "language")},
                         {"app_ver", field(in, "app_ver")}}}});
    } else if (rel == "store/reward.php") {
        sendJson(res, rewardAnswer(*this));
    } else if (rel == "ranking/ranking.php") {
        std::string uid = field(in, "uid");
        if (!players_->check(uid, field(in, "token"))) {
            sendJson(res, {{"result", false}, {"reason", "invalid token"}});
            return;
        }
        // Three rivals of the stand-in, so a local board is never empty.
        json rows = players_->ranking();
        for (auto [name, score] : {std::pair{"たま", 120000}, {"みけ", 45000}, {"くろ", 9000}})
            rows.push_back({{"uid", ""}, {"name", name}, {"score", score}});
        std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
            return a["score"].get<double>() > b["score"].get<double>();
        });
        json out = json::array();
        int rank = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            out.push_back({{"ranking", i + 1}, {"username", rows[i]["name"]}, {"score", rows[i]["score"]}});
            if (rows[i]["uid"] == uid) rank = static_cast<int>(i + 1);
        }
        sendJson(res, {{"ranking", out}, {"rank", rank}});
    } else if (rel == "ranking/post_score.php") {
        std::string uid = field(in, "uid");
        double score = 0;
        try {
            score = std::stod(field(in, "score"));
        } catch (...) {
            sendJson(res, {{"result", "failure"}, {"reason", "no score"}});
            return;
        }
        bool ok = players_->check(uid, field(in, "token")) && std::isfinite(score) && players_->postScore(uid, score);
        sendJson(res, {{"result", ok ? "success" : "failure"}});
    } else if (auto ad = adAnswer(
                   rel, [&](const std::string& k) { return field(in, k); }, baseUrl())) {
        ad->page ? sendPage(res, ad->title, ad->html) : sendJson(res, ad->body);
    } else {
        sendJson(res, {{"result", false}, {"reason", "not found"}}, 404);
    }
}

} // namespace gameserver
