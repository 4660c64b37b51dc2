#include "tools/game-server/Store.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>

namespace gameserver {

namespace fs = std::filesystem;

namespace {

// Players keep their device fields and visits in `record` (JSON, no token); the name and the best
// score are columns of their own for the rankings. Uploads are kept whole, the oldest dropped.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS players(
    uid TEXT PRIMARY KEY, token_sha256 TEXT NOT NULL, name TEXT NOT NULL, best_score REAL,
    record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS players_by_score ON players(best_score) WHERE best_score IS NOT NULL;
CREATE TABLE IF NOT EXISTS accounts(
    alias TEXT PRIMARY KEY, uid TEXT NOT NULL, salt TEXT NOT NULL, password_sha256 TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS posts(id INTEGER PRIMARY KEY AUTOINCREMENT, post TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS uploads(
    id INTEGER PRIMARY KEY AUTOINCREMENT, folder TEXT NOT NULL, name TEXT NOT NULL,
    content_type TEXT NOT NULL, bytes BLOB NOT NULL, UNIQUE(folder, name));
)";

} // namespace

Statement::~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int i, const std::string& text) {
    if (text.size() > INT_MAX ||
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        store_.fail("bind");
    return *this;
}

Statement& Statement::bindBlob(int i, const std::string& bytes) {
    if (bytes.size() > INT_MAX ||
        sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
        store_.fail("bind");
    return *this;
}

Statement& Statement::bind(int i, int64_t value) {
    if (sqlite3_bind_int64(stmt_, i, value) != SQLITE_OK) store_.fail("bind");
    return *this;
}

Statement& Statement::bind(int i, double value) {
    if (sqlite3_bind_double(stmt_, i, value) != SQLITE_OK) store_.fail("bind");
    return *this;
}

Statement& Statement::bindNull(int i) {
    if (sqlite3_bind_null(stmt_, i) != SQLITE_OK) store_.fail("bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) store_.fail("step");
    return false;
}

std::string Statement::text(int col) const {
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

int64_t Statement::integer(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }
bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

Store::Store(const fs::path& dataDir) {
    std::string name = ":memory:";
    if (!dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        file_ = dataDir / kFileName;
        // Made owner-only before SQLite opens it: its journal files take the same mode.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        name = file_.string();
    }
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("can't open " + name + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        // WAL with NORMAL sync: a commit survives the process being killed (only a power loss
        // may take the latest ones), and a request's commit costs no fsync.
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=67108864;");
        exec(kSchema);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Store::~Store() {
    for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void Store::fail(const char* what) const {
    throw StoreError(std::string("store: ") + what + ": " + sqlite3_errmsg(db_));
}

void Store::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("exec");
}

void Store::begin() {
    if (depth_++ > 0) return;
    failed_ = false;
    try {
        exec("BEGIN IMMEDIATE");
    } catch (...) {
        depth_ = 0;
        throw;
    }
}

void Store::end(bool commit) {
    if (!commit) failed_ = true;
    if (--depth_ > 0) return;
    if (!failed_) {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return;
        failed_ = true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (commit) fail("commit"); // the caller thought it done: it is not
}

Statement Store::query(const char* sql) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) fail("prepare");
        it = prepared_.emplace(sql, stmt).first;
    }
    return Statement(*this, it->second);
}

std::string importJsonOnce(Store& store, const fs::path& file,
                           const std::function<bool(const nlohmann::json&)>& bring) {
    // An earlier server refused a players' file past 64 MB; this reads up to a bound far beyond.
    constexpr uintmax_t kMaxImportBytes = 1u << 30;
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) return "";
    bool brought = false;
    if (size <= kMaxImportBytes) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
        brought = !j.is_discarded() && store.transaction([&] { return bring(j); });
    }
    fs::path renamed = file;
    if (brought) {
        renamed += ".imported";
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        renamed += ".corrupt-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    }
    fs::rename(file, renamed, ec);
    return brought || ec ? "" : renamed.filename().string();
}

} // namespace gameserver
