// The three folders a game sees: documents (saves), resource (read-only assets) and temporary
// (the download cache). Paths handed around the game are relative to one of them.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

enum class Folder { Documents, Resource, Temporary };

struct Folders {
    std::filesystem::path documents;
    std::filesystem::path resource;
    std::filesystem::path temporary;

    const std::filesystem::path& root(Folder f) const {
        switch (f) {
        case Folder::Resource: return resource;
        case Folder::Temporary: return temporary;
        default: return documents;
        }
    }
    // Full path of a relative path inside a folder (no checks; see Files for safe resolution).
    std::filesystem::path path(const std::string& relative, Folder f = Folder::Documents) const {
        return root(f) / relative;
    }
};

} // namespace engine
