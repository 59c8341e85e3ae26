/*
 * Reads full and saved tracks from JSON, cuts a full track down to its simplified part, and writes
 * a full track in the status layout. Reading fills the inherited members first and then the three
 * that Track adds.
 */
#include "spotify/records/track.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

// The cast to the base makes the returned copy leave out album, external_ids and popularity.
SimplifiedTrack Simplified(const Track& track) { return static_cast<const SimplifiedTrack&>(track); }

void from_json(const nlohmann::json& j, Track& out) {
  detail::ReadSimplifiedTrackMembers(j, out);
  const json_reader::ObjectReader r(j);
  r("album", out.album);
  r("external_ids", out.external_ids);
  r("popularity", out.popularity);
}

void from_json(const nlohmann::json& j, SavedTrack& out) {
  const json_reader::ObjectReader r(j);
  r("added_at", out.added_at);
  r("track", out.track);
}

OrderedJson EncodeTrack(const Track& track) {
  using json_encode::MapOrNull;
  using json_encode::TextOrEmpty;
  OrderedJson out = OrderedJson::object();
  out["artists"] = json_encode::ListOrNull(track.artists, EncodeSimplifiedArtist);
  out["available_markets"] = OrderedJson::array();
  out["disc_number"] = track.disc_number;
  out["duration_ms"] = track.duration_ms;
  out["explicit"] = track.is_explicit;
  out["external_urls"] = MapOrNull(track.external_urls);
  out["href"] = TextOrEmpty(track.href);
  out["id"] = TextOrEmpty(track.id);
  out["name"] = track.name;
  out["preview_url"] = TextOrEmpty(track.preview_url);
  out["track_number"] = track.track_number;
  out["uri"] = track.uri;
  out["type"] = track.type;
  // A missing album is encoded from a default-constructed one, so readers find an object here and
  // not null.
  out["album"] = EncodeSimplifiedAlbum(track.album.value_or(SimplifiedAlbum{}));
  out["external_ids"] = MapOrNull(track.external_ids);
  out["popularity"] = json_encode::NumberOrZero(track.popularity);
  // Null keeps an unknown playability apart from false.
  out["is_playable"] = json_encode::ValueOrNull(track.is_playable);
  out["linked_from"] = track.linked_from ? EncodeLinkedFrom(*track.linked_from) : OrderedJson(nullptr);
  return out;
}

}  // namespace melko::spotify
