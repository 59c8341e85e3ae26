/*
 * Builds the browser address for an authorization-code login and trades a code or a refresh token
 * for a Token at the token endpoint. Exchange and Refresh differ mainly in the form fields they
 * pass; TokenRequest gets the secret, sends the form and turns the answer into a Token or an
 * Error. The cached secret is the one member that changes after construction, and its mutex guards
 * it.
 */
#include "auth/oauth.hpp"

#include <nlohmann/json.hpp>

#include "base/escape.hpp"

namespace melko::auth {
namespace {

// Padded Base64 for the Basic header: the single byte "M" (0x4D) gives the indexes 19 and 16,
// hence "TQ==".
std::string Base64(const std::string& in) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
  while (i + 2 < in.size()) {
    // Without the casts, a byte above 0x7F could be sign-extended where char is signed, and v >>
    // 18 would index past the alphabet.
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
    i += 3;
  }
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string JoinScopes(const std::vector<std::string>& scopes) {
  std::string out;
  for (const auto& s : scopes) out += (out.empty() ? "" : " ") + s;
  return out;
}

}  // namespace

// The clock is held by reference, so it must outlive the client.
OAuthClient::OAuthClient(OAuthConfig config, std::shared_ptr<const spotify::Transport> transport, const Clock& clock)
    : config_(std::move(config)), transport_(std::move(transport)), clock_(clock) {}

std::string OAuthClient::AuthCodeUrl(const std::string& state) const {
  // An authorize address that already has a query is extended with "&".
  const std::string sep = config_.auth_url.find('?') == std::string::npos ? "?" : "&";
  return config_.auth_url + sep +
         spotify::EncodeQuery({{"client_id", config_.client_id},
                               {"redirect_uri", config_.redirect_uri},
                               {"response_type", "code"},
                               {"scope", JoinScopes(config_.scopes)},
                               {"state", state}});
}

// The redirect address repeats the one in AuthCodeUrl, since OAuth 2.0 has the server compare the
// two.
Result<Token> OAuthClient::Exchange(const gctx::Context& ctx, const std::string& code) const {
  return TokenRequest(ctx,
                      {{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", config_.redirect_uri}});
}

Result<Token> OAuthClient::Refresh(const gctx::Context& ctx, const std::string& refresh_token) const {
  auto token = TokenRequest(ctx, {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}});
  // Otherwise the new token would have nothing to refresh with next time.
  if (token && token->refresh_token.empty()) token->refresh_token = refresh_token;
  return token;
}

Result<std::string> OAuthClient::Secret() const {
  // Held during the fetch too, so concurrent first callers wait for one result. A failure is
  // cached like a success and is not retried by this client.
  std::lock_guard lock(secret_mu_);
  if (!secret_) secret_ = config_.client_secret ? config_.client_secret() : Result<std::string>(std::string());
  return *secret_;
}

// A fraction is cut off: 3599.9 gives 3599 seconds, while 0.5 or the string "3600" gives 60.
// Exactly 120 days is still accepted.
std::chrono::seconds LifetimeOf(const nlohmann::json& expires_in) {
  if (!expires_in.is_number()) return kShortLifetime;
  const double seconds = expires_in.get<double>();
  // Compared as a double, so that no value can overflow the conversion below.
  if (!(seconds >= 1.0) || seconds > static_cast<double>(kMaxLifetime.count())) return kShortLifetime;
  return std::chrono::seconds(static_cast<long long>(seconds));
}

Result<Token> OAuthClient::TokenRequest(const gctx::Context& ctx,
                                        std::vector<std::pair<std::string, std::string>> form) const {
  // Comes first, so a secret that cannot be had fails the call before anything is sent.
  auto secret = Secret();
  if (!secret) return secret.error();
  spotify::HttpRequest request;
  request.method = "POST";
  request.url = config_.token_url;
  request.has_body = true;
  request.body = spotify::EncodeQuery(form);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Accept", "application/json"},
                     {"Authorization", "Basic " + Base64(config_.client_id + ":" + *secret)}};
  auto response = transport_->Send(request, ctx.cancel());
  if (!response) return Error("oauth2: cannot get token: " + response.error().message());
  // With exceptions off, malformed JSON yields a discarded value. An error answer that is not JSON
  // therefore still gets reported, by its HTTP status alone.
  const auto body = nlohmann::json::parse(response->body, nullptr, false);
  if (response->status < 200 || response->status > 299) {
    std::string code;
    std::string description;
    if (!body.is_discarded() && body.is_object()) {
      if (auto it = body.find("error"); it != body.end() && it->is_string()) code = it->get<std::string>();
      if (auto it = body.find("error_description"); it != body.end() && it->is_string()) {
        description = it->get<std::string>();
      }
    }
    // The accounts service's words reach the user's terminal: its controls are shown, never sent.
    std::string text = "oauth2: token request failed: HTTP " + std::to_string(response->status);
    if (!code.empty()) text += ": " + EscapeControls(code);
    if (!description.empty()) text += " (" + EscapeControls(description) + ")";
    Error e(text);
    // The reason keeps the unescaped code, so callers can compare it with kInvalidGrant; only the
    // message text is escaped.
    e.set_http_status(response->status).set_reason(code);
    return e;
  }
  if (body.is_discarded() || !body.is_object()) return Error("oauth2: token answer is not a JSON object");
  Token token;
  // A missing or non-string field reads as empty, so get never throws on a wrong type.
  auto text = [&](const char* key) -> std::string {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : "";
  };
  token.access_token = text("access_token");
  token.token_type = text("token_type");
  token.refresh_token = text("refresh_token");
  if (token.access_token.empty()) return Error("oauth2: server response missing access_token");
  if (auto checked = CheckTokenValues(token); !checked)
    return Error("oauth2: token answer refused: " + checked.error().message());
  // A missing expires_in is passed on as JSON null, which is not a number and so gives 60 seconds.
  const auto it = body.find("expires_in");
  token.expiry = clock_.Now().Plus(LifetimeOf(it != body.end() ? *it : nlohmann::json()));
  return token;
}

}  // namespace melko::auth
