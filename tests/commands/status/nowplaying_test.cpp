// The now-playing line: glyph, title and first artist, the odd shapes of what plays, and
// PrintPlaying, which asks nobody.
#include "commands/commands.hpp"
#include "commands/status.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

// Both glyphs end in a blank and are plain pointers, so joining one to a string literal needs
// std::string(...) around it; before a std::string such as played.name the + works as it stands.
const char* const kPlaying = "\u25B6 ";
const char* const kPaused = "\u23F8 ";

// A currently-playing answer around `item`.
std::string CurrentlyPlayingBody(const nlohmann::json& item, bool is_playing) {
  nlohmann::json body = FixtureJson("currently_playing.json");
  body["item"] = item;
  body["is_playing"] = is_playing;
  return body.dump();
}

// Returns a fresh copy on each call, so the variants below can change their item without touching
// one another.
nlohmann::json TrackItem() { return FixtureJson("playback_state_track.json")["item"]; }

TEST(NowPlayingLine, ShowsGlyphTitleAndFirstArtist) {
  nlohmann::json amp = TrackItem();
  amp["name"] = "Tom & Jerry <Live>";
  amp["artists"][0]["name"] = "Simon & Garfunkel";
  nlohmann::json no_artists = TrackItem();
  no_artists["artists"] = nlohmann::json::array();
  nlohmann::json null_artists = TrackItem();
  null_artists["artists"] = nullptr;
  nlohmann::json missing_artists = TrackItem();
  missing_artists.erase("artists");
  nlohmann::json unnamed_artist = TrackItem();
  unnamed_artist["artists"] = {{{"name", ""}}};

  struct Case {
    const char* name;
    std::optional<std::string> served;  // nullopt: the emulator's own answer
    bool playing;                       // for the emulator's own answer
    std::string want;
  };
  const auto& played = PlayedTrack();
  // The fixture's title holds the line and paragraph separators, which a bar would break
  // the line at: the line shows them as blanks.
  std::string track_name = TrackItem()["name"];
  for (const std::string separator : {"\u2028", "\u2029"}) {
    // Each separator takes three bytes in UTF-8 and becomes one blank, hence the replace over
    // separator.size(). The search starts anew each time and ends because the blank put in holds
    // no separator.
    for (auto at = track_name.find(separator); at != std::string::npos; at = track_name.find(separator)) {
      track_name.replace(at, separator.size(), " ");
    }
  }
  // With no usable artist, be it missing, null, an empty list or an empty name, the line ends
  // after the title, without the " - ". An advert gives an empty line with no glyph, although the
  // item is marked as playing here.
  const Case cases[] = {
      {"playing", std::nullopt, true, kPlaying + played.name + " - " + FirstArtistOf(played)},
      {"paused", std::nullopt, false, kPaused + played.name + " - " + FirstArtistOf(played)},
      {"an ampersand stays as it is", CurrentlyPlayingBody(amp, true), true,
       std::string(kPlaying) + "Tom & Jerry <Live> - Simon & Garfunkel"},
      {"only the first of two artists", CurrentlyPlayingBody(TrackItem(), false), false,
       kPaused + track_name + " - David Bowie"},
      {"no artists", CurrentlyPlayingBody(no_artists, true), true, kPlaying + track_name},
      {"artists null", CurrentlyPlayingBody(null_artists, true), true, kPlaying + track_name},
      {"artists missing", CurrentlyPlayingBody(missing_artists, true), true, kPlaying + track_name},
      {"an artist without a name", CurrentlyPlayingBody(unnamed_artist, true), true, kPlaying + track_name},
      {"an episode", Fixture("playback_state_episode.json"), true,
       std::string(kPlaying) + "Tape Machines - Studio Talk"},
      {"an advert", Fixture("playback_state_ad.json"), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new account per case starts without a cached line; with a shared one, a case could print
    // the line of the case before it and send no request.
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing(c.playing)).ok());
    // The served body takes the place of the emulator's own answer, so the title, artists and
    // glyph come from that body.
    if (c.served) ServeOnce(account, "me/player/currently-playing", *c.served);
    ASSERT_TRUE(account.commands().NowPlaying(account.ctx()).ok());
    EXPECT_EQ(account.Out(), c.want + "\n");
    EXPECT_EQ(Gets(account, "me/player/currently-playing"), 1);
  }
}

// The empty line counts as a cached value: the second call prints it again without a request. If
// empty were read as absent, a bar that polls would cause a request each time while nothing plays.
TEST(NowPlayingLine, NothingPlayingPrintsAnEmptyLineAndCachesIt) {
  EmulatedAccount account;  // no device: currently-playing answers 204
  auto& commands = account.commands();
  ASSERT_TRUE(commands.NowPlaying(account.ctx()).ok());
  ASSERT_TRUE(commands.NowPlaying(account.ctx()).ok());
  EXPECT_EQ(account.Out(), "\n\n");
  EXPECT_EQ(Gets(account, "me/player/currently-playing"), 1);
}

TEST(NowPlayingLine, AnAmpersandIsEscapedInTheFileButNotInTheLine) {
  nlohmann::json amp = TrackItem();
  amp["name"] = "Tom & Jerry";
  EmulatedAccount account;
  ServeOnce(account, "me/player/currently-playing", CurrentlyPlayingBody(amp, true));
  auto& commands = account.commands();
  ASSERT_TRUE(commands.NowPlaying(account.ctx()).ok());
  ASSERT_TRUE(commands.NowPlaying(account.ctx()).ok());  // served from the file
  const std::string line = std::string(kPlaying) + "Tom & Jerry - David Bowie\n";
  EXPECT_EQ(account.Out(), line + line);
  // The file escapes the markup characters only; the glyph stays as UTF-8.
  const std::string file = ReadText(CacheFile(account));
  EXPECT_NE(file.find("\"v\":\"\u25B6 Tom \\u0026 Jerry - David Bowie\""), std::string::npos) << file;
}

// PrintPlaying() works from the answer it is given, so no request is sent and no cache file
// appears. The bare track and the episode carry a name alone, which leaves the title without a
// second part. With no item the glyph is dropped too, even though is_playing is true.
TEST(PrintPlaying, PrintsTheLineWithoutAskingAnybody) {
  spotify::Track track;
  track.name = "Blue Monday";
  track.artists = std::vector<spotify::SimplifiedArtist>{{.name = "New Order"}, {.name = "Arthur Baker"}};
  spotify::Track bare;
  bare.name = "Untitled";
  spotify::Episode episode;
  episode.name = "Tape Machines";
  struct Case {
    const char* name;
    spotify::PlayableItem item;
    bool playing;
    std::string want;
  };
  const Case cases[] = {
      {"playing", track, true, std::string(kPlaying) + "Blue Monday - New Order\n"},
      {"paused", track, false, std::string(kPaused) + "Blue Monday - New Order\n"},
      {"no artists", bare, false, std::string(kPaused) + "Untitled\n"},
      {"episode", episode, true, std::string(kPlaying) + "Tape Machines\n"},
      {"nothing", std::monostate{}, true, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    spotify::CurrentlyPlaying current;
    current.item = c.item;
    current.is_playing = c.playing;
    ASSERT_TRUE(account.commands().PrintPlaying(current).ok());
    EXPECT_EQ(account.Out(), c.want);
    // FormatSong() gives the same text without the line break, so the two must stay in step.
    EXPECT_EQ(commands::FormatSong(current) + "\n", c.want);
    EXPECT_TRUE(account.emu().Requests().empty());
    EXPECT_FALSE(account.home().dir().Exists("tmp/melko.cache"));
  }
}

}  // namespace
}  // namespace melko::status_test
