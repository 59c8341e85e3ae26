// The local web server that receives the browser's redirect during a first login. It runs on
// libmicrohttpd, loaded only when a login needs it, so that no other command pays for loading
// an HTTP server and its TLS libraries at start-up.
#pragma once

#include <functional>
#include <string>

#include "base/error.hpp"

struct MHD_Daemon;

namespace melko::auth {

class CallbackServer {
 public:
  // Handles /callback with `on_callback` (an error answers the browser with 403 "Couldn't get
  // token"); every other path is logged and answered with an empty 200.
  using Handler = std::function<Status(const std::string& error, const std::string& code, const std::string& state)>;

  explicit CallbackServer(Handler on_callback);
  ~CallbackServer();
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;

  // Listens on 127.0.0.1:port in a background thread; fails when the port cannot be bound.
  Status Start(int port);
  // Stops listening once the answers being written are out.
  void Stop();

  // Called by the server's thread for each request.
  Handler on_callback;

  // How many connections the server holds at once, in all and from one address; idle ones
  // are closed after ten seconds. Raises the soft descriptor limit as far as they need.
  struct Limits {
    unsigned total;
    unsigned per_address;
  };
  static Limits ConnectionLimits();

 private:
  MHD_Daemon* daemon_ = nullptr;
};

}  // namespace melko::auth
