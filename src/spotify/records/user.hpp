// Users: the logged-in user (GET me) and the short user records of playlist owners and of
// whoever added a playlist item.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/common.hpp"

namespace melko::spotify {

// The answer of GET me. country, email, product and followers are missing for apps the
// service restricts; account_id is new and missing in older answers.
struct PrivateUser {
  static constexpr std::string_view kJsonName = "private_user";
  std::optional<std::string> account_id;
  std::optional<std::string> country;
  std::optional<std::string> display_name;
  std::optional<std::string> email;
  std::optional<ExternalUrls> external_urls;
  std::optional<Followers> followers;
  std::string href;
  std::string id;
  std::optional<std::vector<Image>> images;
  std::optional<std::string> product;
  std::string type;
  std::string uri;
};

// A playlist's owner or an item's adder (the adder carries no display_name).
struct PlaylistUser {
  static constexpr std::string_view kJsonName = "playlist_user";
  std::optional<std::string> display_name;
  std::optional<ExternalUrls> external_urls;
  std::string href;
  std::string id;
  std::string type;
  std::string uri;
};

void from_json(const nlohmann::json& j, PrivateUser& out);
void from_json(const nlohmann::json& j, PlaylistUser& out);

// User as display_name, external_urls, href, id, type, uri; absent members null.
OrderedJson EncodePlaylistUser(const PlaylistUser& user);

}  // namespace melko::spotify
