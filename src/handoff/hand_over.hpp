// The shell's side: offer a command to the resident behind the socket, within a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "handoff/wire.hpp"

namespace melko::handoff {

struct HandOverOptions {
  // For the resident to take the request (connect, send, its first answer). Past it the shell
  // runs the command itself; a resident that had not begun by then does nothing.
  std::chrono::milliseconds answer_deadline{50};
  // For the run, once the resident is under way: every request it makes has its own timeout.
  std::chrono::milliseconds run_deadline{120000};
};

enum class Way {
  Direct,  // nobody took it: run it here
  Served,  // the resident ran it; `reply` is what it printed and its status
  Broken,  // the resident began and then failed to answer: running it again could act twice
};

struct Attempt {
  Way way = Way::Direct;
  std::string why;  // for --verbose: why it went this way
  Reply reply;
};

Attempt HandOver(const std::string& socket_path, const Request& request, const HandOverOptions& options = {});
// The same, with the request made only once a resident has taken the connection: where none
// runs, the shell pays for the connect and nothing else.
Attempt HandOver(const std::string& socket_path, const std::function<Request()>& make_request,
                 const HandOverOptions& options = {});

}  // namespace melko::handoff
