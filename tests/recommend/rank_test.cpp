// The ranking on a small fixture: the seed's playlist neighbours come first, the tracks that
// are in nearly every playlist are discounted, and no artist fills more than a tenth.
#include "recommend/rank.hpp"

#include <gtest/gtest.h>

#include <map>

namespace melko::recommend {
namespace {

class RankFixture : public ::testing::Test {
 protected:
  // Track "x" is by artist "artist-x" unless given otherwise.
  ArtistsOf Artists() {
    return [this](const std::string& id) -> const std::vector<std::string>* {
      auto it = artists_.find(id);
      if (it == artists_.end()) it = artists_.emplace(id, std::vector<std::string>{"artist-" + id}).first;
      return &it->second;
    };
  }
  std::map<std::string, std::vector<std::string>> artists_;
};

std::size_t Position(const std::vector<std::string>& list, const std::string& id) {
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), id) - list.begin());
}

TEST_F(RankFixture, NeighboursOfTheSeedComeFirstAndTheHitsAfterThem) {
  artists_["seed"] = {"A"};
  artists_["seed-artist-song"] = {"A"};
  artists_["seed-artist-other"] = {"A"};
  // Two playlists with the seed, one with another song of its artist, and five that have
  // nothing to do with it. The hits are everywhere.
  const std::vector<PlaylistTracks> playlists = {
      {"p1", {"seed", "near1", "near2", "hit1", "hit2"}},
      {"p2", {"seed", "near1", "near3", "hit1", "hit2"}},
      {"p3", {"seed-artist-song", "seed-artist-other", "near2", "near3", "hit1"}},
      {"o1", {"far1", "hit1", "hit2"}},
      {"o2", {"far2", "hit1", "hit2"}},
      {"o3", {"far3", "hit1", "hit2"}},
      {"o4", {"far4", "hit1", "hit2"}},
      {"o5", {"far5", "hit1"}},
  };
  const auto ranked = RankNeighbours(playlists, {.tracks = {"seed"}, .artists = {"A"}}, Artists());
  ASSERT_FALSE(ranked.empty());
  EXPECT_EQ(std::count(ranked.begin(), ranked.end(), "seed"), 0) << "never a seed";
  for (const char* far : {"far1", "far2", "far3", "far4", "far5"}) {
    EXPECT_EQ(std::count(ranked.begin(), ranked.end(), far), 0) << far << " shares no playlist with the seed";
  }
  for (const char* near : {"near1", "near2", "near3", "seed-artist-song", "seed-artist-other"}) {
    EXPECT_LT(Position(ranked, near), Position(ranked, "hit1")) << near;
    EXPECT_LT(Position(ranked, near), Position(ranked, "hit2")) << near;
  }
  // With raw counts the hits would lead: hit1 is in all three playlists of the seed.
  EXPECT_EQ(ranked.size(), 7u);
}

TEST_F(RankFixture, APlaylistWithTwoTracksOfTheSeedArtistCountsAndOneWithOneOrNoneDoesNot) {
  artists_["b1"] = {"B"};
  artists_["b2"] = {"B"};
  artists_["b3"] = {"B"};
  const std::vector<PlaylistTracks> playlists = {
      {"p1", {"b1", "b2", "with-b"}},
      {"p2", {"b3", "chance"}},
      {"p3", {"x", "without"}},
  };
  const auto ranked = RankNeighbours(playlists, {.tracks = {"seed"}, .artists = {"B"}}, Artists());
  EXPECT_EQ(ranked, (std::vector<std::string>{"b1", "b2", "with-b"}));
}

TEST_F(RankFixture, TheSameInputGivesTheSameOrderWithTiesByIdWhateverThePlaylistOrder) {
  const std::vector<PlaylistTracks> forward = {{"p1", {"seed", "c", "a", "b"}}, {"p2", {"seed", "d"}}};
  const std::vector<PlaylistTracks> backward = {{"p2", {"seed", "d"}}, {"p1", {"b", "a", "c", "seed"}}};
  const SeedSet seeds{.tracks = {"seed"}, .artists = {}};
  const auto first = RankNeighbours(forward, seeds, Artists());
  EXPECT_EQ(first, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(RankNeighbours(backward, seeds, Artists()), first);
}

TEST_F(RankFixture, SpreadKeepsEveryArtistToATenthAndSkipsWhatItIsTold) {
  std::vector<std::string> ranked;
  for (int i = 0; i < 12; ++i) {
    ranked.push_back("a" + std::to_string(i));
    artists_[ranked.back()] = {"A"};
  }
  for (int i = 0; i < 30; ++i) ranked.push_back("t" + std::to_string(i));
  // A duet counts for both of its artists.
  artists_["t0"] = {"T", "A"};
  const auto list = SpreadArtists(ranked, 20, Artists(), [](const std::string& id) { return id == "t1"; });
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list[0], "a0");
  EXPECT_EQ(list[1], "a1");
  EXPECT_EQ(list[2], "t2") << "two of twenty are a tenth; t0 would be A's third and t1 is skipped";
  EXPECT_EQ(std::count(list.begin(), list.end(), "t1"), 0);
  EXPECT_EQ(ArtistShare(100), 10u);
  EXPECT_EQ(ArtistShare(99), 9u);
  EXPECT_EQ(ArtistShare(5), 1u);
  // Short of candidates the list is shorter than asked, never padded.
  EXPECT_EQ(SpreadArtists({"a0", "a1", "a2"}, 20, Artists(), [](const std::string&) { return false; }).size(), 2u);
}

