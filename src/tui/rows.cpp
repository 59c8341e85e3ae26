#include "tui/rows.hpp"

#include <algorithm>
#include <utility>

#include "tui/screens.hpp"

namespace melko::tui {
namespace {

spotify::SimplifiedArtist FirstArtist(const std::optional<std::vector<spotify::SimplifiedArtist>>& artists) {
  if (!artists || artists->empty()) return {};
  return artists->front();
}

// "first - second", or only the part that is there: a record without artists still gets a readable line.
std::string Joined(const std::string& first, const std::string& separator, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + separator + second;
}

// A row keeps of its record only what the row shows and acts on (ids, names, artists, links, uris,
// lengths): a long playlist would otherwise hold every image address and catalogue detail.
void Slim(spotify::SimplifiedArtist& artist) {
  artist.href.reset();
  artist.external_urls.reset();
}
void Slim(std::optional<std::vector<spotify::SimplifiedArtist>>& artists) {
  if (artists)
    for (auto& a : *artists) Slim(a);
}
void Slim(spotify::SimplifiedTrack& track) {
  track.href.reset();
  track.preview_url.reset();
  track.linked_from.reset();
  Slim(track.artists);
}
void Slim(spotify::SimplifiedAlbum& album) {
  album.href.reset();
  album.images.reset();
  Slim(album.artists);
}
// A track row plays, starts a radio from and copies the link of the track: its album is not needed.
void Slim(spotify::Track& track) {
  Slim(static_cast<spotify::SimplifiedTrack&>(track));
  track.external_ids.reset();
  track.album.reset();
}
void Slim(spotify::PlaylistItem& item) {
  item.added_by.reset();
  item.added_at.reset();
  if (auto* track = std::get_if<spotify::Track>(&item.item)) Slim(*track);
  if (auto* episode = std::get_if<spotify::Episode>(&item.item)) episode->href.reset();
}
void Slim(spotify::SavedTrack& saved) {
  saved.added_at.reset();
  Slim(saved.track);
}
void Slim(spotify::SimplifiedPlaylist& playlist) {
  playlist.images.reset();
  playlist.href.clear();
}

template <class Record>
Record Slimmed(Record record) {
  Slim(record);
  return record;
}

MainItem TrackRow(const spotify::SimplifiedTrack& track, SpotifyItem record,
                  const std::optional<spotify::SimplifiedAlbum>& album = std::nullopt,
                  const std::optional<std::string>& added_at = std::nullopt) {
  MainItem row;
  if (album) {
    row.AlbumId = album->id.value_or("");
    row.AlbumName = album->name;
    row.AlbumUri = album->uri;
  }
  row.AddedAt = added_at.value_or("");
  row.DurationMs = track.duration_ms;
  row.Name = track.name;
  row.Artist = FirstArtist(track.artists);
  Slim(row.Artist);
  row.Duration = CompactDuration(track.duration_ms);
  row.ID = track.id.value_or("");
  row.Desc = Joined(row.Artist.name, " - ", row.Duration);
  row.SpotifyItem = std::move(record);
  return row;
}

}  // namespace

std::string ReleaseDate(const std::string& date, const std::string& precision) {
  // The service writes the date as far as it knows it; a longer text is cut to the precision it claims.
  std::size_t length = date.size();
  if (precision == "year") length = 4;
  if (precision == "month") length = 7;
  if (precision == "day") length = 10;
  return date.substr(0, std::min(length, date.size()));
}

std::string GenreList(const std::optional<std::vector<std::string>>& genres) {
  std::string out;
  if (genres) {
    for (std::size_t i = 0; i < genres->size(); ++i) {
      if (i > 0) out += ", ";
      out += (*genres)[i];
    }
  }
  return out;
}

MainItem SavedTrackRow(const spotify::SavedTrack& saved) {
  return TrackRow(saved.track, Slimmed(saved), saved.track.album, saved.added_at);
}

MainItem PlaylistItemRow(const spotify::PlaylistItem& item) {
  if (const spotify::Track* track = spotify::TrackOf(item))
    return TrackRow(*track, Slimmed(item), track->album, item.added_at);
  MainItem row;
  if (const spotify::Episode* episode = spotify::EpisodeOf(item.item)) {
    row.Name = episode->name;
    row.Duration = CompactDuration(episode->duration_ms);
    row.Desc = Joined("episode", " - ", row.Duration);
  } else {
    // Still a row: the entry keeps its place, so positions below it stay those of the playlist.
    row.Name = "Unavailable item";
    row.Desc = "no longer on Spotify";
  }
  row.SpotifyItem = Slimmed(item);
  return row;
}

MainItem AlbumTrackRow(const spotify::SimplifiedTrack& track) { return TrackRow(track, Slimmed(track)); }

MainItem SearchTrackRow(const spotify::Track& track) { return TrackRow(track, Slimmed(track), track.album); }

MainItem SavedAlbumRow(const spotify::SavedAlbum& saved) {
  const spotify::Album& album = saved.album;
  const std::int64_t total = album.tracks ? album.tracks->total : album.total_tracks;
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(spotify::FirstArtistName(album.artists), ", ", Counted(total, "track", "tracks"));
  row.SpotifyItem = Slimmed(spotify::Simplified(album));
  return row;
}

MainItem ArtistAlbumRow(const spotify::SimplifiedAlbum& album) {
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(album.album_type, " by ", spotify::FirstArtistName(album.artists));
  row.SpotifyItem = Slimmed(album);
  return row;
}

MainItem SearchAlbumRow(const spotify::SimplifiedAlbum& album) {
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(spotify::FirstArtistName(album.artists), ", ",
                    ReleaseDate(album.release_date, album.release_date_precision));
  row.SpotifyItem = Slimmed(album);
  return row;
}

MainItem ArtistRow(const spotify::Artist& artist) {
  MainItem row;
  row.Name = artist.name;
  row.ID = artist.id.value_or("");
  // Members the service leaves out are left out here too, rather than shown as 0.
  std::string desc;
  auto add = [&desc](const std::string& part) { desc += (desc.empty() ? "" : ", ") + part; };
  if (artist.followers && artist.followers->total) add(Counted(*artist.followers->total, "follower", "followers"));
  if (artist.genres && !artist.genres->empty()) add("genres: " + GenreList(artist.genres));
  if (artist.popularity) add("popularity: " + std::to_string(*artist.popularity));
  row.Desc = desc.empty() ? "artist" : desc;
  row.SpotifyItem = spotify::Simplified(artist);
  return row;
}

MainItem DeviceRow(const spotify::Device& device) {
  MainItem row;
  row.Name = device.name;
  // What the user tells devices apart by: kind, volume, whether it plays now; not its id.
  std::string desc = device.type.empty() ? "device" : device.type;
  if (device.volume_percent && device.supports_volume.value_or(true))
    desc += ", volume " + std::to_string(*device.volume_percent) + "%";
  if (device.is_restricted) desc += ", cannot be controlled";
  desc += device.is_active ? ", playing now" : "";
  row.Desc = desc;
  row.SpotifyItem = device;
  return row;
}

MainItem PlaylistRow(const std::optional<spotify::SimplifiedPlaylist>& playlist) {
  MainItem row;
  if (!playlist) {
    row.Name = "Unavailable playlist";
    row.Desc = "Spotify no longer shows this playlist";
    return row;
  }
  row.Name = playlist->name;
  row.Desc = playlist->description.value_or("");
  row.SpotifyItem = Slimmed(*playlist);
  return row;
}

MainItem NewPlaylistRow() {
  MainItem row;
  row.Name = "New playlist…";
  row.Desc = "a private playlist of yours, named as you type";
  return row;
}

MainItem EditablePlaylistRow(const spotify::SimplifiedPlaylist& playlist) {
  MainItem row;
  row.Name = playlist.name;
  const auto& counter = playlist.items ? playlist.items : playlist.tracks;
  const std::string count = counter && counter->total ? Counted(*counter->total, "track", "tracks") : "";
  row.Desc = playlist.collaborative ? Joined("collaborative", " · ", count) : count;
  row.ID = playlist.id;
  row.SpotifyItem = Slimmed(playlist);
  return row;
}

}  // namespace melko::tui
