// The two JSON value types (nlohmann::json and the game's ordered_json) and their writers,
// instantiated once in the engine (JsonInstances.cpp, OrderedJsonInstances.cpp) instead of in
// every file that touches a value: a file that sees these declarations emits none of their members.
// A build step, not an interface: the precompiled header carries it (MIKEDAMA_PCH), so a file
// never includes it; a file that doesn't see it instantiates what it uses, as usual.
#pragma once

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template class nlohmann::detail::serializer<nlohmann::json>;
extern template class nlohmann::detail::serializer<nlohmann::ordered_json>;
