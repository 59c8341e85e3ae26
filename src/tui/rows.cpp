#include "tui/rows.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/wall_time.hpp"
#include "tui/screens.hpp"

namespace melko::tui {
namespace {

// "first - second", or only the part that is there: a record without artists still gets a readable line.
std::string Joined(const std::string& first, const std::string& separator, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + separator + second;
}

// The records that rows share keep only what the rows show and act on (ids, names, links, uris): the
// image addresses and catalogue details of a whole page would otherwise stay with them.
void Slim(spotify::SimplifiedArtist& artist) {
  artist.href.reset();
  artist.external_urls.reset();
}
void Slim(spotify::SimplifiedAlbum& album) {
  album.href.reset();
  album.images.reset();
  if (album.artists)
    for (auto& a : *album.artists) Slim(a);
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

template <class Record>
std::shared_ptr<const Record> Shared(Record record) {
  return std::make_shared<const Record>(std::move(record));
}

// Seconds since 1970 of an RFC 3339 time; 0 for none (or one that does not read).
std::int64_t AddedAt(const std::optional<std::string>& text) {
  if (!text) return 0;
  const auto time = ParseRfc3339(*text);
  return time ? time->unix_seconds : 0;
}

// Sets the entry's URI and link to what the service gave, unless they follow from the id.
void KeepUnusual(TrackEntry& entry, const std::string& id, const std::string& uri,
                 const std::optional<spotify::ExternalUrls>& links) {
  const std::string kind = entry.episode ? "episode" : "track";
  if (id.empty() || uri != "spotify:" + kind + ":" + id) entry.uri = uri;
  const std::string link = spotify::SpotifyLink(links);
  if (id.empty() || link != "https://open.spotify.com/" + kind + "/" + id) entry.link = link;
  entry.no_link = !id.empty() && link.empty();
}

MainItem TrackRow(const spotify::SimplifiedTrack& track,
                  const std::optional<spotify::SimplifiedAlbum>& album = std::nullopt,
                  const std::optional<std::string>& added_at = std::nullopt) {
  MainItem row;
  row.Name = track.name;
  row.ID = track.id.value_or("");
  TrackEntry entry;
  KeepUnusual(entry, row.ID, track.uri, track.external_urls);
  if (track.artists && !track.artists->empty()) {
    const spotify::SimplifiedArtist& first = track.artists->front();
    entry.artist_id = first.id.value_or("");
    entry.artist_name = first.name;
  }
  if (album) {
    entry.album_id = album->id.value_or("");
    entry.album_name = album->name;
  }
  entry.added_at = AddedAt(added_at);
  entry.duration_ms = track.duration_ms;
  row.Desc = Joined(entry.artist_name, " - ", CompactDuration(track.duration_ms));
  row.SpotifyItem = std::move(entry);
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
  return TrackRow(saved.track, saved.track.album, saved.added_at);
}

MainItem PlaylistItemRow(const spotify::PlaylistItem& item) {
  if (const spotify::Track* track = spotify::TrackOf(item)) return TrackRow(*track, track->album, item.added_at);
  MainItem row;
  if (const spotify::Episode* episode = spotify::EpisodeOf(item.item)) {
    row.Name = episode->name;
    row.Desc = Joined("episode", " - ", CompactDuration(episode->duration_ms));
    TrackEntry entry{.added_at = AddedAt(item.added_at), .duration_ms = episode->duration_ms, .episode = true};
    // An episode row keeps no id (a playlist's episodes are not tracks to go to or play alone).
    KeepUnusual(entry, "", episode->uri, episode->external_urls);
    row.SpotifyItem = std::move(entry);
  } else {
    // Still a row: the entry keeps its place, so positions below it stay those of the playlist.
    row.Name = "Unavailable item";
    row.Desc = "no longer on Spotify";
  }
  return row;
}

MainItem AlbumTrackRow(const spotify::SimplifiedTrack& track) { return TrackRow(track); }

MainItem SearchTrackRow(const spotify::Track& track) { return TrackRow(track, track.album); }

MainItem SavedAlbumRow(const spotify::SavedAlbum& saved) {
  const spotify::Album& album = saved.album;
  const std::int64_t total = album.tracks ? album.tracks->total : album.total_tracks;
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(spotify::FirstArtistName(album.artists), ", ", Counted(total, "track", "tracks"));
  row.SpotifyItem = Shared(Slimmed(spotify::Simplified(album)));
  return row;
}

MainItem ArtistAlbumRow(const spotify::SimplifiedAlbum& album) {
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(album.album_type, " by ", spotify::FirstArtistName(album.artists));
  row.SpotifyItem = Shared(Slimmed(album));
  return row;
}

MainItem SearchAlbumRow(const spotify::SimplifiedAlbum& album) {
  MainItem row;
  row.Name = album.name;
  row.ID = album.id.value_or("");
  row.Desc = Joined(spotify::FirstArtistName(album.artists), ", ",
                    ReleaseDate(album.release_date, album.release_date_precision));
  row.SpotifyItem = Shared(Slimmed(album));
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
  row.SpotifyItem = Shared(spotify::Simplified(artist));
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
  row.SpotifyItem = Shared(Slimmed(*playlist));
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
  row.SpotifyItem = Shared(Slimmed(playlist));
  return row;
}

}  // namespace melko::tui
