// The accounts service (authorisation page, token endpoint) and the Web API's token checks.
// Profile: personal unless a test says otherwise.
#include <gtest/gtest.h>

#include "emulator/http.hpp"
#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

// Requested by each authorisation built with AuthorizeTarget and compared with the scope the token
// endpoint returns. It has no library scope, which the insufficient scope test depends on, so
// adding one here would break that test.
constexpr const char* kScopes = "user-read-private user-modify-playback-state";

// Builds an HTTP Basic credential from "id:secret". Tests replace one half at a time to get either
// an unknown client or a wrong secret.
std::string Basic(const std::string& id, const std::string& secret) {
  return "Basic " + Base64Encode(id + ":" + secret, false);
}

// Gives the tests the steps of the authorisation code flow: AuthorizeTarget builds the page
// address, NewCode visits it and takes the code from the redirect, Exchange trades the code for
// tokens, and Refresh renews them. Each step opens its own client, so no header set in one step
// leaks into the next.
class EmulatorAccounts : public EmulatorFixture {
 protected:
  // Starts the default emulator for every test. A test that needs other options or another profile
  // calls Boot again before it obtains any code or token.
  void SetUp() override { Boot(Profile::Personal); }

  // The redirect address and the scopes are escaped because they contain characters such as ":"
  // and a space that would not survive in a query. `extra` is appended as it is, so callers pass
  // it ready encoded and starting with "&".
  std::string AuthorizeTarget(const std::string& redirect, const std::string& extra = "") {
    return "/authorize?client_id=" + std::string(kDefaultClientId) + "&redirect_uri=" + UrlEncode(redirect) +
           "&response_type=code&scope=" + UrlEncode(kScopes) + "&state=st4te" + extra;
  }

  // The query of the Location header of a redirect.
  static std::multimap<std::string, std::string> RedirectQuery(const Answer& a) {
    // A missing header or one without "?" gives an empty map, so looking for a code there finds
    // nothing. A multimap keeps repeated keys, which lets a test count that a parameter came
    // exactly once.
    const std::string location = a.Header("Location");
    const auto q = location.find('?');
    return q == std::string::npos ? std::multimap<std::string, std::string>{} : ParseQuery(location.substr(q + 1));
  }

  // Each call runs a new authorisation, so each code is unused. When the redirect carries no code
  // the result is "", and the status check has already recorded the failure.
  std::string NewCode(const std::string& redirect = kDefaultRedirectUri, const std::string& extra = "") {
    Http browser(emu().Port());
    const Answer a = browser.Get(AuthorizeTarget(redirect, extra));
    EXPECT_EQ(a.status, 302) << a.body;
    const auto q = RedirectQuery(a);
    const auto it = q.find("code");
    return it == q.end() ? "" : it->second;
  }

  // `redirect` must repeat the address the code was issued for. An empty `auth` sends no
  // Authorization header at all, for clients that identify themselves through fields in
  // `extra_form`.
  Answer Exchange(const std::string& code, const std::string& redirect = kDefaultRedirectUri,
                  const std::string& auth = Basic(kDefaultClientId, kDefaultClientSecret),
                  const std::string& extra_form = "") {
    Http client(emu().Port());
    if (!auth.empty()) client.SetHeader("Authorization", auth);
    return client.PostForm("/api/token", "grant_type=authorization_code&code=" + UrlEncode(code) +
                                             "&redirect_uri=" + UrlEncode(redirect) + extra_form);
  }

  Answer Refresh(const std::string& token, const std::string& auth = Basic(kDefaultClientId, kDefaultClientSecret)) {
    Http client(emu().Port());
    if (!auth.empty()) client.SetHeader("Authorization", auth);
    return client.PostForm("/api/token", "grant_type=refresh_token&refresh_token=" + UrlEncode(token));
  }

  // Every refusal checked through this helper has status 400, wrong client credentials included,
  // so the error code and its description are what tell the cases apart.
  static void ExpectOAuthError(const Answer& a, const std::string& error, const std::string& description) {
    EXPECT_EQ(a.status, 400) << a.body;
    EXPECT_EQ(a.json.value("error", ""), error) << a.body;
    EXPECT_EQ(a.json.value("error_description", ""), description) << a.body;
  }
};

