// The login asks for exactly the scopes that the Web API operations melko calls need: the
// operations are read from melko's own sources, their scopes from the `security` of each
// operation in the service's published description.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "auth/login.hpp"
#include "auth/token.hpp"
#include "support/emulated_account.hpp"

namespace melko::auth {
namespace {

using Scopes_ = std::set<std::string>;

std::string DescriptionFile() {
  if (const char* file = std::getenv("MELKO_OPENAPI_FILE")) return file;
  return std::string(MELKO_SOURCE_DIR) + "/../shared/spotify-openapi.yml";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "METHOD path" with every variable path piece written "{}": "GET playlists/{}/items".
using Operation = std::string;

// The path an expression such as `"playlists/" + PathPart(id) + "/items"` builds: string
// literals as they are, anything else as "{}".
std::string PathTemplate(const std::string& expression) {
  std::string out;
  std::size_t i = 0;
  while (i < expression.size()) {
    const std::size_t plus = expression.find('+', i);
    std::string piece = expression.substr(i, plus == std::string::npos ? std::string::npos : plus - i);
    piece.erase(0, piece.find_first_not_of(" \n"));
    piece.erase(piece.find_last_not_of(" \n") + 1);
    if (piece.size() >= 2 && piece.front() == '"' && piece.back() == '"') {
      out += piece.substr(1, piece.size() - 2);
    } else {
      out += "{}";
    }
    if (plus == std::string::npos) break;
    i = plus + 1;
  }
  return out;
}

// Every request melko's sources make: each call of the client, with its method and path.
// `unread` collects the calls whose method or path is not written out where they are made.
std::set<Operation> OperationsInSources(std::vector<std::string>& unread) {
  const std::regex any_call(R"((CallAs<[^(;]*>|CallMaybe<[^(;]*>|CallForEffect|\bclient\.Call)\(\s*(client,\s*)?ctx,)");
  const std::regex written(R"re(^\s*"(GET|PUT|POST|DELETE)",\s*)re");
  std::set<Operation> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(MELKO_SOURCE_DIR) + "/src")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".hpp") continue;
    // The helpers themselves pass their callers' method and path along.
    if (entry.path().filename() == "call.hpp") continue;
    const std::string text = ReadFile(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), any_call); it != std::sregex_iterator(); ++it) {
      const std::size_t after = static_cast<std::size_t>(it->position() + it->length());
      std::smatch method;
      const std::string rest = text.substr(after, 400);
      if (!std::regex_search(rest, method, written)) {
        unread.push_back(entry.path().filename().string() + ": " + rest.substr(0, 60));
        continue;
      }
      // The path runs to the first comma or closing parenthesis outside parentheses.
      std::size_t end = static_cast<std::size_t>(method.length());
      int depth = 0;
      for (; end < rest.size(); ++end) {
        const char c = rest[end];
        if (c == '(') {
          ++depth;
        } else if (c == ')') {
          if (depth == 0) break;
          --depth;
        } else if (c == ',' && depth == 0) {
          break;
        }
      }
      const std::string path = PathTemplate(
          rest.substr(static_cast<std::size_t>(method.length()), end - static_cast<std::size_t>(method.length())));
      if (path.find("{}") == 0) {
        unread.push_back(entry.path().filename().string() + ": " + rest.substr(0, 60));
        continue;
      }
      out.insert(method[1].str() + " " + path);
    }
  }
  return out;
}

