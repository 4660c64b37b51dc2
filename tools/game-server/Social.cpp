#include "tools/game-server/Social.h"

#include "tools/game-server/Digest.h"
#include "tools/game-server/Players.h"
#include "tools/game-server/Store.h"
#include "tools/game-server/Wav.h"

#include <httplib.h>
#include <openssl/crypto.h>

namespace gameserver {

namespace {

using json = nlohmann::json;

constexpr size_t kAliasMax = 64, kPasswordMax = 256, kTagsMax = 1024;
constexpr int64_t kPostsKept = 1000;

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void reply(httplib::Response& res, const json& body) {
    res.status = 200;
    res.set_content(dump(body), "application/json; charset=utf-8");
}

std::string field(const LoggedRequest& in, const std::string& name) {
    auto it = in.fields.find(name);
    return it == in.fields.end() ? std::string() : it->second;
}

// Matches only parts that carry a filename, so a plain form field of the same name is passed over.
// The pointer refers into the request and lives no longer than it.
const FormPart* part(const LoggedRequest& in, const std::string& name) {
    for (const auto& p : in.parts)
        if (p.name == name && p.filename) return &p;
    return nullptr;
}

// The folders uploads are served from, under each host's prefix.
constexpr const char* kVoices = "voices/";
constexpr const char* kPictures = "pictures/";

// A name this server gave an upload: 16 hex digits and its extension.
bool uploadName(const std::string& name) {
    return name.size() == 20 && name.find_first_not_of("0123456789abcdef") == 16 &&
           (name.ends_with(".wav") || name.ends_with(".jpg"));
}

} // namespace

Social::Social(Store& store, Players& players, const std::filesystem::path& dataDir, UploadBounds bounds)
    : store_(store), players_(players), bounds_(bounds) {
    if (dataDir.empty()) return;
    keptAside_ = importJsonOnce(store_, dataDir / "social" / "social.json", [this](const json& j) {
        if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_object() || !j.contains("posts") ||
            !j["posts"].is_array())
            return false;
        for (auto& [alias, a] : j["accounts"].items()) {
            if (!a.is_object() || !a.contains("uid") || !a.contains("salt") || !a.contains("password_sha256") ||
                !a["uid"].is_string() || !a["salt"].is_string() || !a["password_sha256"].is_string())
                continue;
            store_.query("INSERT OR REPLACE INTO accounts(alias, uid, salt, password_sha256) VALUES(?1, ?2, ?3, ?4)")
                .bind(1, alias)
                .bind(2, a["uid"].get<std::string>())
                .bind(3, a["salt"].get<std::string>())
                .bind(4, a["password_sha256"].get<std::string>())
                .run();
        }
        for (const auto& post : j["posts"])
            if (post.is_object()) addPost(post);
        return true;
    });
}

void Social::addPost(const json& post) {
    store_.query("INSERT INTO posts(post) VALUES(?1)").bind(1, dump(post)).run();
    store_.query("DELETE FROM posts WHERE id <= (SELECT max(id) FROM posts) - ?1").bind(1, kPostsKept).run();
}

