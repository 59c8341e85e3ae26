// The nowplaying --format template and the waybar line: every field, widths, escapes, bad
// templates, nothing playing and an episode; then both forms against the emulator.
#include "cache/cache.hpp"
#include "commands/now_template.hpp"
#include "commands/waybar.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

using commands::NowState;
using commands::NowTemplate;

// The numbers make rounding visible: 65'400 ms is 65.4 s and shows as 1:05, 371'000 ms is 6:11,
// and their ratio of 17.6 percent shows as 17, so fractions are dropped, not rounded. Several
// tests below share this state, so a changed value moves their expected strings too.
NowState Song() {
  NowState n;
  n.has_item = true;
  n.is_playing = true;
  n.title = "Heroes";
  n.artists = {"David Bowie", "Brian Eno"};
  n.album = "\"Heroes\" & more";
  n.link = "https://open.spotify.com/track/abc";
  n.device = "Kitchen";
  n.volume = 42;
  n.shuffle = true;
  n.repeat = "context";
  n.progress_ms = 65'400;
  n.duration_ms = 371'000;
  return n;
}

// Leaves artists, album and volume unset to show that a missing value renders as nothing.
// is_playing keeps its default, which the expected "paused" shows to be false. Both times pass one
// hour: 3'661'000 ms is 1:01:01, 3'725'000 ms is 1:02:05, and their ratio of 98.3 percent shows as
// 98.
NowState Episode() {
  NowState n;
  n.has_item = true;
  n.is_episode = true;
  n.title = "Tape Machines";
  n.duration_ms = 3'725'000;
  n.progress_ms = 3'661'000;
  n.repeat = "off";
  n.device = "Phone";
  return n;
}

NowState Paused() {
  NowState n = Song();
  n.is_playing = false;
  return n;
}

// EXPECT_TRUE records a failed parse but lets the function go on, so ok() is tested again before
// the result is dereferenced. The empty string returned then may equal an expected value, yet the
// test has already failed.
std::string Render(const std::string& text, const NowState& now) {
  auto parsed = NowTemplate::Parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().message());
  return parsed.ok() ? parsed->Render(now) : "";
}

