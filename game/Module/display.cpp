// The image constructor and the download cache in the temporary folder.
// A download goes to a hidden temporary name (the engine's) and becomes the cache file only on a
// complete 200 answer; the cache file's name never comes from the server as a path.
#include "Module/display.h"

#include "App.h"
#include "Module/library.h"
#include "Module/mrutil.h"
#include "Module/network.h"
#include "engine/Engine.h"

#include <openssl/sha.h>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace Module {

namespace {

constexpr const char* kLocal = "local://";
constexpr size_t kMaxPlainName = 128;
constexpr size_t kMaxKnownNames = 4096; // the game's own art is a few hundred pictures

bool plainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// A name that is safe as one file of the cache as it stands. A leading "." is refused too: it
// covers "." and "..", and keeps clear of the engine's hidden temporary files.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > kMaxPlainName || name[0] == '.') return false;
    for (char c : name)
        if (!plainChar(c)) return false;
    return true;
}

// The extension of the URL's path (no query, no fragment), with its dot; "" when it is not plain.
std::string extensionOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot + 1 >= last.size() || last.size() - dot - 1 > 8) return "";
    const std::string ext = last.substr(dot + 1);
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
    return "." + ext;
}

std::string sha1Hex(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex;
    hex.reserve(2 * SHA_DIGEST_LENGTH);
    char buf[3];
    for (unsigned char b : digest) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    return hex;
}

// Every "local://" removed, as the data records write resource names.
std::string withoutLocal(std::string path) {
    for (size_t at = path.find(kLocal); at != std::string::npos; at = path.find(kLocal, at))
        path.erase(at, std::char_traits<char>::length(kLocal));
    return path;
}

} // namespace

display::display(App& app) : app_(app) { app_.require<library>(); }

display::~display() {
    *alive_ = false;
    for (auto& [name, p] : pending_) app_.engine().http.cancel(p.request);
}

bool display::isRemote(const std::string& path) { return startsWith(path, "http://") || startsWith(path, "https://"); }

std::string display::cacheName(const std::string& url) {
    if (!isRemote(url)) return "";
    // The base name of the URL's path. A URL that names no path (only a host) has none, and
    // one with a query or a fragment is not a plain file name.
    const size_t hostStart = url.find("://") + 3;
    const bool plainPath =
        url.find('/', hostStart) != std::string::npos && url.find_first_of("?#") == std::string::npos;
    const std::string base = plainPath ? basename(url) : "";
    if (plainName(base)) return base;
    return sha1Hex(url) + extensionOf(url);
}

std::optional<fs::path> display::cached(const std::string& url) const {
    const std::string name = cacheName(url);
    if (name.empty()) return std::nullopt;
    auto full = app_.require<library>().resolve(name, engine::Folder::Temporary);
    if (!full) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*full, ec)) return std::nullopt;
    std::FILE* f = std::fopen(full->c_str(), "rb"); // cached means: it opens for reading
    if (!f) return std::nullopt;
    std::fclose(f);
    return full;
}

void display::checkDownload(const std::string& url, std::function<void()> done) {
    auto call = [&done] {
        if (done) done();
    };
    if (!isRemote(url) || cached(url)) return call();
    const std::string name = cacheName(url);
    auto dest = app_.require<library>().resolve(name, engine::Folder::Temporary);
    if (!dest) {
        app_.print({"checkDownload: refused cache name", name});
        return;
    }
    auto& net = app_.require<network>();
    if (!net.allowedUrl(url)) {
        app_.print({"checkDownload: not an allowed host", name});
        return;
    }
    auto it = pending_.find(name);
    if (it != pending_.end()) { // the picture is on its way already: wait for that transfer
        if (done) it->second.waiters.push_back(std::move(done));
        return;
    }
    std::error_code ec;
    fs::create_directories(dest->parent_path(), ec);
    Pending& p = pending_[name];
    if (done) p.waiters.push_back(std::move(done));
    std::weak_ptr<bool> alive = alive_;
    auto finished = [this, alive, name, url](const engine::HttpResponse& r) {
        if (alive.expired() || !*alive.lock()) return;
        auto node = pending_.extract(name);
        if (node.empty()) return;
        if (r.isError && r.status < 0) {
            // No answer: nobody is told; the next construction tries again.
            app_.print({"checkDownload: no answer", url, r.error});
            return;
        }
        if (r.status != 200) app_.print({"checkDownload: status", static_cast<long>(r.status), url});
        for (auto& waiter : node.mapped().waiters) waiter();
    };
    p.request = app_.engine().http.download(url, *dest, std::move(finished), net.downloadCap());
}

