// Editing playlists from the interface: P adds the selected (or playing) track to a playlist chosen from
// a picker of the user's own and collaborative playlists, or to a new one named on the spot; x removes
// the selected entry from the open playlist once the user says yes.
#include <algorithm>
#include <variant>

#include "commands/playlist_edit.hpp"
#include "spotify/playlists.hpp"
#include "spotify/records/common.hpp"
#include "tui/model.hpp"

namespace melko::tui {
namespace {

bool ShowsPlaylist(Mode mode) { return mode == Mode::kPlaylist || mode == Mode::kSearchPlaylist; }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Runs `change` in the background, then opens `next` as MainModel::Open does: the rows it shows are read
// after the change, so that they hold it.
void OpenAfter(MainModel& m, std::function<void(gctx::Context&, Commands&, Runtime&)> change, Mode next, Opened with,
               std::optional<int> select) {
  const std::uint64_t load = ++m.opening.load;
  m.opening.mode = next;
  m.opening.with = with;
  std::shared_ptr<Runtime> rt = m.runtime;
  rt->Spawn([rt, &ops = *m.commands, change = std::move(change), load, next, with = std::move(with), select] {
    change(rt->TaskContext(), ops, *rt);
    Result<Page> page = ScreenOf(next).fetch(rt->TaskContext(), ops, with, PageAt{});
    rt->Post(ScreenLoaded{load, next, with, std::move(page), select, ""});
  });
}

}  // namespace

std::string RemovalQuestion(const RemovalAsked& asked) {
  return "Remove " + Quoted(asked.track) + " from " + Quoted(asked.playlist) + "? y removes it, any other key keeps it";
}

void MainModel::PickPlaylist() {
  if (mode == Mode::kPickPlaylist) {
    SetStatus("Choose a playlist with enter, or go back with esc");
    return;
  }
  // The Now playing screen's rows are what plays next: there P stands for the playing track.
  const MainItem* row = mode == Mode::kNowPlaying ? nullptr : Selected();
  std::string uri = row != nullptr ? EntryUri(*row) : "";
  std::string name = row != nullptr ? row->Name : "";
  if (uri.empty() && playing.playing) {
    const spotify::PlayableItem& item = playing.playing->item;
    if (const spotify::Track* track = spotify::TrackOf(item)) {
      uri = track->uri;
      name = track->name;
    } else if (const spotify::Episode* episode = spotify::EpisodeOf(item)) {
      uri = episode->uri;
      name = episode->name;
    }
  }
  if (uri.empty()) {
    SetStatus("Select a track, or play one, to add it to a playlist");
    return;
  }
  picking = Picking{.uri = uri,
                    .name = name,
                    .back = {.to = Mode::kPickPlaylist, .from = mode, .opened = opened, .select = Position()}};
  Opened with = opened;
  with.adding = name;
  Open(Mode::kPickPlaylist, std::move(with));
}

void MainModel::AddToChosen(const std::optional<spotify::SimplifiedPlaylist>& playlist) {
  if (!picking) return;
  if (playlist) {
    FinishPick(playlist->id, playlist->name, "");
    return;
  }
  // "New playlist…": its name is typed where the search is.
  picking->naming = true;
  input.Reset();
  input.prompt = "New playlist: ";
  input.placeholder = "its name (it will be private)";
  input.Focus();
}

void MainModel::TypeName(const term::KeyMsg& key) {
  auto done = [this] {
    input.Reset();
    input.Blur();
    input.prompt = "Search: ";
    input.placeholder = "artist, album, track or playlist";
    picking->naming = false;
  };
  if (key.name == "esc") {
    done();
    return;
  }
  if (key.name != "enter") {
    (void)input.Update(key);
    return;
  }
  const std::string name = input.Value();
  if (name.find_first_not_of(" \t") == std::string::npos) {
    SetStatus("Type a name for the new playlist, then enter (esc: back to the list)");
    return;
  }
  done();
  FinishPick("", name, name);
}

void MainModel::FinishPick(std::string id, std::string name, std::string new_name) {
  const Picking pick = *picking;
  picking.reset();
  SetStatus("Adding " + pick.name + " to " + name + "…");
  OpenAfter(
      *this,
      [id = std::move(id), name = std::move(name), new_name = std::move(new_name), pick](
          gctx::Context& task_ctx, Commands& ops, Runtime& rt) mutable {
        if (!new_name.empty()) {
          auto made = commands::NewPlaylist(ops, task_ctx, new_name);
          if (!made) {
            rt.Post(ActionFailed{"make the playlist " + new_name, made.error()});
            return;
          }
          id = made->id;
          name = made->name;
        }
        auto added = commands::AddToPlaylist(ops, task_ctx, id, pick.uri);
        if (!added) {
          rt.Post(ActionFailed{"add " + pick.name + " to " + name, added.error()});
          return;
        }
        rt.Post(ActionDone{new_name.empty() ? "Added " + pick.name + " to " + name
                                            : "Made the private playlist " + name + " with " + pick.name + " in it"});
      },
      pick.back.from, pick.back.opened, pick.back.select);
}

void MainModel::AskToRemove() {
  const MainItem* row = Selected();
  if (!ShowsPlaylist(mode) || row == nullptr) {
    SetStatus("Open a playlist of yours and select a track to remove it");
    return;
  }
  const std::string uri = EntryUri(*row);
  if (uri.empty()) {
    SetStatus(row->Name + " cannot be removed here: Spotify gives no link for it");
    return;
  }
  // Whose the playlist is may take a request: asked in the background, then the user is asked.
  RemovalAsked asked{.list = listing.serial,
                     .playlist_id = opened.playlist.id,
                     .playlist = opened.playlist.name,
                     .uri = uri,
                     .track = row->Name,
                     .position = Position()};
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, asked = std::move(asked), playlist = opened.playlist] {
    gctx::Context& task_ctx = rt->TaskContext();
    auto me = ops.User();
    if (!me) {
      rt->Post(ActionFailed{"remove " + asked.track, me.error()});
      return;
    }
    spotify::PlaylistCommon record = playlist;
    if (!record.owner) {
      auto summary = spotify::GetPlaylistSummary(ops.Client(), task_ctx, asked.playlist_id);
      if (!summary) {
        rt->Post(ActionFailed{"remove " + asked.track, summary.error()});
        return;
      }
      record = *summary;
    }
    if (!commands::MayEdit(record, *me)) {
      rt->Post(ActionDone{Quoted(asked.playlist) +
                          " is not your playlist: only its owner and collaborators can remove its tracks"});
      return;
    }
    rt->Post(asked);
  });
}