// Candidates ranked artist by artist, as the playlists of a seed give them: all of the first
// artist's tracks, then all of the second's...
struct SpreadCase {
  const char* name;
  std::size_t artists;    // ranked first, the best
  std::size_t tracks;     // of each of them
  std::size_t preferred;  // how many of the ranked lead as the best
  std::size_t others;     // artists ranked after the best, ten tracks each
  std::size_t at_least;   // distinct artists the list must hold
  std::size_t at_most;    // ... and may hold
  bool others_taken;      // whether the list reaches the others
};

TEST_F(RankFixture, TheBestCandidatesAreSharedOutAmongAsManyArtistsAsTheyHold) {
  const SpreadCase cases[] = {
      // Two each for 99 tracks: as many artists as a list of 99 can hold at two apiece.
      {"many artists", 60, 10, 600, 0, 50, 50, false},
      {"as many artists as a list holds at two", 50, 10, 500, 0, 50, 50, false},
      // Fewer artists than that: every one of them, in turns, none over the cap of 10 in 100.
      {"fewer artists", 20, 10, 200, 0, 20, 20, false},
      {"many artists with few tracks", 40, 3, 120, 0, 40, 40, false},
      // The best fill the list: none of the others, however many there are.
      {"the others wait", 30, 10, 300, 30, 30, 30, false},
      // The best cannot fill it (ten each at most): the others follow them.
      {"the best fall short", 5, 10, 50, 20, 10, 10, true},
      // Without best candidates the list takes the ranking as it comes, up to the cap.
      {"no spread asked", 60, 10, 0, 0, 10, 10, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ranked;
    for (std::size_t a = 0; a < c.artists; ++a) {
      for (std::size_t t = 0; t < c.tracks; ++t) {
        ranked.push_back("b" + std::to_string(a) + "-" + std::to_string(t));
        artists_[ranked.back()] = {"best" + std::to_string(a)};
      }
    }
    for (std::size_t a = 0; a < c.others; ++a) {
      for (std::size_t t = 0; t < 10; ++t) {
        ranked.push_back("o" + std::to_string(a) + "-" + std::to_string(t));
        artists_[ranked.back()] = {"other" + std::to_string(a)};
      }
    }
    ArtistTally tally;
    tally.Add(&artists_.emplace("seed", std::vector<std::string>{"seed-artist"}).first->second);
    const auto list = SpreadOverRadio(
        ranked, 99, Artists(), [](const std::string&) { return false; }, tally, c.preferred);
    EXPECT_EQ(list.size(), std::min<std::size_t>(99, ranked.size())) << c.name;
    std::map<std::string, std::size_t> per_artist;
    for (const auto& id : list) ++per_artist[artists_[id].front()];
    EXPECT_GE(per_artist.size(), c.at_least) << c.name;
    EXPECT_LE(per_artist.size(), c.at_most) << c.name;
    std::size_t most = 0;
    bool others = false;
    for (const auto& [artist, n] : per_artist) {
      most = std::max(most, n);
      others = others || artist.rfind("other", 0) == 0;
    }
    EXPECT_LE(most, 10u) << c.name << ": a tenth of the seed and the 99 after it, at most";
    EXPECT_EQ(others, c.others_taken) << c.name;
    if (c.preferred > 0) {
      // The first turn comes first: the list opens with one or two tracks of each artist.
      std::map<std::string, std::size_t> opening;
      for (std::size_t i = 0; i < std::min<std::size_t>(list.size(), 2 * c.artists) && i < 40; ++i)
        ++opening[artists_[list[i]].front()];
      for (const auto& [artist, n] : opening) EXPECT_LE(n, ShareOfTurn(99)) << c.name << " " << artist;
    }
  }
  EXPECT_EQ(ShareOfTurn(99), 2u);
  EXPECT_EQ(ShareOfTurn(100), 2u);
  EXPECT_EQ(ShareOfTurn(20), 1u);
}

}  // namespace
}  // namespace melko::recommend
