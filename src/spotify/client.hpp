// The authorised Spotify Web API client: one method per request melko makes.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/service_facts.hpp"
#include "spotify/transport.hpp"

namespace melko::spotify {

// Query parameters in the order they are sent.
using Query = std::vector<std::pair<std::string, std::string>>;

// Hands out the current access token, refreshing it when it is about to expire. Shared by
// every thread of the process.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Result<std::string> AccessToken(const gctx::Context& ctx) = 0;
  // Called once when the service refused `rejected` (401): a new token to retry with, or
  // nullopt when this source cannot renew one.
  virtual Result<std::optional<std::string>> Renew(const gctx::Context& /*ctx*/, const std::string& /*rejected*/) {
    return std::optional<std::string>();
  }
};

// The Web API base address: $MELKO_API_URL when set, else Spotify's.
std::string DefaultApiBase();

class Client {
 public:
  Client(std::string api_base, std::shared_ptr<TokenSource> tokens,
         std::shared_ptr<const Transport> transport = std::make_shared<Transport>());
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One request: `path` is relative to the base ("me/player"). A 2xx answer gives its JSON
  // body, or nullopt when it has none; any other status is the API's error. A 401 (a token
  // revoked or expired early) is retried once with a renewed token.
  Result<std::optional<nlohmann::json>> Call(const gctx::Context& ctx, std::string_view method, std::string_view path,
                                             const Query& query = {}, const nlohmann::json* body = nullptr) const;

  const std::string& base() const { return base_; }
  TokenSource& tokens() const { return *tokens_; }

  // What the service has shown about this application (the largest page some lists accept),
  // shared with later processes once UseFacts is given a store kept in a file; until then
  // kept for this client only. Set before the client is shared between threads.
  void UseFacts(std::shared_ptr<ServiceFacts> facts);
  ServiceFacts& facts() const { return *facts_; }

 private:
  Result<HttpResponse> Send(const gctx::Context& ctx, HttpRequest request, const std::string& token) const;

  std::string base_;
  std::shared_ptr<TokenSource> tokens_;
  std::shared_ptr<const Transport> transport_;
  std::shared_ptr<ServiceFacts> facts_ = std::make_shared<ServiceFacts>("", nullptr);
};

// A path piece with everything but unreserved characters escaped, so that an id can never
// reach another endpoint.
std::string PathPart(std::string_view id);

}  // namespace melko::spotify
