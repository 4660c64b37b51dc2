// What the headless benchmarks share: a game in a fresh temporary folder at a tutorial step, on
// the built pictures and sounds, and the play field alone with the cat cap raised.
#pragma once

#include "App.h"
#include "Controller/game.h"
#include "Controller/sound.h"
#include "View/charaView.h"
#include "View/headerView.h"
#include "engine/Engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bench {

// Tutorial step 2: the scene's own timer drops no cats and no visitor comes; 4: a player past
// the tutorial, whose field taps and produces as anyone's.
inline AppConfig configFor(const std::filesystem::path& dir, int tutorialStep) {
    std::filesystem::remove_all(dir);
    for (const char* sub : {"documents", "temporary"}) std::filesystem::create_directories(dir / sub);
    std::ofstream(dir / "documents" / "tutorial.json") << tutorialStep;
    AppConfig config;
    config.engine.headless = true;
    config.engine.folders = {dir / "documents", std::filesystem::path(MIKEDAMA_BUILD_DIR) / "assets",
                             dir / "temporary"};
    config.engine.wallStart = 1700000000;
    config.settings.set("seed", 1);
    return config;
}

// The game scene with its header, room for cats + 8 falling cats at once.
inline void openField(App& app, size_t cats) {
    auto& e = app.engine();
    app.require<Controller::sound>();
    app.require<View::headerView>().create();
    e.physics.start();
    Controller::game::registerScene(app);
    e.scenes.gotoScene(Controller::game::sceneName);
    e.advance(0);
    app.require<View::charaView>().cap = std::max<size_t>(View::charaView::limit, cats + 8);
}

} // namespace bench
