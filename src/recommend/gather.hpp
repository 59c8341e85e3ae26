// The requests of melko's own recommendation source, in stages that each depend on the one
// before: what the seeds are, the playlists named after them, the top-ups. The requests of a
// stage go out together on the workers; their answers are taken in a fixed order, so the
// same answers always give the same findings.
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

// The seed tracks' records (those not known yet), or the seed artist's name and albums.
void LearnSeeds(Gathering& g, const spotify::Seeds& seeds, Findings& pool);

// The artists of the seeds, the seed tracks' first.
std::vector<std::string> SeedArtists(const spotify::Seeds& seeds, const Findings& pool);

// Searches playlists by what people name them after (the seed artist's name, a seed track's
// title with its artist, its album's name) and reads the first 100 items of those not read
// yet, keeping `reserve` requests of the budget back. Null entries and Spotify's own
// playlists are passed over; a playlist that fails to read is left out.
void ReadNeighbourhood(Gathering& g, const spotify::Seeds& seeds, Findings& pool, int reserve);

// The albums of `artists` and their tracks: in one batch request where the service serves
// it, else album by album.
void ReadAlbums(Gathering& g, const std::vector<std::string>& artists, Findings& pool);

// The user's top tracks, once per process.
void ReadTopTracks(Gathering& g, Findings& pool);

}  // namespace melko::recommend
