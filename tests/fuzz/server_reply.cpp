// Fuzz target: any bytes as a status-200 answer of the game server, through the request layer's
// reply keys and the player model's reply handler. Nothing may crash, and whatever is stored as
// the player's profile must be a usable one.
#include "App.h"
#include "Model/userModel.h"
#include "Module/library.h"
#include "Module/network.h"
#include "game/Module/module_app.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// One game for the whole run (its remote popups not shown); each input is one more reply to it.
struct Harness : ModuleApp {
    Harness() : ModuleApp({{"debug", false}, {"device_id", "fuzz"}}) {
        app->require<Module::network>().showRemotePopup = [](const std::string&) {};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    std::string reply(reinterpret_cast<const char*>(data), size);
    h.app->require<Module::network>().applyReplyKeys(reply);
    h.app->require<Model::userModel>().initListener(reply);
    if (auto stored = h.app->require<Module::library>().readText(h.app->g.userInfoDataFile)) {
        auto profile = nlohmann::ordered_json::parse(*stored, nullptr, false);
        if (!Model::userModel::usable(profile)) std::abort();
    }
    return 0;
}
