#include "tools/game-server/Players.h"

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

// A players' file beyond this is not read (it is kept aside like an unreadable one): with the
// device fields capped, a few hundred thousand players fit in it.
constexpr uintmax_t kMaxFileBytes = 64u << 20;

const char* kTempMark = ".tmp-";

int64_t epochSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

// Whole-file write that never leaves a torn file: temporary file, fsync, rename. Owner-only,
// since the file ties devices to players.
bool writeAtomically(const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path temp = file;
    temp += kTempMark + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == text.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        fs::rename(temp, file, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}


Players::Players(fs::path dataDir) {
    if (!dataDir.empty()) file_ = dataDir / "players.json";
    removeStaleTemporaries();
    load();
}

// Temporary files of saves that a killed server never finished ("players.json.tmp-PID").
void Players::removeStaleTemporaries() const {
    if (file_.empty()) return;
    const std::string prefix = file_.filename().string() + kTempMark;
    std::error_code ec;
    for (fs::directory_iterator it(file_.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // A living server (this one or another on the same folder) may be writing its own.
        if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno == EPERM)) continue;
        std::error_code rm;
        if (it->is_regular_file(rm)) fs::remove(it->path(), rm);
    }
}

void Players::load() {
    if (file_.empty()) return;
    std::error_code ec;
    const uintmax_t size = fs::file_size(file_, ec);
    if (ec) return;
    nlohmann::json j;
    if (size <= kMaxFileBytes) {
        std::ifstream in(file_, std::ios::binary);
        if (!in) return;
        std::stringstream ss;
        ss << in.rdbuf();
        j = nlohmann::json::parse(ss.str(), nullptr, false);
    }
    if (j.is_object() && j.contains("players") && j["players"].is_object()) {
        for (auto& [uid, rec] : j["players"].items())
            if (rec.is_object() && rec.contains("token_sha256") && rec["token_sha256"].is_string())
                players_[uid] = rec;
        return;
    }
    // Unreadable or too large: keep it for a look later and start afresh, rather than overwrite it.
    fs::path aside = file_;
    aside += ".corrupt-" + std::to_string(epochSeconds());
    fs::rename(file_, aside, ec);
    if (!ec) keptAside_ = aside.filename().string();
}

void Players::commit(uint64_t change) {
    if (file_.empty()) return;
    std::lock_guard saving(saveMutex_);
    if (saved_ >= change) return; // a save that began after this change already holds it
    std::string text;
    uint64_t holds = 0;
    {
        std::lock_guard lock(mutex_);
        text = nlohmann::json{{"players", players_}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        holds = changes_;
    }
    if (writeAtomically(file_, text + "\n")) saved_ = holds;
}

NewPlayer Players::add(const nlohmann::json& device) {
    NewPlayer p;
    std::unique_lock lock(mutex_);
    do {
        p.uid = randomHex(8);
    } while (players_.contains(p.uid));
    p.token = randomHex(32);
    nlohmann::json rec = device.is_object() ? device : nlohmann::json::object();
    rec["token_sha256"] = sha256Hex(p.token);
    rec["created"] = epochSeconds();
    rec["last_seen"] = epochSeconds();
    rec["name"] = "ねこ" + p.uid.substr(0, 4);
    players_[p.uid] = rec;
    const uint64_t change = ++changes_;
    lock.unlock();
    commit(change);
    return p;
}

bool Players::check(const std::string& uid, const std::string& token) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(uid);
    if (it == players_.end() || !it->contains("token_sha256")) return false;
    const std::string& want = it->at("token_sha256").get_ref<const std::string&>();
    std::string got = sha256Hex(token);
    return want.size() == got.size() && CRYPTO_memcmp(want.data(), got.data(), want.size()) == 0;
}

bool Players::touch(const std::string& uid, const nlohmann::json& device) {
    std::unique_lock lock(mutex_);
    auto it = players_.find(uid);
    if (it == players_.end()) return false;
    if (device.is_object())
        for (auto& [k, v] : device.items()) (*it)[k] = v;
    (*it)["last_seen"] = epochSeconds();
    const uint64_t change = ++changes_;
    lock.unlock();
    commit(change);
    return true;
}

std::optional<std::string> Players::renewToken(const std::string& uid) {
    std::unique_lock lock(mutex_);
    auto it = players_.find(uid);
    if (it == players_.end()) return std::nullopt;
    std::string token = randomHex(32);
    (*it)["token_sha256"] = sha256Hex(token);
    const uint64_t change = ++changes_;
    lock.unlock();
    commit(change);
    return token;
}

bool Players::postScore(const std::string& uid, double score) {
    std::unique_lock lock(mutex_);
    auto it = players_.find(uid);
    if (it == players_.end()) return false;
    auto old = it->find("best_score");
    if (old == it->end() || !old->is_number() || score > old->get<double>()) (*it)["best_score"] = score;
    const uint64_t change = ++changes_;
    lock.unlock();
    commit(change);
    return true;
}

std::optional<nlohmann::json> Players::find(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(uid);
    if (it == players_.end()) return std::nullopt;
    nlohmann::json rec = *it;
    rec.erase("token_sha256");
    rec["uid"] = uid;
    return rec;
}

nlohmann::json Players::ranking() const {
    std::lock_guard lock(mutex_);
    nlohmann::json rows = nlohmann::json::array();
    for (auto& [uid, rec] : players_.items())
        if (rec.contains("best_score") && rec.at("best_score").is_number())
            rows.push_back({{"uid", uid},
                            {"name", rec.contains("name") && rec.at("name").is_string() ? rec.at("name") : nlohmann::json(uid)},
                            {"score", rec.at("best_score")}});
    std::stable_sort(rows.begin(), rows.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["score"].get<double>() > b["score"].get<double>();
    });
    return rows;
}

size_t Players::size() const {
    std::lock_guard lock(mutex_);
    return players_.size();
}

} // namespace gameserver
