#include "Module/library.h"

#include "App.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Module {

namespace {

constexpr unsigned kPublicMode = 0666; // before the umask
constexpr unsigned kPrivateMode = 0600;
constexpr double kSaveDelayMs = 1;
constexpr size_t kMaxResourceNames = 4096; // the game's own art is a few hundred pictures

void requireName(const std::string& name, const char* what) {
    if (name.empty()) throw std::logic_error(what);
}
const char* const kDirNil = "Error!: dirName is nil value";
const char* const kDocNil = "Error!: docName is nil value";

} // namespace

library::library(App& app) : app_(app) {
    // Writes a crash or a kill interrupted leave their temporary files behind; nobody else will.
    const fs::path& docs = app_.engine().folders.documents;
    size_t removed = engine::files::removeStaleTemporaries(docs);
    if (auto platform = resolve(".platform", engine::Folder::Documents))
        removed += engine::files::removeStaleTemporaries(*platform);
    // And so do downloads cut off mid-way, in the cache.
    removed += engine::files::removeStaleTemporaries(app_.engine().folders.temporary);
    if (removed > 0) app_.print({"removed temporary files of interrupted writes", static_cast<unsigned long>(removed)});
}

library::~library() {
    // The last saves of a run that ends without its exit event; their callers are gone already.
    for (Pending& p : pending_) p.landed.clear();
    flushWrites();
    if (system_) app_.engine().runtime.removeSystem(system_);
}

void library::coalesceWrites() {
    if (coalesce_) return;
    coalesce_ = true;
    system_ = std::make_shared<std::function<void(const engine::SystemEvent&)>>([this](const engine::SystemEvent& e) {
        // A suspended game may be killed without another word; an ending one writes now.
        if (e.type == "applicationSuspend" || e.type == "applicationExit") {
            atOnce_ = true;
            flushWrites();
        } else if (e.type == "applicationResume") {
            atOnce_ = false;
        }
    });
    app_.engine().runtime.addSystem(system_);
}

void library::writeTextSoon(const std::string& path, std::string text, std::function<void(bool)> landed) {
    if (!coalesce_ || atOnce_) {
        flushWrites();
        const bool ok = writeText(path, text);
        if (landed) landed(ok);
        return;
    }
    // Files land in the order of their last saves: a price written after the thing it bought
    // stays behind it, as it would without coalescing.
    Pending next{path, std::move(text), {}};
    auto it = std::find_if(pending_.begin(), pending_.end(), [&path](const Pending& p) { return p.path == path; });
    if (it != pending_.end()) {
        next.landed = std::move(it->landed);
        pending_.erase(it);
    }
    if (landed) next.landed.push_back(std::move(landed));
    pending_.push_back(std::move(next));
    // A millisecond on: the next frame's timer step, not this one's (a tap's own frame stays
    // short; a window's idle loop wakes for it).
    if (!flushTimer_)
        flushTimer_ = app_.engine().timers.after(kSaveDelayMs, [this](engine::TimerEvent&) {
            flushTimer_ = 0;
            flushWrites();
        });
}

void library::flushWrites() const {
    if (flushTimer_) app_.engine().timers.cancel(flushTimer_);
    flushTimer_ = 0;
    // Taken out first: a caller told of its save may ask for the next one.
    std::vector<Pending> due;
    due.swap(pending_);
    for (Pending& p : due) {
        const bool ok = write(p.path, p.text, engine::Folder::Documents, kPublicMode);
        for (auto& landed : p.landed) landed(ok);
    }
}

std::optional<fs::path> library::resolve(const std::string& path, engine::Folder folder, bool allowFolder) const {
    const fs::path& root = app_.engine().folders.root(folder);
    if (folder != engine::Folder::Resource) return engine::files::resolve(root, path, allowFolder);
    // Every digit and sprite picture passes here, often every frame; a full resolution walks
    // the file system (stat and readlink of each part). Nothing in the resource folder changes
    // while the game runs, so an answer once given stands.
    if (root != resourceRoot_) {
        resources_.clear();
        resourceRoot_ = root;
    }
    std::string key(1, allowFolder ? '1' : '0');
    key += path;
    if (auto it = resources_.find(key); it != resources_.end()) return it->second;
    auto full = engine::files::resolve(root, path, allowFolder);
    // Names can come from server data: the cache stops growing rather than grow without end.
    if (resources_.size() < kMaxResourceNames) resources_.emplace(std::move(key), full);
    return full;
}

