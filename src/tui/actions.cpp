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
  gctx::Context& tctx = runtime->TaskContext();
  Commands& ops = *commands;
  std::function<Status()> task;
  const SpotifyItem& item = row->SpotifyItem;
  if (const auto* p = std::get_if<spotify::SimplifiedPlaylist>(&item)) {
    task = [&tctx, &ops, pl = *p] { return ops.RadioFromPlaylist(tctx, pl); };
  } else if (std::holds_alternative<SavedTracksPage>(item)) {
    task = [&tctx, &ops] { return ops.RadioFromSavedTracks(tctx); };
  } else if (const auto* al = std::get_if<spotify::SimplifiedAlbum>(&item)) {
    task = [&tctx, &ops, a = *al] { return ops.RadioFromAlbum(tctx, a); };
  } else if (const auto* ar = std::get_if<spotify::SimplifiedArtist>(&item)) {
    task = [&tctx, &ops, a = *ar] { return ops.RadioGivenArtist(tctx, a); };
  } else if (const auto* simplified = std::get_if<spotify::SimplifiedTrack>(&item)) {
    task = [&tctx, &ops, t = *simplified] { return ops.RadioGivenSong(tctx, t, 0); };
  } else if (const auto* track = std::get_if<spotify::Track>(&item)) {
    task = [&tctx, &ops, t = spotify::Simplified(*track)] { return ops.RadioGivenSong(tctx, t, 0); };
  } else if (const auto* entry = std::get_if<spotify::PlaylistItem>(&item)) {
    if (const spotify::Track* t = spotify::TrackOf(*entry))
      task = [&tctx, &ops, s = spotify::Simplified(*t)] { return ops.RadioGivenSong(tctx, s, 0); };
  } else if (const auto* saved = std::get_if<spotify::SavedTrack>(&item)) {
    task = [&tctx, &ops, s = spotify::Simplified(saved->track)] { return ops.RadioGivenSong(tctx, s, 0); };
  }
  if (!task) {
    SetStatus("No radio can start from " + row->Name);
    return;
  }
  SetStatus("Starting radio for " + row->Name);
  // The radio playlist and its store of used tracks serve one radio at a time; a second start while the
  // first is still being built would only replace it half-way.
  std::shared_ptr<Runtime> rt = runtime;
  const bool started = runtime->SpawnRadio([rt, task = std::move(task), name = row->Name] {
    if (Status done = task(); !done) {
      rt->Post(ActionFailed{"start a radio", done.error()});
    } else {
      rt->Post(ActionDone{"Radio for " + name + " is playing"});
    }
    rt->PollSoon();
  });
  if (!started) SetStatus("A radio is still starting; try again soon");
}

void MainModel::CopyToClipboard() {
  const MainItem* row = Selected();
  if (row == nullptr) return;
  const auto links = std::visit(LinksOf{}, row->SpotifyItem);
  // A row without a link copies nothing.
  if (!links) return;
  const std::string link = spotify::SpotifyLink(*links);
  if (link.empty()) return;
  std::shared_ptr<Runtime> rt = runtime;
  // The clipboard programs may take a moment; the interface does not wait for them.
  runtime->Spawn([rt, link, name = row->Name] {
    Status copied = rt->clipboard ? rt->clipboard(link) : Status(Error("no clipboard"));
    rt->Post(CopyDone{name, link, std::move(copied)});
  });
}

}  // namespace melko::tui