void display::later(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    app_.engine().timers.after(1, [alive, fn = std::move(fn)](engine::TimerEvent&) {
        if (!alive.expired() && *alive.lock()) fn();
    });
}

const std::string* display::known(std::string_view image, engine::Folder dir) const {
    // Only the resource folder stays as it was found for the whole run.
    if (image.find(kLocal) == std::string_view::npos && dir != engine::Folder::Resource) return nullptr;
    auto it = files_.find(image);
    return it == files_.end() ? nullptr : &it->second;
}

engine::DisplayObjectRef display::fromKnown(engine::Group& parent, std::string_view image, engine::Folder dir, double x,
                                            double y, const std::optional<engine::SourceRect>& frame) {
    const std::string* file = known(image, dir);
    if (!file) return nullptr;
    def_.path = *file; // into the capacity the longest file gave it: nothing made
    def_.left = x;
    def_.top = y;
    def_.source = frame;
    return parent.newImage(def_);
}

engine::DisplayObjectRef display::newImage(const newImageOptions& o) {
    engine::Group& parent = o.group ? *o.group : app_.engine().stage();
    if (auto image = fromKnown(parent, o.image, o.dir, o.x, o.y, o.frame)) {
        if (o.onComplete) later(o.onComplete);
        return image;
    }
    // The first time, and should the file have gone: the whole way.
    engine::ImageDef def;
    def.left = o.x;
    def.top = o.y;
    def.source = o.frame;
    if (isRemote(o.image)) {
        auto file = cached(o.image);
        if (!file) return placeholder(o, parent);
        def.path = file->string();
    } else {
        // "local://" names are the resource folder's; any name stays inside its folder.
        const bool local = o.image.find(kLocal) != std::string::npos;
        const std::string name = withoutLocal(o.image);
        auto full = app_.require<library>().resolve(name, local ? engine::Folder::Resource : o.dir);
        if (!full) {
            app_.print({"newImage: refused path", o.image});
            return nullptr;
        }
        def.path = full->string();
    }
    auto image = parent.newImage(def);
    if (!image) {
        app_.print({"newImage: cannot read", o.image});
        return nullptr;
    }
    // Names can come from server data: the table stops growing.
    const bool resource = o.image.find(kLocal) != std::string::npos || o.dir == engine::Folder::Resource;
    if (resource && !isRemote(o.image) && files_.size() < kMaxKnownNames) files_.emplace(o.image, def.path);
    if (o.onComplete) later(o.onComplete);
    return image;
}

engine::DisplayObjectRef display::placeholder(const newImageOptions& o, engine::Group& parent) {
    auto holder = parent.newGroup();
    holder->x = o.x;
    holder->y = o.y;
    std::weak_ptr<engine::Group> weak = holder;
    const std::string url = o.image;
    const double x0 = o.x, y0 = o.y;
    auto frame = o.frame;
    auto onComplete = o.onComplete;
    checkDownload(url, [this, weak, url, x0, y0, frame, onComplete] {
        auto group = weak.lock();
        if (!group || group->removed()) return; // the file stays cached for the next use
        auto file = cached(url);
        if (!file) return; // not a 200: the placeholder stays empty
        engine::ImageDef def;
        def.path = file->string();
        def.source = frame;
        auto image = group->newImage(def);
        if (!image) {
            app_.print({"newImage: cannot read download", url});
            return;
        }
        // A caller that moved the placeholder meant its centre: centre the picture on each axis
        // it moved, as a cached picture placed the same way would be.
        image->setTopLeft(group->x != x0 ? -image->width() / 2 : 0, group->y != y0 ? -image->height() / 2 : 0);
        if (onComplete) later(onComplete);
    });
    return holder;
}

engine::DisplayObjectRef display::newImage(const std::string& path, double x, double y) {
    if (auto image = fromKnown(app_.engine().stage(), path, engine::Folder::Resource, x, y, std::nullopt)) return image;
    newImageOptions o;
    o.image = path;
    o.x = x;
    o.y = y;
    return newImage(o);
}

engine::DisplayObjectRef display::newImage(engine::Group& group, const std::string& path, double x, double y) {
    if (auto image = fromKnown(group, path, engine::Folder::Resource, x, y, std::nullopt)) return image;
    newImageOptions o;
    o.image = path;
    o.group = &group;
    o.x = x;
    o.y = y;
    return newImage(o);
}

engine::DisplayObjectRef display::newImage(engine::Group& group, const std::string& path, engine::Folder folder,
                                           double x, double y) {
    if (auto image = fromKnown(group, path, folder, x, y, std::nullopt)) return image;
    newImageOptions o;
    o.image = path;
    o.group = &group;
    o.dir = folder;
    o.x = x;
    o.y = y;
    return newImage(o);
}

} // namespace Module
