// Cats drawn by code: one look (fur colours, pattern, eyes, ears, accessories) read from the
// manifest, drawn in any pose into any box, as flat outlined shapes in the game's palette.
// Also the upright visitors and friends, who share the cats' heads and faces.
#pragma once

#include "Canvas.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tools::assetgen {

struct CatLook {
    Color fur{1, 0.8, 0.6};
    Color fur2{0.85, 0.55, 0.3}; // stripes, spots, points, patches
    Color fur3{0.23, 0.2, 0.2};  // the third colour of a calico
    Color white{1, 0.99, 0.97};  // belly, muzzle, socks
    Color innerEar{1, 0.7, 0.75};
    Color nose{0.98, 0.55, 0.62};
    Color eye{0.25, 0.2, 0.2};   // iris
    Color acc{0.95, 0.35, 0.45}; // accessory colours
    Color acc2{1, 0.85, 0.3};
    Color tailTip{0, 0, 0, 0}; // alpha 0: none; "rainbow" sets rainbowTip
    bool rainbowTip = false;
    std::string pattern = "solid"; // solid, tabby, calico, spots, points, tuxedo, hachiware, socks, galaxy
    std::string eyes = "round";    // round, iris, happy, sleepy, sharp
    std::string ears = "up";       // up, fold
    bool belly = false;            // a white chest and belly
    bool muzzle = false;           // a white muzzle
    bool socks = false;            // white paws
    bool fluffy = false;
    bool blush = true;
    double bodyScale = 1;
    std::vector<std::string> accessories; // glasses, ribbon, collar, bigbell, tiara, crown, halo, ninja,
                                          // scarf, bandana, headband, tie, bowtie, monocle, pearls,
                                          // moon, marks, sparkles, scar
    bool silhouette = false;              // a locked cat: one grey shape, no face
    uint64_t seed = 1;

    static CatLook of(const nlohmann::json& look, const std::string& name);
};

enum class CatPose { Normal, Move, Surprised, Hit, Sit };
CatPose catPoseOf(const std::string& name); // "normal", "move", "surprised", "hit", "sit"

// The cat fills the box's largest centred square; the box's bottom is its ground.
void drawCat(cairo_t* cr, const Rect& box, const CatLook& look, CatPose pose, bool mirror = false);

// Upright characters: the mischievous cats and the friends.
struct CharacterLook {
    CatLook cat;
    std::string costume; // reporter1, reporter2, idol1, idol2, producer, fan
    Color cloth{0.4, 0.5, 0.7};
    Color cloth2{0.95, 0.85, 0.4};
    static CharacterLook of(const nlohmann::json& look, const std::string& name);
};
enum class CharacterFrame { Walk1, Walk2, Attack, Punched };
CharacterFrame characterFrameOf(const std::string& name); // "walk1", "walk2", "attack", "punched"
void drawCharacter(cairo_t* cr, const Rect& box, const CharacterLook& look, CharacterFrame frame);

// A cat head alone (icons, coins, logos), facing the viewer, filling the box.
void drawCatHead(cairo_t* cr, const Rect& box, const CatLook& look, const std::string& expression = "");

} // namespace tools::assetgen
