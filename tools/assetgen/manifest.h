// The asset manifest: every picture and sound the game names, with its size, its kind and what
// it shows. Read by the generator and by tests; header-only so a test needs no extra library.
// It reads manifest.json and answers lookups; it draws and writes nothing.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools::assetgen {

struct Asset {
    std::string path; // logical path as the game names it ("Images/chara/1.png", "Audio/SE/btn.mp3")
    std::string file; // file written, relative to the output folder (a sound's ".wav")
    bool isSound = false;
    std::string kind; // what draws it ("cat", "panel", "glyph", "music", "meow", ...)
    int width = 0;    // pixels (images)
    int height = 0;
    double seconds = 0;   // length (sounds)
    std::string shows;    // what it shows or sounds like, for people
    nlohmann::json entry; // the whole manifest line, parameters included
};

// A named rectangle of a picture (pixels, top-left origin) where a screen puts a text, digits
// or a hit area: the entry's "regions" and every layer that carries a "region" name.
struct Region {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

inline std::map<std::string, Region> regionsOf(const Asset& a) {
    std::map<std::string, Region> out;
    auto add = [&](const std::string& name, const nlohmann::json& r) {
        out[name] = {r.at(0).get<double>(), r.at(1).get<double>(), r.at(2).get<double>(), r.at(3).get<double>()};
    };
    if (a.entry.contains("layers"))
        for (const auto& l : a.entry["layers"])
            if (l.contains("region")) add(l["region"].get<std::string>(), l.at("rect"));
    if (a.entry.contains("regions"))
        for (auto it = a.entry["regions"].begin(); it != a.entry["regions"].end(); ++it) add(it.key(), it.value());
    return out;
}

class Manifest {
public:
    // Throws std::runtime_error naming the file and the fault.
    static Manifest load(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read manifest " + file.string());
        std::stringstream text;
        text << in.rdbuf();
        return parse(text.str(), file.string());
    }

    static Manifest parse(const std::string& text, const std::string& where = "manifest") {
        Manifest m;
        try {
            m.root_ = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) { throw std::runtime_error(where + ": " + e.what()); }
        for (const char* group : {"images", "sounds"}) {
            const bool sound = std::string_view(group) == "sounds";
            if (!m.root_.contains(group)) continue;
            for (const auto& e : m.root_[group]) {
                Asset a;
                a.entry = e;
                a.isSound = sound;
                if (!e.is_object()) throw std::runtime_error(where + ": an entry that is not an object: " + e.dump());
                a.path = e.contains("path") && e["path"].is_string() ? e["path"].get<std::string>() : "";
                a.kind = e.contains("kind") && e["kind"].is_string() ? e["kind"].get<std::string>() : "";
                a.shows = e.contains("shows") && e["shows"].is_string() ? e["shows"].get<std::string>() : "";
                if (a.path.empty() || a.kind.empty())
                    throw std::runtime_error(where + ": an entry without path or kind: " + e.dump());
                a.file = e.contains("file") && e["file"].is_string() ? e["file"].get<std::string>()
                         : sound                                     ? withExtension(a.path, ".wav")
                                                                     : a.path;
                try {
                    if (sound) {
                        a.seconds = e.value("seconds", 0.0);
                    } else {
                        const auto& size = e.at("size");
                        a.width = size.at(0).get<int>();
                        a.height = size.at(1).get<int>();
                    }
                } catch (const nlohmann::json::exception& ex) {
                    throw std::runtime_error(where + ": " + a.path + ": " + ex.what());
                }
                if (!sound && (a.width <= 0 || a.height <= 0))
                    throw std::runtime_error(where + ": bad size for " + a.path);
                if (m.index_.count(a.path)) throw std::runtime_error(where + ": listed twice: " + a.path);
                m.index_[a.path] = m.assets_.size();
                m.assets_.push_back(std::move(a));
            }
        }
        return m;
    }

    const std::vector<Asset>& assets() const { return assets_; }
    const nlohmann::json& root() const { return root_; }

    // Accepts the game's forms: "local://Images/x.png" and "Images/x.png" alike.
    const Asset* find(std::string_view logicalPath) const {
        auto it = index_.find(normalise(logicalPath));
        return it == index_.end() ? nullptr : &assets_[it->second];
    }
    bool has(std::string_view logicalPath) const { return find(logicalPath) != nullptr; }

    static std::string normalise(std::string_view path) {
        constexpr std::string_view local = "local://";
        if (path.substr(0, local.size()) == local) path.remove_prefix(local.size());
        while (path.substr(0, 2) == "./") path.remove_prefix(2);
        return std::string(path);
    }

    static std::string withExtension(const std::string& path, const std::string& ext) {
        auto slash = path.find_last_of('/');
        auto dot = path.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
        return path.substr(0, dot) + ext;
    }

private:
    nlohmann::json root_;
    std::vector<Asset> assets_;
    std::map<std::string, size_t, std::less<>> index_;
};

// The checked-in manifest, when the build tells where the sources are.
inline std::filesystem::path defaultManifestPath() {
#ifdef MIKEDAMA_SOURCE_DIR
    return std::filesystem::path(MIKEDAMA_SOURCE_DIR) / "tools" / "assetgen" / "manifest.json";
#else
    return "tools/assetgen/manifest.json";
#endif
}

// Read once, never changed afterwards.
inline const Manifest& defaultManifest() {
    static const Manifest manifest = Manifest::load(defaultManifestPath());
    return manifest;
}

// Whether the generator produces the picture or sound the game names by this path.
inline bool manifestHas(std::string_view logicalPath) { return defaultManifest().has(logicalPath); }

} // namespace tools::assetgen
