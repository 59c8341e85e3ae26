// HTTP over libcurl: connections shared by every thread, TLS verified against the system's
// certificates, every request bounded in time and every answer in size.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/url.hpp"

namespace melko::spotify {

// The reason of a request that reached no answer: no connection, a dropped one, or no answer in time.
inline constexpr const char* kUnreachableReason = "UNREACHABLE";

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool has_body = false;
};

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  // Connections this request had to open (0: it went over one kept from before).
  long new_connections = 0;
};

struct TransportLimits {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds request_timeout{20000};
  // The largest answer body taken, counted after decoding, so a small compressed answer
  // that unpacks to gigabytes is stopped as early as a large plain one.
  std::size_t max_body = std::size_t{16} << 20;
};

class TransferLoop;

// Where TLS peers are checked: a hashed certificate folder (OpenSSL reads only the
// certificates a chain needs) or a bundle file (read whole for every connection).
struct TrustStore {
  std::string dir;   // CURLOPT_CAPATH; empty: none
  std::string file;  // CURLOPT_CAINFO; empty: none
};

// $SSL_CERT_DIR and $SSL_CERT_FILE when either is set (OpenSSL's own variables, used as OpenSSL
// uses them), else the system's hashed folder /etc/ssl/certs, else libcurl's built-in bundle
// (both fields empty).
TrustStore SystemTrustStore();

// Sends requests; safe to use from any number of threads at once. Every transport of the
// process hands its requests to one I/O thread, so they share its connections.
class Transport {
 public:
  explicit Transport(TransportLimits limits = {});
  virtual ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // A network failure, a timeout, a cancellation or an answer over the size limit is an
  // error; any HTTP status is a response.
  virtual Result<HttpResponse> Send(const HttpRequest& request, const std::stop_token& cancel) const;

  const TransportLimits& limits() const { return limits_; }

 private:
  TransportLimits limits_;
  mutable std::mutex loop_mu_;
  mutable std::shared_ptr<TransferLoop> loop_;  // taken on the first request
};

// Closes the connections kept for reuse (the next request opens a new one).
void CloseIdleConnections();

// application/x-www-form-urlencoded / query text of the pairs, in order.
std::string EncodeQuery(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace melko::spotify
