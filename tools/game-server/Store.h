// The stand-in server's storage: one SQLite database ("game-server.sqlite" in the data folder,
// owner-only; in memory without a data folder) in WAL mode. Every change is a transaction of its
// own, or joins the one of the request being answered, so a killed server leaves each request
// whole or absent. Statements are prepared once and take outside values only as bound
// parameters.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

// A failed statement; the transaction it ran in is rolled back.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Store;

// One prepared statement in use: bind, then step through its rows. Reset when it goes away, so
// the next use of the same text starts afresh.
class Statement {
public:
    Statement(Store& store, sqlite3_stmt* stmt) : store_(store), stmt_(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as "?1", "?2"... in the text.
    Statement& bind(int i, const std::string& text);
    Statement& bindBlob(int i, const std::string& bytes);
    Statement& bind(int i, int64_t value);
    Statement& bind(int i, double value);
    Statement& bindNull(int i);
    // True with a row to read; false when done (a change is then made).
    bool step();
    void run() {
        while (step()) {}
    }

    std::string text(int col) const; // text or blob bytes, columns from 0
    int64_t integer(int col) const;
    double real(int col) const;
    bool isNull(int col) const;

private:
    Store& store_;
    sqlite3_stmt* stmt_;
};

class Store {
public:
    static constexpr const char* kFileName = "game-server.sqlite";

    // Opens (or makes) the database in dataDir; an empty dataDir keeps it in memory. Throws
    // StoreError when it can't be opened.
    explicit Store(const std::filesystem::path& dataDir);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs fn inside one transaction, committed when it returns and rolled back when it throws;
    // a call inside another one's fn joins that transaction. One caller at a time.
    template <class Fn> auto transaction(Fn&& fn) -> decltype(fn()) {
        std::lock_guard lock(mutex_);
        begin();
        auto guarded = [&]() -> decltype(fn()) {
            try {
                return fn();
            } catch (...) {
                end(false);
                throw;
            }
        };
        if constexpr (std::is_void_v<decltype(fn())>) {
            guarded();
            end(true);
        } else {
            auto result = guarded();
            end(true);
            return result;
        }
    }

    // A statement of this text, prepared at its first use. Only inside transaction().
    Statement query(const char* sql);

    const std::filesystem::path& file() const { return file_; }
    [[noreturn]] void fail(const char* what) const;

private:
    void exec(const char* sql);
    void begin();
    void end(bool commit);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    int depth_ = 0;
    bool failed_ = false; // a nested transaction threw: the outer one rolls back too
    std::map<const char*, sqlite3_stmt*> prepared_;
};

// Brings a JSON file of an earlier server over once: `bring` stores what it holds (false: not
// the file it should be) in one transaction, and the file is then renamed "NAME.imported". An
// unreadable file, or one `bring` refuses, is renamed "NAME.corrupt-SECONDS" instead, and that
// name is returned; "" otherwise.
std::string importJsonOnce(Store& store, const std::filesystem::path& file,
                           const std::function<bool(const nlohmann::json&)>& bring);

} // namespace gameserver
