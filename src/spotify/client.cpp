/*
 * Sends requests to the Web API and turns each HTTP answer into JSON, an empty optional or an
 * error. Call takes a token from the shared TokenSource and builds the request without it; Send
 * adds the token just before the transport runs, so the same request can go out again with a
 * renewed one. Paths are appended directly to the base, which therefore must end in a slash.
 */
#include "spotify/client.hpp"

#include <cstdlib>

#include "spotify/api_error.hpp"

namespace melko::spotify {

std::string DefaultApiBase() {
  const char* env = std::getenv("MELKO_API_URL");
  // An empty variable counts as unset, so back() below never meets an empty string.
  std::string base = env != nullptr && *env != '\0' ? env : "https://api.spotify.com/v1/";
  if (base.back() != '/') base += '/';
  return base;
}

std::string PathPart(std::string_view id) { return UrlEncode(id); }

Client::Client(std::string api_base, std::shared_ptr<TokenSource> tokens, std::shared_ptr<const Transport> transport)
    : base_(std::move(api_base)), tokens_(std::move(tokens)), transport_(std::move(transport)) {
  if (base_.empty() || base_.back() != '/') base_ += '/';
}

void Client::UseFacts(std::shared_ptr<ServiceFacts> facts) {
  // A null store is ignored, because facts() dereferences the pointer unchecked.
  if (facts) facts_ = std::move(facts);
}

// The request is a copy, so the caller's stays without an Authorization header and a retry does
// not carry two.
Result<HttpResponse> Client::Send(const gctx::Context& ctx, HttpRequest request, const std::string& token) const {
  request.headers.insert(request.headers.begin(), {"Authorization", "Bearer " + token});
  return transport_->Send(request, ctx.cancel());
}

Result<std::optional<nlohmann::json>> Client::Call(const gctx::Context& ctx, std::string_view method,
                                                   std::string_view path, const Query& query,
                                                   const nlohmann::json* body) const {
  auto token = tokens_->AccessToken(ctx);
  if (!token) return token.error();
  HttpRequest request;
  request.method = std::string(method);
  request.url = base_ + std::string(path);
  if (!query.empty()) request.url += "?" + EncodeQuery(query);
  request.headers = {{"Accept", "application/json"}};
  if (body != nullptr) {
    request.has_body = true;
    // Invalid UTF-8 becomes U+FFFD here; the default handler would throw.
    request.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.headers.emplace_back("Content-Type", "application/json");
  }
  auto response = Send(ctx, request, *token);
  if (!response) return response.error();
  if (response->status == 401) {
    auto renewed = tokens_->Renew(ctx, *token);
    if (!renewed) return renewed.error();
    // Without a new token the first 401 stands and is decoded as an error below, as is a second
    // 401.
    if (renewed->has_value()) {
      response = Send(ctx, request, **renewed);
      if (!response) return response.error();
    }
  }
  if (response->status < 200 || response->status > 299) return DecodeApiError(*response);
  if (response->body.empty() || response->status == 204) return std::optional<nlohmann::json>{};
  auto json = nlohmann::json::parse(response->body, nullptr, false);
  if (json.is_discarded()) {
    return Error("spotify: " + request.method + " " + std::string(path) + ": the answer is not valid JSON");
  }
  return std::optional<nlohmann::json>(std::move(json));
}

}  // namespace melko::spotify
