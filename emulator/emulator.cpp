#include "emulator/emulator.hpp"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "emulator/accounts.hpp"
#include "emulator/emulator_impl.hpp"

namespace melko::emulator {
namespace {

constexpr std::size_t kMaxLogged = 100000;
constexpr const char* kAdminPrefix = "/_emulator/";

// Counts accepted connections: the server hands each new connection to the queue once.
class CountingQueue final : public httplib::TaskQueue {
 public:
  CountingQueue(std::atomic<int>& counter, std::size_t threads) : counter_(counter), pool_(threads) {}
  void enqueue(std::function<void()> fn) override {
    // Incremented before the hand-over, so a handler already sees its own connection counted.
    ++counter_;
    pool_.enqueue(std::move(fn));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  std::atomic<int>& counter_;
  httplib::ThreadPool pool_;
};

// Ports are stored in network byte order, hence ntohs. The -1 for other address families matches
// no real port, so Unix sockets are passed over.
int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
  return -1;
}

// The server library gives handlers no socket, so the connection is found by its two ports
// among this process's descriptors and shut down: the client reads end-of-file, no answer.
void DropConnection(int local_port, int remote_port) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the descriptor opendir itself holds on this
    // directory.
    if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_len = sizeof local;
    socklen_t peer_len = sizeof peer;
    const int sock = static_cast<int>(fd);
    // Fails for files and pipes, and getpeername below fails for the listening socket, so just
    // connected sockets get as far as the port check.
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
    // Accepted connections share the local port, so the remote port tells them apart. A client in
    // this same process holds the other end with the two ports swapped and does not match.
    if (PortOf(local) == local_port && PortOf(peer) == remote_port) {
      // Shut down but not closed: the descriptor still belongs to the server library, and closing
      // it here could let its number be reused while the library is using it.
      shutdown(sock, SHUT_RDWR);
      break;
    }
  }
  closedir(dir);
}

bool PathMatches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return pattern == path;
}

std::string DefaultFaultMessage(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 401:
      return "Invalid access token";
    case 403:
      return "Forbidden";
    case 404:
      return "Not found";
    case 429:
      return "API rate limit exceeded";
    case 500:
      return "Server error";
    case 502:
      return "Bad gateway";
    case 503:
      return "Service unavailable";
    default:
      return "Error";
  }
}

// Picks the body by precedence: malformed_body, then an explicit body, then the standard error
// object for a status of 400 or more. With none of these the reply carries just the status.
// Headers come last so that they can override what the body choice set.
HttpReply FaultReply(const Fault& f) {
  HttpReply r;
  r.status = f.status;
  if (f.malformed_body) {
    // The text stops inside the message string, so the quote and both braces stay open and a JSON
    // parser must fail, whatever the status.
    r.body = R"({"error":{"status":)" + std::to_string(f.status) + R"(,"message":"Ser)";
    r.content_type = "application/json; charset=utf-8";
  } else if (f.body) {
    r.body = *f.body;
    if (!r.body.empty()) {
      const bool json = r.body.front() == '{' || r.body.front() == '[';
      r.content_type = json ? "application/json; charset=utf-8" : "text/html; charset=utf-8";
    }
  } else if (f.status >= 400) {
    r = ApiError(f.status, DefaultFaultMessage(f.status));
  }
  for (const auto& [k, v] : f.headers) {
    bool replaced = false;
    for (auto& [hk, hv] : r.headers) {
      // Header names compare without case, so a fault's "retry-after" replaces an existing
      // "Retry-After" instead of being sent beside it.
      if (ToLower(hk) == ToLower(k)) {
        hv = v;
        replaced = true;
      }
    }
    if (!replaced) r.headers.emplace_back(k, v);
    // ToHttplib ignores a Content-Type among the headers and uses content_type, so an override has
    // to be copied there too.
    if (ToLower(k) == "content-type") r.content_type = v;
  }
  return r;
}

HttpRequest FromHttplib(const httplib::Request& req) {
  HttpRequest r;
  r.method = req.method;
  r.path = req.path;
  const auto q = req.target.find('?');
  // The query is cut from the target because it must stay undecoded: "/v1/search?q=a%20b" gives
  // "q=a%20b". Without a "?" it stays empty.
  if (q != std::string::npos) r.raw_query = req.target.substr(q + 1);
  r.query = ParseQuery(r.raw_query);
  // Lower-case keys let later code look headers up by one spelling. When a header is repeated, the
  // last value wins.
  for (const auto& [k, v] : req.headers) r.headers[ToLower(k)] = v;
  r.body = req.body;
  return r;
}

