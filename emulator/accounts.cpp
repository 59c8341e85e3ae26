/*
 * Plays the OAuth authorisation-code flow against the state held in World. Authorize checks the
 * request and sends the browser back with a code; Token then trades that code, or later a refresh
 * token, for an access token. Whether the request carried a code challenge is remembered with the
 * code and passed on to the refresh token, where it decides if a client secret is needed and if a
 * refresh rotates the token. Times are read from the World's clock, so expiry follows that clock
 * and not the system's.
 */
#include "emulator/accounts.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace melko::emulator {
namespace {

// Counted from the moment Authorize issues the code; at exactly ten minutes the code has already
// expired.
constexpr std::chrono::minutes kCodeLifetime{10};

// The pieces RedirectAllowed compares. The port has no colon and is empty when the address names
// none.
struct UriParts {
  std::string scheme;
  std::string host;  // "[::1]" keeps its brackets
  std::string port;
  std::string rest;  // path and query
};

std::optional<UriParts> SplitUri(const std::string& uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return std::nullopt;
  UriParts p;
  p.scheme = ToLower(uri.substr(0, scheme_end));
  const std::size_t authority = scheme_end + 3;
  std::size_t path_start = uri.find('/', authority);
  if (path_start == std::string::npos) path_start = uri.size();
  std::string hostport = uri.substr(authority, path_start - authority);
  p.rest = uri.substr(path_start);
  // An IPv6 literal contains colons of its own, so the port can only be looked for after the
  // closing bracket.
  if (!hostport.empty() && hostport[0] == '[') {
    const auto close = hostport.find(']');
    if (close == std::string::npos) return std::nullopt;
    p.host = hostport.substr(0, close + 1);
    if (close + 1 < hostport.size() && hostport[close + 1] == ':') p.port = hostport.substr(close + 2);
  } else {
    const auto colon = hostport.find(':');
    p.host = ToLower(hostport.substr(0, colon));
    if (colon != std::string::npos) p.port = hostport.substr(colon + 1);
  }
  return p;
}

// Only plain http to one of the two literal addresses counts; the name localhost does not.
bool IsLoopbackLiteral(const UriParts& p) { return p.scheme == "http" && (p.host == "127.0.0.1" || p.host == "[::1]"); }

// Exact match with a registered address; with PKCE a loopback address may use any port.
bool RedirectAllowed(const Options& o, const std::string& uri, bool pkce) {
  // The host localhost is refused before the list is searched, so even a registered address with
  // that name fails.
  const auto parts = SplitUri(uri);
  if (!parts || parts->host == "localhost") return false;
  for (const auto& registered : o.redirect_uris) {
    if (registered == uri) return true;
    if (!pkce || !IsLoopbackLiteral(*parts)) continue;
    const auto reg = SplitUri(registered);
    if (reg && IsLoopbackLiteral(*reg) && reg->host == parts->host && reg->rest == parts->rest) return true;
  }
  return false;
}

// Appends encoded parameters. A base without a query gets "?code=a&state=b"; one that already has
// a query is continued with "&code=a&state=b".
std::string WithQuery(const std::string& base, const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out = base;
  char sep = base.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [k, v] : params) {
    out += sep;
    out += UrlEncode(k) + "=" + UrlEncode(v);
    sep = '&';
  }
  return out;
}

// Returns the 32 raw digest bytes, not hex, because the caller encodes them as base64 for the PKCE
// comparison.
std::string Sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

// Splits on whitespace; duplicates vanish and the order becomes alphabetical, so Authorize uses
// another pass where the requested order counts.
std::set<std::string> ScopeSet(const std::string& scope) {
  std::set<std::string> out;
  std::istringstream in(scope);
  std::string s;
  while (in >> s) out.insert(s);
  return out;
}

// A missing field and an empty one both come back as an empty string. Where the difference
// matters, as with client_secret, Token asks form.count first.
std::string FirstValue(const std::multimap<std::string, std::string>& form, const std::string& key) {
  const auto it = form.find(key);
  return it == form.end() ? std::string() : it->second;
}

// Mints and stores a new access token as it builds the answer, so it must be called only once
// every check has passed. An empty scope or refresh token is left out of the body rather than sent
// as an empty string.
HttpReply TokenAnswer(World& w, const std::string& scope, const std::string& refresh_token) {
  nlohmann::json body = {{"access_token", MintAccessToken(w, scope, w.options.token_lifetime)},
                         {"token_type", "Bearer"},
                         {"expires_in", w.options.token_lifetime.count()}};
  if (!scope.empty()) body["scope"] = scope;
  if (!refresh_token.empty()) body["refresh_token"] = refresh_token;
  return JsonReply(200, body);
}

}  // namespace

