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

// Offsets of further pages of a genre of `total` tracks, spread over as much of it as search
// reaches: the less played of its artists as well as the most played.
std::vector<int> SpreadOffsets(int total);

// The genres of those of `artists` whose genres are not known yet, in one batch request.
void LearnGenres(Gathering& g, const std::vector<std::string>& artists, Findings& pool);

// Further pages of `genres`' tracks, spread over each genre, and with what is left of the
// budget the albums of `albums` and of the artists those pages found, for the later lists of
// a radio and for its refill.
void GatherMore(Gathering& g, const std::vector<std::string>& genres, Findings& pool,
                const std::vector<std::string>& albums);

// `albums` (not read yet) in batches of 20, as many batches as the budget leaves, all at once.
void ReadAlbumBatches(Gathering& g, const std::vector<std::string>& albums, Findings& pool);

// The albums of `artists` and their tracks: in one batch request where the service serves
// it, else album by album.
void ReadAlbums(Gathering& g, const std::vector<std::string>& artists, Findings& pool);

// The user's top tracks, once per process.
void ReadTopTracks(Gathering& g, Findings& pool);

}  // namespace melko::recommend
