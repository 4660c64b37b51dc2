// The one door for files the game keeps in its folders (saves, the player profile, the platform
// files): a path is relative to its folder and never leaves it (no absolute path, no "..", no
// link that points out); a read takes a regular file only (no folder, FIFO, device or socket),
// opened without blocking and without following a last link, and up to a cap. A write is whole
// and atomic: a temporary ".NAME.tmp-PID-N" beside the target, synced, renamed over it.
// A file that exists but can't be read is never written over. Nothing here logs: callers do.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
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
    unsigned mode = 0666;        // of a new file, before the umask (0600: owner-only from the start)
    long long asideEpoch = 0;    // the stamp of anything moved out of the file's place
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

// Removes the temporary files that writes of processes no longer running left in folder (a
// write interrupted by a crash or a kill); returns how many went.
size_t removeStaleTemporaries(const std::filesystem::path& folder);

} // namespace engine::files