// Returns the same static list each time, so iterators taken from separate calls, as in
// Authorize's search, belong to one vector.
const std::vector<std::string>& KnownScopes() {
  static const std::vector<std::string> scopes = {"ugc-image-upload",
                                                  "playlist-read-private",
                                                  "playlist-modify-public",
                                                  "playlist-modify-private",
                                                  "playlist-read-collaborative",
                                                  "user-follow-modify",
                                                  "user-follow-read",
                                                  "user-library-modify",
                                                  "user-library-read",
                                                  "user-read-private",
                                                  "user-read-email",
                                                  "user-read-currently-playing",
                                                  "user-read-playback-state",
                                                  "user-modify-playback-state",
                                                  "user-read-recently-played",
                                                  "user-top-read",
                                                  "streaming",
                                                  "user-read-playback-position",
                                                  "app-remote-control"};
  return scopes;
}

// Records the token in the World before returning it, with its scopes as a set and its expiry on
// the World's clock.
std::string MintAccessToken(World& w, const std::string& scope, std::chrono::seconds lifetime) {
  std::string token = "BQ" + w.random.Base62(110);
  AccessToken info;
  info.scopes = ScopeSet(scope);
  info.expires = w.now.Plus(lifetime);
  w.access_tokens[token] = std::move(info);
  return token;
}

// Stamps the token as authorised now. On rotation Token overwrites that stamp with the older one.
std::string MintRefreshToken(World& w, const std::string& scope, bool pkce) {
  std::string token = "AQ" + w.random.Base62(128);
  RefreshToken info;
  info.client_id = w.options.client_id;
  info.scope = scope;
  info.authorised = w.now;
  info.pkce = pkce;
  w.refresh_tokens[token] = std::move(info);
  return token;
}

// Until the client and the redirect address are accepted, errors are shown as a page, since the
// address cannot yet be used. Later errors travel back to the client through the redirect.
HttpReply Authorize(World& w, const HttpRequest& r) {
  const std::string client_id = r.Param("client_id").value_or("");
  if (client_id != w.options.client_id) {
    return HtmlReply(400, "Error", "INVALID_CLIENT: Invalid client");
  }
  const std::string redirect_uri = r.Param("redirect_uri").value_or("");
  const std::string challenge = r.Param("code_challenge").value_or("");
  if (!RedirectAllowed(w.options, redirect_uri, !challenge.empty())) {
    return HtmlReply(400, "Error", "INVALID_CLIENT: Invalid redirect URI");
  }
  std::vector<std::pair<std::string, std::string>> back;
  const auto state = r.Param("state");
  // Echoes state only if the request had one, so the client can match the failure to its request.
  auto fail = [&](const std::string& error) {
    back.emplace_back("error", error);
    if (state) back.emplace_back("state", *state);
    return Redirect(WithQuery(redirect_uri, back));
  };
  if (r.Param("response_type").value_or("") != "code") return fail("unsupported_response_type");
  const std::string scope_text = r.Param("scope").value_or("");
  std::vector<std::string> scopes;
  // One unknown scope refuses the whole request; it is not silently dropped.
  for (const auto& s : ScopeSet(scope_text)) {
    if (std::find(KnownScopes().begin(), KnownScopes().end(), s) == KnownScopes().end()) return fail("invalid_scope");
  }
  {
    // Keeps the order of the request while dropping repeats: "user-top-read streaming
    // user-top-read" becomes "user-top-read streaming", where the set would put streaming first.
    std::istringstream in(scope_text);
    std::string s;
    while (in >> s) {
      if (std::find(scopes.begin(), scopes.end(), s) == scopes.end()) scopes.push_back(s);
    }
  }
  if (!challenge.empty() && r.Param("code_challenge_method").value_or("") != "S256") return fail("invalid_request");
  // Comes after the other checks, so a faulty request reports its own error even when consent is
  // set to be denied.
  if (w.options.deny_consent) return fail("access_denied");

  std::string code = "AQ" + w.random.Base62(96);
  // Holds what Token must compare when the code comes back: the client, the exact redirect address
  // and the challenge.
  AuthCode info;
  info.client_id = client_id;
  info.redirect_uri = redirect_uri;
  for (const auto& s : scopes) info.scope += (info.scope.empty() ? "" : " ") + s;
  info.code_challenge = challenge;
  info.issued = w.now;
  w.codes[code] = info;
  back.emplace_back("code", code);
  if (state) back.emplace_back("state", *state);
  return Redirect(WithQuery(redirect_uri, back));
}

