// A local Spotify: the Web API under /v1/ and the accounts service, on 127.0.0.1 only.
//
// One Emulator is one world (a catalogue, one user's library, devices and player, the
// application's tokens), served over HTTP until Stop(). Every member function is safe to
// call from any thread while the server runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/wall_time.hpp"
#include "emulator/catalogue.hpp"
#include "emulator/setup.hpp"

namespace melko::emulator {

// Which kind of Spotify application the world answers as.
enum class Profile {
  Personal,  // registered today: replaced endpoints answer 403, no recommendations, search limit 10
  Business,  // older application with extended access: former endpoints, members and recommendations
};

// "personal" / "business".
std::string ProfileName(Profile profile);
std::optional<Profile> ParseProfile(const std::string& name);

// The defaults the executable prints in --help.
inline constexpr const char* kDefaultClientId = "5f1e0a7c3b9d4e2f8a6c1b0d9e7f3a2c";
inline constexpr const char* kDefaultClientSecret = "e7b3c9d1a5f04b2c8d6e0f1a3b5c7d9e";
inline constexpr const char* kDefaultRedirectUri = "http://127.0.0.1:8888/callback";
inline constexpr const char* kDefaultUserId = "ada";
inline constexpr const char* kDefaultUserName = "Ada";

struct Options {
  int port = 0;  // 0 picks a free port
  Profile profile = Profile::Personal;
  std::string client_id = kDefaultClientId;
  std::string client_secret = kDefaultClientSecret;
  std::vector<std::string> redirect_uris = {kDefaultRedirectUri};
  std::chrono::seconds token_lifetime{3600};
  // Refresh tokens stop working this long after the user's authorisation; refreshing does not extend them.
  std::chrono::seconds refresh_token_lifetime{std::chrono::hours(24 * 183)};
  bool deny_consent = false;  // /authorize redirects with error=access_denied
  bool premium = true;        // false: every player command answers 403 PREMIUM_REQUIRED
  std::string user_id = kDefaultUserId;
  std::string user_name = kDefaultUserName;
  std::string seed = "empty";  // the starting library: "empty" or "demo" (see SeedNames())
  // The catalogue served (for example Catalogue::Load of a world file); nullptr means the
  // built-in one, Catalogue::Standard().
  std::shared_ptr<const Catalogue> catalogue;
  // Where the answers' hrefs and next links point, ending in "/" (for example a proxy in front
  // of the emulator); "" means the emulator's own ApiUrl().
  std::string href_base;
  // Time source for token expiry and playback progress; nullptr means the system clock.
  std::shared_ptr<const Clock> clock;
  // Seed for the random parts (tokens, codes, shuffle). Equal seeds give equal worlds.
  std::uint64_t random_seed = 0x6d656c6b6fULL;
  // PEM files of a certificate for 127.0.0.1 and its key: with both, the emulator serves
  // HTTPS (HTTP/1.1) instead of plain HTTP.
  std::string tls_certificate;
  std::string tls_key;
};

// One answered request, as the emulator saw it.
struct LoggedRequest {
  std::string method;
  std::string path;                               // decoded path, for example "/v1/me/player/play"
  std::multimap<std::string, std::string> query;  // decoded query parameters
  std::string raw_query;                          // the query as sent, without "?"
  std::map<std::string, std::string> headers;     // header names in lower case
  std::string body;
  WallTime time;   // when it arrived (emulator clock)
  int status = 0;  // status answered; 0 when the connection was dropped
  // The single value of a query parameter, or "" when absent.
  std::string Param(const std::string& name) const;
  // The body parsed as JSON; null when it is empty or not JSON.
  nlohmann::json Json() const;
};

// A scripted answer for one request that matches a fault rule.
struct Fault {
  int status = 500;
  // The body to answer with; nullopt gives the Web API error object for the status
  // (for 429 "API rate limit exceeded"), "" gives an empty body.
  std::optional<std::string> body;
  std::map<std::string, std::string> headers;  // for example {"Retry-After", "7"}
  std::chrono::milliseconds delay{0};          // wait before answering
  bool drop_connection = false;                // close the connection without answering
  bool malformed_body = false;                 // answer a truncated JSON body with a JSON content type
  bool pass_through = false;                   // after the delay, answer normally (a slow answer)

