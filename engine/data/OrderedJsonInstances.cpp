// The one instantiation of the game's ordered_json that JsonInstances.h declares.
#include "engine/data/JsonInstances.h"

template class nlohmann::basic_json<nlohmann::ordered_map>;
MIKEDAMA_JSON_INSTANCES(, nlohmann::ordered_json)