TEST(NowTemplate, FillsEveryFieldCutsWidthsAndUnescapesBraces) {
  struct Case {
    const char* format;
    NowState now;
    std::string want;
  };
  // "{{{title}}}" reads as an escaped opening brace, the field and an escaped closing brace, which
  // gives "{Heroes}". "{artists:12}" keeps the 11 characters of "David Bowie" and adds the
  // ellipsis as the twelfth, while "{title:6}" fits exactly and gets none.
  const Case cases[] = {
      {"{title}", Song(), "Heroes"},
      {"{artist}", Song(), "David Bowie"},
      {"{artists}", Song(), "David Bowie, Brian Eno"},
      {"{album}", Song(), "\"Heroes\" & more"},
      {"{state}", Song(), "playing"},
      {"{state}", Paused(), "paused"},
      {"{icon}", Song(), "\u25B6"},
      {"{icon}", Paused(), "\u23F8"},
      {"{progress}", Song(), "1:05"},
      {"{duration}", Song(), "6:11"},
      {"{percent}", Song(), "17"},
      {"{shuffle}", Song(), "on"},
      {"{shuffle}", Paused(), "on"},
      {"{repeat}", Song(), "context"},
      {"{device}", Song(), "Kitchen"},
      {"{volume}", Song(), "42"},
      {"{link}", Song(), "https://open.spotify.com/track/abc"},
      {"{icon} {artist} - {title} [{progress}/{duration}]", Song(), "\u25B6 David Bowie - Heroes [1:05/6:11]"},
      // Widths count characters, the ellipsis included; a short text stays as it is.
      {"{title:3}", Song(), "He\u2026"},
      {"{title:6}", Song(), "Heroes"},
      {"{title:60}", Song(), "Heroes"},
      {"{title:1}", Song(), "\u2026"},
      {"{artists:12}", Song(), "David Bowie\u2026"},
      // Cut between characters, never inside one.
      {"{title:4}",
       [] {
         NowState n = Song();
         // The accented letters take two bytes each in UTF-8, so a cut by bytes would show. Width
         // 4 keeps three characters and leaves the fourth place to the ellipsis.
         n.title = "Ünïcödé";
         return n;
       }(),
       "Ünï\u2026"},
      {"{{title}} {{{title}}} }}", Song(), "{title} {Heroes} }"},
      {"no fields at all", Song(), "no fields at all"},
      {"", Song(), ""},
      // A title with a line break stays on one line.
      {"{title}",
       [] {
         NowState n = Song();
         // Each break becomes one blank, the last one too: the expected text keeps its trailing
         // blank, so nothing is trimmed.
         n.title = "one\ntwo\r";
         return n;
       }(),
       "one two "},
      // Nothing playing: the empty form, whatever the template.
      {"{icon} {title} - {artist}", NowState{}, ""},
      {"literal", NowState{}, ""},
      // An episode has no artist or album; an hour or more shows hours.
      {"{title}|{artist}|{artists}|{album}", Episode(), "Tape Machines|||"},
      {"{progress}/{duration} {percent}%", Episode(), "1:01:01/1:02:05 98%"},
      {"{state} {icon} {volume}", Episode(), "paused \u23F8 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Render(c.format, c.now), c.want);
  }
}

// The vectors are compared in order, so a new field must go in here at the same place as in
// TemplateFields(). The loop then parses each name with a width, as in "{title:5}", which ties the
// list to what the parser accepts.
TEST(NowTemplate, EveryFieldIsListedAndKnown) {
  const std::vector<std::string_view> want = {"title",  "artist",   "artists",  "album",   "state",
                                              "icon",   "progress", "duration", "percent", "shuffle",
                                              "repeat", "device",   "volume",   "link"};
  EXPECT_EQ(commands::TemplateFields(), want);
  for (auto field : want) EXPECT_TRUE(NowTemplate::Parse("{" + std::string(field) + ":5}").ok()) << field;
}

TEST(NowTemplate, BadTemplatesAreClearErrors) {
  struct Case {
    const char* format;
    const char* error_has;
  };
  // Field names are case-sensitive, positions count from 1 (the brace in "title}" is the sixth
  // character), and a width must be a whole number of at least 1. The long row of nines does not
  // fit a 64-bit integer and must be refused, not wrapped to some other width.
  const Case cases[] = {
      {"{titel}", "unknown field {titel} (known: title, artist,"},
      {"{}", "unknown field {}"},
      {"{Title}", "unknown field {Title}"},
      {"{title", "never closed"},
      {"abc {title:30", "never closed"},
      {"title}", "a lone \"}\" at position 6"},
      {"{title:}", "bad width \"\""},
      {"{title:0}", "bad width \"0\""},
      {"{title:-3}", "bad width \"-3\""},
      {"{title:3x}", "bad width \"3x\""},
      {"{title:99999999999999999999}", "bad width"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    auto parsed = NowTemplate::Parse(c.format);
    // ASSERT, because error() is read next and needs a failed result; it also ends the test at the
    // first template that parses.
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message().find(c.error_has), std::string::npos) << parsed.error().message();
  }
}

// A width does not hide a moving field, while "{{progress}}" is escaped text and does not count.
// Parse() is dereferenced without a check, so each template listed here must be valid.
TEST(NowTemplate, KnowsWhichFieldsMoveWithTheProgress) {
  for (const char* moving : {"{progress}", "{percent}", "x {title} {progress:4}"}) {
    EXPECT_TRUE(NowTemplate::Parse(moving)->UsesProgress()) << moving;
  }
  for (const char* still : {"{title} - {artist}", "{duration} {{progress}}", ""}) {
    EXPECT_FALSE(NowTemplate::Parse(still)->UsesProgress()) << still;
  }
}

TEST(WaybarLine, CarriesTextTooltipClassAndPercentage) {
  struct Case {
    const char* name;
    NowState now;
    std::string want;
  };
  NowState amp = Song();
  amp.title = "Tom & Jerry <Live>";
  const Case cases[] = {
      {"playing", Song(),
       R"({"text":"▶ Heroes - David Bowie","tooltip":"Heroes\nDavid Bowie, Brian Eno\n\"Heroes\" \u0026amp; more\nKitchen","class":"playing","percentage":17})"},
      {"paused", Paused(),
       R"({"text":"⏸ Heroes - David Bowie","tooltip":"Heroes\nDavid Bowie, Brian Eno\n\"Heroes\" \u0026amp; more\nKitchen","class":"paused","percentage":17})"},
      {"markup is escaped", amp,
       R"({"text":"▶ Tom \u0026amp; Jerry \u0026lt;Live\u0026gt; - David Bowie","tooltip":"Tom \u0026amp; Jerry \u0026lt;Live\u0026gt;\nDavid Bowie, Brian Eno\n\"Heroes\" \u0026amp; more\nKitchen","class":"playing","percentage":17})"},
      {"an episode", Episode(),
       R"({"text":"⏸ Tape Machines","tooltip":"Tape Machines\nPhone","class":"paused","percentage":98})"},
      {"nothing playing", NowState{}, R"({"text":"","tooltip":"","class":"stopped","percentage":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = commands::WaybarLine(c.now);
    EXPECT_EQ(line, c.want);
    // What waybar reads: one JSON object with the four members.
    const auto parsed = nlohmann::json::parse(line);
    EXPECT_EQ(parsed.size(), 4u);
  }
}

