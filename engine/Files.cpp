/*
 * Turns a root folder and a relative path into file operations kept below that root, with outcomes
 * given as states and results. The path's text and its links are checked in resolve; entryOf
 * applies it to the parent alone, so a last part that is itself a link can be examined or moved.
 * Reading and probing share one way of opening, while a write probes first, clears an obstacle,
 * resolves again and only then renames a finished temporary file into place. Nothing is remembered
 * between calls: the file system is the shared state, so facts are looked up again after a step
 * that may change them.
 */
#include "engine/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine::files {

namespace {

// Ends followLink's walk when links point at each other. A chain of 39 links still resolves; at 40
// it counts as a loop.
constexpr int kMaxLinkHops = 40;
// Without O_NONBLOCK, opening a FIFO that has no writer would hang. O_NOFOLLOW makes a link in
// last place fail with ELOOP, which open reports as Outside.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// The comparison is textual, so both paths must already be canonical. Under /a/b, the path /a/b/c
// gives "c" and passes, while /a/bc gives "../bc" and fails, though a plain prefix test would
// accept it. The root itself gives "." and passes.
bool inside(const fs::path& real, const fs::path& rootReal) {
    fs::path rel = real.lexically_relative(rootReal);
    return !rel.empty() && *rel.begin() != "..";
}

// Where a symbolic link finally points, following chains (dangling ones included).
std::optional<fs::path> followLink(fs::path p) {
    std::error_code ec;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        fs::file_status st = fs::symlink_status(p, ec);
        // A missing path ends the walk too: weakly_canonical resolves the part that exists and
        // appends the rest, so a dangling link yields the place it points at.
        if (ec || !fs::is_symlink(st)) {
            std::error_code cec;
            fs::path real = fs::weakly_canonical(p, cec);
            if (cec) return std::nullopt;
            return real;
        }
        fs::path target = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        // A relative target counts from the link's own folder: /r/a/link holding "../b" becomes
        // /r/b.
        p = (target.is_absolute() ? target : p.parent_path() / target).lexically_normal();
    }
    return std::nullopt; // a loop of links
}

// The entry a path names: its folder resolved inside root, its last part not followed.
std::optional<fs::path> entryOf(const fs::path& root, const std::string& relative) {
    const fs::path rel(relative);
    const fs::path name = rel.filename();
    // A trailing slash leaves an empty last part, so "saves/" names no entry and is refused.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // A bare file name has an empty parent, which stands for the root itself; hence allowFolder is
    // true.
    auto dir = resolve(root, rel.parent_path().string(), true);
    if (!dir) return std::nullopt;
    return *dir / name;
}

