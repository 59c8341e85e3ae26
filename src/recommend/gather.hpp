// The requests of melko's own recommendation source, in stages that each depend on the one
// before: what the seeds are, what they are named and what genres they are in, the playlists
// named after either and the tracks of those genres, then albums and genres of what was found.
// The requests of a stage go out together on the workers; their answers are taken in a fixed
// order, so the same answers always give the same findings.
#pragma once

#include <string>
#include <vector>

#include "base/task_pool.hpp"
#include "gctx/context.hpp"
#include "recommend/budget.hpp"
#include "recommend/findings.hpp"
#include "spotify/client.hpp"
#include "spotify/recommendations.hpp"

namespace melko::recommend {

struct Gathering {
  const spotify::Client& client;
  const gctx::Context& ctx;
  TaskPool& workers;  // the source's own, bounding the requests in flight
  Budget& budget;
};

// The seed tracks' records (those not known yet), or the seed artist's name, genres and albums.
void LearnSeeds(Gathering& g, const spotify::Seeds& seeds, Findings& pool);

// The artists of the seeds, the seed tracks' first.
std::vector<std::string> SeedArtists(const spotify::Seeds& seeds, const Findings& pool);

// The genres of `artists` as the service lists them, the first artist's first, each once.
std::vector<std::string> GenresOf(const std::vector<std::string>& artists, const Findings& pool);

// Whether `phrase` stands in `text` as whole words (letters and digits on neither side),
// without regard to case: "Heart" is in "Heart - the best of", not in "Heartbreak".
bool HoldsWords(const std::string& text, const std::string& phrase);

// The first gathering for the seeds, leaving `reserve` requests of the budget:
// 1. the seed artists' genres, and playlists named after the seed artists (whole words), a
//    seed track's title with its artist, its album;
// 2. the first 50 items of those playlists; the genres' own tracks (search `genre:`, also
//    within the years around the seed's album) and playlists named after the genres;
// 3. the genre playlists' items; the albums of the seed and of the genres' tracks (one batch
//    request); the genres of the artists the playlists hold most.
// Null entries and Spotify's own playlists are passed over; a read that fails is left out.
void GatherAround(Gathering& g, const spotify::Seeds& seeds, Findings& pool, int reserve);

// Further pages of the seeds' genres and the albums of more of the artists found there, for
// the later lists of a radio whose first gathering falls short.
void GatherMore(Gathering& g, const spotify::Seeds& seeds, Findings& pool, const std::vector<std::string>& albums);

// The albums of `artists` and their tracks: in one batch request where the service serves
// it, else album by album.
void ReadAlbums(Gathering& g, const std::vector<std::string>& artists, Findings& pool);

// The user's top tracks, once per process.
void ReadTopTracks(Gathering& g, Findings& pool);

}  // namespace melko::recommend
