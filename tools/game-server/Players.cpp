/*
 * Keeps the players as rows of an SQL table, reached through Store. A row holds a JSON record plus
 * separate name and best_score columns, which ranking reads without parsing the records; keep
 * writes all three together so that they agree. Changes to a record go through record, an edit and
 * keep inside one store transaction, so no other change made through the store's transactions
 * slips in between. The constructor first clears leftover temporary files, then imports the old
 * JSON file.
 */
#include "tools/game-server/Players.h"
#include "tools/game-server/Store.h"

#include "tools/game-server/Digest.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace gameserver {

namespace fs = std::filesystem;

namespace {

const char* kTempMark = ".tmp-";

// Invalid UTF-8 is replaced by U+FFFD; with the library's default handling, dump would throw on
// it.
std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

int64_t epochSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

Players::Players(Store& store, const fs::path& dataDir) : store_(store) {
    if (dataDir.empty()) return;
    const fs::path file = dataDir / "players.json";
    removeStaleTemporaries(file);
    // The callback returns false only when the file as a whole has the wrong form; a single entry
    // without a digest is skipped and the rest still come in.
    keptAside_ = importJsonOnce(store_, file, [this](const nlohmann::json& j) {
        if (!j.is_object() || !j.contains("players") || !j["players"].is_object()) return false;
        for (auto& [uid, rec] : j["players"].items()) {
            if (!rec.is_object() || !rec.contains("token_sha256") || !rec["token_sha256"].is_string()) continue;
            nlohmann::json r = rec;
            const std::string digest = r["token_sha256"];
            // The digest lives in its own column only, so records given out by find do not carry
            // it.
            r.erase("token_sha256");
            const bool named = r.contains("name") && r["name"].is_string();
            const std::string name = named ? r["name"].get<std::string>() : "ねこ" + uid.substr(0, 4);
            r["name"] = name;
            auto q = store_.query("INSERT OR REPLACE INTO players(uid, token_sha256, name, best_score, record) "
                                  "VALUES(?1, ?2, ?3, ?4, ?5)");
            q.bind(1, uid).bind(2, digest).bind(3, name).bind(5, dump(r));
            // Without a numeric score, parameter 4 stays unbound and the column is NULL, which
            // keeps the player out of ranking.
            if (r.contains("best_score") && r["best_score"].is_number()) q.bind(4, r["best_score"].get<double>());
            q.run();
        }
        return true;
    });
}

// Temporary files of saves that a killed earlier server never finished ("players.json.tmp-PID").
void Players::removeStaleTemporaries(const fs::path& file) const {
    const std::string prefix = file.filename().string() + kTempMark;
    std::error_code ec;
    // An error, such as a missing folder, ends the loop quietly instead of throwing.
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most nine digits keep the number within a 32-bit pid_t, and digits alone rule out a
        // negative one, which kill would take as a process group.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // A living server (this one or another on the same folder) may be writing its own.
        if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno == EPERM)) continue;
        std::error_code rm;
        if (it->is_regular_file(rm)) fs::remove(it->path(), rm);
    }
}

