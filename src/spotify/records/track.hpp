// Tracks: the full track with its album, and the saved track. SimplifiedTrack comes with it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/json_writer.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/simplified_track.hpp"

namespace melko::spotify {

struct Track : SimplifiedTrack {
  static constexpr std::string_view kJsonName = "track";
  std::optional<SimplifiedAlbum> album;
  std::optional<ExternalIds> external_ids;
  std::optional<int> popularity;  // missing for apps the service restricts
};

struct SavedTrack {
  static constexpr std::string_view kJsonName = "saved_track";
  std::optional<std::string> added_at;  // RFC 3339
  Track track;
};

// The simplified part of a full track.
SimplifiedTrack Simplified(const Track& track);

void from_json(const nlohmann::json& j, Track& out);
void from_json(const nlohmann::json& j, SavedTrack& out);

// Track in the status layout: artists, available_markets (always []), disc_number,
// duration_ms, explicit, external_urls, href, id, name, preview_url, track_number, uri, type,
// album (always an object), external_ids, popularity, is_playable, linked_from. Absent
// lists, maps, is_playable and linked_from are null; absent texts "", numbers 0.
OrderedJson EncodeTrack(const Track& track);

}  // namespace melko::spotify
