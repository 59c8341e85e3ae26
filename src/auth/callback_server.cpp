#include "auth/callback_server.hpp"

#include <sys/socket.h>

#include <httplib.h>

#include "gctx/log.hpp"

namespace melko::auth {

CallbackServer::CallbackServer(Handler on_callback)
    : server_(std::make_unique<httplib::Server>()), on_callback_(std::move(on_callback)) {
  server_->Get("/callback", [this](const httplib::Request& req, httplib::Response& res) {
    const Status outcome =
        on_callback_(req.get_param_value("error"), req.get_param_value("code"), req.get_param_value("state"));
    if (outcome.ok()) {
      res.status = 200;
      res.set_content("Login Completed!", "text/plain");
    } else {
      res.status = 403;
      res.set_content("Couldn't get token\n", "text/plain");
    }
  });
  server_->Get(R"(.*)", [](const httplib::Request& req, httplib::Response& res) {
    std::string target = req.path;
    if (!req.params.empty()) {
      std::string query;
      for (const auto& [k, v] : req.params) query += (query.empty() ? "?" : "&") + k + "=" + v;
      target += query;
    }
    gctx::LogStandard("Got request for: " + target);
    res.status = 200;
  });
  // Plain SO_REUSEADDR, so that a port in use is reported instead of shared.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

CallbackServer::~CallbackServer() { Stop(); }

Status CallbackServer::Start(int port) {
  if (!server_->bind_to_port("127.0.0.1", port)) {
    return Error("listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: address already in use or not allowed");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return {};
}

void CallbackServer::Stop() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

}  // namespace melko::auth
