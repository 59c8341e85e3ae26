// The state that paging shares between the UI thread and the one load that may run beside it: the page
// counter, the generation of the list on screen, and the slot through which a load hands its rows over.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "tui/main_item.hpp"

namespace melko::tui {

class PagingState {
 public:
  // What a started load asks for: the page after the last one asked for, of the list it started on.
  struct Ticket {
    std::uint64_t generation = 0;
    int page = 2;
  };

  // UI thread: the list on screen was built afresh from its first page. The page counter goes back to 1,
  // and rows of a load started on the previous list are dropped (waiting or still to come).
  void NewList();
  // UI thread: starts a load unless one is running or its rows wait to be taken; only one load at a time,
  // so no page is skipped or asked for twice.
  std::optional<Ticket> TryStart();
  // Loader: the load of `ticket` ended. Its page counts as asked for, whether it came back or not, as long
  // as the list is still the one it started on; `rows` (the list's rows with the new ones after them, or
  // nullopt when the query failed) are offered to the UI thread, which is woken.
  void Finish(const Ticket& ticket, std::optional<Rows> rows);
  // UI thread: the rows a load offered for the list on screen, if any; taking them ends the load.
  std::optional<Rows> Take();

  // Called (on the loader's thread) when rows wait to be taken; the program's wake-up, set before it runs.
  void SetWake(std::function<void()> wake);

  // The pages of the list on screen asked for so far.
  int Page() const;
  // The list on screen, counted up by every NewList.
  std::uint64_t Generation() const;
  // True from TryStart until the load's rows are taken or it ended without any.
  bool Loading() const;

 private:
  mutable std::mutex mu_;
  int page_ = 1;
  std::uint64_t generation_ = 0;
  bool loading_ = false;
  std::optional<Rows> offered_;
  std::function<void()> wake_;
};

}  // namespace melko::tui