bool MainModel::AnswerRemoval(const term::KeyMsg& key) {
  const RemovalAsked asked = *confirming;
  confirming.reset();
  if (key.name != "y") {
    SetStatus("Kept " + asked.track + " in " + asked.playlist);
    // The quit keys still quit.
    const auto action = ActionFor(key, true);
    return !(action == Action::kQuit || action == Action::kSuspend);
  }
  if (asked.list != listing.serial) {
    SetStatus("The list changed meanwhile; nothing was removed");
    return true;
  }
  SetStatus("Removing " + asked.track + " from " + asked.playlist + "…");
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, asked] {
    auto removed = commands::RemoveFromPlaylist(ops, rt->TaskContext(), asked.playlist_id, asked.uri, asked.position);
    if (!removed) {
      rt->Post(ActionFailed{"remove " + asked.track + " from " + asked.playlist, removed.error()});
      return;
    }
    rt->Post(ActionDone{"Removed " + asked.track + " from " + asked.playlist});
    rt->Post(RemovalDone{asked.list, asked.position});
  });
  return true;
}

void MainModel::TakeRemoval(const RemovalDone& done) {
  if (done.list != listing.serial || opening.mode) return;
  // A list not all loaded yet is read again: its later pages are counted from the service's new order.
  if (listing.more) {
    Open(mode, opened, done.position);
    return;
  }
  const auto at = static_cast<std::size_t>(done.position);
  std::vector<term::Item> rows = list.Items();
  int shown = done.position;
  if (!listing.places.empty()) {
    // Sorted: the entry leaves the service's order too, and the places after it move up one.
    const auto place = std::find(listing.places.begin(), listing.places.end(), done.position);
    if (place == listing.places.end() || at >= listing.arrival.size()) return;
    shown = static_cast<int>(place - listing.places.begin());
    listing.places.erase(place);
    for (int& p : listing.places)
      if (p > done.position) --p;
    listing.arrival.erase(listing.arrival.begin() + static_cast<std::ptrdiff_t>(at));
  }
  if (shown < 0 || static_cast<std::size_t>(shown) >= rows.size()) return;
  rows.erase(rows.begin() + shown);
  list.SetItems(std::move(rows));
  listing.paged = std::max(0, listing.paged - 1);
  if (listing.total) listing.total = std::max<std::int64_t>(0, *listing.total - 1);
}

}  // namespace melko::tui
