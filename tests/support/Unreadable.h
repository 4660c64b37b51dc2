// Files the game can't read, for tests of what it does then. A mode of 000 stops every user but
// root; when the tests run as root, the process also takes the effective user "nobody" for the
// guard's life, so the game really can't read them. The folders named stay writable for it.
#pragma once

#include <filesystem>
#include <vector>

namespace testsupport {

class Unreadable {
public:
    Unreadable(std::vector<std::filesystem::path> files, std::vector<std::filesystem::path> writableFolders);
    ~Unreadable(); // the files readable again (0600), the user given back
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

    // False when the files could still be read (root that could not become "nobody").
    bool active() const { return active_; }

private:
    std::vector<std::filesystem::path> files_;
    bool dropped_ = false;
    bool active_ = false;
};

} // namespace testsupport
