// The Now playing screen in tmux against the emulator: its fields, a track change followed
// within one poll, the cover in Unicode symbols, a forced mode and covers off, broken and huge
// images refused with the rest of the screen intact, and a second start served by the cover cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/melko_process.hpp"
#include "support/tmux_session.hpp"
#include "term/utf8.hpp"
#include "tui/main_item.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;
using testing::Lines;

// Two tracks of different albums, the first playing, and a device.
emulator::WorldSetup TwoAlbums(const emulator::Catalogue& catalogue) {
  emulator::WorldSetup s = OneDevice();
  const auto& albums = catalogue.albums();
  emulator::PlaybackSetup p;
  for (const auto* album : {&albums[0], &albums[1]}) {
    for (const auto& track : catalogue.tracks()) {
      if (track.album_id == album->id) {
        p.uris.push_back("spotify:track:" + track.id);
        break;
      }
    }
  }
  p.progress_ms = 30000;
  p.is_playing = true;
  s.playback = p;
  return s;
}

std::string TrackName(const emulator::Catalogue& catalogue, const std::string& uri) {
  for (const auto& track : catalogue.tracks())
    if ("spotify:track:" + track.id == uri) return track.name;
  return "";
}

// Block elements (U+2580 to U+259F) in the first `columns` cells inside the frame of each line but
// the progress bar's.
int BlocksInCoverArea(const std::string& screen, int columns) {
  int blocks = 0;
  for (const std::string& line : Lines(screen)) {
    const std::size_t frame = line.find("║");
    if (frame == std::string::npos || Has(line, "▶") || Has(line, "⏸")) continue;
    std::string_view rest(line);
    rest.remove_prefix(frame + std::string("║").size());
    for (int cell = 0; cell < columns && !rest.empty(); ++cell) {
      const term::DecodedRune r = term::DecodeRune(rest);
      if (r.rune >= 0x2580 && r.rune <= 0x259F) ++blocks;
      rest.remove_prefix(r.size == 0 ? 1 : r.size);
    }
  }
  return blocks;
}

// The screen's title line is `name`: the name stands alone on its line beside the cover (in the next
// tracks a name is followed by its artist).
bool TitleIs(const std::string& screen, const std::string& name) { return Has(screen, name + "    "); }

int ImageRequests(emulator::Emulator& emu) {
  int n = 0;
  for (const auto& r : emu.Requests()) n += r.path.rfind("/image/", 0) == 0 ? 1 : 0;
  return n;
}

class NowPlayingTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    setup_ = TwoAlbums(account_.emu().catalogue());
    ASSERT_TRUE(account_.emu().Apply(setup_).ok());
    first_ = TrackName(account_.emu().catalogue(), setup_.playback->uris[0]);
    second_ = TrackName(account_.emu().catalogue(), setup_.playback->uris[1]);
  }
  // melko on its Now playing screen, with `extra` in its environment.
  std::unique_ptr<TmuxMelko> Open(std::map<std::string, std::string> extra = {}) {
    auto env = account_.MelkoEnv();
    for (const auto& [k, v] : extra) env[k] = v;
    auto tmux = std::make_unique<TmuxMelko>(env, "");
    EXPECT_TRUE(tmux->started());
    EXPECT_TRUE(tmux->WaitFor([](const std::string& s) { return Has(s, "MELKO") && FrameComplete(s); }));
    tmux->Keys("i");
    return tmux;
  }

  testing::EmulatedAccount account_{emulator::Options{.profile = emulator::Profile::Business}};
  emulator::WorldSetup setup_;
  std::string first_, second_;
};

TEST_F(NowPlayingTmux, ShowsTheTrackWithItsCoverInSymbolsAndFollowsATrackChange) {
  auto tmux = Open();
  std::string screen;
  ASSERT_TRUE(
      tmux->WaitFor([&](const std::string& s) { return TitleIs(s, first_) && BlocksInCoverArea(s, 50) > 20; }, &screen))
      << screen;
  for (const char* field : {"Now playing", "Device Kitchen", "Shuffle off · Repeat off", "Track "})
    EXPECT_TRUE(Has(screen, field)) << field << "\n" << screen;
  // The text stands beside the cover, not over it.
  for (const std::string& line : Lines(screen)) {
    if (TitleIs(line, first_)) {
      EXPECT_GT(line.find(first_), line.find("║") + 50) << line;
    }
  }
  EXPECT_EQ(ImageRequests(account_.emu()), 1);

  // The next track, of another album, shows within one poll (five seconds) with its own cover.
  account_.emu().ClearRequests();
  ASSERT_EQ(account_.RunMelko({"next"}).exit_code, 0);
  ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return TitleIs(s, second_) && BlocksInCoverArea(s, 50) > 20; },
                            &screen, 12000))
      << screen;
  EXPECT_FALSE(TitleIs(screen, first_)) << screen;
  EXPECT_GE(ImageRequests(account_.emu()), 1);

  // esc goes back to the screen it came from.
  tmux->Keys("Escape");
  ASSERT_TRUE(tmux->WaitFor([](const std::string& s) { return Has(s, "MELKO") && !Has(s, "Shuffle off"); }, &screen))
      << screen;
}

