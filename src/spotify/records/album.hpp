// Albums: the simplified form (inside tracks, search results, an artist's albums), the full
// form with its first page of tracks, and the saved album.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/simplified_track.hpp"

namespace melko::spotify {

struct SimplifiedAlbum {
  static constexpr std::string_view kJsonName = "simplified_album";
  std::optional<std::string> album_group;  // only in an artist's albums, and not for every app
  std::string album_type;
  std::optional<std::vector<SimplifiedArtist>> artists;
  std::optional<ExternalUrls> external_urls;
  std::optional<std::string> href;
  std::optional<std::string> id;
  std::optional<std::vector<Image>> images;
  std::string name;
  std::string release_date;            // "1981", "1981-12" or "1981-12-15"
  std::string release_date_precision;  // "year", "month" or "day"
  std::int64_t total_tracks = 0;
  std::string type;
  std::string uri;
};

// A full album (GET albums/{id}, saved albums).
struct Album : SimplifiedAlbum {
  static constexpr std::string_view kJsonName = "album";
  std::optional<ExternalIds> external_ids;
  std::optional<std::vector<std::string>> genres;
  std::optional<std::string> label;
  std::optional<int> popularity;
  std::optional<Paging<SimplifiedTrack>> tracks;
};

struct SavedAlbum {
  static constexpr std::string_view kJsonName = "saved_album";
  std::optional<std::string> added_at;  // RFC 3339
  Album album;
};

// The simplified part of a full album.
SimplifiedAlbum Simplified(const Album& album);

void from_json(const nlohmann::json& j, SimplifiedAlbum& out);
void from_json(const nlohmann::json& j, Album& out);
void from_json(const nlohmann::json& j, SavedAlbum& out);

// Album in the status layout: name, artists, album_group, album_type, id, uri,
// available_markets (always []), href, images, external_urls, release_date,
// release_date_precision.
OrderedJson EncodeSimplifiedAlbum(const SimplifiedAlbum& album);

}  // namespace melko::spotify
