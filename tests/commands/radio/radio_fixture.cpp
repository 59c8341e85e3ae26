/*
 * Stages a radio test and reads back what it did. RadioAccount wraps an emulated account: a test
 * applies a playback state, writes a saved device or recorded radio into the temporary home if it
 * needs one, then runs commands either in process through commands() or as the built executable.
 * Afterwards the request log, the radio file and the SQLite store are read back as plain lists.
 * The free functions at the end reshape those lists so that they compare directly with expected
 * calls, ids and URIs.
 */
#include "commands/radio/radio_fixture.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "base/files.hpp"
#include "commands/radio_store.hpp"
#include "config/values.hpp"

namespace melko::radio_testing {

// Hands out the scripted values in order and logs each draw with its bounds. Once the script is
// empty it returns lo, so Uniform(0, 9) gives 0. A scripted value outside the bounds fails the
// test but is still returned, so the code under test carries on with it.
std::int64_t ScriptedRandom::Uniform(std::int64_t lo, std::int64_t hi) {
  std::int64_t v = lo;
  if (!values_.empty()) {
    v = values_.front();
    values_.pop_front();
    if (v < lo || v > hi) ADD_FAILURE() << "scripted draw " << v << " outside [" << lo << ", " << hi << "]";
  }
  draws_.push_back({lo, hi, v});
  return v;
}

// Time stands still at base_ until the moved_ condition holds, then jumps by later_by_. The
// condition is asked again on each call, so the reading falls back to base_ if it stops holding.
// With no condition set the clock stays frozen.
WallTime StagedClock::Now() const {
  if (moved_ && moved_()) return base_.Plus(later_by_);
  return base_;
}

// The index is not checked: i must be at least 0 and below the number of standard tracks.
std::string CatalogueTrackId(int i) { return emulator::Catalogue::Standard().tracks()[static_cast<std::size_t>(i)].id; }
std::string CatalogueTrackUri(int i) { return "spotify:track:" + CatalogueTrackId(i); }

RadioAccount::RadioAccount(emulator::Profile profile)
    : account_([&] {
        emulator::Options o;
        o.profile = profile;
        return o;
      }()),
      clock_(std::make_shared<StagedClock>(RealClock().Now())) {}

RadioAccount::RadioAccount(const emulator::Options& options)
    : account_(options), clock_(std::make_shared<StagedClock>(RealClock().Now())) {}

// Builds the in-process commands on the first call and returns the same object afterwards, so the
// emulator's options and URLs are read just once.
commands::Commands& RadioAccount::commands() {
  if (!commands_) {
    const auto& o = emu().options();
    config::ProcessValues() = {o.client_id, o.client_secret, "", std::to_string(testing::kTestCallbackPort)};
    commands::Settings settings{
        .config_dir = account_.home().ConfigDir(),
        .tmp_dir = account_.home().TmpDir(),
        .api_base = emu().ApiUrl(),
        .accounts_base = emu().AccountsUrl(),
        .open_browser = nullptr,
        .clock = clock_,
        .random = random_,
    };
    commands_ = std::make_unique<commands::Commands>(
        ctx(), out_, [](int code, const std::string& message) -> void { throw testing::FatalExit(code, message); },
        std::move(settings));
  }
  return *commands_;
}

// Only describes the state; nothing changes until the caller passes it to Apply. An empty
// context_uri lists the first three catalogue tracks as what plays, while a given context leaves
// uris empty and offset refers to that context.
emulator::WorldSetup RadioAccount::Playing(const std::string& context_uri, int offset, bool is_playing,
                                           int progress_ms) {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = kDeviceId;
  d.name = "Kitchen";
  d.is_active = true;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  emulator::PlaybackSetup p;
  p.context_uri = context_uri;
  // The first tracks of the world this emulator serves (the built-in one unless told otherwise).
  if (context_uri.empty()) {
    for (std::size_t i = 0; i < 3; ++i) p.uris.push_back("spotify:track:" + emu().catalogue().tracks().at(i).id);
  }
  p.offset = offset;
  p.is_playing = is_playing;
  p.progress_ms = progress_ms;
  s.playback = p;
  return s;
}

void RadioAccount::SaveDevice() {
  account_.home().dir().Write("config/melko/device.json", std::string("{\"id\": \"") + kDeviceId + "\"}");
}

void RadioAccount::IdleSavedDevice() {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = kDeviceId;
  d.name = "Kitchen";
  d.is_active = false;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  s.clear_playback = true;
  // On failure ASSERT_TRUE returns from this function, so the device file is not written, but the
  // calling test goes on.
  ASSERT_TRUE(emu().Apply(s).ok());
  SaveDevice();
}

// Drops GET /v1/me, so that expected call lists need not mention it.
std::vector<emulator::LoggedRequest> RadioAccount::Sent() {
  std::vector<emulator::LoggedRequest> out;
  for (auto& r : account_.ApiRequests()) {
    if (!(r.method == "GET" && r.path == "/v1/me")) out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::string> RadioAccount::Calls(bool with_query) {
  std::vector<std::string> calls;
  for (const auto& r : Sent()) {
    // Cuts the three characters of "/v1": "/v1/me/player/next" is listed as "PUT /me/player/next"
    // or with whichever method was sent.
    std::string call = r.method + " " + r.path.substr(3);
    if (with_query && !r.raw_query.empty()) call += "?" + r.raw_query;
    calls.push_back(call);
  }
  return calls;
}

std::string RadioAccount::RadioFile() const { return account_.home().MelkoDir() + "/radio.json"; }
std::string RadioAccount::StorePath() const { return account_.home().MelkoDir() + "/radio.db"; }
bool RadioAccount::RadioFileExists() const { return PathExists(RadioFile()); }

void RadioAccount::RecordRadio(const std::string& playlist_id) {
  account_.home().dir().Write("config/melko/radio.json",
                              "{\"id\": \"" + playlist_id + "\", \"uri\": \"spotify:playlist:" + playlist_id + "\"}");
  auto store = commands::SeenTracks::Open(StorePath());
  ASSERT_TRUE(store.ok()) << store.error().message();
  // Dropping before creating leaves an empty table even when an earlier radio had filled it.
  ASSERT_TRUE((*store)->DropTable().ok());
  ASSERT_TRUE((*store)->CreateTable().ok());
}

// nullopt means there is no store file or no radio table; an empty vector means the table is there
// without rows. The file is checked first because opening a missing database read-only throws.
std::optional<std::vector<std::string>> RadioAccount::StoreIds() const {
  if (!PathExists(StorePath())) return std::nullopt;
  SQLite::Database db(StorePath(), SQLite::OPEN_READONLY);
  if (!db.tableExists("radio")) return std::nullopt;
  SQLite::Statement q(db, "SELECT id FROM radio ORDER BY rowid");
  std::vector<std::string> ids;
  while (q.executeStep()) ids.push_back(q.getColumn(0).getString());
  return ids;
}

// Adds to the store as it stands, unlike RecordRadio, which empties it first.
void RadioAccount::RecordInStore(const std::vector<std::string>& ids) const {
  auto store = commands::SeenTracks::Open(StorePath());
  ASSERT_TRUE(store.ok());
  for (const auto& id : ids) ASSERT_TRUE((*store)->Record(id).ok()) << id;
}

void RadioAccount::ScriptRecommendations(const std::vector<std::string>& ids, int count) {
  nlohmann::json tracks = nlohmann::json::array();
  for (const auto& id : ids) {
    tracks.push_back({{"id", id}, {"name", "Track " + id}, {"type", "track"}, {"uri", "spotify:track:" + id}});
  }
  // The fault mechanism also serves for a successful answer: status 200 with a body of our own
  // replaces the emulator's recommendations.
  emulator::Fault answer;
  answer.status = 200;
  answer.body = nlohmann::json{{"seeds", nlohmann::json::array()}, {"tracks", tracks}}.dump();
  emu().AddFault("GET", "/v1/recommendations", answer, count);
}

std::vector<std::string> BodyUris(const emulator::LoggedRequest& r) {
  const auto body = r.Json();
  std::vector<std::string> uris;
  // "uris" wins if a body has both keys; a body with neither gives an empty list.
  if (body.contains("uris")) {
    for (const auto& u : body["uris"]) uris.push_back(u.get<std::string>());
  } else if (body.contains("items")) {
    for (const auto& e : body["items"]) uris.push_back(e["uri"].get<std::string>());
  }
  return uris;
}

std::vector<emulator::LoggedRequest> Only(const std::vector<emulator::LoggedRequest>& log, const std::string& method,
                                          const std::string& path_prefix) {
  std::vector<emulator::LoggedRequest> out;
  for (const auto& r : log) {
    // A prefix match, so "/me/player" also selects "/me/player/next".
    if (r.method == method && r.path.rfind("/v1" + path_prefix, 0) == 0) out.push_back(r);
  }
  return out;
}

std::vector<std::string> Ids(const std::vector<std::string>& uris) {
  std::vector<std::string> ids;
  // Keeps what follows the last colon: "spotify:track:abc" gives "abc". Without a colon rfind
  // returns npos, adding 1 wraps to 0, and the whole string is kept.
  for (const auto& u : uris) ids.push_back(u.substr(u.rfind(':') + 1));
  return ids;
}

// Makes a log comparable when some requests may arrive in varying order: those are moved behind a
// marker and sorted, the rest keep their order. Calls must come without queries, since the matches
// are exact.
std::vector<std::string> Overlapped(const std::vector<std::string>& calls) {
  std::vector<std::string> in_order, overlapping;
  bool first_list = true;
  for (const auto& call : calls) {
    bool together = call == "PUT /me/player/pause" || call == "DELETE /me/library" || call == "PUT /me/player/repeat";
    if (call == "GET /recommendations") {
      // The first recommendations request stays in sequence and the later ones count as
      // overlapping: of three, one is listed in order and two after the marker.
      together = !first_list;
      first_list = false;
    }
    (together ? overlapping : in_order).push_back(call);
  }
  std::sort(overlapping.begin(), overlapping.end());
  in_order.push_back("--- overlapping");
  in_order.insert(in_order.end(), overlapping.begin(), overlapping.end());
  return in_order;
}

// Gives calls.size() when the call is absent, so a check that one call comes before another should
// also make sure that the earlier one was found.
std::size_t FirstAt(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

std::vector<std::string> Uris(const std::vector<std::string>& ids) {
  std::vector<std::string> uris;
  for (const auto& id : ids) uris.push_back("spotify:track:" + id);
  return uris;
}

}  // namespace melko::radio_testing