// At() adds the time since fetched to a playing item's progress, within limits. 65'400 plus 2'500
// gives 67'900; a whole hour would give 3'665'400 and stops at the duration, 371'000; three
// seconds back take nothing away.
TEST(NowState, ProgressMovesByTheClockWhilePlayingOnly) {
  NowState n = Song();
  n.fetched = WallTime::FromSystem(std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
  const WallTime later = n.fetched.Plus(std::chrono::milliseconds(2500));
  EXPECT_EQ(n.At(later).progress_ms, 67'900);
  EXPECT_EQ(Paused().At(later).progress_ms, 65'400);
  EXPECT_EQ(n.At(n.fetched.Plus(std::chrono::hours(1))).progress_ms, n.duration_ms);
  EXPECT_EQ(n.At(n.fetched.Plus(-std::chrono::seconds(3))).progress_ms, 65'400);  // a clock stepped back
}

TEST(NowPlayingFormat, FillsTheTemplateFromTheSharedPlaybackState) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  const auto& played = PlayedTrack();
  auto format = NowTemplate::Parse("{state}|{title}|{artist}|{device}|{link}");
  ASSERT_TRUE(format.ok());
  ASSERT_TRUE(account.commands().NowPlayingFormat(account.ctx(), *format).ok());
  EXPECT_EQ(account.Out(),
            "playing|" + played.name + "|" + FirstArtistOf(played) + "|Kitchen|" + TrackLink(played.id) + "\n");
  // The same cache entry as `status`: the second form and the status JSON ask nobody.
  ASSERT_TRUE(account.commands().StatusWaybar(account.ctx()).ok());
  ASSERT_TRUE(account.commands().Status(account.ctx()).ok());
  EXPECT_EQ(Gets(account, "me/player"), 1);
  // Reads the file itself, to show that the shared entry is on disk under "state" and not just in
  // this process's memory.
  auto entries = cache::DecodeEntries(ReadText(CacheFile(account)));
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries->count("state"), 1u);
}

// The 204 is cached as well, so the second command sends no request. An empty template result
// still ends in a line break, while waybar gets a whole object with the class "stopped".
TEST(NowPlayingFormat, NothingPlayingPrintsTheEmptyForms) {
  EmulatedAccount account;  // no device: GET me/player answers 204
  auto format = NowTemplate::Parse("{icon} {title}");
  ASSERT_TRUE(format.ok());
  ASSERT_TRUE(account.commands().NowPlayingFormat(account.ctx(), *format).ok());
  ASSERT_TRUE(account.commands().StatusWaybar(account.ctx()).ok());
  EXPECT_EQ(account.Out(),
            "\n"
            R"({"text":"","tooltip":"","class":"stopped","percentage":0})"
            "\n");
  EXPECT_EQ(Gets(account, "me/player"), 1);
}

// The cases share one account and run in order: the first fetches the state and the later
// successful ones read it from the cache. The single request counted at the end depends on that,
// so a separate account per case would break it.
TEST(NowPlayingFormat, EndToEndErrorsAndOutput) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(false)).ok());
  const auto& played = PlayedTrack();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_has;  // "" : nothing at all on stdout
    std::string err_has;
  };
  const Case cases[] = {
      {{"nowplaying", "--format", "{icon} {title:200}"}, 0, "\u23F8 " + played.name + "\n", ""},
      {{"now", "--format={state}"}, 0, "paused\n", ""},
      {{"status", "--format", "waybar"}, 0, R"("class":"paused")", ""},
      {{"nowplaying", "--format", "{nope}"}, 1, "unknown field {nope}", "Error: format: unknown field {nope}"},
      {{"nowplaying", "--format", "{title"}, 1, "never closed", "Error: format:"},
      {{"nowplaying", "--format"}, 1, "", "Error:"},
      {{"status", "--format", "polybar"}, 1, "", "unknown format \"polybar\""},
      {{"status", "--follow"}, 1, "", "--follow needs --format waybar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto run = account.RunMelko(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == 0) {
      EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
  }
  // Bad flags stop before anything asks Spotify.
  EXPECT_EQ(Gets(account, "me/player"), 1);
}

}  // namespace
}  // namespace melko::status_test
