// A fresh folder under the system's temporary folder for one test, removed with everything in it
// when the TempDir goes. Nothing else: the app fixture builds on it.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& tag = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

    // Test helpers on real files: whole content (empty when missing) and whole write.
    std::string read(const std::string& relative) const;
    void write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

} // namespace testsupport
