/*
 * Runs curl transfers for many threads on one thread of its own. Perform queues a job that lives
 * on the caller's stack, wakes the loop through an eventfd and sleeps until the job is marked
 * done. Run takes queued jobs into the multi handle, aborts cancelled ones, drives the rest and
 * hands back results. mu_ guards the queue, the flags and the finished jobs, while the multi
 * handle and the active list belong to the loop's thread.
 */
#include "spotify/transfer_loop.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace melko::spotify {

namespace {

// The weak pointer lets the loop end with its last holder; a later Shared() then starts a new one.
struct SharedSlot {
  std::mutex mu;
  std::weak_ptr<TransferLoop> loop;
};

SharedSlot& Slot() {
  static SharedSlot slot;
  return slot;
}

std::atomic<long> host_connections{TransferLoop::kDefaultHostConnections};

}  // namespace

std::shared_ptr<TransferLoop> TransferLoop::Shared(const CurlLibrary& curl) {
  SharedSlot& slot = Slot();
  // Held across the lookup and the creation, so two first callers cannot start two loops.
  std::lock_guard lock(slot.mu);
  auto loop = slot.loop.lock();
  if (!loop) {
    loop = std::make_shared<TransferLoop>(curl);
    slot.loop = loop;
  }
  return loop;
}

void TransferLoop::LimitHostConnections(long count) {
  // At least 1, because libcurl takes 0 as no limit.
  host_connections.store(std::max(1L, count));
  if (auto loop = Running()) loop->Wake();
}

std::shared_ptr<TransferLoop> TransferLoop::Running() {
  SharedSlot& slot = Slot();
  std::lock_guard lock(slot.mu);
  return slot.loop.lock();
}

TransferLoop::TransferLoop(const CurlLibrary& curl)
    : curl_(curl), multi_(NewMulti()), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // Started last, once the multi handle and the eventfd that Run uses are set.
  thread_ = std::thread([this] { Run(); });
}

TransferLoop::~TransferLoop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  Wake();
  // Run leaves only when nothing is queued or active, so this waits for running transfers. The
  // handles are released after it, when no thread uses them.
  thread_.join();
  if (multi_ != nullptr) curl_.multi_cleanup(multi_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

CURLM* TransferLoop::NewMulti() const {
  CURLM* multi = curl_.multi_init();
  if (multi == nullptr) return nullptr;
  curl_.multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
  curl_.multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, host_connections.load());
  return multi;
}

void TransferLoop::Wake() const {
  const std::uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

// Reading resets the eventfd's counter, so several wakes cost one drain; being non-blocking, it
// returns at once when there was none.
void TransferLoop::Drain() const {
  std::uint64_t count = 0;
  (void)!read(wake_fd_, &count, sizeof count);
}

CURLcode TransferLoop::Perform(CURL* easy, const std::stop_token& cancel) {
  if (wake_fd_ < 0) return CURLE_OUT_OF_MEMORY;
  Job job{easy, &cancel};
  std::unique_lock lock(mu_);
  incoming_.push_back(&job);
  lock.unlock();
  Wake();
  // The callback runs right here if the stop was already requested. It only wakes the loop, which
  // then sees the stop itself.
  std::stop_callback on_cancel(cancel, [this] { Wake(); });
  lock.lock();
  changed_.wait(lock, [&] { return job.done; });
  return job.result;
}

void TransferLoop::CloseIdleConnections() {
  std::unique_lock lock(mu_);
  close_requested_ = true;
  lock.unlock();
  Wake();
  lock.lock();
  changed_.wait(lock, [&] { return !close_requested_ || stopping_; });
}

void TransferLoop::Run() {
  std::vector<Job*> active;
  // Takes mu_, so it must be called without it. The handle leaves the multi before done is set,
  // because the caller may then destroy both the handle and the job.
  auto finish = [&](Job* job, CURLcode result) {
    curl_.multi_remove_handle(multi_, job->easy);
    active.erase(std::find(active.begin(), active.end(), job));
    std::lock_guard lock(mu_);
    job->result = result;
    job->done = true;
    changed_.notify_all();
  };
  while (true) {
    {
      std::lock_guard lock(mu_);
      if (stopping_ && incoming_.empty() && active.empty()) return;
      for (Job* job : incoming_) {
        if (multi_ == nullptr) {  // curl could not make a multi handle
          job->result = CURLE_OUT_OF_MEMORY;
          job->done = true;
          changed_.notify_all();
          continue;
        }
        active.push_back(job);
        curl_.multi_add_handle(multi_, job->easy);
      }
      incoming_.clear();
      if (const long limit = host_connections.load(); multi_ != nullptr && limit != host_connections_) {
        curl_.multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, limit);
        host_connections_ = limit;
      }
      // The kept connections belong to the multi handle, so closing them means replacing it, which
      // has to wait until no transfer is attached.
      if (close_requested_ && active.empty()) {
        curl_.multi_cleanup(multi_);
        multi_ = NewMulti();
        close_requested_ = false;
        changed_.notify_all();
      }
    }
    if (multi_ == nullptr) {
      pollfd wake{wake_fd_, POLLIN, 0};
      poll(&wake, 1, 1000);
      Drain();
      continue;
    }
    // Backwards, since finish() erases the entry and shifts only those already checked.
    for (std::size_t i = active.size(); i-- > 0;) {
      if (active[i]->cancel->stop_requested()) finish(active[i], CURLE_ABORTED_BY_CALLBACK);
    }
    int running = 0;
    curl_.multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_.multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto it =
          std::find_if(active.begin(), active.end(), [&](Job* j) { return j->easy == message->easy_handle; });
      // The result is passed by value, as removing the handle invalidates the message.
      if (it != active.end()) finish(*it, message->data.result);
    }
    // The eventfd is polled beside the sockets. A wake that came earlier in this pass is still
    // counted there, so the poll returns at once.
    curl_waitfd wake{wake_fd_, CURL_WAIT_POLLIN, 0};
    curl_.multi_poll(multi_, &wake, 1, 1000, nullptr);
    if (wake.revents != 0) Drain();
  }
}

}  // namespace melko::spotify
