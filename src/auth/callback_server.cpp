#include "auth/callback_server.hpp"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/escape.hpp"
#include "gctx/log.hpp"

namespace melko::auth {
namespace {

// The libmicrohttpd entry points the server uses.
struct Mhd {
  decltype(&MHD_start_daemon) start_daemon;
  decltype(&MHD_stop_daemon) stop_daemon;
  decltype(&MHD_quiesce_daemon) quiesce_daemon;
  decltype(&MHD_get_daemon_info) get_daemon_info;
  decltype(&MHD_lookup_connection_value) lookup_value;
  decltype(&MHD_create_response_from_buffer) create_response;
  decltype(&MHD_add_response_header) add_header;
  decltype(&MHD_queue_response) queue_response;
  decltype(&MHD_destroy_response) destroy_response;
};

template <class F>
bool Resolve(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

const Mhd* LoadMhd(std::string& error) {
  static std::once_flag once;
  static Mhd mhd{};
  static std::string load_error;
  std::call_once(once, [] {
    void* lib = dlopen("libmicrohttpd.so.12", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      const char* why = dlerror();
      load_error = std::string("cannot load libmicrohttpd (install the libmicrohttpd12 package): ") +
                   (why != nullptr ? why : "unknown error");
      return;
    }
    const bool ok = Resolve(lib, "MHD_start_daemon", mhd.start_daemon) &&
                    Resolve(lib, "MHD_stop_daemon", mhd.stop_daemon) &&
                    Resolve(lib, "MHD_quiesce_daemon", mhd.quiesce_daemon) &&
                    Resolve(lib, "MHD_get_daemon_info", mhd.get_daemon_info) &&
                    Resolve(lib, "MHD_lookup_connection_value", mhd.lookup_value) &&
                    Resolve(lib, "MHD_create_response_from_buffer", mhd.create_response) &&
                    Resolve(lib, "MHD_add_response_header", mhd.add_header) &&
                    Resolve(lib, "MHD_queue_response", mhd.queue_response) &&
                    Resolve(lib, "MHD_destroy_response", mhd.destroy_response);
    if (!ok) load_error = "libmicrohttpd lacks a function melko needs";
  });
  error = load_error;
  return load_error.empty() ? &mhd : nullptr;
}

std::string Param(const Mhd& mhd, MHD_Connection* connection, const char* key) {
  const char* v = mhd.lookup_value(connection, MHD_GET_ARGUMENT_KIND, key);
  return v != nullptr ? v : "";
}

MHD_Result Answer(const Mhd& mhd, MHD_Connection* connection, unsigned status, const std::string& body) {
  MHD_Response* response = mhd.create_response(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  mhd.add_header(response, "Content-Type", "text/plain");
  const MHD_Result queued = mhd.queue_response(connection, status, response);
  mhd.destroy_response(response);
  return queued;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char*, const char*, const char*,
                     size_t* upload_size, void** request_state) {
  // The first call only announces the request; bodies are not read.
  if (*request_state == nullptr) {
    static int seen;
    *request_state = &seen;
    return MHD_YES;
  }
  *upload_size = 0;
  auto* server = static_cast<CallbackServer*>(cls);
  std::string error;
  const Mhd& mhd = *LoadMhd(error);
  if (std::string(url) == "/callback") {
    const Status outcome = server->on_callback(Param(mhd, connection, "error"), Param(mhd, connection, "code"),
                                               Param(mhd, connection, "state"));
    return outcome.ok() ? Answer(mhd, connection, 200, "Login Completed!")
                        : Answer(mhd, connection, 403, "Couldn't get token\n");
  }
  // Only the path: query values may carry a code or a secret. The path comes from whatever
  // web page made the browser ask, so its controls are shown, never sent to the terminal.
  gctx::LogStandard("Got request for: " + EscapeControls(url));
  return Answer(mhd, connection, 200, "");
}

constexpr unsigned kIdleTimeoutSeconds = 10;
// Connections at most, whatever the descriptor limit allows.
constexpr rlim_t kMaxConnections = 4096;
// Descriptors kept for everything else the login does.
constexpr rlim_t kReservedDescriptors = 64;

}  // namespace

CallbackServer::Limits CallbackServer::ConnectionLimits() {
  // Servers raise the soft descriptor limit towards the hard one; the default soft limit of
  // 1024 would leave no room beside a thousand idle connections.
  rlimit nofile{};
  if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur != RLIM_INFINITY) {
    const rlim_t wanted = kMaxConnections * 2 + kReservedDescriptors;
    if (nofile.rlim_cur < wanted && nofile.rlim_max > nofile.rlim_cur) {
      rlimit raised = nofile;
      raised.rlim_cur = std::min(nofile.rlim_max, wanted);
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) nofile = raised;
    }
  }
  const rlim_t budget = nofile.rlim_cur == RLIM_INFINITY ? kMaxConnections : nofile.rlim_cur;
  const rlim_t total =
      std::clamp<rlim_t>(budget > kReservedDescriptors * 2 ? budget - kReservedDescriptors : 16, 16, kMaxConnections);
  // One address cannot take every connection: the browser may come from another loopback one.
  return {static_cast<unsigned>(total), static_cast<unsigned>(std::max<rlim_t>(total / 2, 8))};
}

CallbackServer::CallbackServer(Handler handler) : on_callback(std::move(handler)) {}

CallbackServer::~CallbackServer() { Stop(); }

Status CallbackServer::Start(int port) {
  std::string error;
  const Mhd* mhd = LoadMhd(error);
  if (mhd == nullptr) return Error(error);
  // Loopback only: the redirect comes from the user's own browser.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // epoll has no ceiling on descriptors, unlike select, so idle connections that another
  // local program holds open cannot crowd out the browser's; the limits keep descriptors for
  // the token exchange and the token file, and idle connections go after the timeout.
  const Limits limits = ConnectionLimits();
  daemon_ = mhd->start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD, static_cast<std::uint16_t>(port), nullptr, nullptr,
                              OnRequest, this, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_CONNECTION_TIMEOUT,
                              kIdleTimeoutSeconds, MHD_OPTION_CONNECTION_LIMIT, limits.total,
                              MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.per_address, MHD_OPTION_END);
  if (daemon_ == nullptr) {
    return Error("listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: address already in use or not allowed");
  }
  return {};
}

void CallbackServer::Stop() {
  if (daemon_ == nullptr) return;
  std::string error;
  const Mhd& mhd = *LoadMhd(error);
  // Stop taking connections, then give the answers in flight a moment to go out.
  mhd.quiesce_daemon(daemon_);
  for (int i = 0; i < 100; ++i) {
    const MHD_DaemonInfo* info = mhd.get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if (info == nullptr || info->num_connections == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  mhd.stop_daemon(daemon_);
  daemon_ = nullptr;
}

}  // namespace melko::auth