TEST_F(EmulatorAccounts, AuthorizeRedirectsBackWithCodeAndState) {
  Http browser(emu().Port());
  const Answer a = browser.Get(AuthorizeTarget(kDefaultRedirectUri));
  ASSERT_EQ(a.status, 302);
  // The prefix runs up to and including the "?", so a redirect to a longer path on the same host
  // would not pass.
  EXPECT_EQ(a.Header("Location").rfind(std::string(kDefaultRedirectUri) + "?", 0), 0u) << a.Header("Location");
  const auto q = RedirectQuery(a);
  EXPECT_EQ(q.count("code"), 1u);
  EXPECT_EQ(q.find("state")->second, "st4te");
}

// With an unknown client or an unregistered address, a redirect would send the browser to a place
// nobody vouched for, so the error stays on the page and no Location is given. The comparison is
// strict: a trailing slash or a different port is already another address.
TEST_F(EmulatorAccounts, AuthorizeShowsAnErrorPageInsteadOfRedirecting) {
  struct Case {
    std::string target;
    std::string text;
  };
  const std::string good = UrlEncode(kDefaultRedirectUri);
  const std::vector<Case> cases = {
      {"/authorize?client_id=nope&response_type=code&redirect_uri=" + good, "INVALID_CLIENT: Invalid client"},
      {AuthorizeTarget("http://localhost:8888/callback"), "INVALID_CLIENT: Invalid redirect URI"},
      {AuthorizeTarget("http://127.0.0.1:8888/callback/"), "INVALID_CLIENT: Invalid redirect URI"},
      {AuthorizeTarget("http://127.0.0.1:9999/callback"), "INVALID_CLIENT: Invalid redirect URI"},
      {AuthorizeTarget("https://example.org/callback"), "INVALID_CLIENT: Invalid redirect URI"},
  };
  Http browser(emu().Port());
  for (const auto& c : cases) {
    const Answer a = browser.Get(c.target);
    EXPECT_EQ(a.status, 400) << c.target;
    EXPECT_TRUE(a.Header("Location").empty()) << c.target;
    EXPECT_NE(a.body.find(c.text), std::string::npos) << c.target << "\n" << a.body;
  }
}

TEST_F(EmulatorAccounts, AuthorizeRefusesLocalhostEvenWhenRegistered) {
  Options o;
  // Both addresses are registered, so the 400 for localhost can only come from its host name; the
  // loopback address is the counterpart that shows the list itself was taken over.
  o.redirect_uris = {"http://localhost:8888/callback", "http://127.0.0.1:8888/callback"};
  Boot(Profile::Personal, o);
  Http browser(emu().Port());
  EXPECT_EQ(browser.Get(AuthorizeTarget("http://localhost:8888/callback")).status, 400);
  EXPECT_EQ(browser.Get(AuthorizeTarget("http://127.0.0.1:8888/callback")).status, 302);
}

// Here the client and redirect address are valid, so errors travel back to the application in the
// query, together with its state. The second case leaves response_type out and is treated like an
// unsupported one; the third mixes a known scope with an unknown one, and that refuses the whole
// request.
TEST_F(EmulatorAccounts, AuthorizeRedirectsWithErrors) {
  struct Case {
    std::string extra;
    std::string error;
  };
  Http browser(emu().Port());
  const std::string base = "/authorize?client_id=" + std::string(kDefaultClientId) +
                           "&redirect_uri=" + UrlEncode(kDefaultRedirectUri) + "&state=s";
  for (const Case& c :
       std::vector<Case>{{"&response_type=token", "unsupported_response_type"},
                         {"", "unsupported_response_type"},
                         {"&response_type=code&scope=user-read-private%20no-such-scope", "invalid_scope"}}) {
    const Answer a = browser.Get(base + c.extra);
    ASSERT_EQ(a.status, 302) << c.extra;
    const auto q = RedirectQuery(a);
    EXPECT_EQ(q.find("error")->second, c.error) << c.extra;
    EXPECT_EQ(q.find("state")->second, "s");
    EXPECT_EQ(q.count("code"), 0u);
  }
}

