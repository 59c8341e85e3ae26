// The local web server that receives the browser's redirect during a first login.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/error.hpp"

namespace httplib {
class Server;
}

namespace melko::auth {

class CallbackServer {
 public:
  // Handles /callback with `on_callback` (its error text answers the browser with 403);
  // every other path is logged and answered with an empty 200.
  using Handler = std::function<Status(const std::string& error, const std::string& code, const std::string& state)>;

  explicit CallbackServer(Handler on_callback);
  ~CallbackServer();
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;

  // Listens on 127.0.0.1:port in a background thread; fails when the port cannot be bound.
  Status Start(int port);
  // Stops listening after the answers being written are out.
  void Stop();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  Handler on_callback_;
};

}  // namespace melko::auth
