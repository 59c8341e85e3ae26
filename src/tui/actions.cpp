// The actions on the selected row: ctrl+r starts the radio that fits it, c copies its Spotify link.
#include <variant>

#include "spotify/records/common.hpp"
#include "tui/handlers.hpp"
#include "tui/model.hpp"

namespace melko::tui {
namespace {

using Links = std::optional<spotify::ExternalUrls>;

// The link map of the object a row stands for; a playlist entry or a saved track stands for its track.
// nullopt for rows whose record has no link (devices, the library and search pages) or no record.
struct LinksOf {
  std::optional<Links> operator()(const spotify::SimplifiedAlbum& a) const { return a.external_urls; }
  std::optional<Links> operator()(const spotify::SimplifiedPlaylist& p) const { return p.external_urls; }
  std::optional<Links> operator()(const spotify::SimplifiedArtist& a) const { return a.external_urls; }
  std::optional<Links> operator()(const spotify::Track& t) const { return t.external_urls; }
  std::optional<Links> operator()(const spotify::SimplifiedTrack& t) const { return t.external_urls; }
  std::optional<Links> operator()(const spotify::SavedTrack& s) const { return s.track.external_urls; }
  std::optional<Links> operator()(const spotify::PlaylistItem& p) const {
    if (const spotify::Track* track = spotify::TrackOf(p)) return track->external_urls;
    if (const spotify::Episode* episode = spotify::EpisodeOf(p.item)) return episode->external_urls;
    return std::nullopt;
  }
  template <class Other>
  std::optional<Links> operator()(const Other&) const {
    return std::nullopt;
  }
};

}  // namespace

void MainModel::PlayRadio() {
  const MainItem* row = Selected();
  // An empty list: nothing to start a radio from, and nothing to say about it.
  if (row == nullptr) return;
  list.SetStatusMessage("Starting radio for " + row->Name);
  gctx::Context& tctx = runtime->TaskContext();
  Commands& ops = *commands;
  std::function<void()> task;
  const SpotifyItem& item = row->SpotifyItem;
  if (const auto* p = std::get_if<spotify::SimplifiedPlaylist>(&item)) {
    task = [&tctx, &ops, pl = *p] { HandlePlaylistRadio(tctx, ops, pl); };
  } else if (std::holds_alternative<SavedTracksPage>(item)) {
    task = [&tctx, &ops] { HandleLibraryRadio(tctx, ops); };
  } else if (const auto* al = std::get_if<spotify::SimplifiedAlbum>(&item)) {
    task = [&tctx, &ops, a = *al] { HandleAlbumRadio(tctx, ops, a); };
  } else if (const auto* ar = std::get_if<spotify::SimplifiedArtist>(&item)) {
    task = [&tctx, &ops, a = *ar] { HandleArtistRadio(tctx, ops, a); };
  } else if (const auto* simplified = std::get_if<spotify::SimplifiedTrack>(&item)) {
    task = [&tctx, &ops, t = *simplified] { HandleRadio(tctx, ops, t); };
  } else if (const auto* track = std::get_if<spotify::Track>(&item)) {
    task = [&tctx, &ops, t = spotify::Simplified(*track)] { HandleRadio(tctx, ops, t); };
  } else if (const auto* entry = std::get_if<spotify::PlaylistItem>(&item)) {
    if (const spotify::Track* t = spotify::TrackOf(*entry))
      task = [&tctx, &ops, s = spotify::Simplified(*t)] { HandleRadio(tctx, ops, s); };
  } else if (const auto* saved = std::get_if<spotify::SavedTrack>(&item)) {
    task = [&tctx, &ops, s = spotify::Simplified(saved->track)] { HandleRadio(tctx, ops, s); };
  }
  if (!task) return;
  // The radio playlist and its store of used tracks serve one radio at a time; a second start while the
  // first is still being built would only replace it half-way.
  if (!runtime->SpawnRadio(std::move(task))) list.SetStatusMessage("A radio is still starting; try again soon");
}

Status MainModel::CopyToClipboard() {
  const MainItem* row = Selected();
  if (row == nullptr) return {};
  const auto links = std::visit(LinksOf{}, row->SpotifyItem);
  if (!links) return {};
  // A clipboard that cannot be written (no clipboard program, no display) is not worth interrupting for.
  if (runtime->clipboard) (void)runtime->clipboard(spotify::SpotifyLink(*links));
  list.SetStatusMessage("Copying link to " + row->Name);
  return {};
}

}  // namespace melko::tui