void ToHttplib(const HttpReply& reply, httplib::Response& res) {
  res.status = reply.status;
  for (const auto& [k, v] : reply.headers) {
    if (ToLower(k) != "content-type") res.set_header(k, v);
  }
  if (!reply.body.empty() || !reply.content_type.empty()) res.set_content(reply.body, reply.content_type);
}

}  // namespace

std::string ProfileName(Profile profile) { return profile == Profile::Business ? "business" : "personal"; }

std::optional<Profile> ParseProfile(const std::string& name) {
  if (name == "personal") return Profile::Personal;
  if (name == "business") return Profile::Business;
  return std::nullopt;
}

std::string LoggedRequest::Param(const std::string& name) const {
  // If the parameter is repeated, find may return any one of its values.
  const auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

nlohmann::json LoggedRequest::Json() const {
  // The false turns exceptions off: a bad body comes back as a discarded value, which becomes null
  // below.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
}

Fault Fault::RateLimited(int retry_after_seconds) {
  Fault f;
  f.status = 429;
  f.headers["Retry-After"] = std::to_string(retry_after_seconds);
  return f;
}

Fault Fault::QuotaExceeded(int retry_after_seconds) {
  Fault f = RateLimited(retry_after_seconds);
  // An explicit body wins over the default 429 message in FaultReply, while the Retry-After header
  // from RateLimited is still added.
  f.body = ApiErrorBody(429, "Too many requests", "QUOTA_EXCEEDED").dump();
  return f;
}

Fault Fault::ServerError(int status) {
  Fault f;
  f.status = status;
  return f;
}

Fault Fault::Slow(std::chrono::milliseconds delay) {
  Fault f;
  f.delay = delay;
  // Makes the handler call Answer after the delay, so this fault's status and body are not used.
  f.pass_through = true;
  return f;
}

Fault Fault::Dropped() {
  Fault f;
  f.drop_connection = true;
  return f;
}

Fault Fault::Malformed(int status) {
  Fault f;
  f.status = status;
  f.malformed_body = true;
  return f;
}

// The initialisers all read o, so moving it into options would leave clock and world reading an
// emptied object. A null catalogue selects the standard one.
Emulator::Impl::Impl(Options o)
    : options(o), clock(o.clock), world(o, o.catalogue ? *o.catalogue : Catalogue::Standard()), routes(AllRoutes()) {}

// Takes no lock, since the offset is atomic. Answer can therefore call it with mu held and the
// handler without.
WallTime Emulator::Impl::Now() const {
  const WallTime base = clock ? clock->Now() : RealClock().Now();
  return base.Plus(std::chrono::milliseconds(clock_offset_ms.load()));
}

// Takes mu itself, so a caller that already holds it would deadlock. Images are served before the
// lock because ImageServer has its own, and API requests need not wait for them.
HttpReply Emulator::Impl::Answer(const HttpRequest& request) {
  if (request.path.rfind(kImagePrefix, 0) == 0) return images.Serve(request);
  std::lock_guard<std::mutex> lock(mu);
  // Fixed once per request under the lock, so everything that reads world.now while building one
  // answer sees the same time.
  world.now = Now();
  try {
    if (request.path == "/authorize") {
      return request.method == "GET" ? Authorize(world, request) : HtmlReply(405, "Error", "Method not allowed");
    }
    if (request.path == "/api/token") {
      return request.method == "POST" ? Token(world, request)
                                      : OAuthError(405, "invalid_request", "Method not allowed");
    }
    return ServeApi(world, routes, request);
  } catch (const nlohmann::json::exception&) {
    return ApiError(400, "Error parsing JSON.");
  }
}

Emulator::Emulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Set before the seed is applied, so that seeding already sees the emulator's time.
  impl_->world.now = impl_->Now();
  // An unknown seed is reported by Start(); state set up before Start() is kept.
  impl_->seeded = ApplySeedTo(impl_->world, impl_->options.seed);
}

Emulator::~Emulator() { Stop(); }

