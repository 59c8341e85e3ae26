#include "tui/handlers.hpp"

#include "spotify/transport.hpp"

namespace melko::tui {
namespace {

// The reasons the service gives for refusing a player command, as the status line says them.
struct Refusal {
  const char* reason;
  const char* words;
};
constexpr Refusal kRefusals[] = {
    {"VOLUME_CONTROL_DISALLOW", "this device cannot change its volume"},
    {"PREMIUM_REQUIRED", "Spotify allows this only with Premium"},
    {"NO_ACTIVE_DEVICE", "no device is playing: press d to choose one"},
};

}  // namespace

std::string ReadableFailure(const std::string& what, const Error& error) {
  for (const Error* e = &error; e != nullptr; e = e->cause())
    for (const Refusal& r : kRefusals)
      if (e->reason() == r.reason) return std::string("Cannot ") + what + ": " + r.words;
  if (error.http_status() == 429) return "Cannot " + what + ": Spotify asks to slow down; try again in a moment";
  // A request that got no answer says so in words; its address and the transfer library's text are for
  // the log, not the status line.
  for (const Error* e = &error; e != nullptr; e = e->cause())
    if (e->reason() == spotify::kUnreachableReason)
      return "Cannot " + what + ": Spotify could not be reached; check the network and try again";
  // One line: the service's text may hold line breaks.
  std::string text = error.message();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return "Cannot " + what + ": " + text;
}

}  // namespace melko::tui
