// The game's image constructor: one newImage for pictures of the resource folder (plain or
// "local://" names) and for http(s) pictures, downloaded once into the temporary folder and shown
// from there. Owns the download cache (files in the temporary folder, never removed by the game)
// and the transfers under way; it saves nothing else and keeps no list of the images it made.
// A resource name that gave a picture is remembered with its file, so its next picture is made
// from that file at once, without resolving the name again or making anything but the picture;
// anything else (a URL, a missing or refused name, another folder's name) goes the whole way
// every time, with its debug lines.
#pragma once

#include "engine/Folders.h"
#include "engine/Timers.h"
#include "engine/display/Display.h"
#include "engine/net/Http.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class App;

namespace Module {

// What newImage is given (the table form; the positional overloads fill one of these).
struct newImageOptions {
    // A resource name, the same with "local://" in front, or an "http://" / "https://" URL.
    std::string image;
    // Parent group; none: the engine's stage.
    engine::Group* group = nullptr;
    // Top-left corner in the parent's coordinates (content units). Setting the position of the
    // result afterwards moves an image's centre, a placeholder's origin.
    double x = 0, y = 0;
    // Kept for the callers of old; the engine draws every picture at full resolution.
    bool isFullResolution = true;
    // Folder of a plain name ("local://" names are always the resource folder's).
    engine::Folder dir = engine::Folder::Resource;
    // A frame of an image sheet (the picture's pixels); none: the whole picture.
    std::optional<engine::SourceRect> frame;
    // Called 1 ms after the picture exists (also for cached and resource pictures), never from
    // inside newImage. Not called when the picture never comes.
    std::function<void()> onComplete;
};

class display {
public:
    explicit display(App& app);
    ~display();
    display(const display&) = delete;
    display& operator=(const display&) = delete;

    // The picture as an engine::Image, or, for a URL not cached yet, an empty placeholder group
    // at x, y that receives the picture when its download ends (centred on each axis the caller
    // moved the placeholder on meanwhile). nullptr when a resource picture can't be read or its
    // name would leave its folder (a debug line says which); nothing is inserted then.
    engine::DisplayObjectRef newImage(const newImageOptions& options);
    // The positional forms: [group,] path[, folder][, x, y].
    engine::DisplayObjectRef newImage(const std::string& path, double x = 0, double y = 0);
    engine::DisplayObjectRef newImage(engine::Group& group, const std::string& path, double x = 0, double y = 0);
    engine::DisplayObjectRef newImage(engine::Group& group, const std::string& path, engine::Folder folder,
                                      double x = 0, double y = 0);

    // Makes sure the picture of url is in the cache, then calls done (with no argument):
    // at once for a path that is not http(s) or a picture already cached; after the transfer
    // for any complete answer (a status other than 200 leaves no file, so a caller that needs
    // the file checks cached()); never after a network error (an answer over the download cap
    // is one), a refused name or a host that network::allowedUrl refuses. Requests for one
    // cache file while its transfer runs share that transfer.
    void checkDownload(const std::string& url, std::function<void()> done = {});

    // The cache file's name for url: the URL's base name when it is a plain file name (letters,
    // digits, ".", "_", "-"; not starting with "."; at most 128 bytes; a trailing ".dds" dropped;
    // no query or fragment in the URL), else the SHA-1 of the whole URL in hex plus the
    // extension of its path when that is plain.
    // Empty for a path that is not http(s).
    static std::string cacheName(const std::string& url);
    // Whether url names an http or https picture (the exact lower-case prefixes).
    static bool isRemote(const std::string& path);
    // The cached file of url inside the temporary folder, when it is there.
    std::optional<std::filesystem::path> cached(const std::string& url) const;
    // Transfers under way (for tests and the debug log).
    size_t downloading() const { return pending_.size(); }
    // The file a resource name (as given, in dir unless it says "local://") gave a picture
    // from before, or null.
    const std::string* known(std::string_view image, engine::Folder dir = engine::Folder::Resource) const;

private:
    struct Pending {
        engine::RequestId request = 0;
        std::vector<std::function<void()>> waiters;
    };
    engine::DisplayObjectRef placeholder(const newImageOptions& options, engine::Group& parent);
    void later(std::function<void()> fn); // 1 ms timer, dropped with this module
    // The picture of a known name, or null (not known, or its file gave nothing after all).
    engine::DisplayObjectRef fromKnown(engine::Group& parent, std::string_view image, engine::Folder dir, double x,
                                       double y, const std::optional<engine::SourceRect>& frame);

    struct NameHash {
        using is_transparent = void; // found by a view of the name, no key made
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

    App& app_;
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> files_; // resource name -> file
    engine::ImageDef def_; // a known name's picture is made from this: its path string is reused
    std::unordered_map<std::string, Pending> pending_; // by cache name
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Module
