// nlohmann's two document types, compiled once for every file that includes
// wirecodec.h (which declares them extern).

#include <nlohmann/json.hpp>

template class nlohmann::basic_json<>;
template class nlohmann::basic_json<nlohmann::ordered_map>;
