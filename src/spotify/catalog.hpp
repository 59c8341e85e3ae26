// The catalogue: albums and artists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/library.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/simplified_track.hpp"
#include "spotify/records/track.hpp"

namespace melko::spotify {

// GET albums/{id}.
Result<Album> GetAlbum(const Client& client, const gctx::Context& ctx, const std::string& id);
// GET albums?ids= (at most 20): the albums in the order asked, null for unknown ids.
Result<std::vector<std::optional<Album>>> GetAlbums(const Client& client, const gctx::Context& ctx,
                                                    const std::vector<std::string>& ids);
// GET tracks/{id}.
Result<Track> GetTrack(const Client& client, const gctx::Context& ctx, const std::string& id);
// GET artists/{id}.
Result<Artist> GetArtist(const Client& client, const gctx::Context& ctx, const std::string& id);
// GET artists?ids= (at most 50): the artists in the order asked, null for unknown ids.
Result<std::vector<std::optional<Artist>>> GetArtists(const Client& client, const gctx::Context& ctx,
                                                      const std::vector<std::string>& ids);
// GET albums/{id}/tracks.
Result<Paging<SimplifiedTrack>> AlbumTracksPage(const Client& client, const gctx::Context& ctx, const std::string& id,
                                                const std::optional<std::string>& market, const PageRequest& page);
// GET artists/{id}/albums; a page larger than the service accepts is fetched in parts.
Result<Paging<SimplifiedAlbum>> ArtistAlbumsPage(const Client& client, const gctx::Context& ctx, const std::string& id,
                                                 const std::string& include_groups,
                                                 const std::optional<std::string>& market, int limit, int offset);

}  // namespace melko::spotify