NewPlayer Players::add(const nlohmann::json& device) {
    return store_.transaction([&] {
        NewPlayer p;
        // Draws again while the uid is taken. The test and the insert share one transaction, so
        // the uid cannot be taken in between.
        do { p.uid = randomHex(8); } while (store_.query("SELECT 1 FROM players WHERE uid = ?1").bind(1, p.uid).step());
        p.token = randomHex(32);
        nlohmann::json rec = device.is_object() ? device : nlohmann::json::object();
        rec.erase("token_sha256");
        // Set after the device's fields are copied, so a field of the same name cannot override
        // the server's values.
        rec["created"] = epochSeconds();
        rec["last_seen"] = epochSeconds();
        rec["name"] = "ねこ" + p.uid.substr(0, 4);
        store_.query("INSERT INTO players(uid, token_sha256, name, record) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, p.uid)
            .bind(2, sha256Hex(p.token))
            .bind(3, rec["name"].get<std::string>())
            .bind(4, dump(rec))
            .run();
        return p;
    });
}

bool Players::check(const std::string& uid, const std::string& token) const {
    const std::string want = store_.transaction([&] {
        auto q = store_.query("SELECT token_sha256 FROM players WHERE uid = ?1");
        return q.bind(1, uid).step() ? q.text(0) : std::string();
    });
    if (want.empty()) return false;
    const std::string got = sha256Hex(token);
    // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
    // both.
    return want.size() == got.size() && CRYPTO_memcmp(want.data(), got.data(), want.size()) == 0;
}

std::optional<nlohmann::json> Players::record(const std::string& uid) const {
    auto q = store_.query("SELECT record FROM players WHERE uid = ?1");
    if (!q.bind(1, uid).step()) return std::nullopt;
    nlohmann::json rec = nlohmann::json::parse(q.text(0), nullptr, false);
    // A stored text that does not parse counts as an empty record, so the player stays known;
    // nothing is returned only for an unknown uid.
    return rec.is_object() ? rec : nlohmann::json::object();
}

// Must get the whole record, since it replaces the stored one. If the record has no numeric
// best_score, the column becomes NULL; if it has no text name, the column gets the uid.
void Players::keep(const std::string& uid, const nlohmann::json& rec) {
    auto q = store_.query("UPDATE players SET record = ?2, name = ?3, best_score = ?4 WHERE uid = ?1");
    q.bind(1, uid).bind(2, dump(rec));
    q.bind(3, rec.contains("name") && rec["name"].is_string() ? rec["name"].get<std::string>() : uid);
    if (rec.contains("best_score") && rec["best_score"].is_number()) q.bind(4, rec["best_score"].get<double>());
    q.run();
}

bool Players::touch(const std::string& uid, const nlohmann::json& device) {
    return store_.transaction([&] {
        auto rec = record(uid);
        if (!rec) return false;
        // Merges field by field: keys the device did not send keep their earlier values.
        if (device.is_object())
            for (auto& [k, v] : device.items())
                if (k != "token_sha256") (*rec)[k] = v;
        (*rec)["last_seen"] = epochSeconds();
        keep(uid, *rec);
        return true;
    });
}

std::optional<std::string> Players::renewToken(const std::string& uid) {
    return store_.transaction([&]() -> std::optional<std::string> {
        std::string token = randomHex(32);
        auto q = store_.query("UPDATE players SET token_sha256 = ?2 WHERE uid = ?1 RETURNING uid");
        // RETURNING yields a row only if the update matched one, so a failed step means an unknown
        // uid. After a match, check no longer accepts the old token.
        if (!q.bind(1, uid).bind(2, sha256Hex(token)).step()) return std::nullopt;
        q.run();
        return token;
    });
}

bool Players::postScore(const std::string& uid, double score) {
    return store_.transaction([&] {
        auto rec = record(uid);
        if (!rec) return false;
        auto old = rec->find("best_score");
        // Only a higher score is written. With a best of 500, posting 300 changes nothing yet
        // still returns true, since false is kept for an unknown uid.
        if (old == rec->end() || !old->is_number() || score > old->get<double>()) {
            (*rec)["best_score"] = score;
            keep(uid, *rec);
        }
        return true;
    });
}

std::optional<nlohmann::json> Players::find(const std::string& uid) const {
    return store_.transaction([&]() -> std::optional<nlohmann::json> {
        auto rec = record(uid);
        // Added to the returned copy only; nothing is written back.
        if (rec) (*rec)["uid"] = uid;
        return rec;
    });
}

nlohmann::json Players::ranking() const {
    return store_.transaction([&] {
        nlohmann::json rows = nlohmann::json::array();
        // Equal scores are ordered by rowid, so repeated calls list ties in the same order.
        auto q = store_.query("SELECT uid, name, best_score FROM players WHERE best_score IS NOT NULL "
                              "ORDER BY best_score DESC, rowid");
        while (q.step()) rows.push_back({{"uid", q.text(0)}, {"name", q.text(1)}, {"score", q.real(2)}});
        return rows;
    });
}

size_t Players::size() const {
    return store_.transaction([&] {
        auto q = store_.query("SELECT count(*) FROM players");
        q.step();
        return static_cast<size_t>(q.integer(0));
    });
}

} // namespace gameserver
