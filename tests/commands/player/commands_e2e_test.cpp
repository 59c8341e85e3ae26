// The playback commands end to end: the built melko against the emulator.
#include <gtest/gtest.h>

#include "support/emulated_account.hpp"

namespace melko {
namespace {

using testing::EmulatedAccount;

// The expected numbers below rest on these values: from 30000 ms a step forward gives 35000 and a
// step back 25000, and from volume 50 a step gives 55 or 45. The offset counts from 0, so the
// album's second track is loaded.
emulator::WorldSetup PlayingAlbum(int volume = 50) {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  d.name = "Kitchen";
  d.is_active = true;
  d.volume_percent = volume;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  p.offset = 1;
  p.progress_ms = 30000;
  p.is_playing = false;  // paused, so that the position stands still
  s.playback = p;
  return s;
}

// The last Web API request, as "METHOD /path?query".
std::string LastCall(const EmulatedAccount& account) {
  const auto requests = account.ApiRequests();
  if (requests.empty()) return "";
  const auto& r = requests.back();
  // substr(3) cuts the leading "/v1", which keeps the expected strings short. It relies on the
  // logged paths starting with that prefix.
  return r.method + " " + r.path.substr(3) + (r.raw_query.empty() ? "" : "?" + r.raw_query);
}

TEST(PlaybackCommands, EachCommandSendsItsRequestAndExitsZero) {
  struct Case {
    std::vector<std::string> args;
    std::string last_call;
  };
  const std::string album = emulator::Catalogue::Standard().albums()[0].id;
  // Short forms stand beside the full names to show that they reach the same request. Repeat and
  // shuffle start switched off in this world, so one call turns them to "context" and "true".
  const Case cases[] = {
      {{"pause"}, "PUT /me/player/pause"},
      {{"pa"}, "PUT /me/player/pause"},
      {{"play"}, "PUT /me/player/play"},
      {{"s"}, "PUT /me/player/play"},
      {{"toggleplay"}, "PUT /me/player/play"},
      {{"next"}, "POST /me/player/next"},
      {{"skip"}, "POST /me/player/next"},
      {{"previous"}, "POST /me/player/previous"},
      {{"seek", "f"}, "PUT /me/player/seek?position_ms=35000"},
      {{"seek", "forward"}, "PUT /me/player/seek?position_ms=35000"},
      {{"seek", "b"}, "PUT /me/player/seek?position_ms=25000"},
      {{"seek", "90"}, "PUT /me/player/seek?position_ms=90000"},
      {{"volume", "up"}, "PUT /me/player/volume?volume_percent=55"},
      {{"volume", "down"}, "PUT /me/player/volume?volume_percent=45"},
      {{"v", "70"}, "PUT /me/player/volume?volume_percent=70"},
      {{"mute"}, "PUT /me/player/volume?volume_percent=0"},
      {{"unmute"}, "PUT /me/player/volume?volume_percent=100"},
      {{"repeat"}, "PUT /me/player/repeat?state=context"},
      {{"shuffle"}, "PUT /me/player/shuffle?state=true"},
      {{"like"}, "PUT /me/library?uris=spotify%3Atrack%3A" + emulator::Catalogue::Standard().tracks()[0].id},
  };
  for (const auto& c : cases) {
    // The world is built anew for each case because the commands change it: after "volume up" had
    // left 55, "volume down" would send 50 and not the expected 45.
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
    auto r = account.RunMelko(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
    // Only the last request is compared, since relative commands such as "volume up" must read the
    // player's state before they can send their change.
    const std::string last = LastCall(account);
    // The liked track is whichever the album plays; compare up to the id.
    if (c.args[0] == "like") {
      EXPECT_EQ(last.rfind("PUT /me/library?uris=spotify%3Atrack%3A", 0), 0u) << last;
    } else {
      EXPECT_EQ(last, c.last_call) << c.args[0];
    }
  }
}

TEST(PlaybackCommands, ShuffleAndRepeatLogOneInfoRecord) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  auto shuffle = account.RunMelko({"shuffle"});
  // The whole of standard error is compared, so a second record or any other output would fail the
  // test as well.
  EXPECT_EQ(shuffle.err, "{\"level\":\"info\",\"message\":\"Shuffle set totrue\"}\n");
  auto repeat = account.RunMelko({"repeat"});
  EXPECT_EQ(repeat.err, "{\"level\":\"info\",\"message\":\"Repeat set tocontext\"}\n");
}

// Pausing with no device is already the wanted state and passes quietly, while next and mute ask
// for a change that cannot be made and so must report it.
TEST(PlaybackCommands, SilentCommandsDropErrorsReportingOnesFailWithStatusOne) {
  EmulatedAccount account;
  emulator::WorldSetup idle;
  idle.devices = std::vector<emulator::DeviceSetup>{};
  ASSERT_TRUE(account.emu().Apply(idle).ok());
  auto pause = account.RunMelko({"pause"});
  EXPECT_EQ(pause.exit_code, 0) << "pause with nothing to pause says nothing";
  EXPECT_EQ(pause.out, "");
  EXPECT_EQ(pause.err, "");

  auto next = account.RunMelko({"next"});
  EXPECT_EQ(next.exit_code, 1);
  // Standard output gets the hint and then the reason; standard error repeats the reason behind
  // "Error: ". Here rfind(text, 0) == 0 means "starts with text".
  EXPECT_EQ(next.out,
            "YOU MUST RUN melko setdevice FIRST\nno playback device is saved: run melko setdevice to pick one\n");
  EXPECT_EQ(next.err.rfind("Error: no playback device is saved", 0), 0u) << next.err;

  auto mute = account.RunMelko({"mute"});
  EXPECT_EQ(mute.exit_code, 1);
  EXPECT_NE(mute.out.find("No active device found"), std::string::npos) << mute.out;
}

// The request that carries out each control, and a command line that sends it.
struct ControlCase {
  std::vector<std::string> args;
  std::string method;
  std::string path;
};

// "next" skips with a POST, but "next 3" inside an album jumps by starting playback at a position,
// hence the play path. "volume up" and "seek b" read the state first; the fault sits only on the
// change, so that read still succeeds.
const ControlCase kControls[] = {
    {{"play"}, "PUT", "/v1/me/player/play"},           {{"pause"}, "PUT", "/v1/me/player/pause"},
    {{"next"}, "POST", "/v1/me/player/next"},          {{"next", "3"}, "PUT", "/v1/me/player/play"},
    {{"previous"}, "POST", "/v1/me/player/previous"},  {{"like"}, "PUT", "/v1/me/library"},
    {{"unlike"}, "DELETE", "/v1/me/library"},          {{"volume", "70"}, "PUT", "/v1/me/player/volume"},
    {{"volume", "up"}, "PUT", "/v1/me/player/volume"}, {{"shuffle"}, "PUT", "/v1/me/player/shuffle"},
    {{"repeat"}, "PUT", "/v1/me/player/repeat"},       {{"seek", "90"}, "PUT", "/v1/me/player/seek"},
    {{"seek", "b"}, "PUT", "/v1/me/player/seek"},
};

// Joins the words with single spaces and quotes nothing, so the result is fit for a trace message
// but not for a shell.
std::string Line(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
  return line;
}

TEST(PlaybackCommands, AFailedControlSaysSoOnStandardErrorWithStatusOne) {
  struct FaultCase {
    const char* name;
    emulator::Fault fault;
    std::string message;  // what the error line says
  };
  // A wait of 7 s is long enough for the command to give up and pass the advice on. A wait of 1 s
  // would be sat out and the request sent again, as the rate-limit test of the player controls
  // shows.
  const FaultCase faults[] = {
      {"server error", emulator::Fault::ServerError(503), "Service unavailable"},
      {"rate limit", emulator::Fault::RateLimited(7), "try again in 7 s"},
  };
  for (const auto& f : faults) {
    for (const auto& c : kControls) {
      SCOPED_TRACE(std::string(f.name) + ": melko " + Line(c.args));
      EmulatedAccount account;
      auto setup = PlayingAlbum();
      setup.playback->is_playing = c.args[0] == "pause";  // so that pausing has something to do
      ASSERT_TRUE(account.emu().Apply(setup).ok());
      // The fault is good for 10 requests, so a command that tries again meets it again and cannot
      // succeed by repeating itself.
      account.emu().AddFault(c.method, c.path, f.fault, 10);
      auto r = account.RunMelko(c.args);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
      // The usage text belongs to a wrong command line; printing it here would blame the user for
      // a failure of the service.
      EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << "the command line was right: " << r.err;
    }
  }
}

TEST(PlaybackCommands, ANetworkOrLoginFailureOfLikeIsNoSuccess) {
  for (const auto& fault : {emulator::Fault::Dropped(), emulator::Fault::ServerError(401)}) {
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
    account.emu().AddFault("PUT", "/v1/me/library", fault, 10);
    auto r = account.RunMelko({"like"});
    EXPECT_EQ(r.exit_code, 1) << fault.status;
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    // The emulator confirms that nothing was saved, so status 1 matches the real state and not
    // just a lost answer.
    EXPECT_TRUE(account.emu().SavedTrackIds().empty());
  }
}

TEST(PlaybackCommands, NothingToDoIsSilentWithStatusZero) {
  // PausedAlbum has a device with something loaded, ActiveButIdle keeps the active device but
  // loads nothing, and NoDevice has neither. The setup below starts from the full world and takes
  // parts away.
  enum class World { PausedAlbum, ActiveButIdle, NoDevice };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    World world;
  };
  const Case cases[] = {
      {"pause while paused", {"pause"}, World::PausedAlbum},
      {"pause with nothing loaded", {"pause"}, World::ActiveButIdle},
      {"pause without a device", {"pause"}, World::NoDevice},
      {"previous without a device", {"previous"}, World::NoDevice},
      {"like with nothing loaded", {"like"}, World::ActiveButIdle},
      {"unlike without a device", {"unlike"}, World::NoDevice},
      {"seek with nothing loaded", {"seek", "f"}, World::ActiveButIdle},
      {"seek to a second without a device", {"seek", "10"}, World::NoDevice},
      {"volume without a device", {"volume", "up"}, World::NoDevice},
      {"shuffle without a device", {"shuffle"}, World::NoDevice},
      {"repeat without a device", {"repeat"}, World::NoDevice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    auto setup = PlayingAlbum();
    // Both other worlds lose the playback; NoDevice then loses its device list as well on the next
    // line.
    if (c.world != World::PausedAlbum) setup.playback.reset();
    if (c.world == World::NoDevice) setup.devices = std::vector<emulator::DeviceSetup>{};
    ASSERT_TRUE(account.emu().Apply(setup).ok());
    auto r = account.RunMelko(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// Unlike the commands of the test before, these ask for something to start playing, so having
// nothing loaded counts as a failure and needs an explanation.
TEST(PlaybackCommands, PlayOrNextWithNothingLoadedSaysSoWithStatusOne) {
  // Only the first element names its type: the list's element type is deduced from it, and the
  // bare braces after it are converted. Dropping the name leaves nothing to deduce from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"play"}, {"next"}, {"next", "3"}}) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    EmulatedAccount account;
    auto setup = PlayingAlbum();
    setup.playback.reset();  // the device is active, with nothing loaded
    ASSERT_TRUE(account.emu().Apply(setup).ok());
    auto r = account.RunMelko(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "nothing is loaded to play: start something with melko playurl, melko radio or the interface\n");
    // Both streams carry the same sentence and differ only in the "Error: " prefix, newline
    // included.
    EXPECT_EQ(r.err, "Error: " + r.out);
  }
}

TEST(PlaybackCommands, NextThreeSkipsWithinAPlaylistNamedInTheOlderForm) {
  EmulatedAccount account;
  auto setup = PlayingAlbum();
  emulator::PlaylistSetup list;
  list.tracks = 10;
  setup.playlists = {list};
  // The playlist's id exists only once the setup is applied, so the context refers to the first
  // playlist of this same setup by its index. Apply puts the real id in its place.
  setup.playback->context_uri = "setup:playlist:0";
  setup.playback->legacy_context = true;
  setup.playback->offset = 2;
  auto made = account.emu().Apply(setup);
  ASSERT_TRUE(made.ok());
  const std::string id = made->playlist_ids.at(0);
  const std::string legacy = "spotify:user:" + account.emu().options().user_id + ":playlist:" + id;
  // Checks the precondition: if the emulator reported the plain form of the URI, the rest would
  // pass without testing the older one.
  ASSERT_EQ(account.emu().Player().context_uri, legacy);
  const auto link = account.RunMelko({"linkcontext"});
  EXPECT_EQ(link.exit_code, 0) << link.err;
  // The link is printed without a newline at its end, and the user part of the older URI must not
  // appear in it.
  EXPECT_EQ(link.out, "https://open.spotify.com/playlist/" + id);
  auto r = account.RunMelko({"next", "3"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Playback starts at index 2, and three tracks further on is index 5.
  EXPECT_EQ(account.emu().Player().context_index, 5);
  bool read_items = false;
  for (const auto& req : account.ApiRequests()) {
    // An id cut wrongly out of the older URI would show up here as a refused request, even if the
    // command then recovered by some other way.
    EXPECT_LT(req.status, 400) << req.method << " " << req.path;
    read_items = read_items || req.path == "/v1/playlists/" + id + "/items";
  }
  EXPECT_TRUE(read_items);
  EXPECT_EQ(LastCall(account), "PUT /me/player/play");
  // The path alone does not tell a jump from a plain resume, since both are a PUT to play; the
  // position in the body does.
  EXPECT_EQ(account.ApiRequests().back().Json()["offset"], (nlohmann::json{{"position", 5}}));
}

TEST(PlaybackCommands, StatusAndNowPlayingStaySilentOnFailure) {
  // The two commands read different endpoints, so each is paired with its own. With the fault on
  // the wrong path the command would read the state undisturbed, and the test would not cover a
  // failure.
  for (const auto& [args, path] :
       {std::pair{std::vector<std::string>{"status"}, "/v1/me/player"},
        std::pair{std::vector<std::string>{"nowplaying"}, "/v1/me/player/currently-playing"}}) {
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
    account.emu().AddFault("GET", path, emulator::Fault::ServerError(503), 10);
    auto r = account.RunMelko(args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
}

TEST(PlaybackCommands, DevicesPrintsTheList) {
  EmulatedAccount account;
  emulator::WorldSetup none;
  none.devices = std::vector<emulator::DeviceSetup>{};
  ASSERT_TRUE(account.emu().Apply(none).ok());
  auto empty = account.RunMelko({"devices"});
  EXPECT_EQ(empty.exit_code, 0);
  // An account with no devices is a valid answer and prints an empty list with status 0. The cases
  // further down make sure that a failed request never looks like this.
  EXPECT_EQ(empty.out, "[]\n");
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  auto one = account.RunMelko({"devices"});
  EXPECT_NE(one.out.find("\"name\": \"Kitchen\""), std::string::npos) << one.out;
}

TEST(PlaybackCommands, PlayUrlPlaysTheLinkedTrack) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  const std::string id = emulator::Catalogue::Standard().tracks()[42].id;
  auto r = account.RunMelko({"playurl", "https://open.spotify.com/track/" + id + "?si=0123abcd"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Asks the emulator what is playing, so the test holds whichever requests the command uses to
  // get there.
  EXPECT_EQ(account.emu().Player().item_uri, "spotify:track:" + id);
}

// Every form a track comes in: its URI, its open link (with a language piece or a sharing
// query), and an episode's URI.
TEST(PlaybackCommands, PlayUrlTakesEveryFormOfATrack) {
  const std::string id = emulator::Catalogue::Standard().tracks()[42].id;
  // The language piece comes before the kind in the path, and the query and fragment follow the
  // id. Taking a fixed path segment, or the rest of the line, as the id would fail on one of
  // these.
  for (const std::string& form : {"spotify:track:" + id, "https://open.spotify.com/intl-de/track/" + id,
                                  "https://open.spotify.com/track/" + id + "?si=0123abcd#x"}) {
    SCOPED_TRACE(form);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
    auto r = account.RunMelko({"playurl", form});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(account.emu().Player().item_uri, "spotify:track:" + id);
  }
}

// The commands a bar's click or a script runs: a failure is a failure (status 1, the reason on
// standard error), never a quiet 0 that reads as "done" or "no devices".
TEST(PlaybackCommands, FailuresThatReadAsSuccessNowExitOne) {
  const std::string id = emulator::Catalogue::Standard().tracks()[42].id;
  struct Case {
    std::vector<std::string> args;
    std::string method, path;  // the request that fails; "" for none
    bool unreachable;          // Spotify cannot be reached at all
    std::string message;
  };
  // The star in the first path matters: toggleplay reads /v1/me/player/currently-playing, which
  // the bare /v1/me/player does not name. Rows with neither a path nor the unreachable flag fail
  // on their own, from the argument or for want of a terminal.
  const Case cases[] = {
      {{"toggleplay"}, "GET", "/v1/me/player*", false, "Service unavailable"},
      {{"toggleplay"}, "", "", true, "Error: "},
      {{"playurl", "notaurl"}, "", "", false, "is not a link"},
      {{"playurl", "spotify:album:" + id}, "", "", false, "not a track"},
      {{"playurl", "spotify:track:" + id}, "POST", "/v1/me/player/queue", false, "Service unavailable"},
      {{"devices"}, "GET", "/v1/me/player/devices", false, "Service unavailable"},
      {{"devices"}, "", "", true, "Error: "},
      {{"setdevice"}, "", "", false, "needs a terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.args) + (c.unreachable ? " (unreachable)" : ""));
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
    if (!c.path.empty()) account.emu().AddFault(c.method, c.path, emulator::Fault::ServerError(503), 10);
    auto env = account.MelkoEnv();
    // A free port has no listener, so the connection itself fails and there is no HTTP answer to
    // interpret. The address must be set after MelkoEnv() has filled in the emulator's.
    if (c.unreachable) env["MELKO_API_URL"] = "http://127.0.0.1:" + std::to_string(testing::FreePort()) + "/v1/";
    std::vector<std::string> argv{MELKO_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The binary is run directly here because RunMelko takes only the arguments, and this test has
    // to change the environment too.
    const auto r = testing::RunProcess(argv, env);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("[]"), std::string::npos) << "no empty list for a failure: " << r.out;
  }
}

}  // namespace
}  // namespace melko
