/*
 * Validates a JSON value against an OpenAPI description that the constructor loads once from YAML.
 * A caller looks up a schema, by component name or by path, method and status, and passes it to
 * Validate, which starts the recursive Check at the path "$". Check follows references through
 * Resolve, then descends into combined schemas, object members and array elements, extending the
 * path as it goes. Problems gather in one list, so a single run can report several.
 */
#include "openapi_schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace melko::emulator::testing {
namespace {

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // the bytes of UTF-8 text can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The reference lists these as removed for personal applications although the description
// still requires them (besides the members it marks deprecated).
const std::set<std::string> kLeftOutForPersonal = {"album_group"};

// Lets prose stand in for a missing nullable flag: a description containing "null" in upper or
// lower case counts, so "Nullable" matches too.
bool MentionsNull(const YAML::Node& n) {
  const YAML::Node d = n["description"];
  return d && d.IsScalar() && Lower(d.as<std::string>()).find("null") != std::string::npos;
}

bool Flag(const YAML::Node& n, const char* key) {
  const YAML::Node v = n[key];
  // Compares the scalar's text, so only the spelling "true" sets a flag. The scalar test comes
  // first because as<std::string>() throws on a map or list.
  return v && v.IsScalar() && v.as<std::string>() == "true";
}

bool TypeMatches(const std::string& type, const nlohmann::json& v) {
  if (type == "string") return v.is_string();
  // Goes by how the JSON number is stored: 3 passes as integer and as number, while 3.0 is a float
  // and passes only as number.
  if (type == "integer") return v.is_number_integer();
  if (type == "number") return v.is_number();
  if (type == "boolean") return v.is_boolean();
  if (type == "array") return v.is_array();
  if (type == "object") return v.is_object();
  // A type name not listed above is accepted, so it yields no problem.
  return true;
}

}  // namespace

OpenApi::OpenApi(const std::string& file) : root_(YAML::LoadFile(file)) {}

YAML::Node OpenApi::Schema(const std::string& name) const {
  const YAML::Node& root = root_;
  return root["components"]["schemas"][name];
}

YAML::Node OpenApi::Resolve(const YAML::Node& node, std::string* name) const {
  YAML::Node n = node;
  // The hop limit ends a chain of references that leads back to itself. IsMap must be tested
  // before the lookup, since indexing a scalar throws.
  for (int depth = 0; depth < 20 && n.IsMap() && n["$ref"]; ++depth) {
    const std::string ref = n["$ref"].as<std::string>();  // "#/components/<kind>/<name>"
    const auto last = ref.rfind('/');
    const auto kind_start = std::string("#/components/").size();
    // For "#/components/schemas/TrackObject" the prefix is 13 characters and the last slash is at
    // 20, so kind is the 7 characters "schemas" and the rest is "TrackObject".
    const std::string kind = ref.substr(kind_start, last - kind_start);
    if (name != nullptr && kind == "schemas") *name = ref.substr(last + 1);
    const YAML::Node& root = root_;
    n = root["components"][kind][ref.substr(last + 1)];
  }
  return n;
}

YAML::Node OpenApi::ResponseSchema(const std::string& path, const std::string& method, int status) const {
  const YAML::Node& root = root_;
  const YAML::Node op = root["paths"][path][method];
  if (!op) {
    ADD_FAILURE() << "the description has no " << method << " " << path;
    return YAML::Node(YAML::NodeType::Undefined);
  }
  const YAML::Node answer = op["responses"][std::to_string(status)];
  if (!answer) {
    ADD_FAILURE() << "the description has no " << status << " answer for " << method << " " << path;
    return YAML::Node(YAML::NodeType::Undefined);
  }
  // An answer may itself be a reference into the components, so it is resolved before its content
  // is read.
  const YAML::Node resolved = Resolve(answer, nullptr);
  const YAML::Node content = resolved["content"];
  if (!content) return YAML::Node(YAML::NodeType::Undefined);
  return content["application/json"]["schema"];
}

std::vector<std::string> OpenApi::Validate(const YAML::Node& schema, const nlohmann::json& value,
                                           SchemaMode mode) const {
  std::vector<std::string> out;
  Check(schema, value, "$", mode, out);
  return out;
}

