// melko playlist add, new and list end to end against the emulator: what lands in which playlist,
// the refusals with their texts and exit statuses, and the radio's records after an add to it.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/radio_store.hpp"
#include "support/emulated_account.hpp"

namespace melko::cmd {
namespace {

using testing::EmulatedAccount;

// Runs melko playlist against an emulated account and compares the account's playlists before and
// after. A PlaylistWorld sets up six playlists with different owners and visibility, and the tests
// start the real program through RunMelko, then read the result from the emulator and not only
// from the printed text. The enum further down names the playlists by their position in that
// setup, so the two must stay in the same order. The last test also looks into the radio's store,
// to see that the playlist and its records agree after an add.
const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }
// The form in which the emulator lists a playlist's items, so expected contents are written with
// it even when the command was given a link.
std::string TrackUri(std::size_t i) { return "spotify:track:" + Cat().tracks()[i].id; }
// The query at the end imitates a link copied from a share menu. It has to be ignored: adding
// TrackLink(5) must put plain TrackUri(5) into the playlist.
std::string TrackLink(std::size_t i) { return "https://open.spotify.com/track/" + Cat().tracks()[i].id + "?si=ab"; }
// Shows that add takes episodes as well as tracks.
constexpr const char* kEpisodeUri = "spotify:episode:512ojhOuo1ktJprKbVcKyQ";

// The user's playlists: two of their own (one named twice), a collaborative one and one they
// only follow, both of another user, and one of that user outside the library.
struct PlaylistWorld {
  // With playing set, track 0 is on the active device, which is what "add" without a link must
  // pick up. Without it the playback is cleared, for the case where there is nothing to add.
  explicit PlaylistWorld(bool playing = true) {
    emulator::WorldSetup s;
    emulator::DeviceSetup d;
    d.name = "Kitchen";
    d.is_active = true;
    s.devices = std::vector<emulator::DeviceSetup>{d};
    if (playing) {
      emulator::PlaybackSetup p;
      p.uris = {TrackUri(0)};
      s.playback = p;
    } else {
      s.clear_playback = true;
    }
    s.clear_playlists = true;
    // The position in this list is the playlist's index in ids, in the enum below and in the "<n>"
    // marks of the test cases, so a new entry belongs at the end of all of them. The two called
    // Gym make that name ambiguous.
    s.playlists = {
        {.name = "Road trip", .tracks = 2},
        {.name = "Gym", .tracks = 1},
        {.name = "Gym", .tracks = 1, .is_public = true},
        {.name = "Shared", .tracks = 1, .owner_id = "bob", .collaborative = true},
        {.name = "Bob's mix", .tracks = 1, .owner_id = "bob", .is_public = true},
        {.name = "Outside", .tracks = 1, .owner_id = "bob", .is_public = true, .in_library = false},
    };
    auto made = account.emu().Apply(s);
    // A fatal ASSERT cannot be used in a constructor, because it expands to a return with a value
    // expression. If the setup fails, the failure is recorded and ids stays empty.
    EXPECT_TRUE(made.ok());
    if (made.ok()) ids = made->playlist_ids;
  }
  // at() throws when the setup failed and ids is empty, so the test stops there and does not read
  // past the end.
  std::vector<std::string> Uris(std::size_t i) const { return account.emu().Playlist(ids.at(i))->uris; }
  // Every playlist's items, to show that a refusal changed nothing.
  std::vector<std::vector<std::string>> All() const {
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 0; i < ids.size(); ++i) out.push_back(Uris(i));
    return out;
  }
  EmulatedAccount account;
  std::vector<std::string> ids;
};

// Indices into PlaylistWorld::ids, counted from 0: kShared is 3, so "<3>" in a case means the same
// playlist, and kOutside is 5.
enum { kRoadTrip, kGym1, kGym2, kShared, kBobsMix, kOutside };

