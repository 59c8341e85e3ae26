// melko-emulator: the local Spotify as a process, for end-to-end tests, benchmarks and the demo.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "emulator/emulator.hpp"

namespace {

// Printed at the end of --help. The raw literal ends at the first closing parenthesis followed by
// a double quote, so added text must not contain that pair; the JSON examples need no escapes.
constexpr const char* kFooter = R"(
When it is ready it prints its base address (for example http://127.0.0.1:41234) alone on
the first line of standard output, then serves until SIGTERM or SIGINT:
  Web API          <base>/v1/...                (point MELKO_API_URL at <base>/v1/)
  Accounts         <base>/authorize, <base>/api/token   (MELKO_ACCOUNTS_URL=<base>)

World (--world FILE): a catalogue of genres, artists, albums, tracks and public playlists
read from a JSON file in place of the built-in one, in both profiles (format in
emulator/README.md); --write-world FILE writes the built-in one in that form.

Seeds (--seed): empty (no devices, nothing saved) and demo (three devices, an album
playing, 120 saved tracks, 24 saved albums, 30 followed artists, 6 playlists).

Admin endpoints (no token needed; never logged; JSON in and out):
  GET    /_emulator/health                 {"ok":true,"profile":...,"base_url":...}
  POST   /_emulator/tokens                 {"lifetime_s":3600} -> {"access_token","refresh_token",...}
                                           (every scope; a negative lifetime gives an expired token)
  POST   /_emulator/revoke                 every refresh token answers invalid_grant from now on
  POST   /_emulator/rotate-refresh-tokens  {"enabled":true}: each refresh answers a new refresh token
                                           and revokes the old one ({"enabled":false} stops it)
  GET    /_emulator/requests[?path=PREFIX] the request log: method, path, query, raw_query,
                                           headers, body, time, status (0: connection dropped)
  DELETE /_emulator/requests               clears the log
  POST   /_emulator/setup                  one call sets devices, playback, library sizes, playlists:
           {"devices":[{"name":"Laptop","type":"Computer","is_active":true,"volume_percent":50,
                        "supports_volume":true,"is_restricted":false}],
            "saved_tracks":300, "saved_albums":20, "followed_artists":60,
            "playlists":[{"name":"Big","tracks":120,"public":false}],
            "playback":{"context_uri":"setup:playlist:0","offset":3,"progress_ms":1000,
                        "is_playing":true,"shuffle":false,"repeat":"off","queue":[]},
            "premium":true, "clear_playback":false, "clear_playlists":false}
           -> {"device_ids":[...],"playlist_ids":[...]}
  POST   /_emulator/seed?name=demo         replaces the user's world by a seed
  GET    /_emulator/state                  devices, player, saved ids, playlists
  GET    /_emulator/catalogue              ids of every track, album, artist and playlist
  POST   /_emulator/faults                 scripts the next answers of a route:
           {"method":"GET","path":"/v1/me/tracks","count":2,"status":429,"retry_after":7}
           members: status, body (text or JSON), headers, retry_after, delay_ms,
           drop_connection, malformed_body, pass_through (delay only); or "faults":[...]
           for a sequence; a path ending in * matches any rest
  GET    /_emulator/faults                 {"pending":N};  DELETE clears them
  POST   /_emulator/clock                  {"advance_ms":N}: tokens age, playback moves on
  GET    /_emulator/connections            {"opened":N} TCP connections accepted so far
  POST   /_emulator/images                 {"mode":"real|broken|huge"} what cover images answer

Example:
  base=$(melko-emulator --seed demo | head -1) ...   or read the first line from a pipe
  curl -s -X POST $base/_emulator/tokens
  curl -s -H "Authorization: Bearer $token" $base/v1/me/player
  curl -s $base/_emulator/requests)";

}  // namespace

