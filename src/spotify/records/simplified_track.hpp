// The simplified track (album tracks) and the record of a relinked track; the full track,
// which adds its album, lives in track.hpp.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/common.hpp"

namespace melko::spotify {

// The track originally asked for when the service relinked it to another one.
struct LinkedFrom {
  static constexpr std::string_view kJsonName = "linked_from";
  std::optional<ExternalUrls> external_urls;
  std::optional<std::string> href;
  std::optional<std::string> id;
  std::string type;
  std::string uri;
};

// A track without its album. Local files have a null id and href and a spotify:local: uri.
struct SimplifiedTrack {
  static constexpr std::string_view kJsonName = "simplified_track";
  std::optional<std::vector<SimplifiedArtist>> artists;
  int disc_number = 0;
  std::int64_t duration_ms = 0;
  bool is_explicit = false;  // JSON member "explicit", a C++ keyword
  std::optional<ExternalUrls> external_urls;
  std::optional<std::string> href;
  std::optional<std::string> id;
  std::optional<bool> is_playable;  // sent only when market relinking applies
  std::optional<LinkedFrom> linked_from;
  std::string name;
  std::optional<std::string> preview_url;
  int track_number = 0;
  std::string type;
  std::string uri;
  bool is_local = false;
};

void from_json(const nlohmann::json& j, LinkedFrom& out);
void from_json(const nlohmann::json& j, SimplifiedTrack& out);

namespace detail {
// Reads the members a full track shares with the simplified one.
void ReadSimplifiedTrackMembers(const nlohmann::json& j, SimplifiedTrack& out);
}  // namespace detail

// Linked track as external_urls, href, id, type, uri.
OrderedJson EncodeLinkedFrom(const LinkedFrom& linked);

}  // namespace melko::spotify