TEST(PlaylistCommand, AddsThePlayingTrackOrTheGivenOneToThePlaylistNamedOrLinked) {
  struct Case {
    std::vector<std::string> args;  // after "playlist"; "<n>" stands for the id of playlist n
    std::size_t playlist;
    std::string added;
  };
  // Names match without regard to case, and a name may come as several words: in {"add", "Road",
  // "trip", uri} the last word is the track and the words before it form the name. The other cases
  // name the playlist by web link, by the longer URI with a user in it, and by the plain URI; the
  // last is the way to reach one of the two called Gym.
  const Case cases[] = {
      {{"add", "Road trip"}, kRoadTrip, TrackUri(0)},
      {{"add", "road TRIP", TrackLink(5)}, kRoadTrip, TrackUri(5)},
      {{"add", "Road", "trip", TrackUri(6)}, kRoadTrip, TrackUri(6)},
      {{"add", "https://open.spotify.com/playlist/<3>?si=x", TrackUri(7)}, kShared, TrackUri(7)},
      {{"add", "spotify:user:bob:playlist:<3>", TrackUri(8)}, kShared, TrackUri(8)},
      {{"add", "spotify:playlist:<2>", kEpisodeUri}, kGym2, kEpisodeUri},
  };
  for (const auto& c : cases) {
    // A new world for each case, so a track added by one case is not in the "before" of the next.
    PlaylistWorld w;
    std::vector<std::string> args = {"playlist"};
    for (std::string a : c.args) {
      for (std::size_t i = 0; i < w.ids.size(); ++i) {
        // The ids exist only once the world is set up, so the cases carry marks that are replaced
        // here: for i = 3 the text "<3>" gives way to ids[3]. Arguments without a mark pass
        // through unchanged.
        const std::string mark = "<" + std::to_string(i) + ">";
        if (auto at = a.find(mark); at != std::string::npos) a.replace(at, mark.size(), w.ids[i]);
      }
      args.push_back(a);
    }
    SCOPED_TRACE(::testing::PrintToString(args));
    auto before = w.All();
    const auto run = w.account.RunMelko(args);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Added " + c.added), std::string::npos) << run.err;
    // The expected state is the old one with a single item appended. Comparing it with the
    // contents of all six playlists also catches a track that landed in a second playlist or in
    // the wrong place.
    before[c.playlist].push_back(c.added);
    EXPECT_EQ(w.All(), before) << "the track once at the end of that playlist, nothing else changed";
  }
}

TEST(PlaylistCommand, RefusesWithStatusOneAndChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string text;  // part of the error text
    // Cases that leave this out have a track playing, so a refusal there cannot be put down to an
    // idle player.
    bool playing = true;
  };
  const std::string album = "spotify:album:" + Cat().albums()[0].id;
  // The cases separate the reasons for a refusal: an ambiguous or unknown name, a playlist of
  // someone else whether followed or outside the library, a link of the wrong kind in either
  // position, nothing playing, and wrong usage. In {"add", album} the only word is taken as the
  // playlist, so the text speaks of a playlist; after "Road trip" the same link is taken as the
  // track.
  const Case cases[] = {
      {{"add", "Gym", TrackUri(5)}, "2 of your playlists are called \"Gym\"; give the link of the one you mean"},
      {{"add", "Nothing like it", TrackUri(5)}, "none of your playlists is called \"Nothing like it\""},
      {{"add", "Bob's mix", TrackUri(5)}, "\"Bob's mix\" is not your playlist"},
      {{"add", "spotify:playlist:<5>", TrackUri(5)}, "\"Outside\" is not your playlist"},
      {{"add", "spotify:playlist:0000000000000000000000", TrackUri(5)}, "no playlist 0000000000000000000000 is known"},
      {{"add", album}, album + " is an album link, not a playlist"},
      {{"add", "Road trip", album}, album + " is a link to an album, not to a track or an episode"},
      {{"add", "Road trip"}, "nothing is playing: give the track's link", false},
      {{"add"}, "usage: melko playlist add"},
      {{}, "usage: melko playlist add"},
      {{"remove", "Road trip"}, "unknown playlist action \"remove\""},
      {{"new"}, "usage: melko playlist add"},
      {{"new", " "}, "a playlist needs a name"},
      {{"list", "x"}, "usage: melko playlist add"},
  };
  for (const auto& c : cases) {
    PlaylistWorld w(c.playing);
    std::vector<std::string> args = {"playlist"};
    for (std::string a : c.args) {
      if (const auto at = a.find("<5>"); at != std::string::npos) a.replace(at, 3, w.ids[kOutside]);
      args.push_back(a);
    }
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto before = w.All();
    // All() looks only at the six playlists of the setup, so it would miss one created by mistake.
    // The library's list of ids covers that.
    const auto playlists_before = w.account.emu().LibraryPlaylistIds();
    const auto run = w.account.RunMelko(args);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
    // The text must follow "Error: " directly on stderr, while stdout needs only to contain it.
    // Some entries are just the beginning of a longer message.
    EXPECT_NE(run.err.find("Error: " + c.text), std::string::npos) << run.err;
    EXPECT_EQ(w.All(), before);
    EXPECT_EQ(w.account.emu().LibraryPlaylistIds(), playlists_before) << "no playlist made or dropped";
  }
}

