// The one instantiation of nlohmann::json that JsonInstances.h declares (ordered_json has a file
// of its own: each takes some seconds to compile, and the engine's other files wait for neither).
#include "engine/data/JsonInstances.h"

template class nlohmann::basic_json<>;
MIKEDAMA_JSON_INSTANCES(, nlohmann::json)
