// Spotify object shapes as the Web API sends them, with the members each profile leaves out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "emulator/fields.hpp"
#include "emulator/world.hpp"

namespace melko::emulator {

using Json = nlohmann::json;

std::string Href(const World& w, const std::string& path);  // api_base + path
Json ExternalUrls(const std::string& kind, const std::string& id);
// "<base>/image/": where the world's cover images are served.
std::string ImageBase(const World& w);
// The image list of an object: 640, 300 and 64 px squares, or one image of no stated size.
Json Images(const World& w, const std::string& key, bool square_sizes);

// `keep`: the `fields` filter the answer is narrowed by; what it drops is not built.
Json SimplifiedArtist(const World& w, const CatalogueArtist& a, const FieldFilter& keep = {});
Json FullArtist(const World& w, const CatalogueArtist& a);
// `for_artist` set: a discography entry, whose album_group tells how that artist takes part.
Json SimplifiedAlbum(const World& w, const CatalogueAlbum& a, const std::string& for_artist = "",
                     const FieldFilter& keep = {});
Json FullAlbum(const World& w, const CatalogueAlbum& a);
Json SimplifiedTrack(const World& w, const CatalogueTrack& t, const FieldFilter& keep = {});
Json FullTrack(const World& w, const CatalogueTrack& t, const FieldFilter& keep = {});
// The full track for "spotify:track:<id>", or null when it is not in the catalogue.
Json TrackForUri(const World& w, const std::string& uri, const FieldFilter& keep = {});
// What a player or a playlist holds for `uri`: a catalogue track, an episode or a local file;
// null for an unknown track.
Json ItemForUri(const World& w, const std::string& uri, const FieldFilter& keep = {});

Json PlaylistUser(const World& w, const std::string& user_id);                            // added_by
Json PlaylistOwner(const World& w, const std::string& user_id, const std::string& name);  // owner
// The counter is `items`; business applications get the older `tracks` beside it.
Json SimplifiedPlaylist(const World& w, const Playlist& p);
// `with_items`: the first page of items (limit 100) under `items`, and for business
// applications under the older name `tracks` too.
Json FullPlaylist(const World& w, const Playlist& p, bool with_items);
Json PlaylistItemJson(const World& w, const PlaylistItem& item, const FieldFilter& keep = {});
Json PrivateUser(const World& w);
Json PublicUser(const World& w, const std::string& user_id);
Json DeviceJson(const DeviceSetup& d);

// The offset paging object. `path` is relative to the API base and `extra` holds further
// query parameters ("&market=US") for href/next/previous.
Json Paging(const World& w, const std::string& path, Json items, int limit, int offset, int total,
            const std::string& extra = "");
std::string UserDisplayName(const World& w, const std::string& user_id);

}  // namespace melko::emulator
