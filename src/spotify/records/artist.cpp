/*
 * Reads artist records from the service's JSON and writes the simplified form in the status
 * layout. The full Artist extends SimplifiedArtist, so both decoders go through one helper for the
 * members they share. The encoder also serves as the element writer for the artist lists of
 * albums.
 */
#include "spotify/records/artist.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {
namespace {

void ReadSimplifiedArtist(const json_reader::ObjectReader& r, SimplifiedArtist& out) {
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("name", out.name);
  r("type", out.type);
  r("uri", out.uri);
}

}  // namespace

// Returns a copy of the base part; followers, genres, images and popularity are dropped.
SimplifiedArtist Simplified(const Artist& artist) { return static_cast<const SimplifiedArtist&>(artist); }

std::string FirstArtistName(const std::optional<std::vector<SimplifiedArtist>>& artists) {
  // Both tests are needed before front(), which is undefined on an empty vector. A first artist
  // whose name is empty gives the same "" as no artist.
  if (!artists || artists->empty()) return {};
  return artists->front().name;
}

void from_json(const nlohmann::json& j, SimplifiedArtist& out) {
  const json_reader::ObjectReader r(j);
  ReadSimplifiedArtist(r, out);
}

void from_json(const nlohmann::json& j, Artist& out) {
  const json_reader::ObjectReader r(j);
  ReadSimplifiedArtist(r, out);
  r("followers", out.followers);
  r("genres", out.genres);
  r("images", out.images);
  r("popularity", out.popularity);
}

void from_json(const nlohmann::json& j, FollowedArtists& out) {
  const json_reader::ObjectReader r(j);
  // The page sits one level down, under "artists", and is not the answer's top level.
  r("artists", out.artists);
}

// The type is not written, so it is lost when an artist is read back from this layout.
OrderedJson EncodeSimplifiedArtist(const SimplifiedArtist& artist) {
  OrderedJson out = OrderedJson::object();
  out["name"] = artist.name;
  out["id"] = json_encode::TextOrEmpty(artist.id);
  out["uri"] = artist.uri;
  out["href"] = json_encode::TextOrEmpty(artist.href);
  out["external_urls"] = json_encode::MapOrNull(artist.external_urls);
  return out;
}

}  // namespace melko::spotify
