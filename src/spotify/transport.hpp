// HTTP over libcurl: one reused connection per thread, TLS verified, every request bounded in time.
#pragma once

#include <chrono>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/url.hpp"

namespace melko::spotify {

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
};

struct TransportLimits {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds request_timeout{20000};
};

// Sends requests; safe to use from any number of threads at once. Each thread keeps one
// easy handle, so its connection is reused from one request to the next.
class Transport {
 public:
  explicit Transport(TransportLimits limits = {});
  virtual ~Transport() = default;

  // A network failure, a timeout or a cancellation is an error; any HTTP status is a response.
  virtual Result<HttpResponse> Send(const HttpRequest& request, const std::stop_token& cancel) const;

  const TransportLimits& limits() const { return limits_; }

 private:
  TransportLimits limits_;
};

// Closes the calling thread's connection (it is reopened by the next request).
void ReleaseThreadConnection();

// application/x-www-form-urlencoded / query text of the pairs, in order.
std::string EncodeQuery(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace melko::spotify