// Block elements in the last `columns` cells inside the frame of each line: the small cover's column.
int BlocksAtTheRight(const std::string& screen, int columns) {
  int blocks = 0;
  for (const std::string& line : Lines(screen)) {
    const std::size_t frame = line.rfind("║");
    if (frame == std::string::npos || line.find("║") == frame) continue;
    std::vector<char32_t> runes;
    std::string_view rest = std::string_view(line).substr(0, frame);
    while (!rest.empty()) {
      const term::DecodedRune r = term::DecodeRune(rest);
      runes.push_back(r.rune);
      rest.remove_prefix(r.size == 0 ? 1 : r.size);
    }
    for (std::size_t i = runes.size() > static_cast<std::size_t>(columns) ? runes.size() - columns : 0;
         i < runes.size(); ++i)
      if (runes[i] >= 0x2580 && runes[i] <= 0x259F) ++blocks;
  }
  return blocks;
}

TEST_F(NowPlayingTmux, EveryFieldOfAnAlbumPlayingWithItsNextTracks) {
  const auto& catalogue = account_.emu().catalogue();
  const auto& album = catalogue.albums()[0];
  ASSERT_GE(album.track_ids.size(), 3u);
  emulator::WorldSetup s = OneDevice();
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + album.id;
  p.offset = 1;
  p.progress_ms = 30000;
  p.shuffle = true;
  p.repeat = "context";
  s.playback = p;
  ASSERT_TRUE(account_.emu().Apply(s).ok());
  const auto& track = *catalogue.FindTrack(album.track_ids[1]);
  const auto& next = *catalogue.FindTrack(album.track_ids[2]);

  auto tmux = Open();
  std::string screen;
  // The shared playback state names no album length: the place is the track's number alone.
  const std::string place = "Track " + std::to_string(track.track_number) + "  ";
  ASSERT_TRUE(tmux->WaitFor(
      [&](const std::string& sc) { return TitleIs(sc, track.name) && Has(sc, "Next up") && Has(sc, next.name); },
      &screen))
      << screen;
  const std::string year = album.release_date.substr(0, 4);
  for (const std::string& field :
       {album.name + " · " + year, place, "Playing from album " + album.name.substr(0, 10),
        std::string("Device Kitchen · volume 50%"), std::string("Shuffle on · Repeat context"), std::string("▶ "),
        std::string("/" + tui::CompactDuration(track.duration_ms))})
    EXPECT_TRUE(Has(screen, field)) << field << "\n" << screen;
  // The progress bar runs between the icon and the time.
  for (const std::string& line : Lines(screen))
    if (Has(line, "▶ ")) {
      EXPECT_TRUE(Has(line, "█") && Has(line, "░")) << line;
    }
}

TEST_F(NowPlayingTmux, ARedrawOnResizeGivesTheCoverTheNewSize) {
  auto tmux = Open();
  std::string screen;
  ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > 20; }, &screen)) << screen;
  const int large = BlocksInCoverArea(screen, 50);
  // Too narrow for a cover beside the text: the text moves to the frame and the cover goes.
  tmux->Resize(40, 30);
  ASSERT_TRUE(tmux->WaitFor(
      [&](const std::string& s) {
        for (const std::string& line : Lines(s))
          if (TitleIs(line, first_)) return line.find(first_) == line.find("║") + std::string("║").size();
        return false;
      },
      &screen))
      << screen;
  EXPECT_EQ(BlocksInCoverArea(screen, 20), 0) << screen;
  tmux->Resize(100, 30);
  ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > large / 2; }, &screen))
      << screen;
  EXPECT_TRUE(Has(screen, "Device Kitchen")) << screen;
}