TEST_F(EmulatorAccounts, DeniedConsentRedirectsWithAccessDenied) {
  Options o;
  // Stands for a user who declines on the consent page; the state still comes back, but no code
  // does.
  o.deny_consent = true;
  Boot(Profile::Personal, o);
  Http browser(emu().Port());
  const auto q = RedirectQuery(browser.Get(AuthorizeTarget(kDefaultRedirectUri)));
  EXPECT_EQ(q.find("error")->second, "access_denied");
  EXPECT_EQ(q.find("state")->second, "st4te");
  EXPECT_EQ(q.count("code"), 0u);
}

TEST_F(EmulatorAccounts, CodeExchangeGivesTokensOnceWithBasicAuth) {
  const std::string code = NewCode();
  const Answer a = Exchange(code);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.json["token_type"], "Bearer");
  EXPECT_EQ(a.json["expires_in"], 3600);
  EXPECT_EQ(a.json["scope"], kScopes);
  EXPECT_FALSE(a.json.value("refresh_token", "").empty());

  Http client(emu().Port());
  client.SetToken(a.json["access_token"]);
  // Using the token against the Web API shows that the accounts side and the API side share one
  // store of tokens.
  EXPECT_EQ(client.Get("/v1/me").status, 200);

  // The first exchange used the code up, so the same request now fails although nothing in it
  // changed.
  ExpectOAuthError(Exchange(code), "invalid_grant", "Invalid authorization code");
}

TEST_F(EmulatorAccounts, CodeExchangeAcceptsFormCredentials) {
  // The empty third argument suppresses the Basic header, so the form fields are the only
  // credentials in the request.
  const Answer a = Exchange(NewCode(), kDefaultRedirectUri, "",
                            "&client_id=" + std::string(kDefaultClientId) + "&client_secret=" + kDefaultClientSecret);
  EXPECT_EQ(a.status, 200) << a.body;
}

TEST_F(EmulatorAccounts, TokenEndpointErrors) {
  // Each of the first three requests takes a fresh code and has one wrong part, so a used or
  // unknown code cannot be the reason for the refusal.
  ExpectOAuthError(Exchange(NewCode(), kDefaultRedirectUri, Basic(kDefaultClientId, "wrong")), "invalid_client",
                   "Invalid client secret");
  ExpectOAuthError(Exchange(NewCode(), kDefaultRedirectUri, Basic("someone-else", kDefaultClientSecret)),
                   "invalid_client", "Invalid client");
  ExpectOAuthError(Exchange(NewCode(), "http://127.0.0.1:8888/other"), "invalid_grant", "Invalid redirect URI");
  ExpectOAuthError(Exchange("AQnot-a-code"), "invalid_grant", "Invalid authorization code");

  Http client(emu().Port());
  client.SetHeader("Authorization", Basic(kDefaultClientId, kDefaultClientSecret));
  // The grant type is present in the JSON, but the endpoint reads form fields only, so it reports
  // the parameter as missing, just as for a form without it.
  const Answer json_body =
      client.Send("POST", "/api/token", R"({"grant_type":"refresh_token","refresh_token":"x"})", "application/json");
  ExpectOAuthError(json_body, "unsupported_grant_type", "grant_type parameter is missing");
  ExpectOAuthError(client.PostForm("/api/token", "code=x"), "unsupported_grant_type",
                   "grant_type parameter is missing");
}

TEST_F(EmulatorAccounts, CodeExpiresAfterTenMinutes) {
  const std::string code = NewCode();
  // Moves the emulator's own clock, so the test does not wait; 11 minutes is just past the ten a
  // code lives.
  emu().AdvanceClock(std::chrono::minutes(11));
  ExpectOAuthError(Exchange(code), "invalid_grant", "Authorization code expired");
}

TEST_F(EmulatorAccounts, RefreshGivesANewAccessTokenAndKeepsTheRefreshToken) {
  const Answer first = Exchange(NewCode());
  const std::string refresh = first.json["refresh_token"];
  const Answer a = Refresh(refresh);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_NE(a.json["access_token"], first.json["access_token"]);
  EXPECT_FALSE(a.json.contains("refresh_token"));  // the client keeps the old one
  EXPECT_EQ(a.json["scope"], kScopes);
  // The refresh token can be used repeatedly while rotation is off, which is why a client must not
  // discard it when the reply has none.
  EXPECT_EQ(Refresh(refresh).status, 200);  // still valid

  ExpectOAuthError(Refresh("AQunknown"), "invalid_grant", "Invalid refresh token");
  ExpectOAuthError(Refresh(refresh, Basic(kDefaultClientId, "bad")), "invalid_client", "Invalid client secret");
  // Revoking comes last because it ends the token the earlier requests needed.
  emu().RevokeRefreshTokens();
  ExpectOAuthError(Refresh(refresh), "invalid_grant", "Refresh token revoked");
}

