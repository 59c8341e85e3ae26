// Actions on the selected row beyond playing it: a to add it to the queue, A and B to open its track's
// artist or album, and . to find the playing track in the list.
#include <variant>

#include "spotify/records/common.hpp"
#include "tui/model.hpp"
#include "tui/playback.hpp"

namespace melko::tui {
namespace {

// The Spotify URI of what a row stands for when it can be queued: a track or episode, an album, a playlist.
std::string QueueableUri(const MainItem& row) {
  if (const auto* p = RecordOf<spotify::SimplifiedPlaylist>(row)) return p->uri;
  if (const auto* a = RecordOf<spotify::SimplifiedAlbum>(row)) return a->id ? "spotify:album:" + *a->id : "";
  return EntryUri(row);
}

// The playing track's first artist and its album, when a track plays.
struct PlayingFacts {
  spotify::SimplifiedArtist artist;
  spotify::SimplifiedAlbum album;
};
std::optional<PlayingFacts> FactsOfPlaying(const PlaybackBoard::Snapshot& playing) {
  if (!playing.playing) return std::nullopt;
  const spotify::Track* track = spotify::TrackOf(playing.playing->item);
  if (track == nullptr) return std::nullopt;
  PlayingFacts facts;
  if (track->artists && !track->artists->empty()) facts.artist = track->artists->front();
  if (track->album) facts.album = *track->album;
  return facts;
}

bool ShowsAlbumTracks(Mode mode) {
  return mode == Mode::kAlbum || mode == Mode::kArtistAlbum || mode == Mode::kSearchAlbum ||
         mode == Mode::kSearchArtistAlbum;
}

}  // namespace

void MainModel::AddToQueue() {
  const MainItem* row = Selected();
  if (row == nullptr) return;
  const std::string uri = QueueableUri(*row);
  if (uri.empty()) {
    SetStatus(row->Name + " cannot be added to the queue");
    return;
  }
  SetStatus("Adding " + row->Name + " to the queue");
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, uri, name = row->Name] {
    auto added = ops.QueueLink(rt->TaskContext(), uri);
    if (!added) {
      rt->Post(ActionFailed{"add to the queue", added.error()});
      return;
    }
    rt->Post(ActionDone{*added == 1 ? "Added " + name + " to the queue"
                                    : "Added " + std::to_string(*added) + " tracks of " + name + " to the queue"});
  });
}

void MainModel::GoTo(bool artist) {
  const MainItem* row = Selected();
  spotify::SimplifiedArtist to_artist;
  spotify::SimplifiedAlbum to_album;
  std::string whose;
  if (row != nullptr && IsTrackRow(*row)) {
    const TrackEntry& entry = *RecordOf<TrackEntry>(*row);
    if (!entry.artist_id.empty()) {
      to_artist.id = entry.artist_id;
      to_artist.uri = "spotify:artist:" + entry.artist_id;
    }
    to_artist.name = entry.artist_name;
    to_artist.type = "artist";
    if (!entry.album_id.empty()) {
      to_album.id = entry.album_id;
      to_album.uri = "spotify:album:" + entry.album_id;
    }
    to_album.name = entry.album_name;
    to_album.type = "album";
    // An album's own tracks come without their album: it is the one open.
    if (entry.album_id.empty() && ShowsAlbumTracks(mode)) to_album = opened.album;
    whose = row->Name;
  } else if (const auto facts = FactsOfPlaying(playing)) {
    // Not on a track: the playing one.
    to_artist = facts->artist;
    to_album = facts->album;
    whose = "the playing track";
  } else {
    SetStatus("Select a track, or play one, to open its " + std::string(artist ? "artist" : "album"));
    return;
  }
  Opened with = opened;
  if (artist) {
    if (!to_artist.id) {
      SetStatus("The artist of " + whose + " is not on Spotify");
      return;
    }
    with.artist = to_artist;
    Jump(Mode::kArtist, std::move(with));
  } else {
    if (!to_album.id) {
      SetStatus("The album of " + whose + " is not on Spotify");
      return;
    }
    with.album = to_album;
    Jump(Mode::kAlbum, std::move(with));
  }
}

void MainModel::GoToPlaying() {
  const std::string track = playing.playing ? PlayingTrackId(*playing.playing) : "";
  if (track.empty()) {
    SetStatus("No track is playing");
    return;
  }
  const std::vector<term::Item>& rows = list.Items();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MainItem* row = rows[i].As<MainItem>();
    if (row != nullptr && row->ID == track) {
      if (list.GetFilterState() != term::FilterState::kUnfiltered) list.ResetFilter();
      list.Select(static_cast<int>(i));
      return;
    }
  }
  SetStatus(listing.more ? "The playing track is not among the rows loaded so far"
                         : "The playing track is not in this list");
}

}  // namespace melko::tui
