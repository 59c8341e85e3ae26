/*
 * Decodes and encodes the small objects that other records embed, images and follower counts, and
 * looks up the Spotify link in a link map.
 */
#include "spotify/records/common.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

std::string SpotifyLink(const std::optional<ExternalUrls>& urls) {
  if (!urls) return {};
  // Uses find because the map is const and operator[] would need to insert a missing key.
  const auto it = urls->find("spotify");
  return it == urls->end() ? std::string() : it->second;
}

void from_json(const nlohmann::json& j, Image& out) {
  const json_reader::ObjectReader r(j);
  r("url", out.url);
  r("height", out.height);
  r("width", out.width);
}

void from_json(const nlohmann::json& j, Followers& out) {
  const json_reader::ObjectReader r(j);
  r("href", out.href);
  r("total", out.total);
}

// A size that was absent is written as 0, so after reading it back it is a known 0 and no longer
// absent.
OrderedJson EncodeImage(const Image& image) {
  OrderedJson out = OrderedJson::object();
  out["height"] = json_encode::NumberOrZero(image.height);
  out["width"] = json_encode::NumberOrZero(image.width);
  out["url"] = image.url;
  return out;
}

// An absent total likewise becomes 0, while href goes through ValueOrNull.
OrderedJson EncodeFollowers(const Followers& followers) {
  OrderedJson out = OrderedJson::object();
  out["href"] = json_encode::ValueOrNull(followers.href);
  out["total"] = json_encode::NumberOrZero(followers.total);
  return out;
}

}  // namespace melko::spotify
