// The actions on the selected row: ctrl+r starts the radio that fits it, c copies its Spotify link.
#include "tui/handlers.hpp"
#include "tui/model.hpp"

namespace melko::tui {

void MainModel::PlayRadio() {
  const MainItem* row = Selected();
  // An empty list: nothing to start a radio from, and nothing to say about it.
  if (row == nullptr) return;
  gctx::Context& tctx = runtime->TaskContext();
  Commands& ops = *commands;
  std::function<Status()> task;
  if (const auto* p = RecordOf<spotify::SimplifiedPlaylist>(*row)) {
    task = [&tctx, &ops, pl = *p] { return ops.RadioFromPlaylist(tctx, pl); };
  } else if (RecordOf<SavedTracksPage>(*row) != nullptr) {
    task = [&tctx, &ops] { return ops.RadioFromSavedTracks(tctx); };
  } else if (const auto* al = RecordOf<spotify::SimplifiedAlbum>(*row)) {
    task = [&tctx, &ops, a = *al] { return ops.RadioFromAlbum(tctx, a); };
  } else if (const auto* ar = RecordOf<spotify::SimplifiedArtist>(*row)) {
    task = [&tctx, &ops, a = *ar] { return ops.RadioGivenArtist(tctx, a); };
  } else if (IsTrackRow(*row)) {
    // A song radio needs the track's id and name only.
    spotify::SimplifiedTrack seed;
    if (!row->ID.empty()) seed.id = row->ID;
    seed.name = row->Name;
    seed.uri = EntryUri(*row);
    task = [&tctx, &ops, seed] { return ops.RadioGivenSong(tctx, seed, 0); };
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
  const std::string link = RowLink(*row);
  // A row without a link copies nothing.
  if (link.empty()) return;
  std::shared_ptr<Runtime> rt = runtime;
  // The clipboard programs may take a moment; the interface does not wait for them.
  runtime->Spawn([rt, link, name = row->Name] {
    Status copied = rt->clipboard ? rt->clipboard(link) : Status(Error("no clipboard"));
    rt->Post(CopyDone{name, link, std::move(copied)});
  });
}

}  // namespace melko::tui
