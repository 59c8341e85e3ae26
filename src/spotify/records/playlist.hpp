// Playlists: the simplified form (lists, search), the full form with its first page of
// items, the playlist item, and the snapshot answer of edits.
//
// The service renamed the playlist's "tracks" member to "items" and the item's "track"
// member to "item"; answers carry either or both, and these records read both.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/episode.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/track.hpp"
#include "spotify/records/user.hpp"

namespace melko::spotify {

// One entry of a playlist. `item` comes from the member "item", or from the older "track"
// when "item" is missing or null; it is empty when the content is no longer available.
struct PlaylistItem {
  static constexpr std::string_view kJsonName = "playlist_item";
  std::optional<std::string> added_at;  // RFC 3339; null for very old playlists
  std::optional<PlaylistUser> added_by;
  bool is_local = false;
  PlayableItem item;
};

// The {href, total} counter that simplified playlists carry instead of their items.
struct PlaylistItemsRef {
  static constexpr std::string_view kJsonName = "playlist_items_ref";
  std::optional<std::string> href;
  std::optional<std::int64_t> total;  // seen as null in the older "tracks" member
};

// Members shared by both playlist forms.
struct PlaylistCommon {
  bool collaborative = false;
  std::optional<std::string> description;  // "" when empty, sometimes null
  std::optional<ExternalUrls> external_urls;
  std::string href;
  std::string id;
  std::optional<std::vector<Image>> images;
  std::string name;
  std::optional<PlaylistUser> owner;
  std::optional<bool> is_public;  // JSON member "public"; may be null
  std::string snapshot_id;
  std::string type;
  std::string uri;
};

struct SimplifiedPlaylist : PlaylistCommon {
  static constexpr std::string_view kJsonName = "simplified_playlist";
  std::optional<PlaylistItemsRef> items;   // current name of the counter
  std::optional<PlaylistItemsRef> tracks;  // older name of the same counter
};

// A full playlist (GET playlists/{id}, the create answer, melko's radio file). Its items are
// left out for playlists the user neither owns nor collaborates on.
struct Playlist : PlaylistCommon {
  static constexpr std::string_view kJsonName = "playlist";
  std::optional<Followers> followers;
  std::optional<Paging<PlaylistItem>> items;   // current name of the first page
  std::optional<Paging<PlaylistItem>> tracks;  // older name of the same page
};

// A page of the user's playlists or of search results; entries may be null.
using PlaylistPage = Paging<std::optional<SimplifiedPlaylist>>;

// The answer of adding or removing playlist items.
struct PlaylistSnapshot {
  static constexpr std::string_view kJsonName = "playlist_snapshot";
  std::string snapshot_id;
};

// The entry's track, or nullptr for an episode or an entry whose content is gone.
const Track* TrackOf(const PlaylistItem& item);

// The number of items: items.total, else tracks.total, else 0.
std::int64_t ItemCount(const SimplifiedPlaylist& playlist);
std::int64_t ItemCount(const Playlist& playlist);

// The first page of items: "items", else "tracks", else nullptr.
const Paging<PlaylistItem>* ItemsPage(const Playlist& playlist);

// The simplified form of a full playlist; each counter is made from the page of that name.
SimplifiedPlaylist Simplified(const Playlist& playlist);

void from_json(const nlohmann::json& j, PlaylistItem& out);
void from_json(const nlohmann::json& j, PlaylistItemsRef& out);
void from_json(const nlohmann::json& j, SimplifiedPlaylist& out);
void from_json(const nlohmann::json& j, Playlist& out);
void from_json(const nlohmann::json& j, PlaylistSnapshot& out);

// Item as added_at, added_by, is_local, track (the older member name, which every reader of
// melko's files understands); the track in the status track layout, null when empty.
OrderedJson EncodePlaylistItem(const PlaylistItem& item);

// The radio playlist file: collaborative, description, external_urls, href, id, images,
// name, owner, public, snapshot_id, uri, followers, tracks, and then items only when the
// service sent "items". "tracks" holds the page the service sent under "tracks", or else the
// one it sent under "items", so files keep the older layout; it is null when neither came.
// Absent optional members are null.
OrderedJson EncodeRadioPlaylist(const Playlist& playlist);

}  // namespace melko::spotify
