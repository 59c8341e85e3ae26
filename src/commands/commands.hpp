// Commands: the operations object behind every subcommand and the terminal interface.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"

namespace melko::spotify {
class Client;
}

namespace melko::commands {

// What happens when start-up or login cannot go on: the message goes to standard error and
// the process ends with `code`. Tests install their own handler.
using FatalHandler = std::function<void(int code, const std::string& message)>;
void DefaultFatal(int code, const std::string& message);

class Commands {
 public:
  explicit Commands(gctx::Context& context, std::ostream& out = std::cout, FatalHandler fatal = DefaultFatal);
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  gctx::Context& Context;

  // The authorised client, created (and logged in) on first use. Never fails: a login
  // failure ends the process through the fatal handler.
  spotify::Client& Client();
  // The logged-in user's Spotify id.
  std::string User();

  // Devices and activation.
  melko::Status Devices(gctx::Context& ctx);
  bool ActiveDeviceExists(gctx::Context& ctx);

  // Player controls.
  melko::Status Play(gctx::Context& ctx);
  melko::Status Pause(gctx::Context& ctx);
  melko::Status TogglePlay(gctx::Context& ctx);
  melko::Status Next(gctx::Context& ctx, int amount);
  melko::Status Previous(gctx::Context& ctx);
  melko::Status Seek(gctx::Context& ctx, bool forward);
  melko::Status SetPosition(gctx::Context& ctx, int position_ms);
  melko::Status SetVolume(gctx::Context& ctx, int percent);
  melko::Status ChangeVolume(gctx::Context& ctx, int step);
  melko::Status Shuffle(gctx::Context& ctx);
  melko::Status Repeat(gctx::Context& ctx);
  melko::Status Like(gctx::Context& ctx);
  melko::Status Unlike(gctx::Context& ctx);
  melko::Status PlayUrl(gctx::Context& ctx, const std::vector<std::string>& args);

  // Status output.
  melko::Status Status(gctx::Context& ctx);
  melko::Status NowPlaying(gctx::Context& ctx);
  Result<std::string> Link(gctx::Context& ctx);
  Result<std::string> LinkContext(gctx::Context& ctx);

  // Radio.
  melko::Status Radio(gctx::Context& ctx);
  melko::Status RefillRadio(gctx::Context& ctx);
  melko::Status ClearRadio(gctx::Context& ctx);

  std::ostream& out() { return out_; }
  const FatalHandler& fatal() const { return fatal_; }

 private:
  std::unique_ptr<spotify::Client> connectClient();

  std::ostream& out_;
  FatalHandler fatal_;
  std::unique_ptr<spotify::Client> cl;
  std::shared_mutex mu;
  std::string user;
};

// The error of an operation that a later version of melko builds.
Error NotBuiltYet(const std::string& operation);

}  // namespace melko::commands