// The server stays in a local pointer until the port is bound, so an early failure leaves
// impl_->server null and Start can be called again. A failed seed is kept and returned by every
// call.
Status Emulator::Start() {
  if (impl_->server) return Error("emulator: already started");
  if (!impl_->seeded) return impl_->seeded;
  const Options& o = impl_->options;
  std::unique_ptr<httplib::Server> server;
  // Giving just one of the two files also leads here, so the missing one is reported as an error
  // instead of falling back to plain HTTP.
  if (!o.tls_certificate.empty() || !o.tls_key.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(o.tls_certificate.c_str(), o.tls_key.c_str());
    if (!tls->is_valid()) {
      return Error("emulator: cannot serve TLS with certificate " + o.tls_certificate + " and key " + o.tls_key);
    }
    server = std::move(tls);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  // Plain SO_REUSEADDR: the library's default SO_REUSEPORT would let a taken port bind silently.
  auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
  // The server keeps this callback after Start returns, so the slot for the socket is shared and
  // not a reference to a local.
  server->set_socket_options([listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    *listening = sock;
  });
  // A connection closes after this many requests. A low limit would make clients reconnect and
  // inflate ConnectionsOpened().
  server->set_keep_alive_max_count(100000);
  server->set_tcp_nodelay(true);  // headers and body go out in separate writes
  server->set_payload_max_length(16 * 1024 * 1024);
  std::atomic<int>& counter = impl_->connections;
  // The server takes ownership of the queue. A connection holds its worker while it is open, so 64
  // threads serve up to 64 connections at once, sleeping faults included.
  server->new_task_queue = [&counter] { return new CountingQueue(counter, 64); };

  Impl* impl = impl_.get();
  auto handler = [this, impl](const httplib::Request& req, httplib::Response& res) {
    HttpRequest request = FromHttplib(req);
    // Checked before faults and logging, so a "*" rule can neither use up its faults on admin
    // requests nor block them.
    if (request.path.rfind(kAdminPrefix, 0) == 0) {
      ToHttplib(ServeAdmin(*this, request), res);
      return;
    }
    LoggedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.query = request.query;
    entry.raw_query = request.raw_query;
    entry.headers = request.headers;
    entry.body = request.body;
    // Taken on arrival, before any fault delay.
    entry.time = impl->Now();

    std::optional<Fault> fault;
    {
      // Held just long enough to take the fault: sleeping under it would stall other requests, and
      // Answer locks the same mutex.
      std::lock_guard<std::mutex> lock(impl->mu);
      // Rules are tried in the order they were added, and the first match gives up one fault.
      for (auto it = impl->faults.begin(); it != impl->faults.end(); ++it) {
        if ((it->method == "*" || it->method == request.method) && PathMatches(it->path, request.path)) {
          auto& run = it->runs.front();
          fault = run.first;
          // A run of 3 goes to 2, 1 and 0 over three requests and is then removed. An emptied rule
          // is erased at once, because front() above needs at least one run; the break must
          // follow, as erase invalidates the iterator.
          if (--run.second == 0) it->runs.pop_front();
          if (it->runs.empty()) impl->faults.erase(it);
          break;
        }
      }
    }
    HttpReply reply;
    if (fault && fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
    if (fault && fault->drop_connection) {
      // Logged first: the client may look at the log as soon as its connection closes.
      entry.status = 0;
      {
        std::lock_guard<std::mutex> lock(impl->mu);
        impl->log.push_back(std::move(entry));
        if (impl->log.size() > kMaxLogged) impl->log.pop_front();
      }
      DropConnection(req.local_port, req.remote_port);
      return;
    }
    if (fault && !fault->pass_through) {
      reply = FaultReply(*fault);
    } else {
      reply = impl->Answer(request);
    }
    entry.status = reply.status;
    {
      // Logged before the reply is sent, so a client holding its answer finds the request in the
      // log. Entries therefore stand in order of completion: a delayed request comes after quicker
      // ones that arrived later.
      std::lock_guard<std::mutex> lock(impl->mu);
      impl->log.push_back(std::move(entry));
      if (impl->log.size() > kMaxLogged) impl->log.pop_front();
    }
    ToHttplib(reply, res);
  };
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Delete(".*", handler);
  server->Patch(".*", handler);

  int port = impl_->options.port;
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
    if (port < 0) return Error("emulator: cannot bind 127.0.0.1");
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    return Error("emulator: cannot bind 127.0.0.1:" + std::to_string(port) + ": address already in use");
  }
  // The library listens with a backlog of 5: a burst of connections would see SYNs dropped
  // and retried a second later. Listening again on the bound socket raises the backlog.
  if (*listening != INVALID_SOCKET) ::listen(*listening, 1024);
  // Must precede the ApiUrl() call below, which reads this port, and both must precede the accept
  // thread so that the first answer already has the right base.
  impl_->port = port;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->world.api_base = impl_->options.href_base.empty() ? ApiUrl() : impl_->options.href_base;
  }
  // The thread uses a plain pointer because ownership moves to Impl. It stays valid because Stop
  // joins the thread before destroying the server.
  httplib::Server* raw = server.get();
  impl_->server = std::move(server);
  impl_->thread = std::thread([raw] { raw->listen_after_bind(); });
  // No wait-until-ready in this server library: poll until the accept loop runs.
  for (int i = 0; i < 5000 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!raw->is_running()) {
    Stop();
    return Error("emulator: the server did not start");
  }
  return {};
}

