// What the headless benchmarks share: a game in a fresh temporary folder at a tutorial step, on
// the built pictures and sounds, and the play field alone with the cat cap raised.
#pragma once

#include "App.h"
#include "engine/Engine.h"
#include "Controller/game.h"
#include "Module/sound.h"
#include "View/charaView.h"
#include "View/headerView.h"
#include "support/AppOnFolders.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bench {

using steady = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60;         // one frame at 60 fps
constexpr double kCatLifeMs = 400 + 1600 + 5400; // a falling cat's drop-in, fall and walk

inline double ms(steady::time_point a, steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Tutorial step 2: the scene's own timer drops no cats and no visitor comes; 4: a player past
// the tutorial, whose field taps and produces as anyone's.
inline AppConfig configFor(const std::filesystem::path& dir, int tutorialStep) {
    std::filesystem::remove_all(dir);
    AppConfig config = testsupport::appOnFolders(dir, {.builtAssets = true});
    std::ofstream(dir / "documents" / "tutorial.json") << tutorialStep;
    config.settings.set("seed", 1);
    return config;
}

// The game scene with its header, room for cats + 8 falling cats at once.
inline void openField(App& app, size_t cats) {
    auto& e = app.engine();
    app.require<Module::sound>();
    app.require<View::headerView>().create();
    e.physics.start();
    Controller::game::registerScene(app);
    e.scenes.gotoScene(Controller::game::sceneName);
    e.advance(0);
    app.require<View::charaView>().cap = std::max<size_t>(View::charaView::limit, cats + 8);
}

// The value below which a share p of v lies (0 for none).
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

} // namespace bench
