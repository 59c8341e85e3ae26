#include "tui/rows.hpp"

#include <algorithm>
#include <utility>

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

MainItem TrackRow(const spotify::SimplifiedTrack& track, SpotifyItem record) {
  MainItem row;
  row.Name = track.name;
  row.Artist = FirstArtist(track.artists);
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
  std::string out = "[";
  if (genres) {
    for (std::size_t i = 0; i < genres->size(); ++i) {
      if (i > 0) out += " ";
      out += (*genres)[i];
    }
  }
  return out + "]";
}

MainItem SavedTrackRow(const spotify::SavedTrack& saved) { return TrackRow(saved.track, saved); }

MainItem PlaylistItemRow(const spotify::PlaylistItem& item) {
  if (const spotify::Track* track = spotify::TrackOf(item)) return TrackRow(*track, item);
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
  row.SpotifyItem = item;
  return row;
}

MainItem AlbumTrackRow(const spotify::SimplifiedTrack& track) { return TrackRow(track, track); }

MainItem SearchTrackRow(const spotify::Track& track) { return TrackRow(track, track); }

MainItem SavedAlbumRow(const spotify::SavedAlbum& saved) {
  const spotify::Album& album = saved.album;
  const std::int64_t total = album.tracks ? album.tracks->total : album.total_tracks;
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(spotify::FirstArtistName(album.artists), ", ", std::to_string(total) + " tracks");
  row.SpotifyItem = spotify::Simplified(album);
  return row;
}

MainItem ArtistAlbumRow(const spotify::SimplifiedAlbum& album) {
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(album.album_type, " by ", spotify::FirstArtistName(album.artists));
  row.SpotifyItem = album;
  return row;
}

MainItem SearchAlbumRow(const spotify::SimplifiedAlbum& album) {
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(spotify::FirstArtistName(album.artists), ", ",
                    ReleaseDate(album.release_date, album.release_date_precision));
  row.SpotifyItem = album;
  return row;
}

MainItem ArtistRow(const spotify::Artist& artist) {
  const std::int64_t followers = artist.followers ? artist.followers->total.value_or(0) : 0;
  MainItem row;
  row.Name = artist.name;
  row.ID = artist.id.value_or("");
  row.Desc = std::to_string(followers) + " followers, genres: " + GenreList(artist.genres) +
             ", popularity: " + std::to_string(artist.popularity.value_or(0));
  row.SpotifyItem = spotify::Simplified(artist);
  return row;
}

MainItem DeviceRow(const spotify::Device& device) {
  MainItem row;
  row.Name = device.name;
  row.Desc = device.id.value_or("") + " - active: " + (device.is_active ? "true" : "false");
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
  row.SpotifyItem = *playlist;
  return row;
}

}  // namespace melko::tui