TEST_F(NowPlayingTmux, ASmallCoverBesideTheListsInWideWindowsOnly) {
  {
    auto tmux = std::make_unique<TmuxMelko>(account_.MelkoEnv(), "", 140, 30);
    std::string screen;
    ASSERT_TRUE(
        tmux->WaitFor([&](const std::string& s) { return Has(s, "MELKO") && BlocksAtTheRight(s, 16) > 20; }, &screen))
        << screen;
    EXPECT_TRUE(FrameComplete(screen)) << screen;
    // The Now playing screen has its own large cover, and back again the small one.
    tmux->Keys("i");
    ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > 20; }, &screen)) << screen;
    tmux->Keys("Escape");
    ASSERT_TRUE(tmux->WaitFor(
        [&](const std::string& s) { return !Has(s, "Shuffle off") && BlocksAtTheRight(s, 16) > 20; }, &screen))
        << screen;
  }
  for (const auto& [width, setting] : {std::pair{100, "auto"}, std::pair{140, "off"}}) {
    account_.emu().ClearRequests();
    auto env = account_.MelkoEnv();
    env["MELKO_SMALL_COVER"] = setting;
    auto tmux = std::make_unique<TmuxMelko>(env, "", width, 30);
    std::string screen;
    ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return Has(s, "MELKO") && Has(s, first_); }, &screen))
        << screen;
    EXPECT_EQ(BlocksAtTheRight(screen, 20), 0) << width << " " << setting << "\n" << screen;
    EXPECT_EQ(ImageRequests(account_.emu()), 0) << width << " " << setting;
  }
}

// A forced graphics protocol: the picture is written after the frame at the cover area's cell
// (line 4, column 4: inside the frame, under the title and its blank line), the cells there stay
// blank, and leaving the screen takes the picture away. tmux drops these sequences, so the screen
// is read from tmux and the bytes melko wrote from a log kept by script(1) between them.
TEST_F(NowPlayingTmux, AForcedGraphicsProtocolDrawsThePictureAfterTheFrameAtTheCoverArea) {
  struct Case {
    const char* mode;
    std::string start;
  };
  for (const Case& c : std::vector<Case>{{"kitty", "\x1b_G"}, {"sixel", "\x1bP"}, {"iterm", "\x1b]1337;File="}}) {
    testing::TempDir dir;
    const std::string log = dir.path() + "/out.log";
    auto env = account_.MelkoEnv();
    env["MELKO_COVERS"] = c.mode;
    testing::TmuxSession tmux(
        "melko-tui-test",
        "script -q -f -c " + testing::ShellQuote(MelkoCommand(env, "")) + " " + testing::ShellQuote(log), 100, 30);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Has(s, "MELKO") && FrameComplete(s); }));
    tmux.Keys("i");
    const std::string placed =
        "\x1b"
        "7\x1b[4;4H" +
        c.start;
    std::string screen;
    std::string bytes;
    ASSERT_TRUE(tmux.WaitFor(
        [&](const std::string& s) {
          bytes = dir.Read("out.log");
          // The whole picture, and the cursor back where it was.
          const std::size_t p = bytes.find(placed);
          return TitleIs(s, first_) && p != std::string::npos &&
                 bytes.find(
                     "\x1b"
                     "8",
                     p) != std::string::npos;
        },
        &screen))
        << c.mode << "\n"
        << screen;
    const std::size_t at = bytes.find(placed);
    for (const std::string& field : {std::string("Device Kitchen"), std::string("Shuffle off · Repeat off")})
      EXPECT_TRUE(Has(screen, field)) << c.mode << " " << field << "\n" << screen;
    EXPECT_TRUE(FrameComplete(screen)) << c.mode << "\n" << screen;
    EXPECT_EQ(BlocksInCoverArea(screen, 50), 0) << c.mode << "\n" << screen;
    for (const std::string& line : Lines(screen))
      if (TitleIs(line, first_)) {
        EXPECT_GT(line.find(first_), line.find("║") + 40) << c.mode << " " << line;
      }

    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor(
        [&](const std::string& s) {
          bytes = dir.Read("out.log");
          return Has(s, "MELKO") && !Has(s, "Shuffle off") && bytes.find("\x1b_Ga=d\x1b\\", at) != std::string::npos;
        },
        &screen))
        << c.mode << "\n"
        << screen;
    EXPECT_TRUE(FrameComplete(screen)) << c.mode << "\n" << screen;
    tmux.Keys("C-c");
    ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << c.mode << "\n" << screen;
  }
}

