/*
 * Tells podcast episodes from tracks in the service's JSON and writes either in one common layout.
 * ReadValue lets LooksLikeEpisode choose the record type and stores the result in the variant;
 * TrackOf and EpisodeOf then give access to it. EncodePlayableItem goes the other way, reshaping
 * an episode as a Track so that EncodeTrack can write both.
 */
#include "spotify/records/episode.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

// The pointer leads into `item`, so it is valid only while that variant lives and keeps holding a
// track.
const Track* TrackOf(const PlayableItem& item) { return std::get_if<Track>(&item); }

const Episode* EpisodeOf(const PlayableItem& item) { return std::get_if<Episode>(&item); }

// Any one sign is enough, and the tests run in turn: {"type": "track", "episode": true} fails the
// first two and passes on the flag. Each value's JSON type is checked before it is read, because
// get_ref throws on a mismatch.
bool LooksLikeEpisode(const nlohmann::json& object) {
  if (!object.is_object()) return false;
  const auto type = object.find("type");
  if (type != object.end() && type->is_string() && type->get_ref<const std::string&>() == "episode") return true;
  const auto uri = object.find("uri");
  if (uri != object.end() && uri->is_string() && uri->get_ref<const std::string&>().starts_with("spotify:episode:")) {
    return true;
  }
  const auto flag = object.find("episode");
  return flag != object.end() && flag->is_boolean() && flag->get<bool>();
}

std::string ShowName(const Episode& episode) { return episode.show ? episode.show->name : ""; }

void from_json(const nlohmann::json& j, SimplifiedShow& out) {
  const json_reader::ObjectReader r(j);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("name", out.name);
  r("uri", out.uri);
}

void from_json(const nlohmann::json& j, Episode& out) {
  const json_reader::ObjectReader r(j);
  r("duration_ms", out.duration_ms);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("images", out.images);
  r("name", out.name);
  r("show", out.show);
  r("type", out.type);
  r("uri", out.uri);
}

void ReadValue(const nlohmann::json& value, PlayableItem& out) {
  if (value.is_null()) {
    // Assigned explicitly so that a reused `out` does not keep its earlier item.
    out = std::monostate{};
    return;
  }
  if (!value.is_object()) json_reader::FailType("object", value);
  if (LooksLikeEpisode(value)) {
    // Filled in a local and moved in at the end, so `out` keeps its old value if decoding throws.
    Episode episode;
    from_json(value, episode);
    out = std::move(episode);
  } else {
    // The fallback for every object without an episode sign, even an empty one.
    Track track;
    from_json(value, track);
    out = std::move(track);
  }
}

OrderedJson EncodePlayableItem(const PlayableItem& item) {
  if (const Track* track = TrackOf(item)) return EncodeTrack(*track);
  if (const Episode* episode = EpisodeOf(item)) {
    Track shaped;
    shaped.duration_ms = episode->duration_ms;
    shaped.external_urls = episode->external_urls;
    shaped.href = episode->href;
    shaped.id = episode->id;
    shaped.name = episode->name;
    shaped.type = episode->type;
    shaped.uri = episode->uri;
    SimplifiedAlbum album;
    album.images = episode->images;
    if (episode->show) {
      const SimplifiedShow& show = *episode->show;
      // A list of one artist. Designated initializers must follow the order in which
      // SimplifiedArtist declares its members, so reordering that struct breaks this line.
      shaped.artists = std::vector<SimplifiedArtist>{{.external_urls = show.external_urls,
                                                      .href = show.href,
                                                      .id = show.id,
                                                      .name = show.name,
                                                      .type = "show",
                                                      .uri = show.uri}};
    }
    // Set even without a show, as the album is what carries the images; its other members keep
    // their defaults.
    shaped.album = std::move(album);
    OrderedJson out = EncodeTrack(shaped);
    // The episode's own members after the track layout, so that melko reads its own status
    // back as the episode it was.
    out["images"] = json_encode::ListOrNull(episode->images, EncodeImage);
    if (episode->show) {
      const SimplifiedShow& show = *episode->show;
      OrderedJson encoded = OrderedJson::object();
      encoded["external_urls"] = json_encode::MapOrNull(show.external_urls);
      encoded["href"] = json_encode::TextOrEmpty(show.href);
      encoded["id"] = json_encode::TextOrEmpty(show.id);
      encoded["name"] = show.name;
      encoded["uri"] = show.uri;
      out["show"] = std::move(encoded);
    } else {
      // The key is present either way, with null for an episode whose show is unknown.
      out["show"] = nullptr;
    }
    return out;
  }
  // Reached when the variant holds neither a track nor an episode; nullptr converts to JSON null.
  return nullptr;
}

}  // namespace melko::spotify
