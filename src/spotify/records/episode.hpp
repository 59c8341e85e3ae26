// Podcast episodes, as far as melko needs them, and the "track or episode or nothing" value
// that player states, queues and playlist items hold.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/track.hpp"

namespace melko::spotify {

// The show an episode belongs to: what stands where a track's artist would.
struct SimplifiedShow {
  static constexpr std::string_view kJsonName = "show";
  std::optional<ExternalUrls> external_urls;
  std::optional<std::string> href;
  std::optional<std::string> id;
  std::string name;
  std::string uri;
};

// Enough of an episode to recognise it, link to it and show it.
struct Episode {
  static constexpr std::string_view kJsonName = "episode";
  std::int64_t duration_ms = 0;
  std::optional<ExternalUrls> external_urls;
  std::optional<std::string> href;
  std::optional<std::string> id;
  std::optional<std::vector<Image>> images;
  std::string name;
  std::optional<SimplifiedShow> show;
  std::string type;
  std::string uri;
};

// The name of the episode's show; "" when the service left it out.
std::string ShowName(const Episode& episode);

// What a player state, a queue or a playlist entry holds: nothing (absent, null, an ad, an
// item no longer available), a track, or an episode.
using PlayableItem = std::variant<std::monostate, Track, Episode>;

// The track, or nullptr for an episode or nothing.
const Track* TrackOf(const PlayableItem& item);
// The episode, or nullptr for a track or nothing.
const Episode* EpisodeOf(const PlayableItem& item);
inline bool IsEmpty(const PlayableItem& item) { return std::holds_alternative<std::monostate>(item); }

// True when a JSON object describes an episode: its type is "episode", its uri names one,
// or (the track-shaped form inside playlists) its "episode" member is true.
bool LooksLikeEpisode(const nlohmann::json& object);

void from_json(const nlohmann::json& j, SimplifiedShow& out);
void from_json(const nlohmann::json& j, Episode& out);

// Null decodes to nothing, an episode-shaped object to Episode, any other object to Track.
// It sits in this namespace so that the member readers find it by argument-dependent lookup.
void ReadValue(const nlohmann::json& value, PlayableItem& out);

// The item in the status layout: null for nothing, the track layout for a track, and for an
// episode the same layout filled from the episode's members (so readers see one shape): its
// show stands as the one artist, and the album carries the episode's images; the episode's
// own `images` and `show` follow.
OrderedJson EncodePlayableItem(const PlayableItem& item);

}  // namespace melko::spotify