// With a TERM that names no multiplexer the interface asks the terminal what it draws: tmux
// answers the attributes query (no sixel) and not the graphics one, so the cover is in symbols,
// and no byte of the answers is taken for a key.
TEST_F(NowPlayingTmux, TheTerminalsAnswersChooseTheOutputAndAreNeverKeys) {
  testing::TempDir dir;
  testing::TmuxSession tmux("melko-tui-test",
                            "script -q -f -c " +
                                testing::ShellQuote(MelkoCommand(account_.MelkoEnv(), "", "", "xterm-256color")) + " " +
                                testing::ShellQuote(dir.path() + "/out.log"),
                            100, 30);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Has(s, "MELKO") && FrameComplete(s); }, &screen))
      << screen;
  const std::string bytes = dir.Read("out.log");
  EXPECT_NE(bytes.find("a=q,t=d,f=24;AAAA\x1b\\\x1b[c"), std::string::npos);
  tmux.Keys("i");
  ASSERT_TRUE(
      tmux.WaitFor([&](const std::string& s) { return TitleIs(s, first_) && BlocksInCoverArea(s, 50) > 20; }, &screen))
      << screen;
  EXPECT_FALSE(Has(screen, "Copied")) << screen;
  EXPECT_FALSE(Has(screen, "Search:")) << screen;
  EXPECT_EQ(dir.Read("out.log").find("\x1b_Ga=T"), std::string::npos);
}

TEST_F(NowPlayingTmux, ASecondStartDrawsTheCoverFromTheCacheWithNoImageRequest) {
  {
    auto tmux = Open();
    std::string screen;
    ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > 20; }, &screen)) << screen;
    tmux->Keys("C-c");
    ASSERT_TRUE(tmux->WaitForText("AFTER-MARK 0"));
  }
  EXPECT_EQ(ImageRequests(account_.emu()), 1);
  account_.emu().ClearRequests();
  auto tmux = Open();
  std::string screen;
  ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > 20; }, &screen)) << screen;
  EXPECT_EQ(ImageRequests(account_.emu()), 0);
  EXPECT_FALSE(account_.emu().Requests().empty()) << "the interface did ask the Web API";
}

TEST_F(NowPlayingTmux, CoversOffOrForcedToSymbolsInAPlainTerminal) {
  {
    auto tmux = Open({{"MELKO_COVERS", "off"}});
    std::string screen;
    ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return Has(s, "Device Kitchen"); }, &screen)) << screen;
    EXPECT_EQ(BlocksInCoverArea(screen, 50), 0) << screen;
    // Without a cover the text starts at the frame.
    for (const std::string& line : Lines(screen))
      if (TitleIs(line, first_)) {
        EXPECT_EQ(line.find(first_), line.find("║") + std::string("║").size());
      }
    EXPECT_EQ(ImageRequests(account_.emu()), 0);
  }
  {
    // NO_COLOR: plain symbols still draw the cover.
    auto tmux = Open({{"MELKO_COVERS", "symbols"}, {"NO_COLOR", "1"}});
    std::string screen;
    ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > 20; }, &screen)) << screen;
    EXPECT_TRUE(Has(screen, "Device Kitchen")) << screen;
  }
}

TEST_F(NowPlayingTmux, BrokenAndHugeImagesAreRefusedAndTheRestOfTheScreenStays) {
  for (const char* mode : {"broken", "huge"}) {
    ASSERT_TRUE(account_.emu().ServeImages(mode));
    auto tmux = Open();
    std::string screen;
    ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return Has(s, "No cover"); }, &screen)) << mode << screen;
    for (const std::string& field : {first_, std::string("Device Kitchen"), std::string("Shuffle off")})
      EXPECT_TRUE(Has(screen, field)) << mode << " " << field << "\n" << screen;
    EXPECT_EQ(BlocksInCoverArea(screen, 50), 0) << mode << screen;
    EXPECT_TRUE(FrameComplete(screen)) << screen;
    tmux->Keys("C-c");
    ASSERT_TRUE(tmux->WaitForText("AFTER-MARK 0", &screen)) << screen;
  }
  // Nothing refused was kept: with real images again the cover is fetched.
  ASSERT_TRUE(account_.emu().ServeImages("real"));
  account_.emu().ClearRequests();
  auto tmux = Open();
  ASSERT_TRUE(tmux->WaitFor([&](const std::string& s) { return BlocksInCoverArea(s, 50) > 20; }));
  EXPECT_EQ(ImageRequests(account_.emu()), 1);
}

}  // namespace
}  // namespace melko::tui_testing