// The scopes each described operation lists, by "METHOD path" as above.
std::map<Operation, Scopes_> DescribedScopes(const YAML::Node& root) {
  std::map<Operation, Scopes_> out;
  for (const auto& path : root["paths"]) {
    std::string key = std::regex_replace(path.first.as<std::string>(), std::regex(R"(\{[^}]*\})"), "{}");
    if (!key.empty() && key[0] == '/') key.erase(0, 1);
    for (const auto& op : path.second) {
      std::string method = op.first.as<std::string>();
      for (auto& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      Scopes_ scopes;
      for (const auto& requirement : op.second["security"]) {
        for (const auto& scheme : requirement) {
          for (const auto& scope : scheme.second) scopes.insert(scope.as<std::string>());
        }
      }
      out[method + " " + key] = scopes;
    }
  }
  return out;
}

// Where the scopes an operation lists are not what melko's use of it needs: the description
// lists every scope that any use of an operation may need, or none where a scope only widens
// what comes back.
struct Use {
  Operation operation;
  Scopes_ needs;
  Scopes_ beyond_the_description;  // needed although the description does not list it
  const char* why;
};
const Use kUses[] = {
    {"GET me", {}, {}, "its scopes only add email, country and product, which melko never reads"},
    {"PUT me/library",
     {"user-library-modify"},
     {},
     "melko saves tracks and episodes, never artists, users or playlists"},
    {"DELETE me/library",
     {"user-library-modify", "playlist-modify-public"},
     {},
     "melko removes tracks and episodes, and unfollows its own radio playlists"},
    {"POST me/playlists", {"playlist-modify-private"}, {}, "melko creates only private playlists"},
    {"GET me/playlists",
     {"playlist-read-private", "playlist-read-collaborative"},
     {"playlist-read-collaborative"},
     "the service lists collaborative playlists only with playlist-read-collaborative"},
};

TEST(LoginScopes, AreExactlyWhatTheOperationsMelkoCallsNeed) {
  if (!std::filesystem::exists(DescriptionFile())) {
    GTEST_SKIP() << "the service description " << DescriptionFile()
                 << " is not beside this checkout; set MELKO_OPENAPI_FILE to compare the scopes with it";
  }
  const auto described = DescribedScopes(YAML::LoadFile(DescriptionFile()));
  std::vector<std::string> unread;
  const auto called = OperationsInSources(unread);
  EXPECT_TRUE(unread.empty()) << "calls whose method and path are not written where they are made: "
                              << ::testing::PrintToString(unread);
  // A scan that finds nothing would prove nothing.
  for (const char* known : {"PUT me/player/play", "GET playlists/{}/items", "GET me/following", "GET me"}) {
    EXPECT_EQ(called.count(known), 1u) << known << " not found among " << ::testing::PrintToString(called);
  }

  Scopes_ needed;
  std::map<std::string, std::vector<Operation>> needed_by;
  for (const auto& operation : called) {
    const auto it = described.find(operation);
    ASSERT_NE(it, described.end()) << operation << " is not in the description";
    Scopes_ scopes = it->second;
    for (const auto& use : kUses) {
      if (use.operation != operation) continue;
      for (const auto& scope : use.needs) {
        EXPECT_TRUE(it->second.count(scope) > 0 || use.beyond_the_description.count(scope) > 0)
            << operation << ": " << scope << " is not listed; say why it is needed beyond the description";
      }
      scopes = use.needs;
    }
    for (const auto& scope : scopes) {
      needed.insert(scope);
      needed_by[scope].push_back(operation);
    }
  }
  for (const auto& use : kUses) EXPECT_EQ(called.count(use.operation), 1u) << use.operation << " is no longer called";

  const Scopes_ asked(Scopes().begin(), Scopes().end());
  EXPECT_EQ(asked.size(), Scopes().size()) << "a scope is asked twice";
  for (const auto& scope : asked) EXPECT_EQ(needed.count(scope), 1u) << scope << " is asked for but no call needs it";
  for (const auto& scope : needed) {
    EXPECT_EQ(asked.count(scope), 1u) << scope << " is needed by " << ::testing::PrintToString(needed_by[scope])
                                      << " but not asked for";
  }
}

TEST(LoginScopes, AnEarlierLoginThatGrantedMoreStillWorks) {
  // auth.json holds a grant of every scope, as logins before the shorter list got: it is used
  // as it is, with no new consent.
  testing::EmulatedAccount account;
  const auto run = account.RunMelko({"devices"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "[]\n");
  EXPECT_EQ(run.out.find("authorize"), std::string::npos);
  for (const auto& r : account.emu().Requests()) EXPECT_NE(r.path, "/authorize");
}

TEST(LoginScopes, AreEnoughForEveryCommandARadioARefillAndTheInterfaceReads) {
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().ApplySeed("demo").ok());
  // A login that got exactly what melko asks for, no more.
  const auto tokens = account.emu().IssueTokensWithScopes(Scopes());
  const Token token{tokens.access_token, "Bearer", tokens.refresh_token, RealClock().Now().Plus(std::chrono::hours(1))};
  account.home().dir().Write("config/melko/auth.json", *EncodeTokenFile(token));
  const std::vector<std::vector<std::string>> runs = {{"status"},
                                                      {"nowplaying"},
                                                      {"link"},
                                                      {"linkcontext"},
                                                      {"devices"},
                                                      {"like"},
                                                      {"unlike"},
                                                      {"next"},
                                                      {"next", "3"},
                                                      {"previous"},
                                                      {"seek", "f"},
                                                      {"volume", "up"},
                                                      {"shuffle"},
                                                      {"repeat"},
                                                      {"pause"},
                                                      {"play"},
                                                      {"radio"},
                                                      {"refillradio"},
                                                      {"clearradio"},
                                                      {"playlist", "list"},
                                                      {"playlist", "new", "Mix"},
                                                      {"playlist", "add", "Mix"}};
  for (const auto& args : runs) {
    const auto run = account.RunMelko(args);
    EXPECT_EQ((run.out + run.err).find("Insufficient client scope"), std::string::npos) << args[0] << ": " << run.err;
  }
  // What the interface reads besides.
  commands::Commands& c = account.commands();
  gctx::Context& ctx = account.ctx();
  const std::string album = account.emu().catalogue().albums()[0].id;
  const std::string artist = account.emu().catalogue().artists()[0].id;
  const std::string playlist = account.emu().LibraryPlaylistIds().at(0);
  auto failure = [](const auto& result) { return result.ok() ? std::string() : result.error().message(); };
  EXPECT_EQ(failure(c.Playlists(ctx, 1)), "");
  EXPECT_EQ(failure(c.PlaylistTracks(ctx, playlist, 1)), "");
  EXPECT_EQ(failure(c.TrackList(ctx, 1)), "");
  EXPECT_EQ(failure(c.UserAlbums(ctx, 1)), "");
  EXPECT_EQ(failure(c.UserArtists(ctx, 1)), "");
  EXPECT_EQ(failure(c.ArtistAlbums(ctx, artist, 1)), "");
  EXPECT_EQ(failure(c.AlbumTracks(ctx, album, 1)), "");
  EXPECT_EQ(failure(c.Search(ctx, "heart", 1)), "");
  EXPECT_EQ(failure(c.GetQueue(ctx)), "");
  EXPECT_EQ(failure(c.DeviceList(ctx)), "");
  // Refused requests are only the player's own refusals, never a missing scope.
  for (const auto& r : account.ApiRequests()) {
    if (r.status == 403) {
      EXPECT_EQ(r.path.rfind("/v1/me/player", 0), 0u) << r.method << " " << r.path;
    }
  }
}

}  // namespace
}  // namespace melko::auth
