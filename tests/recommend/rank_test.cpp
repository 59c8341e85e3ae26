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

}  // namespace
}  // namespace melko::recommend