  static Fault RateLimited(int retry_after_seconds);
  static Fault QuotaExceeded(int retry_after_seconds);
  static Fault ServerError(int status = 503);
  static Fault Slow(std::chrono::milliseconds delay);
  static Fault Dropped();
  static Fault Malformed(int status = 200);
};

// Applies `faults` in order to the next requests whose method and path match; each is used once.
// `method` is "GET", "PUT"... or "*"; `path` is the request path ("/v1/me/player/next",
// "/api/token"), where a trailing "*" matches any rest. A rule ends when its faults are used up.
struct FaultRule {
  std::string method = "*";
  std::string path;
  std::vector<Fault> faults;
};

class Emulator {
 public:
  explicit Emulator(Options options = {});
  ~Emulator();  // stops the server
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Binds 127.0.0.1 and returns once connections are accepted. Fails when the port is taken.
  Status Start();
  void Stop();
  bool Running() const;

  int Port() const;
  std::string BaseUrl() const;      // "http://127.0.0.1:<port>" ("https://" when serving TLS)
  std::string ApiUrl() const;       // BaseUrl() + "/v1/"
  std::string AccountsUrl() const;  // BaseUrl(); authorise at /authorize, tokens at /api/token
  const Options& options() const;

  // A valid token pair with every scope, without the browser flow. A negative lifetime gives
  // an access token that has already expired (its refresh token still works).
  struct Tokens {
    std::string access_token;
    std::string refresh_token;
  };
  Tokens IssueTokens(std::chrono::seconds lifetime = std::chrono::seconds(3600));
  // The same with only `scopes` granted, as a login that asked for just those gets.
  Tokens IssueTokensWithScopes(const std::vector<std::string>& scopes,
                               std::chrono::seconds lifetime = std::chrono::seconds(3600));
  // Makes every refresh token answer invalid_grant "Refresh token revoked" (the user removed the app).
  void RevokeRefreshTokens();
  // With `enabled`, every refresh answers a new refresh token and revokes the one it used,
  // as the service does for some applications; the new one keeps the original authorisation.
  void RotateRefreshTokens(bool enabled);

  // Moves the emulator's clock forward: tokens age and playback advances.
  void AdvanceClock(std::chrono::milliseconds by);
  WallTime Now() const;

  // The request log, oldest first (admin requests are not logged). At most 100000 are kept.
  std::vector<LoggedRequest> Requests() const;
  void ClearRequests();

  void AddFaults(FaultRule rule);
  // Shorthand: the next `count` answers of method+path are `fault` (any count costs the same).
  void AddFault(const std::string& method, const std::string& path, const Fault& fault, long long count = 1);
  void ClearFaults();
  // Faults not yet used, over all rules.
  long long PendingFaults() const;

  // TCP connections accepted so far.
  int ConnectionsOpened() const;

  // What the cover image addresses answer from now on: "real" JPEG files (the default),
  // "broken" bytes or a "huge" body (50 MB). False for another name.
  bool ServeImages(const std::string& mode);

  // --- State ---------------------------------------------------------------------------------
  // The catalogue (Options::catalogue or the built-in one): never changed, so it may be read
  // without locking.
  const Catalogue& catalogue() const;

  // Sets up devices, playback, library sizes and playlists in one call (see setup.hpp).
  Result<SetupResult> Apply(const WorldSetup& setup);
  // Replaces the user's world by a named seed (SeedNames()); the catalogue stays.
  Status ApplySeed(const std::string& name);
  static std::vector<std::string> SeedNames();

  PlayerView Player() const;
  std::vector<DeviceSetup> Devices() const;
  std::vector<std::string> SavedTrackIds() const;       // most recently saved first
  std::vector<std::string> SavedAlbumIds() const;       // most recently saved first
  std::vector<std::string> FollowedArtistIds() const;   // in following order
  std::vector<std::string> LibraryPlaylistIds() const;  // the order of GET me/playlists
  std::optional<PlaylistView> Playlist(const std::string& id) const;
  // Everything above as one JSON document (what GET /_emulator/state answers).
  nlohmann::json StateJson() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace melko::emulator
