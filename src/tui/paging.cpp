/*
 * Passes rows from a loader to the UI thread under one mutex. TryStart hands out a ticket, Finish
 * offers rows against it, and Take collects them and lets the next load start. A ticket from a
 * replaced list only ends its load.
 */
#include "tui/paging.hpp"

#include <utility>

namespace melko::tui {

void PagingState::NewList() {
  std::lock_guard lock(mu_);
  ++generation_;
  page_ = 1;
  // A load still running keeps loading_ set until its own Finish.
  if (offered_) {
    // The load that offered them has ended; its rows belong to the list that was replaced.
    offered_.reset();
    loading_ = false;
  }
}

std::optional<PagingState::Ticket> PagingState::TryStart() {
  std::lock_guard lock(mu_);
  if (loading_) return std::nullopt;
  loading_ = true;
  return Ticket{generation_, page_ + 1};
}

void PagingState::Finish(const Ticket& ticket, std::optional<Rows> rows) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mu_);
    const bool current = ticket.generation == generation_;
    if (current) page_ = ticket.page;
    if (current && rows) {
      offered_ = std::move(rows);
      // Copied here and called after the lock is released, so the callback may itself call Take
      // without deadlocking.
      wake = wake_;
    } else {
      loading_ = false;
    }
  }
  if (wake) wake();
}

std::optional<Rows> PagingState::Take() {
  std::lock_guard lock(mu_);
  if (!offered_) return std::nullopt;
  std::optional<Rows> rows = std::move(offered_);
  offered_.reset();
  loading_ = false;
  return rows;
}

void PagingState::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mu_);
  wake_ = std::move(wake);
}

int PagingState::Page() const {
  std::lock_guard lock(mu_);
  return page_;
}

std::uint64_t PagingState::Generation() const {
  std::lock_guard lock(mu_);
  return generation_;
}

bool PagingState::Loading() const {
  std::lock_guard lock(mu_);
  return loading_;
}

}  // namespace melko::tui