TEST_F(EmulatorAccounts, RotationHandsOutANewRefreshTokenAndRevokesTheOldOne) {
  const std::string first = Exchange(NewCode()).json["refresh_token"];
  Http admin(emu().Port());
  // Switched on while running, after the first token was issued, so rotation also applies to
  // refresh tokens that already exist.
  const Answer on = admin.SendJson("POST", "/_emulator/rotate-refresh-tokens", {{"enabled", true}});
  ASSERT_EQ(on.status, 200) << on.body;
  const Answer a = Refresh(first);
  ASSERT_EQ(a.status, 200) << a.body;
  const std::string second = a.json.value("refresh_token", "");
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  ExpectOAuthError(Refresh(first), "invalid_grant", "Refresh token revoked");
  // The rotated token is no younger: it still expires from the original authorisation.
  emu().AdvanceClock(std::chrono::hours(24 * 184));
  ExpectOAuthError(Refresh(second), "invalid_grant", "Refresh token revoked");

  // A new authorisation is needed because the clock has moved 184 days and the earlier tokens are
  // dead. The code is exchanged with rotation still on, which shows that the setting is applied at
  // refresh time, not fixed at issue.
  const std::string third = Exchange(NewCode()).json["refresh_token"];
  ASSERT_EQ(admin.SendJson("POST", "/_emulator/rotate-refresh-tokens", {{"enabled", false}}).status, 200);
  const Answer off = Refresh(third);
  ASSERT_EQ(off.status, 200) << off.body;
  EXPECT_FALSE(off.json.contains("refresh_token"));
  EXPECT_EQ(Refresh(third).status, 200);
}

TEST_F(EmulatorAccounts, RefreshTokensExpireFromTheOriginalAuthorisation) {
  Options o;
  o.refresh_token_lifetime = std::chrono::hours(24);
  Boot(Profile::Personal, o);
  const std::string refresh = Exchange(NewCode()).json["refresh_token"];
  // With a lifetime of 24 hours, the refresh at hour 23 works. Had it restarted the lifetime, the
  // token would still be good two hours later; at hour 25 it is refused, with the same message as
  // a revoked token.
  emu().AdvanceClock(std::chrono::hours(23));
  EXPECT_EQ(Refresh(refresh).status, 200);  // refreshing does not extend it
  emu().AdvanceClock(std::chrono::hours(2));
  ExpectOAuthError(Refresh(refresh), "invalid_grant", "Refresh token revoked");
}

// A PKCE client sends no secret: it commits to a hash when it authorises and proves itself with
// the verifier at the exchange. In return the port of a loopback redirect is free, so 45678 is
// accepted although 8888 is registered.
TEST_F(EmulatorAccounts, PkceChecksTheVerifierAndAcceptsAnyLoopbackPort) {
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk-long-enough";
  // base64url(SHA-256(verifier)) computed independently with openssl.
  const std::string challenge = "IcfMnoGLvYMrPMIodG9UVuTZj082E80gAHLX0jrhiS8";
  const std::string pkce = "&code_challenge_method=S256&code_challenge=" + challenge;
  const std::string redirect = "http://127.0.0.1:45678/callback";
  {
    Http browser(emu().Port());
    EXPECT_EQ(browser.Get(AuthorizeTarget(redirect)).status, 400);  // without PKCE the port must match
  }
  const std::string form = "&client_id=" + std::string(kDefaultClientId);
  // The wrong verifier is tried on a code of its own, so the following exchange does not depend on
  // whether a failed attempt uses a code up.
  ExpectOAuthError(Exchange(NewCode(redirect, pkce), redirect, "", form + "&code_verifier=wrong-verifier"),
                   "invalid_grant", "code_verifier was incorrect");
  const Answer a = Exchange(NewCode(redirect, pkce), redirect, "", form + "&code_verifier=" + verifier);
  ASSERT_EQ(a.status, 200) << a.body;

  // A PKCE refresh rotates: a new refresh token, the used one is revoked.
  Http client(emu().Port());
  const std::string refresh = a.json["refresh_token"];
  const Answer r = client.PostForm("/api/token", "grant_type=refresh_token&refresh_token=" + UrlEncode(refresh) + form);
  ASSERT_EQ(r.status, 200) << r.body;
  // The old token is the fallback value, so a reply without a refresh token fails this check just
  // as an unchanged one would.
  EXPECT_NE(r.json.value("refresh_token", refresh), refresh);
  ExpectOAuthError(client.PostForm("/api/token", "grant_type=refresh_token&refresh_token=" + UrlEncode(refresh) + form),
                   "invalid_grant", "Refresh token revoked");
}

