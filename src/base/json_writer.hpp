// The one writer for the JSON that melko writes itself (token, device, status, radio, cache).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/error.hpp"

namespace melko {

using OrderedJson = nlohmann::ordered_json;

enum class JsonLayout {
  Indented,  // one blank per level, members on their own lines, [] and {} kept on one line
  Compact,   // no blanks or line breaks
};

// Serialises `value` with `<`, `>`, `&`, U+2028 and U+2029 written as \u escapes and no
// trailing newline. Fails only on text that is not valid UTF-8.
Result<std::string> WriteJson(const OrderedJson& value, JsonLayout layout);

}  // namespace melko