HttpReply Token(World& w, const HttpRequest& r) {
  const std::string content_type = ToLower(r.Header("content-type"));
  // Compares only the start, so a trailing "; charset=utf-8" is accepted.
  if (content_type.rfind("application/x-www-form-urlencoded", 0) != 0) {
    return OAuthError(400, "unsupported_grant_type", "grant_type parameter is missing");
  }
  const auto form = ParseQuery(r.body);
  const std::string grant = FirstValue(form, "grant_type");
  if (grant != "authorization_code" && grant != "refresh_token") {
    return OAuthError(400, "unsupported_grant_type", "grant_type parameter is missing");
  }

  // The client: HTTP Basic, else form fields (a secret-less client is a PKCE client).
  std::string client_id;
  // Unset means no secret was sent, as from a PKCE client. One that was sent but is empty is still
  // compared and can fail.
  std::optional<std::string> secret;
  const std::string auth = r.Header("authorization");
  if (!auth.empty()) {
    if (ToLower(auth.substr(0, 6)) != "basic ") return OAuthError(400, "invalid_client", "Invalid client");
    const auto decoded = Base64Decode(auth.substr(6));
    // A failed decode also yields npos, so one test covers both cases. The split is at the first
    // colon: "id:a:b" gives the client id and the secret a:b.
    const auto colon = decoded ? decoded->find(':') : std::string::npos;
    if (colon == std::string::npos) return OAuthError(400, "invalid_client", "Invalid client");
    client_id = decoded->substr(0, colon);
    secret = decoded->substr(colon + 1);
  } else {
    client_id = FirstValue(form, "client_id");
    if (form.count("client_secret") > 0) secret = FirstValue(form, "client_secret");
  }
  if (client_id != w.options.client_id) return OAuthError(400, "invalid_client", "Invalid client");
  // A wrong secret is refused even where a PKCE client could have left it out.
  if (secret && *secret != w.options.client_secret) return OAuthError(400, "invalid_client", "Invalid client secret");

  if (grant == "authorization_code") {
    const std::string code = FirstValue(form, "code");
    if (code.empty()) return OAuthError(400, "invalid_request", "code must be supplied");
    const auto it = w.codes.find(code);
    if (it == w.codes.end() || it->second.used || it->second.client_id != client_id) {
      return OAuthError(400, "invalid_grant", "Invalid authorization code");
    }
    AuthCode& info = it->second;
    if (!(w.now < info.issued.Plus(kCodeLifetime))) {
      return OAuthError(400, "invalid_grant", "Authorization code expired");
    }
    // Must equal the address given to Authorize, port included; the freedom to choose a loopback
    // port ends there.
    if (FirstValue(form, "redirect_uri") != info.redirect_uri) {
      return OAuthError(400, "invalid_grant", "Invalid redirect URI");
    }
    const bool pkce = !info.code_challenge.empty();
    if (pkce) {
      const std::string verifier = FirstValue(form, "code_verifier");
      if (verifier.empty()) return OAuthError(400, "invalid_request", "code_verifier required");
      // The S256 rule: the challenge is the base64url form of the verifier's SHA-256, so only the
      // holder of the verifier can redeem the code.
      if (Base64Encode(Sha256(verifier), true) != info.code_challenge) {
        return OAuthError(400, "invalid_grant", "code_verifier was incorrect");
      }
    } else if (!secret) {
      return OAuthError(400, "invalid_client", "Invalid client secret");
    }
    // Set only after every check, so a failed attempt leaves the code usable, while a second
    // exchange after a success gets invalid_grant.
    info.used = true;
    const std::string refresh = MintRefreshToken(w, info.scope, pkce);
    return TokenAnswer(w, info.scope, refresh);
  }

  const std::string token = FirstValue(form, "refresh_token");
  if (token.empty()) return OAuthError(400, "invalid_request", "refresh_token must be supplied");
  const auto it = w.refresh_tokens.find(token);
  if (it == w.refresh_tokens.end() || it->second.client_id != client_id) {
    return OAuthError(400, "invalid_grant", "Invalid refresh token");
  }
  RefreshToken& info = it->second;
  if (!info.pkce && !secret) return OAuthError(400, "invalid_client", "Invalid client secret");
  // Age runs from the original authorisation, not from the last refresh.
  if (info.revoked || !(w.now < info.authorised.Plus(w.options.refresh_token_lifetime))) {
    return OAuthError(400, "invalid_grant", "Refresh token revoked");
  }
  // The old refresh token stays valid here, and the answer leaves the field out so the client
  // keeps using it.
  if (!info.pkce && !w.rotate_refresh_tokens) return TokenAnswer(w, info.scope, "");
  // A PKCE refresh (or any, with rotation on) rotates: the new token keeps the original
  // authorisation time.
  info.revoked = true;
  const std::string scope = info.scope;
  const WallTime authorised = info.authorised;
  const bool pkce = info.pkce;
  const std::string next = MintRefreshToken(w, scope, pkce);
  // MintRefreshToken stamped the current time. With a 30-day lifetime, a token rotated on day 20
  // must still end on day 30, not day 50.
  w.refresh_tokens[next].authorised = authorised;
  return TokenAnswer(w, scope, next);
}

}  // namespace melko::emulator
