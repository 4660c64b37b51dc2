// The two JSON value types (nlohmann::json and the game's ordered_json), their writers and their
// readers of text, instantiated once in the engine (JsonInstances.cpp, OrderedJsonInstances.cpp)
// instead of in every file that touches a value: a file that sees these declarations emits none
// of their members.
// A build step, not an interface: the precompiled header carries it (MIKEDAMA_PCH), so a file
// never includes it; a file that doesn't see it instantiates what it uses, as usual.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The instances for value type J besides J's own class: declared with EXTERN = extern, made
// with EXTERN empty. Text is read from a `const char*` range (a string_view, a literal) or a
// std::string.
#define MIKEDAMA_JSON_INSTANCES(EXTERN, J)                                                              \
    EXTERN template class nlohmann::detail::serializer<J>;                                               \
    EXTERN template class nlohmann::detail::json_sax_dom_parser<J>;                                      \
    EXTERN template class nlohmann::detail::json_sax_dom_callback_parser<J>;                             \
    EXTERN template class nlohmann::detail::lexer<J, nlohmann::detail::iterator_input_adapter<const char*>>; \
    EXTERN template class nlohmann::detail::parser<J, nlohmann::detail::iterator_input_adapter<const char*>>; \
    EXTERN template class nlohmann::detail::lexer<                                                       \
        J, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;                       \
    EXTERN template class nlohmann::detail::parser<                                                      \
        J, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;

extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
MIKEDAMA_JSON_INSTANCES(extern, nlohmann::json)
MIKEDAMA_JSON_INSTANCES(extern, nlohmann::ordered_json)
