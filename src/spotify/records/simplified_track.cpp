/*
 * Turns the JSON of an album track or a relinked track into records, and writes the relinked one
 * back as JSON. The member reading of a track sits apart from its from_json, so that a record
 * derived from SimplifiedTrack can run the same list on its base part before it reads what it
 * adds.
 */
#include "spotify/records/simplified_track.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

void from_json(const nlohmann::json& j, LinkedFrom& out) {
  const json_reader::ObjectReader r(j);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("type", out.type);
  r("uri", out.uri);
}

namespace detail {

void ReadSimplifiedTrackMembers(const nlohmann::json& j, SimplifiedTrack& out) {
  const json_reader::ObjectReader r(j);
  r("artists", out.artists);
  r("disc_number", out.disc_number);
  r("duration_ms", out.duration_ms);
  r("explicit", out.is_explicit);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("is_playable", out.is_playable);
  r("linked_from", out.linked_from);
  r("name", out.name);
  r("preview_url", out.preview_url);
  r("track_number", out.track_number);
  r("type", out.type);
  r("uri", out.uri);
  r("is_local", out.is_local);
}

}  // namespace detail

void from_json(const nlohmann::json& j, SimplifiedTrack& out) { detail::ReadSimplifiedTrackMembers(j, out); }

// An absent href or id goes out as empty text, but an absent external_urls as null.
OrderedJson EncodeLinkedFrom(const LinkedFrom& linked) {
  OrderedJson out = OrderedJson::object();
  out["external_urls"] = json_encode::MapOrNull(linked.external_urls);
  out["href"] = json_encode::TextOrEmpty(linked.href);
  out["id"] = json_encode::TextOrEmpty(linked.id);
  out["type"] = linked.type;
  out["uri"] = linked.uri;
  return out;
}

}  // namespace melko::spotify