engine::files::ReadResult library::readFile(const std::string& path, engine::Folder folder) const {
    if (folder == engine::Folder::Documents) flushWrites();
    auto r = engine::files::read(app_.engine().folders.root(folder), path);
    if (r.state == engine::files::State::Unreadable) {
        // Whatever the game makes of it this session, it must not replace what it could not see.
        if (auto full = resolve(path, folder)) held_.insert(full->string());
    }
    if (r.state != engine::files::State::File && r.state != engine::files::State::Missing)
        app_.print({"readText: refused", path, engine::files::describe(r.state)});
    return r;
}

std::optional<std::string> library::readText(const std::string& path, engine::Folder folder) const {
    auto r = readFile(path, folder);
    if (r.state != engine::files::State::File) return std::nullopt;
    return std::move(r.text);
}

bool library::writeText(const std::string& path, const std::string& text, engine::Folder folder) const {
    return write(path, text, folder, kPublicMode);
}

bool library::writePrivateText(const std::string& path, const std::string& text, engine::Folder folder) const {
    return write(path, text, folder, kPrivateMode);
}

bool library::write(const std::string& path, const std::string& text, engine::Folder folder, unsigned mode) const {
    // A save still pending is older than this one: it lands first, never over it.
    if (folder == engine::Folder::Documents) flushWrites();
    auto full = resolve(path, folder);
    if (full && held_.count(full->string())) {
        app_.print({"writeText: not written over a file that can't be read", path});
        return false;
    }
    using engine::files::WriteResult;
    const WriteResult first = writeOnce(path, text, folder, mode);
    if (first == WriteResult::Written) return true;
    if (first == WriteResult::Failed) {
        // Create the folders the path names, one level at a time (a/, then a/b/), and try once more.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (slash > 0) createDirectory(path.substr(0, slash + 1), folder);
        if (writeOnce(path, text, folder, mode) == WriteResult::Written) return true;
    }
    app_.print({"writeText: failed", path});
    return false;
}

engine::files::WriteResult library::writeOnce(const std::string& path, const std::string& text, engine::Folder folder,
                                              unsigned mode) const {
    engine::files::WriteSetup setup;
    setup.mode = mode;
    setup.asideEpoch = app_.engine().clock.wallEpoch();
    setup.beforeRename = beforeRename;
    std::string aside;
    const auto result = engine::files::write(app_.engine().folders.root(folder), path, text, setup, &aside);
    if (!aside.empty()) app_.print({"kept aside", path, aside});
    if (result == engine::files::WriteResult::Outside) app_.print({"writeText: refused path outside its folder", path});
    if (result == engine::files::WriteResult::Held)
        app_.print({"writeText: not written over a file that can't be read", path});
    return result;
}

bool library::createDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    if (folder == engine::Folder::Documents) flushWrites();
    auto full = resolve(name, folder);
    if (!full) {
        app_.print({"createDirectory: refused path outside its folder", name});
        return false;
    }
    const bool made = engine::files::makeFolder(app_.engine().folders.root(folder), name);
    app_.print({"createDirectory", full->string()});
    return made;
}

bool library::existsDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    if (folder == engine::Folder::Documents) flushWrites();
    auto full = resolve(name, folder);
    std::error_code ec;
    return full && fs::is_directory(*full, ec);
}

bool library::deleteDocument(const std::string& name, const std::string& subFolder) const {
    requireName(name, kDocNil);
    flushWrites();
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
    if (folder == engine::Folder::Documents) flushWrites();
    auto full = resolve(name, folder);
    std::error_code ec;
    if (!full || !fs::is_directory(*full, ec)) return;
    for (const std::string& entry : checkDirectory(name, folder)) {
        // Entries are removed by their own path: a link goes, its target stays.
        if (fs::remove(*full / entry, ec)) app_.print({"deleteDocument: file removed"});
        else app_.print({"deleteDocument: file does not exist"});
    }
}

std::vector<std::string> library::checkDirectory(const std::string& name, engine::Folder folder) const {
    requireName(name, kDirNil);
    if (folder == engine::Folder::Documents) flushWrites();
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
    if (folder == engine::Folder::Documents) flushWrites();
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
    if (folder == engine::Folder::Documents) flushWrites();
    const bool found = engine::files::probe(app_.engine().folders.root(folder), name) == engine::files::State::File;
    app_.print({(found ? "File found -> " : "File does not exist -> ") + name});
    return found;
}

std::string library::keepAside(const std::string& path, engine::Folder folder) const {
    if (folder == engine::Folder::Documents) flushWrites();
    const std::string aside =
        engine::files::keepAside(app_.engine().folders.root(folder), path, app_.engine().clock.wallEpoch());
    if (!aside.empty()) app_.print({"kept aside", path, aside});
    return aside;
}

} // namespace Module