TEST(PlaylistCommand, NewMakesAPrivatePlaylistAndPrintsItsLink) {
  PlaylistWorld w;
  const auto before = w.account.emu().LibraryPlaylistIds();
  // The name is given as two words and must arrive as one, joined by a space: "Late night".
  const auto run = w.account.RunMelko({"playlist", "new", "Late", "night"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto after = w.account.emu().LibraryPlaylistIds();
  ASSERT_EQ(after.size(), before.size() + 1);
  // The new playlist is expected at the front of the library. The size check before this is fatal,
  // so front() is not called on an empty list.
  const auto made = w.account.emu().Playlist(after.front());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "Late night");
  EXPECT_FALSE(made->is_public);
  EXPECT_FALSE(made->collaborative);
  EXPECT_EQ(made->owner_id, w.account.emu().options().user_id);
  EXPECT_TRUE(made->uris.empty());
  // stdout holds the link and nothing else, so a script can take it as it is.
  EXPECT_EQ(run.out, "https://open.spotify.com/playlist/" + made->id + "\n");
  // Named by what was made, it takes a track at once.
  const auto add = w.account.RunMelko({"playlist", "add", "Late night", TrackUri(3)});
  EXPECT_EQ(add.exit_code, 0) << add.out << add.err;
  EXPECT_EQ(w.account.emu().Playlist(made->id)->uris, std::vector<std::string>{TrackUri(3)});
}

TEST(PlaylistCommand, ListShowsTheUsersOwnAndCollaborativePlaylistsOnly) {
  PlaylistWorld w;
  const auto run = w.account.RunMelko({"playlist", "list"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Whatever the order, each once, and nothing else.
  const std::string got = run.out;
  std::vector<std::string> want_lines, got_lines;
  // Bob's mix is left out although it is in the library: the user only follows it. Shared belongs
  // to the same owner but is collaborative, so it counts.
  for (std::size_t i : {kRoadTrip, kGym1, kGym2, kShared}) {
    want_lines.push_back(w.account.emu().Playlist(w.ids[i])->name + "\thttps://open.spotify.com/playlist/" + w.ids[i]);
  }
  // Cuts the output at each newline and stops when none is left. Text after the last newline is
  // not collected, so an entry without its newline leaves got_lines one short and the comparison
  // fails.
  for (std::size_t start = 0, nl; (nl = got.find('\n', start)) != std::string::npos; start = nl + 1) {
    got_lines.push_back(got.substr(start, nl - start));
  }
  // Sorting makes the comparison independent of the order but keeps duplicates, so a playlist
  // printed twice still fails. The two lines for Gym differ in their links.
  std::sort(want_lines.begin(), want_lines.end());
  std::sort(got_lines.begin(), got_lines.end());
  EXPECT_EQ(got_lines, want_lines) << run.out;
}

TEST(PlaylistCommand, AddingToTheRadioRecordsTheTrackInItsStoreAndKeepsTheRadio) {
  PlaylistWorld w;
  // The radio has to exist before it can be added to, and this run creates it. From here on the
  // test works on it from two sides: through further runs of the program and through the account's
  // own commands object.
  ASSERT_EQ(w.account.RunMelko({"radio"}).exit_code, 0);
  auto& c = w.account.commands();
  auto radio = c.GetRadioPlaylist(w.account.ctx(), "unused");
  ASSERT_TRUE(radio.ok()) << radio.error().message();
  const std::string radio_id = radio->playlist.id;
  // A track the radio does not hold yet.
  std::size_t pick = 0;
  const auto held = w.account.emu().Playlist(radio_id)->uris;
  while (std::find(held.begin(), held.end(), TrackUri(pick)) != held.end()) ++pick;
  // pick is now the first track that the playlist does not contain. The store must not know it
  // either, or finding it there after the add would prove nothing.
  ASSERT_FALSE(*commands::Commands::SongExists(*radio->store, Cat().tracks()[pick].id));

  const auto run = w.account.RunMelko({"playlist", "add", "spotify:playlist:" + radio_id, TrackLink(pick)});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  auto after = held;
  after.push_back(TrackUri(pick));
  EXPECT_EQ(w.account.emu().Playlist(radio_id)->uris, after);
  // The store is opened again for the check, and the commands object is fetched anew instead of
  // through c, so the answer comes from what the run left behind and not from what was read before
  // it.
  w.account.NewProcess();
  auto again = w.account.commands().GetRadioPlaylist(w.account.ctx(), "unused");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->playlist.id, radio_id) << "the radio is still the radio";
  auto known = commands::Commands::SongExists(*again->store, Cat().tracks()[pick].id);
  ASSERT_TRUE(known.ok()) << known.error().message();
  EXPECT_TRUE(*known) << "the store holds what the radio was given";
  // The same track a second time: added again (the user asked), recorded once.
  const auto twice = w.account.RunMelko({"playlist", "add", "spotify:playlist:" + radio_id, TrackLink(pick)});
  EXPECT_EQ(twice.exit_code, 0) << twice.out << twice.err;
  // after already holds the track once, so the playlist is now expected to end with it twice.
  after.push_back(TrackUri(pick));
  EXPECT_EQ(w.account.emu().Playlist(radio_id)->uris, after);
}

}  // namespace
}  // namespace melko::cmd