std::string Social::keep(const std::string& folder, const std::string& ext, const FormPart& file) {
    const std::string name = randomHex(8) + ext;
    store_.query("INSERT INTO uploads(folder, name, content_type, bytes) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, folder)
        .bind(2, name)
        .bind(3, file.contentType)
        .bindBlob(4, file.content)
        .run();
    // The oldest give way to keep both the count and the bytes within their bounds.
    store_
        .query("DELETE FROM uploads WHERE id IN (SELECT id FROM (SELECT id, "
               "sum(length(bytes)) OVER (ORDER BY id DESC) AS kept, "
               "row_number() OVER (ORDER BY id DESC) AS n FROM uploads) WHERE kept > ?1 OR n > ?2)")
        .bind(1, static_cast<int64_t>(bounds_.bytes))
        .bind(2, static_cast<int64_t>(bounds_.count))
        .run();
    return name;
}

json Social::posts() const {
    return store_.transaction([&] {
        json out = json::array();
        auto q = store_.query("SELECT post FROM posts ORDER BY id");
        while (q.step()) out.push_back(json::parse(q.text(0), nullptr, false));
        return out;
    });
}

size_t Social::uploads() const {
    return store_.transaction([&] {
        auto q = store_.query("SELECT count(*) FROM uploads");
        q.step();
        return static_cast<size_t>(q.integer(0));
    });
}

bool Social::route(const std::string& path, const LoggedRequest& in, httplib::Response& res,
                   const std::string& origin) {
    const std::string app = kAppPrefix, api = kApiPrefix;
    const bool onApp = path.compare(0, app.size(), app) == 0, onApi = path.compare(0, api.size(), api) == 0;
    if (!onApp && !onApi) return false;
    const std::string rel = path.substr(onApp ? app.size() : api.size());
    store_.transaction([&] { answer(onApp, rel, in, res, origin); });
    return true;
}

void Social::answer(bool onApp, const std::string& rel, const LoggedRequest& in, httplib::Response& res,
                    const std::string& origin) {
    const std::string app = kAppPrefix, api = kApiPrefix;
    const std::string folder = onApp ? kPictures : kVoices;
    if (in.method == "GET" && rel.compare(0, folder.size(), folder) == 0 && uploadName(rel.substr(folder.size()))) {
        auto q = store_.query("SELECT content_type, bytes FROM uploads WHERE folder = ?1 AND name = ?2");
        if (q.bind(1, folder).bind(2, rel.substr(folder.size())).step()) {
            res.status = 200;
            const std::string type = q.text(0);
            res.set_content(q.text(1), type.empty() ? "application/octet-stream" : type);
            return;
        }
    }
    if (onApp && rel == "account/check_login.php") {
        const std::string alias = field(in, "alias"), password = field(in, "password");
        if (alias.empty() || password.empty() || alias.size() > kAliasMax || password.size() > kPasswordMax)
            return reply(res, {{"result", "failure"}});
        std::string uid, salt, want;
        {
            auto q = store_.query("SELECT uid, salt, password_sha256 FROM accounts WHERE alias = ?1");
            if (q.bind(1, alias).step()) {
                uid = q.text(0);
                salt = q.text(1);
                want = q.text(2);
            }
        }
        if (uid.empty()) {
            const NewPlayer p = players_.add({{"platform", "murmura"}});
            players_.touch(p.uid, {{"name", alias}});
            uid = p.uid;
            salt = randomHex(16);
            want = sha256Hex(salt + password);
            store_.query("INSERT INTO accounts(alias, uid, salt, password_sha256) VALUES(?1, ?2, ?3, ?4)")
                .bind(1, alias)
                .bind(2, uid)
                .bind(3, salt)
                .bind(4, want)
                .run();
        }
        const std::string got = sha256Hex(salt + password);
        if (want.size() != got.size() || CRYPTO_memcmp(want.data(), got.data(), want.size()) != 0)
            return reply(res, {{"result", "failure"}});
        auto token = players_.renewToken(uid);
        if (!token) return reply(res, {{"result", "failure"}});
        return reply(res, {{"result", "success"}, {"uid", uid}, {"token", *token}});
    }
    auto signedIn = [&](const char* uidField) { return players_.check(field(in, uidField), field(in, "token")); };
    if (!onApp && rel == "voice/upload.php") {
        const FormPart* voice = part(in, "voice");
        if (!signedIn("userId") || !voice) return reply(res, {{"status", "NG"}});
        // Bytes that call themselves a WAV must read as one; other sounds are kept with no length.
        const double seconds = wavSeconds(voice->content);
        if (looksLikeWav(voice->content) && seconds <= 0) return reply(res, {{"status", "NG"}, {"reason", "bad wav"}});
        const std::string name = keep(kVoices, ".wav", *voice);
        return reply(res, {{"status", "OK"}, {"abs_url", origin + api + kVoices + name}, {"duration", seconds}});
    }
    if (onApp && rel == "upload/postPictureTimeline.php") {
        const FormPart* data = part(in, "data");
        if (!signedIn("userId") || !data) return reply(res, {{"status", "NG"}});
        const std::string name = keep(kPictures, ".jpg", *data);
        return reply(res, {{"status", "OK"}, {"abs_url", origin + app + kPictures + name}});
    }
    if (onApp && rel == "timeline/update.php") {
        if (!signedIn("uid")) return reply(res, {{"result", "failure"}});
        json post = json::object();
        for (const char* k : {"uid", "type", "status", "sub_status", "micType", "tags", "duration", "url", "language"})
            if (in.fields.count(k)) post[k] = field(in, k).substr(0, kTagsMax);
        addPost(json::parse(dump(post)));
        return reply(res, {{"result", "success"}});
    }
    reply(res, {{"result", false}, {"reason", "not found"}});
    res.status = 404;
}

} // namespace gameserver
