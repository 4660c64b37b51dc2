// Fuzz target: any bytes as a save file in the documents folder, through the models' save reader
// and its field readers. Nothing may crash; a file that does not decode is kept aside (no longer
// under its name), one that decodes is a value the depth bound allows.
#include "App.h"
#include "Model/saveFile.h"
#include "game/Module/module_app.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

int depthOf(const nlohmann::ordered_json& v) {
    int deepest = 0;
    if (v.is_structured())
        for (const auto& e : v) deepest = std::max(deepest, depthOf(e));
    return v.is_structured() ? deepest + 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One game for the whole run; each input is one more save file.
    static ModuleApp h({{"debug", false}, {"device_id", "fuzz"}});
    const auto documents = h.dir / "documents";
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);
    const char* name = "scoreData.json";
    std::ofstream(documents / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    auto saved = Model::saveFile::read(*h.app, name);
    if (!saved) {
        if (std::filesystem::exists(documents / name)) std::abort(); // an unreadable save stays in place
        return 0;
    }
    if (depthOf(*saved) > 64) std::abort();
    if (saved->is_object())
        for (const auto& [key, value] : saved->items()) {
            Model::saveFile::number(*saved, key.c_str());
            Model::saveFile::whole(*saved, key.c_str());
            Model::saveFile::boolean(*saved, key.c_str());
            Model::saveFile::text(*saved, key.c_str());
        }
    return 0;
}