// Uses lstat so that a dangling link counts as present: it still occupies the name.
bool present(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Opens a regular file for reading without blocking on a FIFO or following a last link.
State open(const fs::path& root, const std::string& relative, int& fd) {
    // Stays -1 for every result but File, so probe can tell from it whether there is a descriptor
    // to close.
    fd = -1;
    auto entry = entryOf(root, relative);
    if (!entry) return State::Outside;
    struct stat st {};
    // ENOTDIR means a file stands where the path needs a folder, as with "f/x" when f is a file,
    // so nothing can exist there.
    if (::lstat(entry->c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Unreadable;
    fs::path real = *entry;
    if (S_ISLNK(st.st_mode)) {
        // A link that stays inside is an ordinary path; one that leads out is not ours to read.
        auto full = resolve(root, relative);
        if (!full) return State::Outside;
        // The end of the chain is opened rather than the link, because O_NOFOLLOW would refuse
        // even a link that stays inside.
        auto target = followLink(*entry);
        if (!target) return State::Outside;
        real = *target;
        if (::lstat(real.c_str(), &st) != 0) return errno == ENOENT ? State::Missing : State::Unreadable;
    }
    // Checked before opening as well as after, since merely opening a device can have effects.
    if (!S_ISREG(st.st_mode)) return State::NotAFile;
    fd = ::open(real.c_str(), kOpenFlags);
    if (fd < 0) return errno == ELOOP ? State::Outside : State::Unreadable;
    // What was opened is what counts (the entry may have changed since the look).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const State s = ::fstat(fd, &st) == 0 ? State::NotAFile : State::Unreadable;
        ::close(fd);
        fd = -1;
        return s;
    }
    return State::File;
}

// A single write may take only part of the data, so the rest is offered again until none is left.
// Empty text succeeds without a call.
bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The rename itself is only durable once the folder's entry is on disk.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The order matters: content is synced before the rename, or a crash could leave the final name on
// incomplete data. Until the rename, the old file stands untouched.
bool writeAtomic(const fs::path& full, const std::string& text, const WriteSetup& setup) {
    const fs::path dir = full.parent_path();
    const std::string base = full.filename().string();
    if (base.empty()) return false;
    // A temporary file beside the target, so the rename never crosses file systems.
    auto made = createTemporary(dir, base, setup.mode);
    if (!made) return false;
    const int fd = made->fd;
    const fs::path& temp = made->path;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // The close comes first in the expression so that it runs even after a failed write; its own
    // error also stops the rename.
    ok = (::close(fd) == 0) && ok;
    if (ok && setup.beforeRename) setup.beforeRename(temp);
    if (ok) ok = ::rename(temp.c_str(), full.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // A failure here isn't reported: the new content is already in place under its name.
    syncFolder(dir);
    return true;
}

// The writer's process id in a temporary file's name (".NAME.tmp-PID" or ".NAME.tmp-PID-N").
std::optional<pid_t> temporaryOwner(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return std::nullopt;
    // Searched from the end, as the base name may contain ".tmp-" itself. ".a.tmp-12-34" splits
    // into process id 12 and count 34; ".a.tmp-12" gets count "0".
    const size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string rest = name.substr(at + 5);
    const size_t dash = rest.find('-');
    const std::string pid = rest.substr(0, dash);
    const std::string count = dash == std::string::npos ? "0" : rest.substr(dash + 1);
    auto digits = [](const std::string& s, size_t most) {
        return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
    };
    // Nine digits keep stol and pid_t in range; 20 is the length of the largest 64-bit number
    // createTemporary can append.
    if (!digits(pid, 9) || !digits(count, 20)) return std::nullopt;
    const long value = std::stol(pid);
    // Zero must not reach kill, where it means the caller's whole process group.
    if (value <= 0) return std::nullopt;
    return static_cast<pid_t>(value);
}

} // namespace

const char* describe(State s) {
    switch (s) {
    case State::File: return "a file";
    case State::Missing: return "missing";
    case State::Outside: return "outside its folder";
    case State::NotAFile: return "not a regular file";
    case State::Unreadable: return "can't be read";
    case State::TooLarge: return "too large";
    }
    return "";
}

std::optional<fs::path> resolve(const fs::path& root, const std::string& path, bool allowFolder) {
    // System calls end a path at the first NUL, so the path checked and the path used would
    // differ.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    const fs::path rel(path);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    // Refused anywhere, even in "a/../b", which would end up inside.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    // An empty root would make the path relative to the working directory.
    if (root.empty()) return std::nullopt;
    const fs::path full = (root / rel).lexically_normal();
    std::error_code ec;
    // The root may itself be reached through links, so later comparisons use its real place.
    const fs::path rootReal = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    if (full.lexically_relative(root.lexically_normal()) == ".") // "", "." or "./"
        return allowFolder ? std::optional(full) : std::nullopt;
    // Every link along the path must stay inside the folder, dangling ones too (a later
    // mkdir or write would otherwise go through them).
    fs::path walk = root;
    for (const auto& part : rel) {
        if (part.empty() || part == ".") continue;
        walk /= part;
        fs::file_status st = fs::symlink_status(walk, ec);
        // Beyond the first missing part there can be no links to check.
        if (ec || st.type() == fs::file_type::not_found) break;
        if (fs::is_symlink(st)) {
            auto target = followLink(walk);
            if (!target || !inside(*target, rootReal)) return std::nullopt;
        }
    }
    // This check alone isn't enough: weakly_canonical keeps a dangling link as a plain missing
    // name, which would look inside. The walk above catches those. The path returned is the
    // unresolved one, so its last part may still be a link.
    const fs::path real = fs::weakly_canonical(full, ec);
    if (ec || !inside(real, rootReal)) return std::nullopt;
    return full;
}

ReadResult read(const fs::path& root, const std::string& relative, size_t maxBytes) {
    ReadResult r;
    int fd = -1;
    r.state = open(root, relative, fd);
    if (r.state != State::File) return r;
    struct stat st {};
    // The size is tested before the buffer is allocated, so a huge file costs no memory.
    if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.state = ::fstat(fd, &st) == 0 ? State::TooLarge : State::Unreadable;
        ::close(fd);
        return r;
    }
    // One byte past the cap is room enough to see a file that grew meanwhile.
    r.text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t have = 0;
    while (r.state == State::File) {
        if (have == r.text.size()) {
            if (have > maxBytes) {
                r.state = State::TooLarge;
                break;
            }
            // With maxBytes 100, a 10-byte file starts with 11 bytes of room; if it keeps growing
            // the buffer goes to 22, 44, 88 and 101, and filling that last one means TooLarge.
            r.text.resize(std::min(maxBytes + 1, have * 2));
        }
        const ssize_t n = ::read(fd, r.text.data() + have, r.text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) r.state = State::Unreadable;
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    if (r.state == State::File && have > maxBytes) r.state = State::TooLarge;
    // Drops the spare room on success and any partial content on failure.
    r.text.resize(r.state == State::File ? have : 0);
    return r;
}

State probe(const fs::path& root, const std::string& relative) {
    int fd = -1;
    const State s = open(root, relative, fd);
    if (fd >= 0) ::close(fd);
    return s;
}

std::string keepAside(const fs::path& root, const std::string& relative, long long epochSeconds) {
    auto entry = entryOf(root, relative);
    if (!entry || !present(*entry)) return "";
    const std::string stamp = relative + ".corrupt-" + std::to_string(epochSeconds);
    // Two in one second keep both: the second gets a count.
    std::string aside = stamp;
    for (int n = 2;; ++n) {
        auto target = entryOf(root, aside);
        // The first name tried has no count and the last ends in "-999"; after that nothing is
        // moved.
        if (!target || n > 1000) return "";
        // rename would silently replace a file already there, so the name must be free.
        if (!present(*target)) {
            if (::rename(entry->c_str(), target->c_str()) != 0) return "";
            return aside;
        }
        aside = stamp + "-" + std::to_string(n);
    }
}

WriteResult write(const fs::path& root, const std::string& relative, const std::string& text, const WriteSetup& setup,
                  std::string* aside) {
    switch (probe(root, relative)) {
    case State::Unreadable: return WriteResult::Held;
    // Outside covers two cases: a path that is itself refused, for which entryOf gives nothing,
    // and a link at the name that leads out, which can be moved.
    case State::Outside:
    case State::NotAFile: {
        // Never written through, never written over: moved out of the way, and saving goes on.
        if (!entryOf(root, relative)) return WriteResult::Outside;
        std::string moved = keepAside(root, relative, setup.asideEpoch);
        if (moved.empty()) return WriteResult::Failed;
        if (aside) *aside = std::move(moved);
        break;
    }
    default: break;
    }
    // Resolved only now, because a link leading out would have been refused before it was moved.
    // For a link that stays inside, the rename replaces the link and leaves its target unchanged.
    auto full = resolve(root, relative);
    if (!full) return WriteResult::Outside;
    return writeAtomic(*full, text, setup) ? WriteResult::Written : WriteResult::Failed;
}

bool makeFolder(const fs::path& root, const std::string& relative) {
    auto full = resolve(root, relative);
    if (!full) return false;
    std::error_code ec;
    // The error is ignored because a folder that already exists is fine; the check below decides.
    fs::create_directory(*full, ec);
    return fs::is_directory(*full, ec);
}

std::optional<NewFile> createTemporary(const fs::path& folder, const std::string& base, unsigned mode) {
    // A slash in base would put the file in some other folder.
    if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos) {
        errno = EINVAL;
        return std::nullopt;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t random = 0;
        if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return std::nullopt;
        NewFile f;
        f.path = folder / ("." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random));
        f.fd = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
        if (f.fd >= 0) return f;
        // Only a name already taken is worth another try; a missing or read-only folder would fail
        // each time.
        if (errno != EEXIST) return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

FolderLock::Result FolderLock::take(const fs::path& folder, const std::string& name, long long asideEpoch,
                                    std::unique_ptr<FolderLock>& lock, std::string& error) {
    const fs::path file = folder / name;
    // The second attempt comes after an obstacle was moved aside; a further obstacle is an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Not through a link, not blocking on a FIFO, and kept from the programs the game starts.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // The lock belongs to this open descriptor, which the object now owns. A second
                // take in the same process opens its own and gets Busy.
                lock.reset(new FolderLock(fd));
                return Result::Taken;
            }
            // Saved before close, which may change errno.
            const int why = errno;
            ::close(fd);
            if (why == EWOULDBLOCK) return Result::Busy;
            error = file.string() + ": " + std::strerror(why);
            return Result::Failed;
        }
        const int why = fd >= 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
        // ELOOP: a link; EISDIR: a folder; no error: a FIFO, socket or device. Moved aside.
        if (attempt > 0 || (why != 0 && why != ELOOP && why != EISDIR) || keepAside(folder, name, asideEpoch).empty()) {
            error = file.string() + (why != 0 ? ": " + std::string(std::strerror(why)) : " is not a regular file");
            return Result::Failed;
        }
    }
    return Result::Failed;
}

