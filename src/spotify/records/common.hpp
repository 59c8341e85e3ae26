// Pieces shared by many Spotify objects: link maps, images, follower counts.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/json_writer.hpp"

namespace melko::spotify {

// Service name to address ("spotify" -> "https://open.spotify.com/..."), kept sorted.
using ExternalUrls = std::map<std::string, std::string>;
// Identifier kind to value ("isrc", "ean", "upc"), kept sorted.
using ExternalIds = std::map<std::string, std::string>;

// An image; height and width are null for many playlist images.
struct Image {
  static constexpr std::string_view kJsonName = "image";
  std::string url;
  std::optional<int> height;
  std::optional<int> width;
};

// Follower count; the service no longer sends it to every app.
struct Followers {
  static constexpr std::string_view kJsonName = "followers";
  std::optional<std::string> href;
  std::optional<std::int64_t> total;
};

// The "spotify" entry of a link map, or "" when the map or the entry is missing.
std::string SpotifyLink(const std::optional<ExternalUrls>& urls);
// The "spotify" link of any record that carries external_urls.
template <class R>
requires requires(const R& r) { r.external_urls; }
std::string SpotifyLink(const R& record) { return SpotifyLink(record.external_urls); }

void from_json(const nlohmann::json& j, Image& out);
void from_json(const nlohmann::json& j, Followers& out);

// Image as height, width, url; absent sizes as 0.
OrderedJson EncodeImage(const Image& image);
// Followers as href, total.
OrderedJson EncodeFollowers(const Followers& followers);

}  // namespace melko::spotify
