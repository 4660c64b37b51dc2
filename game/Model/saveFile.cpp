/*
 * Reads and writes JSON save files through the library module and picks typed fields out of
 * decoded records. Reading gives nothing for a file that is missing or unusable, and callers then
 * fall back to defaults. Contents that can't be decoded are set aside by reject(), which callers
 * also use for valid JSON of the wrong shape.
 */
#include "Model/saveFile.h"
#include "engine/data/Json.h"

#include "App.h"
#include "Module/library.h"
#include "Module/lua.h"

#include <cmath>
#include <limits>

namespace Model::saveFile {

std::optional<std::string> readText(App& app, const std::string& name) {
    using engine::files::State;
    auto file = app.require<Module::library>().readFile(name);
    switch (file.state) {
    case State::File: return std::move(file.text);
    case State::Missing: return std::nullopt;
    // Returns nothing, as for a missing file, but without reject(), so the file is not moved
    // aside.
    case State::Unreadable:
        // Maybe only for now (permissions, a failing disk): the progress in it stays where it is.
        app.print({"save file can't be read: left as it is, not saved this run", name});
        return std::nullopt;
    default: reject(app, name, engine::files::describe(file.state)); return std::nullopt;
    }
}

std::optional<nlohmann::ordered_json> read(App& app, const std::string& name) {
    auto text = readText(app, name);
    if (!text) return std::nullopt;
    auto value = engine::parseJson(*text);
    // A parse failure shows as a discarded value, which must be caught before callers test its
    // type.
    if (value.is_discarded()) {
        reject(app, name, "not JSON");
        return std::nullopt;
    }
    return value;
}

void reject(App& app, const std::string& name, const std::string& why) {
    // Kept aside rather than overwritten, so a player's progress can still be recovered by hand.
    const std::string aside = app.require<Module::library>().keepAside(name);
    app.print({"save file unreadable, starting from defaults", name, why, aside});
}

namespace {

void told(App& app, const std::string& name, bool ok) {
    if (!ok) app.print({"save file not written", name});
}

} // namespace

void write(App& app, const std::string& name, const nlohmann::ordered_json& value, std::function<void(bool)> landed) {
    auto& library = app.require<Module::library>();
    // The value is turned into text now, so later changes to it don't reach this write. The
    // callback may run after write() has returned: it owns copies of name and landed but holds app
    // by reference, so app must outlive it.
    library.writeTextSoon(name, engine::dumpJson(value), [&app, name, landed = std::move(landed)](bool ok) {
        told(app, name, ok);
        if (landed) landed(ok);
    });
}

// Gives the outcome to the caller directly, where write() reports it through landed.
bool writeNow(App& app, const std::string& name, const nlohmann::ordered_json& value) {
    const bool ok = app.require<Module::library>().writeText(name, engine::dumpJson(value));
    told(app, name, ok);
    return ok;
}

std::optional<double> number(const nlohmann::ordered_json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    auto v = lua::tonumber(*it);
    // Infinity and NaN count as absent, so callers' defaults apply and no such value enters their
    // sums.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<int> whole(const nlohmann::ordered_json& record, const char* key) {
    auto v = number(record, key);
    // 3.0 gives 3 and 3.5 gives nothing. The range test precedes the cast, which is undefined for
    // a double outside int; 2147483648 is refused.
    if (!v || *v != std::floor(*v) || std::fabs(*v) > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<bool> boolean(const nlohmann::ordered_json& record, const char* key) {
    auto it = record.find(key);
    // Null counts as absent, while a stored false is returned as a value, so value_or() replaces
    // only the former.
    if (it == record.end() || it->is_null()) return std::nullopt;
    return lua::truthy(*it);
}

std::optional<std::string> text(const nlohmann::ordered_json& record, const char* key) {
    auto it = record.find(key);
    // Numbers are not turned into text, but an empty string is returned as it is.
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace Model::saveFile