// The order matters: stop() ends the accept loop, join waits for the thread, and only then is the
// server destroyed. mu is not held, since requests still running need it to finish. A second call
// returns at once, and the world, log and pending faults remain for another Start.
void Emulator::Stop() {
  if (!impl_->server) return;
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->server.reset();
}

bool Emulator::Running() const { return impl_->server && impl_->server->is_running(); }
int Emulator::Port() const { return impl_->port; }
// The port is 0 until Start has bound one, and Stop leaves the last one in place. The certificate
// alone decides the scheme, because Start fails when just one TLS file is given.
std::string Emulator::BaseUrl() const {
  const bool tls = !impl_->options.tls_certificate.empty();
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}
std::string Emulator::ApiUrl() const { return BaseUrl() + "/v1/"; }
std::string Emulator::AccountsUrl() const { return BaseUrl(); }
const Options& Emulator::options() const { return impl_->options; }

Emulator::Tokens Emulator::IssueTokens(std::chrono::seconds lifetime) {
  return IssueTokensWithScopes(KnownScopes(), lifetime);
}

Emulator::Tokens Emulator::IssueTokensWithScopes(const std::vector<std::string>& scopes,
                                                 std::chrono::seconds lifetime) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  World& w = impl_->world;
  w.now = impl_->Now();
  std::string scope;
  // Joins with single spaces: {"a", "b"} becomes "a b".
  for (const auto& s : scopes) scope += (scope.empty() ? "" : " ") + s;
  Tokens t;
  t.access_token = MintAccessToken(w, scope, lifetime);
  t.refresh_token = MintRefreshToken(w, scope, false);
  return t;
}

void Emulator::RevokeRefreshTokens() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Marks the tokens that exist now and keeps them in the map. Access tokens and refresh tokens
  // issued later are unaffected.
  for (auto& [token, info] : impl_->world.refresh_tokens) info.revoked = true;
}

void Emulator::RotateRefreshTokens(bool enabled) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->world.rotate_refresh_tokens = enabled;
}

// Changes just the offset. The world sees the new time when world.now is next set, for example by
// the next API request.
void Emulator::AdvanceClock(std::chrono::milliseconds by) { impl_->clock_offset_ms += by.count(); }
WallTime Emulator::Now() const { return impl_->Now(); }

std::vector<LoggedRequest> Emulator::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return {impl_->log.begin(), impl_->log.end()};
}

void Emulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->log.clear();
}

void Emulator::AddFaults(FaultRule rule) {
  PendingRule pending{std::move(rule.method), std::move(rule.path), {}};
  // Each fault becomes a run of one, so {RateLimited(7), ServerError()} answers 429 and then 503.
  // A rule without faults is discarded, as the handler expects a first run.
  for (auto& fault : rule.faults) pending.runs.emplace_back(std::move(fault), 1);
  if (pending.runs.empty()) return;
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.push_back(std::move(pending));
}

void Emulator::AddFault(const std::string& method, const std::string& path, const Fault& fault, long long count) {
  // A count of 0 would be decremented to -1 and the run would never end.
  if (count <= 0) return;
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.push_back(PendingRule{method, path, {{fault, count}}});
}

void Emulator::ClearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.clear();
}

long long Emulator::PendingFaults() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  long long n = 0;
  for (const auto& rule : impl_->faults) {
    for (const auto& run : rule.runs) n += run.second;
  }
  return n;
}

// Includes connections that carried admin requests, and Start does not reset it.
int Emulator::ConnectionsOpened() const { return impl_->connections.load(); }

bool Emulator::ServeImages(const std::string& mode) {
  ImageMode parsed = ImageMode::kReal;
  // An unknown name returns before SetMode, so the current mode stays.
  if (!ParseImageMode(mode, parsed)) return false;
  impl_->images.SetMode(parsed);
  return true;
}

const Catalogue& Emulator::catalogue() const { return impl_->world.catalogue; }

}  // namespace melko::emulator