YAML::Node OpenApi::Property(const YAML::Node& schema, const std::string& key) const {
  const YAML::Node s = Resolve(schema, nullptr);
  if (const YAML::Node properties = s["properties"]; properties && properties[key]) return properties[key];
  if (const YAML::Node all = s["allOf"]) {
    for (const auto& part : all) {
      if (const YAML::Node found = Property(part, key)) return found;
    }
  }
  // Undefined has to be asked for: a default-constructed node is Null, which tests true and would
  // look like a declaration to the callers.
  return YAML::Node(YAML::NodeType::Undefined);
}

void OpenApi::Check(const YAML::Node& schema_node, const nlohmann::json& value, const std::string& where,
                    SchemaMode mode, std::vector<std::string>& out) const {
  std::string name;
  const YAML::Node s = Resolve(schema_node, &name);
  if (!s || !s.IsMap()) return;
  // Null is settled before the type test, which would otherwise reject a null that the schema
  // allows.
  if (value.is_null()) {
    const bool allowed = Flag(schema_node, "nullable") || Flag(s, "nullable") || MentionsNull(schema_node) ||
                         MentionsNull(s) ||
                         // Spotify's own playlists come back as null entries for a personal application.
                         (mode.personal && name == "SimplifiedPlaylistObject");
    if (!allowed) out.push_back(where + ": null where " + (name.empty() ? "a value" : name) + " is expected");
    return;
  }
  if (const YAML::Node all = s["allOf"]) {
    // Each part sees the whole value at the same path, and the schema's own rules below still
    // apply afterwards.
    for (const auto& part : all) Check(part, value, where, mode, out);
  }
  if (const YAML::Node one = s["oneOf"]) {
    std::vector<std::string> first;
    bool matched = false;
    for (const auto& alternative : one) {
      // Each alternative gets its own list, so the problems of a rejected one don't reach out when
      // another fits. If none fits, only those of the first alternative are reported.
      std::vector<std::string> problems;
      Check(alternative, value, where, mode, problems);
      if (problems.empty()) {
        matched = true;
        break;
      }
      if (first.empty()) first = problems;
    }
    if (!matched) out.insert(out.end(), first.begin(), first.end());
  }
  if (const YAML::Node type = s["type"]) {
    const std::string t = type.as<std::string>();
    if (!TypeMatches(t, value)) {
      out.push_back(where + ": " + value.type_name() + " where " + t + " is expected");
      // The enum, member and element rules make no sense for a value of the wrong type, so one
      // problem is enough.
      return;
    }
  }
  if (const YAML::Node values = s["enum"]; values && value.is_string()) {
    bool found = false;
    for (const auto& e : values) found = found || e.as<std::string>() == value.get<std::string>();
    if (!found) out.push_back(where + ": \"" + value.get<std::string>() + "\" is not among the allowed values");
  }
  if (value.is_object()) {
    const YAML::Node properties = s["properties"];
    if (const YAML::Node required = s["required"]) {
      for (const auto& r : required) {
        const std::string key = r.as<std::string>();
        if (value.contains(key)) continue;
        // Looked up through Property so that a deprecated mark inside an allOf part is found as
        // well. A key declared nowhere counts as not deprecated.
        const YAML::Node declared = Property(s, key);
        const bool deprecated = declared && Flag(declared, "deprecated");
        if (mode.personal && (deprecated || kLeftOutForPersonal.count(key) > 0)) continue;
        out.push_back(where + ": required member \"" + key + "\" is missing");
      }
    }
    if (properties) {
      for (const auto& [key, member] : value.items()) {
        // Members the schema doesn't declare are passed over without a problem.
        if (const YAML::Node p = properties[key]) Check(p, member, where + "." + key, mode, out);
      }
    }
  }
  if (value.is_array()) {
    if (const YAML::Node items = s["items"]) {
      for (std::size_t i = 0; i < value.size(); ++i)
        Check(items, value[i], where + "[" + std::to_string(i) + "]", mode, out);
    }
  }
}

}  // namespace melko::emulator::testing
