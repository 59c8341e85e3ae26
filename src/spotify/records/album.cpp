/*
 * Reads album records from the service's JSON and writes the simplified form in melko's status
 * layout. Because Album derives from SimplifiedAlbum, one helper reads the shared members for
 * both, and the full form then adds its own. Encoding covers just the simplified form; nested
 * artists and images are written by their own encoders.
 */
#include "spotify/records/album.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {
namespace {

// A member added to SimplifiedAlbum is read here once and so reaches full albums as well. The keys
// must match the service's spelling.
void ReadSimplifiedAlbum(const json_reader::ObjectReader& r, SimplifiedAlbum& out) {
  r("album_group", out.album_group);
  r("album_type", out.album_type);
  r("artists", out.artists);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("images", out.images);
  r("name", out.name);
  r("release_date", out.release_date);
  r("release_date_precision", out.release_date_precision);
  r("total_tracks", out.total_tracks);
  r("type", out.type);
  r("uri", out.uri);
}

}  // namespace

// Copies the base part, so the result owns its data and does not depend on `album` staying alive.
SimplifiedAlbum Simplified(const Album& album) { return static_cast<const SimplifiedAlbum&>(album); }

void from_json(const nlohmann::json& j, SimplifiedAlbum& out) {
  const json_reader::ObjectReader r(j);
  ReadSimplifiedAlbum(r, out);
}

void from_json(const nlohmann::json& j, Album& out) {
  const json_reader::ObjectReader r(j);
  // The same reader serves the shared members and those below, so `j` is wrapped once.
  ReadSimplifiedAlbum(r, out);
  r("external_ids", out.external_ids);
  r("genres", out.genres);
  r("label", out.label);
  r("popularity", out.popularity);
  r("tracks", out.tracks);
}

void from_json(const nlohmann::json& j, SavedAlbum& out) {
  const json_reader::ObjectReader r(j);
  r("added_at", out.added_at);
  // The album is a nested object beside the date, not a base as in Album, so its members are not
  // read from `j` itself.
  r("album", out.album);
}

// total_tracks and type are not written, so an album read back from this layout lacks them.
OrderedJson EncodeSimplifiedAlbum(const SimplifiedAlbum& album) {
  OrderedJson out = OrderedJson::object();
  out["name"] = album.name;
  out["artists"] = json_encode::ListOrNull(album.artists, EncodeSimplifiedArtist);
  out["album_group"] = json_encode::TextOrEmpty(album.album_group);
  out["album_type"] = album.album_type;
  out["id"] = json_encode::TextOrEmpty(album.id);
  out["uri"] = album.uri;
  out["available_markets"] = OrderedJson::array();
  out["href"] = json_encode::TextOrEmpty(album.href);
  out["images"] = json_encode::ListOrNull(album.images, EncodeImage);
  out["external_urls"] = json_encode::MapOrNull(album.external_urls);
  out["release_date"] = album.release_date;
  out["release_date_precision"] = album.release_date_precision;
  return out;
}

}  // namespace melko::spotify
