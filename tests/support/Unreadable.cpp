/*
 * Takes the read permission from the files, gives up root where needed, and then tries to open
 * each file to learn whether that worked. The destructor undoes this in reverse, the user before
 * the modes.
 */
#include "support/Unreadable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

bool readable(const fs::path& file) {
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

} // namespace

Unreadable::Unreadable(std::vector<fs::path> files, std::vector<fs::path> writableFolders) : files_(std::move(files)) {
    for (const auto& f : files_) ::chmod(f.c_str(), 0);
    if (::geteuid() == 0) {
        const fs::path tmp = fs::temp_directory_path();
        for (const auto& folder : writableFolders) {
            ::chmod(folder.c_str(), 0777);
            // "nobody" must get through the test's own folders to reach it.
            for (fs::path up = folder.parent_path(); up.has_relative_path() && up != tmp; up = up.parent_path())
                ::chmod(up.c_str(), 0755);
        }
        dropped_ = true; // given back in any case, whichever of the two went through
        // The group goes first, because without root's rights the process could no longer change
        // it.
        if (::setegid(kNobody) == 0) (void)!::seteuid(kNobody);
    }
    active_ = true;
    for (const auto& f : files_)
        if (readable(f)) active_ = false;
}

Unreadable::~Unreadable() {
    // The user comes back first, since restoring the group needs root again.
    if (dropped_) {
        (void)!::seteuid(0);
        (void)!::setegid(0);
    }
    for (const auto& f : files_) ::chmod(f.c_str(), 0600);
}

} // namespace testsupport
