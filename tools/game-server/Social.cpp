#include "tools/game-server/Social.h"

#include "tools/game-server/Digest.h"
#include "tools/game-server/Players.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include <fstream>

namespace gameserver {

namespace {

using json = nlohmann::json;

constexpr size_t kAliasMax = 64, kPasswordMax = 256, kTagsMax = 1024;
constexpr size_t kPostsKept = 1000;

void reply(httplib::Response& res, const json& body) {
    res.status = 200;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

std::string field(const LoggedRequest& in, const std::string& name) {
    auto it = in.fields.find(name);
    return it == in.fields.end() ? std::string() : it->second;
}

const FormPart* part(const LoggedRequest& in, const std::string& name) {
    for (const auto& p : in.parts)
        if (p.name == name && p.filename) return &p;
    return nullptr;
}

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

double wavSeconds(const std::string& b) {
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0;
    uint32_t rate = 0, bytesPerSecond = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le(b, at + 4, 4);
        if (id == "fmt " && at + 16 <= b.size() && size >= 16) {
            rate = le(b, at + 12, 4);
            bytesPerSecond = le(b, at + 16, 4);
        }
        if (id == "data") {
            if (rate == 0 || bytesPerSecond == 0) return 0;
            const size_t have = std::min<size_t>(size, b.size() - (at + 8));
            return static_cast<double>(have) / bytesPerSecond;
        }
        if (size > b.size()) return 0;
        at += 8 + size + (size & 1);
    }
    return 0;
}

Social::Social(Players& players, std::filesystem::path dataDir) : players_(players) {
    if (dataDir.empty()) return;
    dir_ = dataDir / "social";
    std::ifstream in(dir_ / "social.json");
    if (!in) return;
    json j = json::parse(in, nullptr, false);
    if (j.is_object() && j.contains("accounts") && j["accounts"].is_object() && j.contains("posts") &&
        j["posts"].is_array())
        state_ = std::move(j);
}

void Social::save() {
    if (!dir_.empty()) writeAtomically(dir_ / "social.json", state_.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

std::string Social::keep(const std::string& folder, const std::string& ext, const std::string& bytes) {
    const std::string name = randomHex(8) + ext;
    if (!dir_.empty()) writeAtomically(dir_ / folder / name, bytes);
    return name;
}

json Social::posts() const {
    std::lock_guard lock(mutex_);
    return state_["posts"];
}

bool Social::route(const std::string& path, const LoggedRequest& in, httplib::Response& res, const std::string& origin) {
    const std::string app = kAppPrefix, api = kApiPrefix;
    const bool onApp = path.compare(0, app.size(), app) == 0, onApi = path.compare(0, api.size(), api) == 0;
    if (!onApp && !onApi) return false;
    const std::string rel = path.substr(onApp ? app.size() : api.size());
    std::lock_guard lock(mutex_);
    if (onApp && rel == "account/check_login.php") {
        const std::string alias = field(in, "alias"), password = field(in, "password");
        if (alias.empty() || password.empty() || alias.size() > kAliasMax || password.size() > kPasswordMax) {
            reply(res, {{"result", "failure"}});
            return true;
        }
        json& accounts = state_["accounts"];
        if (!accounts.contains(alias)) {
            const NewPlayer p = players_.add({{"platform", "murmura"}});
            players_.touch(p.uid, {{"name", alias}});
            const std::string salt = randomHex(16);
            accounts[alias] = {{"uid", p.uid}, {"salt", salt}, {"password_sha256", sha256Hex(salt + password)}};
            save();
        }
        const json& a = accounts[alias];
        const std::string want = a["password_sha256"].get<std::string>();
        const std::string got = sha256Hex(a["salt"].get<std::string>() + password);
        if (want.size() != got.size() || CRYPTO_memcmp(want.data(), got.data(), want.size()) != 0) {
            reply(res, {{"result", "failure"}});
            return true;
        }
        const std::string uid = a["uid"].get<std::string>();
        auto token = players_.renewToken(uid);
        if (!token) reply(res, {{"result", "failure"}});
        else reply(res, {{"result", "success"}, {"uid", uid}, {"token", *token}});
        return true;
    }
    auto signedIn = [&](const char* uidField) { return players_.check(field(in, uidField), field(in, "token")); };
    if (onApi && rel == "voice/upload.php") {
        const FormPart* voice = part(in, "voice");
        if (!signedIn("userId") || !voice) {
            reply(res, {{"status", "NG"}});
            return true;
        }
        const std::string name = keep("voices", ".wav", voice->content);
        reply(res, {{"status", "OK"}, {"abs_url", origin + api + "voices/" + name}, {"duration", wavSeconds(voice->content)}});
        return true;
    }
    if (onApp && rel == "upload/postPictureTimeline.php") {
        const FormPart* data = part(in, "data");
        if (!signedIn("userId") || !data) {
            reply(res, {{"status", "NG"}});
            return true;
        }
        const std::string name = keep("pictures", ".jpg", data->content);
        reply(res, {{"status", "OK"}, {"abs_url", origin + app + "pictures/" + name}});
        return true;
    }
    if (onApp && rel == "timeline/update.php") {
        if (!signedIn("uid")) {
            reply(res, {{"result", "failure"}});
            return true;
        }
        json post = json::object();
        for (const char* k : {"uid", "type", "status", "sub_status", "micType", "tags", "duration", "url", "language"})
            if (in.fields.count(k)) post[k] = field(in, k).substr(0, kTagsMax);
        json& posts = state_["posts"];
        posts.push_back(json::parse(post.dump(-1, ' ', false, json::error_handler_t::replace)));
        if (posts.size() > kPostsKept) posts.erase(posts.begin());
        save();
        reply(res, {{"result", "success"}});
        return true;
    }
    reply(res, {{"result", false}, {"reason", "not found"}});
    res.status = 404;
    return true;
}

} // namespace gameserver
