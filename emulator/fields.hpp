// The `fields` filter of playlist reads: "name,items.total,items(added_at,item(uri,name))";
// a leading "!" excludes the listed members instead.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace melko::emulator {

// `value` with only the selected members; nullopt when the filter does not parse.
std::optional<nlohmann::json> FilterFields(const nlohmann::json& value, const std::string& fields);

}  // namespace melko::emulator
