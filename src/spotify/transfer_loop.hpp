// One libcurl multi handle driven by one I/O thread, shared by every thread of the process:
// requests from all threads go over the same few connections (one HTTP/2 connection carries
// them all at once), so a busy interface pays for one TLS handshake, not one per thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "spotify/curl_library.hpp"

namespace melko::spotify {

class TransferLoop {
 public:
  // Connections the loop keeps to one host at most; further requests wait for a free one.
  // Over HTTP/2 one connection carries every request whatever this says; it counts where a
  // peer speaks HTTP/1.1, one request per connection. A one-shot command allows as many as it
  // sends side by side (a radio's overlapping lists); a long-running process that wants few
  // connections lowers it.
  static constexpr long kDefaultHostConnections = 8;
  // Sets the limit for the process's loop, the running one included. Safe from any thread.
  static void LimitHostConnections(long count);

  // The process's loop, started on the first call; it ends when the last holder lets it go.
  static std::shared_ptr<TransferLoop> Shared(const CurlLibrary& curl);
  // The process's loop when one is running, else nullptr.
  static std::shared_ptr<TransferLoop> Running();

  explicit TransferLoop(const CurlLibrary& curl);
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // Runs the configured easy handle to its end on the loop's thread and gives curl's result;
  // a requested `cancel` ends it with CURLE_ABORTED_BY_CALLBACK. Safe from any thread.
  CURLcode Perform(CURL* easy, const std::stop_token& cancel);

  // Closes the connections kept for reuse, once no request is running.
  void CloseIdleConnections();

 private:
  struct Job {
    CURL* easy = nullptr;
    const std::stop_token* cancel = nullptr;
    CURLcode result = CURLE_OK;
    bool done = false;
  };

  void Run();
  void Wake() const;
  void Drain() const;
  CURLM* NewMulti() const;

  const CurlLibrary& curl_;
  CURLM* multi_ = nullptr;     // touched by the loop's thread only
  long host_connections_ = 0;  // the limit multi_ was given
  int wake_fd_ = -1;           // an eventfd: a new job, a cancellation, a close or the end

  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Job*> incoming_;
  bool close_requested_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace melko::spotify
