#include "base/json_writer.hpp"

namespace melko {
namespace {

// Escapes the characters that must never appear raw in melko's JSON. They can only occur
// inside strings of the dumped text, so a plain scan of the text is enough.
std::string EscapeHtmlAndSeparators(const std::string& dumped) {
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const char c = dumped[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < dumped.size() && dumped[i + 1] == '\x80' &&
               (dumped[i + 2] == '\xA8' || dumped[i + 2] == '\xA9')) {
      out += dumped[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Result<std::string> WriteJson(const OrderedJson& value, JsonLayout layout) {
  try {
    const int indent = layout == JsonLayout::Indented ? 1 : -1;
    return EscapeHtmlAndSeparators(value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict));
  } catch (const nlohmann::json::exception& e) {
    return Error(std::string("json: ") + e.what());
  }
}

}  // namespace melko
