// Turns the bytes a terminal sends into key and mouse messages.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/msg.hpp"

namespace melko::term {

// Decodes terminal input: UTF-8 characters, control keys, CSI and SS3 escape sequences (cursor keys,
// page keys, home/end, insert/delete, function keys, with their Shift/Alt/Ctrl modifiers) and mouse
// reports (SGR and X10). An Esc byte followed by another key within the timeout is that key with Alt;
// an Esc that nothing follows within the timeout is the Esc key. Time is passed in, so that the
// timeout can be tested without waiting.
class KeyDecoder {
 public:
  // The clock the timeout is measured on.
  using Clock = std::chrono::steady_clock;

  // `escape_timeout` is how long an Esc waits for the rest of an escape sequence or an Alt-modified key.
  explicit KeyDecoder(std::chrono::milliseconds escape_timeout = std::chrono::milliseconds(50));

  // Adds `bytes` read at `now` and returns the messages they complete. Bytes still pending from an earlier call
  // whose timeout has passed by `now` are decided first.
  std::vector<Msg> Feed(std::string_view bytes, Clock::time_point now);

  // When bytes are pending: the time at which they are decided as they stand (see Expire).
  std::optional<Clock::time_point> Deadline() const;

  // Decides the pending bytes as they stand if their timeout has passed by `now` (a lone Esc becomes "esc").
  std::vector<Msg> Expire(Clock::time_point now);

  // Decides the pending bytes as they stand, whatever the time.
  std::vector<Msg> Flush();

  // True when bytes wait for more input.
  bool pending() const { return !pending_.empty(); }

 private:
  void Drain(bool final, std::vector<Msg>& out);

  std::chrono::milliseconds timeout_;
  std::string pending_;
  Clock::time_point pending_since_{};
};

}  // namespace melko::term
