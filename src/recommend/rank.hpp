// Ranking tracks by how they go with the seeds in other people's playlists. Pure: the same
// playlists and seeds always give the same list.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace melko::recommend {

// One playlist read: its id and the ids of its tracks, in playlist order.
struct PlaylistTracks {
  std::string id;
  std::vector<std::string> track_ids;
};

struct SeedSet {
  std::set<std::string> tracks;
  std::set<std::string> artists;
};

// A track's artist ids, or nullptr when the track is unknown.
using ArtistsOf = std::function<const std::vector<std::string>*(const std::string& track_id)>;

// Every track, seeds left out, of the playlists that hold a seed track or at least two
// tracks of the seed artists, best first (ties by id). A track scores the weights of the playlists it shares
// with the seeds (the share of a playlist's tracks by the seed artists, a little more when
// it holds a seed track), times the square of ln((N + 1) / n), where n of all N playlists
// read hold it: the tracks that are in nearly every playlist (the global hits) say little
// about these seeds.
std::vector<std::string> RankNeighbours(const std::vector<PlaylistTracks>& playlists, const SeedSet& seeds,
                                        const ArtistsOf& artists_of);

// At most `limit` of `ranked`, in order, without those `skip` names, and with no artist on
// more than a tenth of `limit` of them (at least one each).
std::vector<std::string> SpreadArtists(const std::vector<std::string>& ranked, std::size_t limit,
                                       const ArtistsOf& artists_of,
                                       const std::function<bool(const std::string&)>& skip);

// The most entries one artist may have in a list of `limit`.
std::size_t ArtistShare(std::size_t limit);

// How often each artist occurs in what a radio holds so far, and how many tracks it holds.
struct ArtistTally {
  std::map<std::string, std::size_t> count;
  std::size_t total = 0;
  // Counts one more track of `artists`.
  void Add(const std::vector<std::string>* artists);
};

// How many tracks of one artist a list of `limit` takes in each turn of SpreadOverRadio.
std::size_t ShareOfTurn(std::size_t limit);

// As SpreadArtists, but the cap holds over the whole radio: no artist on more than a tenth
// of what the radio holds once this list is in (`tally.total` + `limit`), nor on more than
// ten of its first 101 tracks (a seed and the hundred after it), twenty of its first 201 and
// so on, counting what the tally holds already. The tally is not changed.
// The first `preferred` of `ranked` (those that go best with the seeds) are shared out among
// their artists in turns: up to two tracks an artist for every hundred of the list in the
// first turn (ShareOfTurn), two more in the next, and so on up to the cap, each turn in rank
// order; then the rest of `ranked` fills what is left. A list takes as many artists as its
// best candidates hold before it takes more of the best-ranked artists.
std::vector<std::string> SpreadOverRadio(const std::vector<std::string>& ranked, std::size_t limit,
                                         const ArtistsOf& artists_of,
                                         const std::function<bool(const std::string&)>& skip, const ArtistTally& tally,
                                         std::size_t preferred = 0);

}  // namespace melko::recommend
