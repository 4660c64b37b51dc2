// Every picture and sound the game's code names must be one the generator draws: a name in the
// code that the manifest lacks would show nothing (or stay silent) in the game.
#include "tools/assetgen/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The quoted file names in the game's sources, comments left out.
std::set<std::string> namedInCode() {
    std::set<std::string> names;
    const std::regex literal(R"re("([A-Za-z0-9_/.\-]+\.(png|jpg|mp3|wav))")re");
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(MIKEDAMA_SOURCE_DIR) / "game")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            auto comment = line.find("//");
            std::string code = comment == std::string::npos ? line : line.substr(0, comment);
            for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it)
                names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(AssetNames, EveryNameTheGameUsesIsDrawnOrSynthesised) {
    const auto& manifest = tools::assetgen::defaultManifest();
    // Names are written whole, or under the folder constants (ImgDir, AudioDir, SEDir, cat voices).
    const char* prefixes[] = {"", "Images/", "Audio/", "Audio/SE/", "Audio/cat/", "Plugin/murmura/Images/"};
    // Names that are no picture of ours: the file name a post's picture is uploaded under.
    const std::set<std::string> notAssets = {"Picture.jpg"};
    // Tails of names built from an id ("chara/normal/" + id + ".png", "stages/background/" + id + "-1.png").
    const std::regex fragment(R"(-?[0-9]+\.(png|jpg))");
    auto names = namedInCode();
    ASSERT_GT(names.size(), 40u) << "the scan found the game's names";
    for (const auto& name : names) {
        if (std::regex_match(name, fragment) || notAssets.count(name)) continue;
        // The game server's own pictures, under its base ("images/review.jpg"), are no assets.
        if (name.rfind("images/", 0) == 0) continue;
        bool found = false;
        for (const char* p : prefixes) found = found || manifest.has(std::string(p) + name);
        EXPECT_TRUE(found) << name << " is named in the game but not in tools/assetgen/manifest.json";
    }
}

} // namespace