// Parses the command line into `options`, then either writes a world file and exits or serves
// until a stop signal arrives. It returns 1 when the world file cannot be read or written or the
// server does not start. Errors go to standard error, which keeps standard output for the base
// address that scripts read.
int main(int argc, char** argv) {
  using melko::emulator::Options;
  Options options;
  std::string profile = "personal";
  // A plain number for the parser to fill, turned back into a duration after parsing. It starts
  // from the default in Options, so that the help can show it.
  long long token_lifetime = options.token_lifetime.count();
  // Kept apart from options.redirect_uris so that an empty list can mean that no address was
  // given.
  std::vector<std::string> redirects;

  CLI::App app{"A local Spotify Web API and accounts service on 127.0.0.1, for melko's tests and demo.",
               "melko-emulator"};
  // CLI11 holds references to these variables and writes them during the parse, so they must
  // outlive it and have no final value before it. capture_default_str records the value of the
  // moment, so defaults have to be set before the option is added.
  app.add_option("--port", options.port, "Port on 127.0.0.1; 0 picks a free one")->capture_default_str();
  app.add_option("--profile", profile,
                 "Application profile: personal (registered today: replaced endpoints answer 403, "
                 "no recommendations, search limit 10) or business (former endpoints, members and "
                 "recommendations)")
      ->check(CLI::IsMember({"personal", "business"}))
      ->capture_default_str();
  app.add_option("--tls-cert", options.tls_certificate,
                 "Serve HTTPS with this PEM certificate for 127.0.0.1 (needs --tls-key)");
  app.add_option("--tls-key", options.tls_key, "The PEM private key of --tls-cert");
  app.add_option("--client-id", options.client_id, "The application's client id")->capture_default_str();
  app.add_option("--client-secret", options.client_secret, "The application's client secret")->capture_default_str();
  // The vector target is what makes the option repeatable: each use adds another address.
  app.add_option("--redirect-uri", redirects,
                 std::string("A registered redirect address (repeatable; default ") +
                     melko::emulator::kDefaultRedirectUri + "); addresses with the host localhost are always refused");
  // The allowed names come from the emulator itself, so this check follows its list of seeds; the
  // help text is written by hand.
  app.add_option("--seed", options.seed, "Starting library: empty or demo")
      ->check(CLI::IsMember(melko::emulator::Emulator::SeedNames()))
      ->capture_default_str();
  app.add_option("--token-lifetime", token_lifetime, "Access token lifetime in seconds")->capture_default_str();
  app.add_flag("--deny-consent", options.deny_consent, "The authorisation page answers error=access_denied");
  // A flag can only switch something on, while the option it feeds is the opposite, premium; it is
  // inverted after the parse.
  bool free_user = false;
  app.add_flag("--free", free_user, "The user has no Premium: player commands answer PREMIUM_REQUIRED");
  std::string world_file;
  app.add_option("--world", world_file,
                 "Serve the catalogue of this world file (JSON, described in emulator/README.md) instead of the "
                 "built-in one");
  app.add_option("--href-base", options.href_base,
                 "Make the answers' hrefs and next links point at this address (ending in /, for example a proxy "
                 "in front of the emulator) instead of <base>/v1/");
  std::string write_world;
  app.add_option("--write-world", write_world,
                 "Write the catalogue it would serve to this file as a world file, and exit");
  app.footer(std::string("\nDefault user id: ") + melko::emulator::kDefaultUserId + kFooter);
  // The macro returns from main when parsing stops: with 0 after --help, with an error code after
  // a bad option. Nothing below runs in either case.
  CLI11_PARSE(app, argc, argv);

  // The dereference relies on the IsMember check of --profile. A new profile name has to be known
  // both there and to ParseProfile.
  options.profile = *melko::emulator::ParseProfile(profile);
  options.token_lifetime = std::chrono::seconds(token_lifetime);
  options.premium = !free_user;
  // Addresses from the command line replace the default list; they are not added to it.
  if (!redirects.empty()) options.redirect_uris = redirects;
  if (!world_file.empty()) {
    // Loaded before the server starts, so a bad file ends the process before an address is
    // printed.
    auto loaded = melko::emulator::Catalogue::Load(world_file);
    if (!loaded) {
      std::cerr << "melko-emulator: bad world file: " << loaded.error().message() << "\n";
      return 1;
    }
    options.catalogue = std::make_shared<const melko::emulator::Catalogue>(std::move(*loaded));
  }
  // Comes after --world on purpose: with both options given, the loaded catalogue is the one
  // written out, not the built-in one.
  if (!write_world.empty()) {
    // A null options.catalogue stands for the built-in catalogue.
    const auto& catalogue = options.catalogue ? *options.catalogue : melko::emulator::Catalogue::Standard();
    std::ofstream out(write_world, std::ios::binary | std::ios::trunc);
    out << catalogue.ToJson().dump(1) << "\n";
    // Closing flushes the buffer, so an error such as a full disk may show only now. The test
    // after it covers opening, writing and flushing together.
    out.close();
    if (!out) {
      std::cerr << "melko-emulator: cannot write " << write_world << "\n";
      return 1;
    }
    return 0;
  }

  // Block the stop signals in every thread (the server's threads inherit the mask) and wait
  // for them here, so that stopping is an ordinary return from main.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // Has to stay above the emulator's start: a thread created earlier would not inherit the mask,
  // and SIGTERM delivered there would end the process at once, without Stop().
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  melko::emulator::Emulator emulator(options);
  // On failure nothing has gone to standard output, so a script waiting for the address sees the
  // end of the stream instead.
  if (auto started = emulator.Start(); !started) {
    std::cerr << "melko-emulator: " << started.error().message() << "\n";
    return 1;
  }
  // Printed only after a successful Start, because the line tells readers that the server is
  // ready; with --port 0 it is also how they learn the port.
  std::cout << emulator.BaseUrl() << std::endl;  // flushed: readers wait for this line

  int signal = 0;
  // Takes the pending signal without its default action. One that arrived during start-up stays
  // pending because of the mask, so an early stop request is not lost.
  sigwait(&stop, &signal);
  emulator.Stop();
  return 0;
}
