// File and folder functions of the framework: every saved file of the game is read and written
// whole through readText and writeText, under the folder rules of engine/Files.h (inside the
// folder only, regular files only, opened without blocking, size capped). writeText is atomic: a
// temporary file in the same folder, synced, then renamed over the old one, so a crash leaves the
// old or the new content, never a torn file. A file that exists but can't be read is never
// written over; a folder, FIFO or link out in a file's place is kept aside and the write goes on.
// Full paths only: nothing here changes the process's working directory. Removes the temporary
// files of interrupted writes of earlier runs when it loads.
#pragma once

#include "engine/Files.h"
#include "engine/Folders.h"
#include "engine/Runtime.h"
#include "engine/Timers.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class App;

namespace Module {

class library {
public:
    explicit library(App& app);
    ~library(); // writes what is pending
    library(const library&) = delete;
    library& operator=(const library&) = delete;

    // The running game's saves: from now on a file given to writeTextSoon is written at the next
    // frame's timer step, each file once with its last text and in the order of the last saves,
    // so the frame that answers a tap never waits on the disk. What is pending is written first
    // whenever anything of the documents folder is read, probed, renamed, removed or written at
    // once, and at a suspend or the exit (a signal's too); while suspended or ending, saves are
    // written at once.
    void coalesceWrites();
    // Replaces the whole content of a documents file, at once or (coalesced) soon; landed, when
    // given, hears whether the new content is in place.
    void writeTextSoon(const std::string& path, std::string text, std::function<void(bool)> landed = {});
    // Writes everything pending now.
    void flushWrites() const;
    size_t pendingWrites() const { return pending_.size(); }

    // The whole content and what stood at the path; anything but a missing file is logged. A file
    // that can't be read is not written over for the rest of the run.
    engine::files::ReadResult readFile(const std::string& path,
                                       engine::Folder folder = engine::Folder::Documents) const;
    // The whole content, or nothing when readFile finds no readable regular file.
    std::optional<std::string> readText(const std::string& path,
                                        engine::Folder folder = engine::Folder::Documents) const;
    // Replaces the whole content; creates missing folders of the path and tries once more.
    // Returns whether the new content is in place (callers may ignore it).
    bool writeText(const std::string& path, const std::string& text,
                   engine::Folder folder = engine::Folder::Documents) const;
    // The same, but the file is owner-only (0600) from the moment it exists (the player profile).
    bool writePrivateText(const std::string& path, const std::string& text,
                          engine::Folder folder = engine::Folder::Documents) const;
    // One folder level; an existing folder is no error. True when the folder exists afterwards.
    // An empty name is a programming error: "Error!: dirName is nil value".
    bool createDirectory(const std::string& name, engine::Folder folder = engine::Folder::Documents) const;
    bool existsDirectory(const std::string& name, engine::Folder folder = engine::Folder::Documents) const;
    // Removes name (inside subFolder when given) of the documents folder; true when removed.
    // An empty name is a programming error: "Error!: docName is nil value".
    bool deleteDocument(const std::string& name, const std::string& subFolder = "") const;
    // Removes the files (and empty folders) directly inside name; the folder itself stays.
    void cleanDirectory(const std::string& name, engine::Folder folder = engine::Folder::Documents) const;
    // Logs and returns the entry names of name, sorted ("." and ".." are never listed).
    std::vector<std::string> checkDirectory(const std::string& name,
                                            engine::Folder folder = engine::Folder::Documents) const;
    bool renameDocument(const std::string& oldPath, const std::string& newPath,
                        engine::Folder folder = engine::Folder::Documents) const;
    // Nothing for an empty name, else whether a regular file there opens for reading.
    std::optional<bool> checkDocument(const std::string& name, engine::Folder folder = engine::Folder::Documents) const;

    // Moves what stands at a save's path (a file that can't be decoded, a folder, a link out) aside,
    // as name + ".corrupt-" + epoch seconds, and logs it; returns the new name (empty when nothing
    // was moved).
    std::string keepAside(const std::string& path, engine::Folder folder = engine::Folder::Documents) const;

    // The full path of a path inside its folder, or nothing when the path would leave it
    // (engine::files::resolve). The resource folder is read-only for the run, so its answers are
    // kept; the documents and temporary folders are looked at anew every time (a link planted
    // there later must not lead out).
    std::optional<std::filesystem::path> resolve(const std::string& path, engine::Folder folder,
                                                 bool allowFolder = false) const;

    // Crash tests: called with the synced temporary file just before it is renamed into place.
    std::function<void(const std::filesystem::path& temp)> beforeRename;

private:
    bool write(const std::string& path, const std::string& text, engine::Folder folder, unsigned mode) const;
    engine::files::WriteResult writeOnce(const std::string& path, const std::string& text, engine::Folder folder,
                                         unsigned mode) const;

    struct Pending {
        std::string path;
        std::string text;
        std::vector<std::function<void(bool)>> landed;
    };

    App& app_;
    bool coalesce_ = false, atOnce_ = false; // atOnce_: suspended or ending
    mutable std::vector<Pending> pending_;   // in the order of their last saves
    mutable engine::TimerId flushTimer_ = 0;
    std::shared_ptr<std::function<void(const engine::SystemEvent&)>> system_;
    mutable std::set<std::string> held_; // full paths of files found unreadable this run
    // Resolved resource names (with allowFolder in front), for the resource folder kept here.
    mutable std::unordered_map<std::string, std::optional<std::filesystem::path>> resources_;
    mutable std::filesystem::path resourceRoot_;
};

} // namespace Module
