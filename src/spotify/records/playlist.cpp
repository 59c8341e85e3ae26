/*
 * Decodes playlists under both the current and the older member names, and encodes them for
 * melko's own files. Both names are kept as separate optionals when a playlist is read; the choice
 * between them is made later, by the counting and page lookups and by the encoder. A playlist
 * entry is different: its two names are merged into one field while decoding.
 */
#include "spotify/records/playlist.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {
namespace {

void ReadCommon(const json_reader::ObjectReader& r, PlaylistCommon& out) {
  r("collaborative", out.collaborative);
  r("description", out.description);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("images", out.images);
  r("name", out.name);
  r("owner", out.owner);
  r("public", out.is_public);
  r("snapshot_id", out.snapshot_id);
  r("type", out.type);
  r("uri", out.uri);
}

// The total is set even when it is 0, so ItemCount gives the same number for a playlist and its
// simplified form.
std::optional<PlaylistItemsRef> RefOf(const std::optional<Paging<PlaylistItem>>& page) {
  if (!page) return std::nullopt;
  return PlaylistItemsRef{.href = page->href, .total = page->total};
}

}  // namespace

const Track* TrackOf(const PlaylistItem& item) { return TrackOf(item.item); }

std::int64_t ItemCount(const SimplifiedPlaylist& playlist) {
  // Both the counter and its total must be present: items with a null total and tracks with total
  // 12 gives 12.
  if (playlist.items && playlist.items->total) return *playlist.items->total;
  if (playlist.tracks && playlist.tracks->total) return *playlist.tracks->total;
  return 0;
}

std::int64_t ItemCount(const Playlist& playlist) {
  const Paging<PlaylistItem>* page = ItemsPage(playlist);
  // This is the total the service reported, not the entries held: a first page of 100 out of 250
  // counts as 250.
  return page == nullptr ? 0 : page->total;
}

const Paging<PlaylistItem>* ItemsPage(const Playlist& playlist) {
  // The pointer refers into `playlist`, so it is valid only while that object and its page live. A
  // present page with no entries still wins over "tracks".
  if (playlist.items) return &*playlist.items;
  if (playlist.tracks) return &*playlist.tracks;
  return nullptr;
}

SimplifiedPlaylist Simplified(const Playlist& playlist) {
  SimplifiedPlaylist out;
  // Copies just the shared base part; followers and the page entries are left behind.
  static_cast<PlaylistCommon&>(out) = playlist;
  out.items = RefOf(playlist.items);
  out.tracks = RefOf(playlist.tracks);
  return out;
}

void from_json(const nlohmann::json& j, PlaylistItem& out) {
  const json_reader::ObjectReader r(j);
  r("added_at", out.added_at);
  r("added_by", out.added_by);
  r("is_local", out.is_local);
  r("item", out.item);
  // Must follow the read of "item", since it tests that result. A wrongly typed "item" throws
  // before "track" is tried.
  if (IsEmpty(out.item)) r("track", out.item);
}

void from_json(const nlohmann::json& j, PlaylistItemsRef& out) {
  const json_reader::ObjectReader r(j);
  r("href", out.href);
  r("total", out.total);
}

void from_json(const nlohmann::json& j, SimplifiedPlaylist& out) {
  const json_reader::ObjectReader r(j);
  ReadCommon(r, out);
  r("items", out.items);
  r("tracks", out.tracks);
}

void from_json(const nlohmann::json& j, Playlist& out) {
  const json_reader::ObjectReader r(j);
  ReadCommon(r, out);
  r("followers", out.followers);
  r("items", out.items);
  r("tracks", out.tracks);
}

void from_json(const nlohmann::json& j, PlaylistSnapshot& out) {
  const json_reader::ObjectReader r(j);
  r("snapshot_id", out.snapshot_id);
}

OrderedJson EncodePlaylistItem(const PlaylistItem& item) {
  OrderedJson out = OrderedJson::object();
  out["added_at"] = json_encode::ValueOrNull(item.added_at);
  out["added_by"] = item.added_by ? EncodePlaylistUser(*item.added_by) : OrderedJson(nullptr);
  out["is_local"] = item.is_local;
  out["track"] = EncodePlayableItem(item.item);
  return out;
}

// The member "type" is not written, so a playlist decoded from this output has an empty type.
OrderedJson EncodeRadioPlaylist(const Playlist& playlist) {
  using json_encode::ListOrNull;
  OrderedJson out = OrderedJson::object();
  out["collaborative"] = playlist.collaborative;
  out["description"] = json_encode::ValueOrNull(playlist.description);
  out["external_urls"] = json_encode::MapOrNull(playlist.external_urls);
  out["href"] = playlist.href;
  out["id"] = playlist.id;
  out["images"] = ListOrNull(playlist.images, EncodeImage);
  out["name"] = playlist.name;
  out["owner"] = playlist.owner ? EncodePlaylistUser(*playlist.owner) : OrderedJson(nullptr);
  out["public"] = json_encode::ValueOrNull(playlist.is_public);
  out["snapshot_id"] = playlist.snapshot_id;
  out["uri"] = playlist.uri;
  out["followers"] = playlist.followers ? EncodeFollowers(*playlist.followers) : OrderedJson(nullptr);
  // Prefers "tracks", the reverse of ItemsPage. Both operands are lvalues of one type, so the
  // reference binds without copying the page.
  const std::optional<Paging<PlaylistItem>>& older = playlist.tracks ? playlist.tracks : playlist.items;
  out["tracks"] = older ? EncodePaging(*older, EncodePlaylistItem) : OrderedJson(nullptr);
  // If only "items" came, the same page is written twice, under "tracks" and here.
  if (playlist.items) out["items"] = EncodePaging(*playlist.items, EncodePlaylistItem);
  return out;
}

}  // namespace melko::spotify