FolderLock::~FolderLock() {
    // Closing drops the lock; the file stays on disk for the next take.
    if (fd_ >= 0) ::close(fd_);
}

bool makeRealFolder(const fs::path& folder, const std::string& name, long long asideEpoch) {
    const fs::path full = folder / name;
    struct stat st {};
    // lstat, so a link to a folder doesn't pass for a folder.
    if (::lstat(full.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        if (keepAside(folder, name, asideEpoch).empty()) return false;
    }
    // EEXIST is let through since another process may have made the folder meanwhile; the last
    // lstat decides.
    if (::mkdir(full.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

size_t removeStaleTemporaries(const fs::path& folder) {
    size_t removed = 0;
    std::error_code ec;
    // A folder that can't be listed ends the loop, leaving the count reached so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto owner = temporaryOwner(it->path().filename().string());
        // This process's own temporaries may still be in use. For others, signal 0 delivers
        // nothing and only asks whether the process exists; ESRCH alone proves it is gone, as a
        // refusal for lack of permission means it runs.
        if (!owner || *owner == ::getpid()) continue;
        // A live writer (or a process that took over its id) keeps its file.
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        std::error_code fec;
        // A link or folder that merely has such a name is left alone.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), fec))) continue;
        if (fs::remove(it->path(), fec)) ++removed;
    }
    return removed;
}

} // namespace engine::files
