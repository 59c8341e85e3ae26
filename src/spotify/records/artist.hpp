// Artists: the simplified form inside tracks and albums, and the full form with followers.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/paging.hpp"

namespace melko::spotify {

struct SimplifiedArtist {
  static constexpr std::string_view kJsonName = "simplified_artist";
  std::optional<ExternalUrls> external_urls;
  std::optional<std::string> href;
  std::optional<std::string> id;
  std::string name;
  std::string type;
  std::string uri;
};

// A full artist; followers and popularity are missing for apps the service restricts.
struct Artist : SimplifiedArtist {
  static constexpr std::string_view kJsonName = "artist";
  std::optional<Followers> followers;
  std::optional<std::vector<std::string>> genres;
  std::optional<std::vector<Image>> images;
  std::optional<int> popularity;
};

// The answer of GET me/following?type=artist.
struct FollowedArtists {
  static constexpr std::string_view kJsonName = "followed_artists";
  std::optional<CursorPaging<Artist>> artists;
};

// The simplified part of a full artist.
SimplifiedArtist Simplified(const Artist& artist);

// The name of the first artist, or "" when the list is missing or empty.
std::string FirstArtistName(const std::optional<std::vector<SimplifiedArtist>>& artists);
// The first artist's name of any record that carries an artists list.
template <class R>
requires requires(const R& r) { r.artists; }
std::string FirstArtistName(const R& record) { return FirstArtistName(record.artists); }

void from_json(const nlohmann::json& j, SimplifiedArtist& out);
void from_json(const nlohmann::json& j, Artist& out);
void from_json(const nlohmann::json& j, FollowedArtists& out);

// Artist as name, id, uri, href, external_urls (the status layout).
OrderedJson EncodeSimplifiedArtist(const SimplifiedArtist& artist);

}  // namespace melko::spotify
