// Moving between the screens: opening one in the background, what selecting a row does, and going back.
#include <variant>

#include "tui/handlers.hpp"
#include "tui/model.hpp"

namespace melko::tui {

void MainModel::Open(Mode next, Opened with, std::optional<int> select, std::string message) {
  const std::uint64_t load = ++opening.load;
  opening.mode = next;
  opening.with = with;
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, load, next, with = std::move(with), select, message = std::move(message)] {
    Result<Page> page = ScreenOf(next).fetch(rt->TaskContext(), ops, with, PageAt{});
    rt->Post(ScreenLoaded{load, next, with, std::move(page), select, message});
  });
}

void MainModel::CheckDevices() {
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands] {
    auto devices = ops.DeviceList(rt->TaskContext());
    // Unknown is not "none": a failed check leaves the screen as it is.
    if (!devices) return;
    bool active = false;
    for (const auto& d : *devices) active = active || d.is_active;
    rt->Post(DevicesChecked{active});
  });
}

void MainModel::ShowList(Mode next, Opened with, Page page, std::optional<int> select) {
  mode = next;
  opened = std::move(with);
  if (page.searchResults) opened.searchResults = page.searchResults;
  // The rows of a new list would otherwise be filtered by the text typed for the old one.
  if (list.GetFilterState() != term::FilterState::kUnfiltered) list.ResetFilter();
  listing = Listing{.serial = listing.serial + 1};
  sorting = Sorting{};
  listing.total = page.total;
  listing.more = page.more;
  listing.after = page.after;
  listing.paged = page.paged.value_or(static_cast<int>(page.rows.size()));
  const int count = static_cast<int>(page.rows.size());
  // A long list left behind is handed back to the system once its last copy is gone (next tick).
  if (list.Items().size() > static_cast<std::size_t>(4 * kPageSize)) give_back_memory = true;
  list.SetItems(std::move(page.rows));
  list.SetEmptyText(EmptyText(next));
  list.GoToStart();
  if (select && *select > 0) {
    list.Select(*select);
    // A row beyond the first page: the pages up to it are fetched, and the cursor follows.
    if (*select >= count && listing.more) listing.seek_row = *select;
  }
}

void MainModel::SelectItem() {
  const MainItem* row = Selected();
  // An empty list has nothing to open or play.
  if (row == nullptr) return;
  const int position = Position();
  const Selection selection = ScreenOf(mode).select(*row, position, opened);
  const std::string name = row->Name;
  std::visit(
      [&](const auto& what) {
        using T = std::decay_t<decltype(what)>;
        if constexpr (std::is_same_v<T, OpenScreen>) {
          left_at[mode] = position;
          Open(what.mode, what.opened);
        } else if constexpr (std::is_same_v<T, PlayInContext>) {
          Control("play", [uri = what.uri, pos = what.position](gctx::Context& c, Commands& ops) {
            return ops.PlaySongInPlaylist(c, uri, pos);
          });
          SetStatus("Playing " + name);
        } else if constexpr (std::is_same_v<T, PlayLiked>) {
          Control("play",
                  [pos = what.position](gctx::Context& c, Commands& ops) { return ops.PlayLikedSongs(c, pos); });
          SetStatus("Playing " + name);
        } else if constexpr (std::is_same_v<T, PlayTrack>) {
          Control("play", [id = what.id](gctx::Context& c, Commands& ops) -> Status {
            // Queued, then skipped to; a track that could not be queued is not skipped to.
            if (Status queued = ops.QueueSong(c, id); !queued) return queued;
            return ops.Next(c, 1);
          });
          SetStatus("Playing " + name);
        } else if constexpr (std::is_same_v<T, SkipAhead>) {
          Control("skip", [count = what.count](gctx::Context& c, Commands& ops) { return ops.Next(c, count); });
          SetStatus("Skipping to " + name);
          // The queue is read again once the skip is done.
          Open(Mode::kQueue, opened);
        } else if constexpr (std::is_same_v<T, ChoosePlaylist>) {
          AddToChosen(what.playlist);
        } else if constexpr (std::is_same_v<T, ChooseDevice>) {
          Control("set the device",
                  [device = what.device](gctx::Context& c, Commands& ops) { return ops.SetDevice(c, device); });
          // The main menu comes back with the cursor where it was before the device list.
          const auto back = left_at.find(Mode::kMain);
          Open(Mode::kMain, opened, back == left_at.end() ? std::nullopt : std::optional<int>(back->second),
               "Playing on " + name);
        }
      },
      selection);
}

void MainModel::Jump(Mode next, Opened with) {
  jumped = JumpBack{.to = next, .from = mode, .opened = opened, .select = Position()};
  Open(next, std::move(with));
}

void MainModel::GoBack() {
  if (mode == Mode::kPickPlaylist && picking) {
    const JumpBack back = picking->back;
    picking.reset();
    Open(back.from, back.opened, back.select);
    return;
  }
  if (jumped && jumped->to == mode) {
    const JumpBack back = *jumped;
    jumped.reset();
    Open(back.from, back.opened, back.select);
    return;
  }
  const std::optional<Mode> back = mode == Mode::kNowPlaying ? std::optional<Mode>(now_back) : ScreenOf(mode).back;
  if (!back) return;  // the main menu: only the quit keys leave it
  const auto at = left_at.find(*back);
  Open(*back, opened, at == left_at.end() ? std::nullopt : std::optional<int>(at->second));
}

}  // namespace melko::tui
