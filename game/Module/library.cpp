#include "Module/library.h"

#include "App.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Module {

namespace {

constexpr unsigned kPublicMode = 0666;  // before the umask
constexpr unsigned kPrivateMode = 0600;
constexpr int kMaxLinkHops = 40;

void requireName(const std::string& name, const char* what) {
    if (name.empty()) throw std::logic_error(what);
}
const char* const kDirNil = "Error!: dirName is nil value";
const char* const kDocNil = "Error!: docName is nil value";

bool inside(const fs::path& real, const fs::path& rootReal) {
    fs::path rel = real.lexically_relative(rootReal);
    return !rel.empty() && *rel.begin() != "..";
}

// Where a symbolic link finally points, following chains (dangling ones included).
std::optional<fs::path> followLink(fs::path p) {
    std::error_code ec;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        fs::file_status st = fs::symlink_status(p, ec);
        if (ec || !fs::is_symlink(st)) {
            std::error_code cec;
            fs::path real = fs::weakly_canonical(p, cec);
            if (cec) return std::nullopt;
            return real;
        }
        fs::path target = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = (target.is_absolute() ? target : p.parent_path() / target).lexically_normal();
    }
    return std::nullopt; // a loop of links
}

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

} // namespace

library::library(App& app) : app_(app) {}

std::optional<fs::path> library::resolve(const std::string& path, engine::Folder folder, bool allowFolder) const {
    if (path.find('\0') != std::string::npos) return std::nullopt;
    const fs::path rel(path);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    const fs::path& root = app_.engine().folders.root(folder);
    if (root.empty()) return std::nullopt;
    const fs::path full = (root / rel).lexically_normal();
    std::error_code ec;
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
        if (ec || st.type() == fs::file_type::not_found) break;
        if (fs::is_symlink(st)) {
            auto target = followLink(walk);
            if (!target || !inside(*target, rootReal)) return std::nullopt;
        }
    }
    const fs::path real = fs::weakly_canonical(full, ec);
    if (ec || !inside(real, rootReal)) return std::nullopt;
    return full;
}

std::optional<std::string> library::readText(const std::string& path, engine::Folder folder) const {
    auto full = resolve(path, folder);
    if (!full) {
        app_.print({"readText: refused path outside its folder", path});
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_regular_file(*full, ec)) return std::nullopt;
    std::ifstream in(*full, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

bool library::writeText(const std::string& path, const std::string& text, engine::Folder folder) const {
    return write(path, text, folder, kPublicMode);
}

bool library::writePrivateText(const std::string& path, const std::string& text, engine::Folder folder) const {
    return write(path, text, folder, kPrivateMode);
}

bool library::write(const std::string& path, const std::string& text, engine::Folder folder, unsigned mode) const {
    auto full = resolve(path, folder);
    if (!full) {
        app_.print({"writeText: refused path outside its folder", path});
        return false;
    }
    if (writeOnce(*full, text, mode)) return true;
    // Create the folders the path names, one level at a time (a/, then a/b/), and try once more.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (slash > 0) createDirectory(path.substr(0, slash + 1), folder);
    if (writeOnce(*full, text, mode)) return true;
    app_.print({"writeText: failed", path});
    return false;
}

bool library::writeOnce(const fs::path& full, const std::string& text, unsigned mode) const {
    const fs::path dir = full.parent_path();
    const std::string base = full.filename().string();
    if (base.empty()) return false;
    // A temporary file beside the target, so the rename never crosses file systems.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / ("." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter_++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRename) beforeRename(temp);
    if (ok) ok = ::rename(temp.c_str(), full.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(dir);
    return true;
}

bool library::createDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    auto full = resolve(name, folder);
    if (!full) {
        app_.print({"createDirectory: refused path outside its folder", name});
        return false;
    }
    std::error_code ec;
    fs::create_directory(*full, ec);
    app_.print({"createDirectory", full->string()});
    return fs::is_directory(*full, ec);
}

bool library::existsDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    auto full = resolve(name, folder);
    std::error_code ec;
    return full && fs::is_directory(*full, ec);
}

bool library::deleteDocument(const std::string& name, const std::string& subFolder) const {
    requireName(name, kDocNil);
    const std::string path = subFolder.empty() ? name : subFolder + "/" + name;
    auto full = resolve(path, engine::Folder::Documents);
    std::error_code ec;
    // remove() takes a link itself away, never what it points to.
    if (full && fs::remove(*full, ec)) {
        app_.print({"deleteDocument: file removed"});
        return true;
    }
    app_.print({"deleteDocument: file does not exist"});
    return false;
}

void library::cleanDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    auto full = resolve(name, folder);
    std::error_code ec;
    if (!full || !fs::is_directory(*full, ec)) return;
    for (const std::string& entry : checkDirectory(name, folder)) {
        // Entries are removed by their own path: a link goes, its target stays.
        if (fs::remove(*full / entry, ec))
            app_.print({"deleteDocument: file removed"});
        else
            app_.print({"deleteDocument: file does not exist"});
    }
}

std::vector<std::string> library::checkDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    std::vector<std::string> names;
    auto full = resolve(name, folder);
    std::error_code ec;
    if (!full || !fs::is_directory(*full, ec)) return names;
    for (fs::directory_iterator it(*full, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& entry : names) app_.print({"Found file: " + entry});
    return names;
}

bool library::renameDocument(const std::string& oldPath, const std::string& newPath, engine::Folder folder) const {
    auto from = resolve(oldPath, folder);
    auto to = resolve(newPath, folder);
    if (!from || !to) {
        app_.print({"file not renamed", "path outside its folder"});
        return false;
    }
    if (::rename(from->c_str(), to->c_str()) != 0) {
        app_.print({"file not renamed", std::strerror(errno)});
        return false;
    }
    app_.print({"file renamed"});
    return true;
}

std::optional<bool> library::checkDocument(const std::string& name, engine::Folder folder) const {
    if (name.empty()) {
        app_.print({"docName is nil value!!"});
        return std::nullopt;
    }
    auto full = resolve(name, folder);
    std::error_code ec;
    bool found = full && fs::is_regular_file(*full, ec) && std::ifstream(*full).good();
    app_.print({(found ? "File found -> " : "File does not exist -> ") + name});
    return found;
}

std::string library::keepAside(const std::string& path, engine::Folder folder) const {
    auto full = resolve(path, folder);
    std::error_code ec;
    if (!full || !fs::exists(fs::symlink_status(*full, ec))) return "";
    const std::string stamp = path + ".corrupt-" + std::to_string(app_.engine().clock.wallEpoch());
    // Two in one second keep both: the second gets a count.
    std::string aside = stamp;
    for (int n = 2;; ++n) {
        auto target = resolve(aside, folder);
        if (!target) return "";
        if (!fs::exists(fs::symlink_status(*target, ec))) break;
        aside = stamp + "-" + std::to_string(n);
    }
    if (!renameDocument(path, aside, folder)) return "";
    app_.print({"kept aside", path, aside});
    return aside;
}

} // namespace Module
