/*
 * Keeps one value as text in a named document; each call goes to the library afresh, so nothing is
 * cached here and a changed filename takes effect with the next call.
 */
#include "Plugin/score.h"

#include "App.h"
#include "Module/library.h"
#include "Module/lua.h"

namespace Plugin {

bool score::exist() const { return app_.require<Module::library>().checkDocument(filename).value_or(false); }

bool score::save(double value) const { return save(lua::tostring(value)); }

bool score::save(const std::string& value) const { return app_.require<Module::library>().writeText(filename, value); }

std::optional<std::string> score::get() const {
    // A file that does not open is answered as nothing without trying to read it.
    if (!exist()) return std::nullopt;
    return app_.require<Module::library>().readText(filename);
}

void score::remove() const {
    if (exist()) app_.require<Module::library>().deleteDocument(filename);
}

} // namespace Plugin