TEST_F(EmulatorAccounts, WebApiRefusesMissingBadUnknownAndExpiredTokens) {
  struct Case {
    std::string header;
    int status;
    std::string message;
  };
  // A lifetime of minus one second makes a token that is genuine but already expired, which must
  // be reported differently from one the emulator has never issued.
  const std::string expired = emu().IssueTokens(std::chrono::seconds(-1)).access_token;
  const std::vector<Case> cases = {
      {"", 401, "No token provided"},
      {"Basic abc", 400, "Only valid bearer authentication supported"},
      {"Bearer not-a-token", 401, "Invalid access token"},
      {"Bearer " + expired, 401, "The access token expired"},
  };
  for (const auto& c : cases) {
    Http client(emu().Port());
    // The empty row stands for no header at all, not for a header with an empty value.
    if (!c.header.empty()) client.SetHeader("Authorization", c.header);
    const Answer a = client.Get("/v1/me");
    EXPECT_EQ(a.status, c.status) << c.header;
    EXPECT_EQ(a.Message(), c.message) << c.header;
    // The error body repeats the status, and it has to agree with the HTTP one.
    EXPECT_EQ(a.json["error"]["status"], c.status);
  }
}

TEST_F(EmulatorAccounts, AccessTokensExpireWithTheConfiguredLifetime) {
  Options o;
  // The setting must show up twice: as expires_in in the reply and in the moment the API stops
  // accepting the token, here one second after the 60 have passed.
  o.token_lifetime = std::chrono::seconds(60);
  Boot(Profile::Personal, o);
  const Answer a = Exchange(NewCode());
  EXPECT_EQ(a.json["expires_in"], 60);
  Http client(emu().Port());
  client.SetToken(a.json["access_token"]);
  EXPECT_EQ(client.Get("/v1/me").status, 200);
  emu().AdvanceClock(std::chrono::seconds(61));
  EXPECT_EQ(client.Get("/v1/me").Message(), "The access token expired");
}

TEST_F(EmulatorAccounts, InsufficientScopeIsRefused) {
  Http client(emu().Port());
  client.SetToken(Exchange(NewCode()).json["access_token"]);  // no library scope
  // The token is valid but covers only the scopes in kScopes, so the answer is 403 and not 401:
  // refreshing it would not help.
  const Answer a = client.Get("/v1/me/tracks");
  EXPECT_EQ(a.status, 403);
  EXPECT_EQ(a.Message(), "Insufficient client scope");
}

TEST_F(EmulatorAccounts, MeLeavesOutRemovedMembersInThePersonalProfile) {
  const Answer a = Get("me");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json["id"], kDefaultUserId);
  EXPECT_EQ(a.json["display_name"], kDefaultUserName);
  EXPECT_EQ(a.json["uri"], std::string("spotify:user:") + kDefaultUserId);
  EXPECT_TRUE(a.json.contains("account_id"));
  // The fields must be absent, not null or empty, because a client that tests for their presence
  // would otherwise take the wrong path.
  for (const char* removed : {"product", "email", "country", "followers", "explicit_content"}) {
    EXPECT_FALSE(a.json.contains(removed)) << removed;
  }
}

TEST_F(EmulatorAccounts, MeCarriesProductInTheBusinessProfile) {
  // Replaces the personal emulator started by SetUp, since the profile decides which fields the
  // same endpoint returns.
  Boot(Profile::Business);
  const Answer a = Get("me");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json["product"], "premium");
  EXPECT_TRUE(a.json.contains("email"));
  EXPECT_TRUE(a.json.contains("country"));
}

}  // namespace
}  // namespace melko::emulator::testing
