// Checks JSON answers against the response schemas of the published OpenAPI description:
// required members present, present members of the right type, enums respected.
#pragma once

#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace melko::emulator::testing {

// What a personal application is known to get without, although the description requires it.
struct SchemaMode {
  bool personal = false;
};

class OpenApi {
 public:
  explicit OpenApi(const std::string& file);  // throws YAML::Exception

  // The JSON schema of the `status` answer of `method` on `path` (as written in the
  // description, "/playlists/{playlist_id}/items"); an undefined node when it has no content.
  // Fails the calling test (and returns undefined) when the operation or status is not described.
  YAML::Node ResponseSchema(const std::string& path, const std::string& method, int status) const;
  YAML::Node Schema(const std::string& name) const;  // components/schemas/<name>

  // Problems found, each with the JSON path where it was found; empty when the value conforms.
  std::vector<std::string> Validate(const YAML::Node& schema, const nlohmann::json& value, SchemaMode mode) const;

 private:
  YAML::Node Resolve(const YAML::Node& node, std::string* name) const;
  // The declaration of a member, in the schema itself or any of its allOf parts.
  YAML::Node Property(const YAML::Node& schema, const std::string& key) const;
  void Check(const YAML::Node& schema, const nlohmann::json& value, const std::string& where, SchemaMode mode,
             std::vector<std::string>& out) const;

  YAML::Node root_;
};

}  // namespace melko::emulator::testing
