// The table of painters by kind and the look lookup they share.
// Nothing is registered at run time: the table is a constant.
#include "Painters.h"

#include <map>
#include <stdexcept>

namespace tools::assetgen {

namespace {

const std::map<std::string, Painter>& table() {
    static const std::map<std::string, Painter> painters = {
        {"cat", paintCat},
        {"catGroup", paintCatGroup},
        {"catLocked", paintCatLocked},
        {"character", paintCharacter},
        {"prop", paintProp},
        {"badge", paintBadge},
        {"glyph", paintGlyph},
        {"scene", paintScene},
        {"panel", paintPanel},
    };
    return painters;
}

} // namespace

void paintImage(const PaintContext& ctx) {
    auto it = table().find(ctx.asset.kind);
    if (it == table().end()) throw std::runtime_error("no painter for kind " + ctx.asset.kind);
    it->second(ctx);
}

bool hasPainter(const std::string& kind) { return table().count(kind) > 0; }

const nlohmann::json& lookOf(const nlohmann::json& root, const std::string& group, const std::string& name) {
    const auto& looks = root.at("looks");
    if (!looks.contains(group) || !looks[group].contains(name))
        throw std::runtime_error("no look " + group + "/" + name + " in the manifest");
    return looks[group][name];
}

} // namespace tools::assetgen
