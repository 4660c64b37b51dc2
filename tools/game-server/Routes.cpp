// The game's own answers under the base path: registration and init of players, the ad
// configuration with its share templates, push registration, the promoted app, rankings, and the
// pages and pictures the game opens. Every answer is well-formed JSON or HTML; nothing here is a
// real ad, push or store service, and every address it hands out points back at this server.
#include "tools/game-server/GameServer.h"

#include "tools/game-server/Picture.h"
#include "tools/game-server/Players.h"
#include "tools/game-server/Social.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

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
    return {{"uid", uid},           {"token", token},        {"item", 0},           {"rare_item", 0},
            {"is_share", false},    {"is_review", false},    {"is_incentive", false}, {"ads_type", "banner"},
            {"interstitial", 0},    {"ads_stage", 0},        {"is_block", false},   {"is_debug", false}};
}

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string percentEncode(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

void sendPage(httplib::Response& res, const std::string& title, const std::string& inner) {
    res.status = 200;
    res.set_content("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
                        htmlEscape(title) + "</title></head>\n<body>\n" + inner + "\n</body></html>\n",
                    "text/html; charset=utf-8");
}

} // namespace

std::string GameServer::picture(const std::string& name) {
    std::lock_guard lock(pictureMutex_);
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second;
    bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    std::string bytes = name == "review.jpg"
                            ? drawPicture(480, 360, 0, PictureFormat::Jpeg)
                            : drawPicture(200, 200, static_cast<unsigned>(std::hash<std::string>{}(name)),
                                          png ? PictureFormat::Png : PictureFormat::Jpeg);
    if (!bytes.empty()) pictures_[name] = bytes;
    return bytes;
}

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
        json ads = json::array();
        auto slot = [&](const char* type, const char* service, const std::string& page) {
            ads.push_back({{"type", type}, {"service", service}, {"url", url(page)}});
        };
        for (const char* s : {"footer", "footer_idol", "footer_shop", "footer_status"})
            slot(s, "nend", std::string("ads/banner.php?slot=") + s);
        for (const char* s : {"icon_footer1", "icon_footer2", "icon_footer3", "icon_footer4", "icon_top_center",
                              "icon_top_left", "icon_middle_left", "icon_middle_right", "icon_bottom_left",
                              "icon_bottom_center", "icon_bottom_right"})
            slot(s, "nend", std::string("ads/icon.php?slot=") + s);
        slot("wall", "wallora", "ads/wall.php");
        slot("interstitial", "vorel", "ads/vorel.php?slot=interstitial");
        slot("zunabi", "vorel", "ads/vorel.php?slot=zunabi");
        slot("rewardedVideo", "nend", "ads/video.php");
        json share = {
            {"game", {{"comment", json::array({"【@score匹】ねこがどんどん生まれてるよ！ #ころりんみけだま",
                                               "ねこが@score匹になりました！ #ころりんみけだま"})},
                      {"random", true}}},
            {"chara_open", {{"comment", "@rarityの「@name」が仲間になったよ！いまのねこは@score匹 #ころりんみけだま"}}},
            {"chara", {{"comment", "「@name」(@rarity)をかわいがってます！ #ころりんみけだま"}}},
            {"status", {{"comment", "いまのねこは@score匹！ #ころりんみけだま"}}},
        };
        sendJson(res, {{"ads", ads},
                       {"hidden_wall", false},
                       {"share", share},
                       {"ads_stage", 0},
                       {"interstitial_stage", 0},
                       {"ads_switch", "banner"}});
    } else if (rel == "notification/init.php") {
        std::string id = field(in, "id");
        if (id.empty() || id.size() > 64) id = randomHex(8);
        sendJson(res, {{"id", id},
                       {"tags", {{"platform", field(in, "platform")}, {"language", field(in, "language")},
                                 {"app_ver", field(in, "app_ver")}}}});
    } else if (rel == "store/reward.php") {
        sendJson(res, {{"reward", {{"id", 1},
                                   {"url", url("store.php?app=1")},
                                   {"image", url("images/app1.png")},
                                   {"name", "にゃんこパズル"},
                                   {"price", "無料"}}}});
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
    } else if (rel == "store.php") {
        sendPage(res, "ほかのゲーム",
                 "<h1>ほかのゲーム</h1>\n<ul><li><img src=\"images/app1.png\" width=\"100\" alt=\"\">"
                 "にゃんこパズル（無料）</li></ul>");
    } else if (rel == "line.php") {
        std::string message = field(in, "line_message");
        sendPage(res, "LINEで送る",
                 "<p>" + htmlEscape(message) + "</p>\n<p><a href=\"line://msg/text/" + htmlEscape(percentEncode(message)) +
                     "\">LINEで送る</a></p>");
    } else if (rel.rfind("images/", 0) == 0 && rel.find('/', 7) == std::string::npos &&
               (rel.ends_with(".jpg") || rel.ends_with(".png"))) {
        std::string name = rel.substr(7);
        std::string bytes = picture(name);
        if (bytes.empty()) {
            sendJson(res, {{"result", false}, {"reason", "no picture"}}, 500);
            return;
        }
        res.status = 200;
        res.set_content(bytes, name.ends_with(".png") ? "image/png" : "image/jpeg");
    } else if (rel == "ads/banner.php" || rel == "ads/icon.php" || rel == "ads/wall.php" || rel == "ads/vorel.php" ||
               rel == "ads/video.php") {
        std::string slotName = field(in, "slot");
        sendPage(res, "広告",
                 "<div class=\"ad\" data-slot=\"" + htmlEscape(slotName) + "\">ころりんみけだま 広告枠 " +
                     htmlEscape(slotName) + "</div>");
    } else {
        sendJson(res, {{"result", false}, {"reason", "not found"}}, 404);
    }
}

} // namespace gameserver
