// The one door for files the game keeps in its folders (saves, the player profile, the platform
// files): a path is relative to its folder and never leaves it (no absolute path, no "..", no
// link that points out); a read takes a regular file only (no folder, FIFO, device or socket),
// opened without blocking and without following a last link, and up to a cap. A write is whole
// and atomic: a temporary ".NAME.tmp-PID-RANDOM" beside the target, synced, renamed over it.
// A file that exists but can't be read is never written over. Nothing here logs: callers do.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine::files {

// Saves are a few kilobytes; a file far beyond that is not one of ours.
constexpr size_t kMaxBytes = size_t{1} << 20;

// What stands at a path of a folder.
enum class State {
    File,       // a regular file inside the folder that opens for reading
    Missing,    // nothing there (a link inside the folder to nothing counts as nothing)
    Outside,    // the path or a link at it leads out of the folder
    NotAFile,   // a folder, FIFO, device or socket
    Unreadable, // a regular file that can't be opened or read (permissions, I/O error)
    TooLarge,   // a regular file longer than the cap (reads only)
};
const char* describe(State s);

struct ReadResult {
    State state = State::Missing;
    std::string text; // the whole content when state is File
};

// The full path of relative inside root, or nothing when the path would leave it: an absolute
// path, a ".." part, or a symbolic link (anywhere along it, dangling ones too) that points out.
// The empty path names the folder itself only when allowFolder is true.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& root, const std::string& relative,
                                             bool allowFolder = false);

// The whole content of a regular file, at most maxBytes long.
ReadResult read(const std::filesystem::path& root, const std::string& relative, size_t maxBytes = kMaxBytes);
// What read would find, without reading (TooLarge is never given).
State probe(const std::filesystem::path& root, const std::string& relative);

// Moves whatever stands at relative (file, folder, link, FIFO) aside, within its folder, as
// relative + ".corrupt-" + epochSeconds (then "-2", "-3" … in the same second). A link is moved
// itself, never what it points to. The new relative name, or empty when nothing was moved.
std::string keepAside(const std::filesystem::path& root, const std::string& relative, long long epochSeconds);

struct WriteSetup {
    unsigned mode = 0666;     // of a new file, before the umask (0600: owner-only from the start)
    long long asideEpoch = 0; // the stamp of anything moved out of the file's place
    // Crash tests: called with the synced temporary file just before it is renamed into place.
    std::function<void(const std::filesystem::path& temp)> beforeRename;
};

enum class WriteResult {
    Written,
    Outside, // the path leaves its folder: nothing written
    Held,    // a file that can't be read stands there: left as it is, nothing written
    Failed,  // the new content is not in place (the folder is missing, full, read-only …)
};

// Replaces the whole content. Anything but a regular file in the file's place (a folder, a FIFO,
// a device, a link out of the folder) is first kept aside as by keepAside, so saving goes on;
// aside, when given, receives its new name.
WriteResult write(const std::filesystem::path& root, const std::string& relative, const std::string& text,
                  const WriteSetup& setup = {}, std::string* aside = nullptr);

// Creates one folder level inside root; true when it is a folder afterwards.
bool makeFolder(const std::filesystem::path& root, const std::string& relative);

// A new, empty file for writing in folder, under a name no one can guess or plant beforehand
// (".BASE.tmp-PID-RANDOM"): created exclusively, never through a link. Its open descriptor and
// path, or nothing (errno tells why). Stale ones are found by removeStaleTemporaries.
struct NewFile {
    int fd = -1;
    std::filesystem::path path;
};
std::optional<NewFile> createTemporary(const std::filesystem::path& folder, const std::string& base,
                                       unsigned mode = 0666);

// An advisory lock (flock) on the file NAME in a folder, held while the object lives; the kernel
// lets go of it when the process ends in any way, so a crash never leaves a folder locked.
class FolderLock {
public:
    enum class Result { Taken, Busy, Failed };
    // Busy when another process holds it; Failed (error says why) when it can't be made. Anything
    // but a regular file at NAME (a link, folder or FIFO) is kept aside as by keepAside first.
    static Result take(const std::filesystem::path& folder, const std::string& name, long long asideEpoch,
                       std::unique_ptr<FolderLock>& lock, std::string& error);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Makes folder/NAME a real folder: anything else standing there (a file, FIFO, link, dangling
// or not) is kept aside as by keepAside, then the folder is made. False when it can't be.
bool makeRealFolder(const std::filesystem::path& folder, const std::string& name, long long asideEpoch);

// Removes the temporary files that writes of processes no longer running left in folder (a
// write interrupted by a crash or a kill); returns how many went.
size_t removeStaleTemporaries(const std::filesystem::path& folder);

} // namespace engine::files
