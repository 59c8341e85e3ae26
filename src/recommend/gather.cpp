#include "recommend/gather.hpp"

#include <algorithm>
#include <cctype>
#include <future>
#include <optional>
#include <set>

#include "spotify/catalog.hpp"
#include "spotify/playlists.hpp"
#include "spotify/search.hpp"
#include "spotify/user.hpp"

namespace melko::recommend {
namespace {

constexpr int kSearchPage = 10;  // today's cap on search results per request
constexpr int kItemsRead = 50;   // the first page of a playlist's items, the published bound
constexpr std::size_t kNamedArtists = 2;
constexpr std::size_t kTitledTracks = 2;
constexpr std::size_t kNamedAlbums = 2;
constexpr std::size_t kAlbumsRead = 20;  // what one batch album request holds
constexpr std::size_t kArtistAlbumsPage = 10;
constexpr int kTopTracks = 50;
constexpr const char* kOwnGroups = "album,single";

// Runs `send(i)` for i in [0, count) on the workers, each result in its own slot, and
// returns once all of them have finished.
template <class T, class Send>
std::vector<std::optional<T>> Together(Gathering& g, std::size_t count, Send send) {
  std::vector<std::optional<T>> slots(count);
  std::vector<std::future<void>> running;
  running.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    running.push_back(g.workers.Run([&, i] {
      auto answer = g.budget.Spend([&] { return send(i); });
      if (answer) slots[i] = std::move(*answer);
    }));
  }
  // Every task is waited for before any is asked for its outcome: the tasks write into
  // `slots`, which must outlive them.
  for (auto& task : running) task.wait();
  for (auto& task : running) task.get();
  return slots;
}

std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct SearchQuery {
  std::string text;
  int offset = 0;
};

}  // namespace

std::vector<std::string> SeedArtists(const spotify::Seeds& seeds, const Findings& pool) {
  std::vector<std::string> out;
  auto add = [&](const std::string& id) {
    if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  };
  // The first artist of every seed track before the guests, so that the main artists lead.
  for (const auto& t : seeds.tracks) {
    if (const auto* artists = pool.ArtistsOf(t); artists != nullptr && !artists->empty()) add(artists->front());
  }
  for (const auto& a : seeds.artists) add(a);
  for (const auto& t : seeds.tracks) {
    if (const auto* artists = pool.ArtistsOf(t)) {
      for (const auto& a : *artists) add(a);
    }
  }
  return out;
}

void LearnSeeds(Gathering& g, const spotify::Seeds& seeds, Findings& pool) {
  std::vector<std::string> unknown;
  for (const auto& t : seeds.tracks) {
    if (pool.tracks.count(t) == 0) unknown.push_back(t);
  }
  std::vector<std::string> artists;
  for (const auto& a : seeds.artists) {
    if (pool.artist_names.count(a) == 0) artists.push_back(a);
  }
  // An artist needs its name (to search by) and its albums (to name searches after them too).
  const std::size_t count = unknown.size() + 2 * artists.size();
  struct Answer {
    std::optional<spotify::Track> track;
    std::optional<spotify::Artist> artist;
    std::optional<spotify::Paging<spotify::SimplifiedAlbum>> albums;
  };
  auto answers = Together<Answer>(g, count, [&](std::size_t i) -> Result<Answer> {
    if (i < unknown.size()) {
      auto t = spotify::GetTrack(g.client, g.ctx, unknown[i]);
      if (!t) return t.error();
      return Answer{.track = std::move(*t)};
    }
    const std::string& id = artists[(i - unknown.size()) / 2];
    if ((i - unknown.size()) % 2 == 0) {
      auto a = spotify::GetArtist(g.client, g.ctx, id);
      if (!a) return a.error();
      return Answer{.artist = std::move(*a)};
    }
    auto albums = spotify::ArtistAlbumsPage(g.client, g.ctx, id, kOwnGroups, std::nullopt,
                                            static_cast<int>(kArtistAlbumsPage), 0);
    if (!albums) return albums.error();
    return Answer{.albums = std::move(*albums)};
  });
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (!answers[i]) continue;
    if (answers[i]->track) pool.Keep(*answers[i]->track);
    if (answers[i]->artist && answers[i]->artist->id)
      pool.artist_names[*answers[i]->artist->id] = answers[i]->artist->name;
    if (answers[i]->albums) {
      auto& ids = pool.album_ids[artists[(i - unknown.size()) / 2]];
      for (const auto& album : answers[i]->albums->items) {
        if (!album.id || album.id->empty()) continue;
        ids.push_back(*album.id);
        pool.album_names.try_emplace(*album.id, album.name);
      }
    }
  }
  // The names of the seed tracks' artists come with the tracks.
  for (const auto& t : seeds.tracks) {
    const auto it = pool.tracks.find(t);
    if (it == pool.tracks.end() || !it->second.artists) continue;
    for (const auto& a : *it->second.artists) {
      if (a.id && !a.id->empty()) pool.artist_names.try_emplace(*a.id, a.name);
    }
  }
}

void ReadNeighbourhood(Gathering& g, const spotify::Seeds& seeds, Findings& pool, int reserve) {
  std::vector<SearchQuery> queries;
  std::set<std::string> asked;
  auto ask = [&](const std::string& text, int offset) {
    if (text.empty() || !asked.insert(Lower(text) + "#" + std::to_string(offset)).second) return;
    queries.push_back({text, offset});
  };
  const auto artists = SeedArtists(seeds, pool);
  for (std::size_t i = 0; i < artists.size() && i < kNamedArtists; ++i) {
    const auto name = pool.artist_names.find(artists[i]);
    if (name == pool.artist_names.end()) continue;
    ask(name->second, 0);
    if (i == 0) ask(name->second, kSearchPage);  // the main artist is worth a second page
  }
  std::vector<std::string> album_names;
  for (std::size_t i = 0; i < seeds.tracks.size(); ++i) {
    const auto it = pool.tracks.find(seeds.tracks[i]);
    if (it == pool.tracks.end()) continue;
    const spotify::Track& track = it->second;
    if (i < kTitledTracks && track.artists && !track.artists->empty()) {
      ask(track.name + " " + track.artists->front().name, 0);
    }
    if (track.album && !track.album->name.empty()) album_names.push_back(track.album->name);
  }
  for (const auto& a : seeds.artists) {
    const auto albums = pool.album_ids.find(a);
    if (albums == pool.album_ids.end()) continue;
    for (const auto& id : albums->second) {
      if (const auto name = pool.album_names.find(id); name != pool.album_names.end())
        album_names.push_back(name->second);
    }
  }
  std::size_t named = 0;
  for (const auto& name : album_names) {
    if (named == kNamedAlbums) break;
    const auto before = queries.size();
    ask(name, 0);
    if (queries.size() > before) ++named;
  }

  auto found = Together<spotify::SearchResult>(g, queries.size(), [&](std::size_t i) {
    return spotify::Search(g.client, g.ctx, queries[i].text, "playlist", kSearchPage, queries[i].offset);
  });
  std::vector<std::string> to_read;
  for (const auto& result : found) {
    if (!result || !result->playlists) continue;
    for (const auto& entry : result->playlists->items) {
      if (!entry || entry->id.empty()) continue;  // a playlist the service keeps from the application
      if (entry->owner && entry->owner->id == "spotify") continue;
      if (pool.read_playlists.count(entry->id) > 0) continue;
      if (std::find(to_read.begin(), to_read.end(), entry->id) == to_read.end()) to_read.push_back(entry->id);
    }
  }
  const int affordable = std::max(0, g.budget.left() - reserve);
  if (static_cast<int>(to_read.size()) > affordable) to_read.resize(static_cast<std::size_t>(affordable));

  auto read = Together<spotify::Paging<spotify::PlaylistItem>>(g, to_read.size(), [&](std::size_t i) {
    return spotify::PlaylistItems(g.client, g.ctx, to_read[i], {.limit = kItemsRead, .offset = 0}, "track");
  });
  for (std::size_t i = 0; i < read.size(); ++i) {
    pool.read_playlists.insert(to_read[i]);
    if (!read[i]) continue;
    PlaylistTracks playlist{.id = to_read[i], .track_ids = {}};
    for (const auto& item : read[i]->items) {
      const spotify::Track* track = spotify::TrackOf(item);
      if (track == nullptr || !track->id || track->id->empty()) continue;
      pool.Keep(*track);
      playlist.track_ids.push_back(*track->id);
    }
    pool.playlists.push_back(std::move(playlist));
  }
}

void ReadAlbums(Gathering& g, const std::vector<std::string>& artists, Findings& pool) {
  std::vector<std::string> unlisted;
  for (const auto& a : artists) {
    if (pool.album_ids.count(a) == 0) unlisted.push_back(a);
  }
  auto listed = Together<spotify::Paging<spotify::SimplifiedAlbum>>(g, unlisted.size(), [&](std::size_t i) {
    return spotify::ArtistAlbumsPage(g.client, g.ctx, unlisted[i], kOwnGroups, std::nullopt,
                                     static_cast<int>(kArtistAlbumsPage), 0);
  });
  for (std::size_t i = 0; i < listed.size(); ++i) {
    auto& ids = pool.album_ids[unlisted[i]];
    if (!listed[i]) continue;
    for (const auto& album : listed[i]->items) {
      if (!album.id || album.id->empty()) continue;
      ids.push_back(*album.id);
      pool.album_names.try_emplace(*album.id, album.name);
    }
  }
  // Newest albums of every artist in turn, so that each artist gets some.
  std::vector<std::string> wanted;
  for (std::size_t round = 0; wanted.size() < kAlbumsRead; ++round) {
    bool any = false;
    for (const auto& a : artists) {
      const auto& ids = pool.album_ids[a];
      if (round >= ids.size()) continue;
      any = true;
      if (pool.album_tracks.count(ids[round]) == 0 && wanted.size() < kAlbumsRead) wanted.push_back(ids[round]);
    }
    if (!any) break;
  }
  if (wanted.empty()) return;

  auto keep = [&](const std::string& id, const std::vector<spotify::SimplifiedTrack>& tracks) {
    auto& list = pool.album_tracks[id];
    for (const auto& t : tracks) {
      if (!t.id || t.id->empty()) continue;
      pool.Keep(t);
      list.push_back(*t.id);
    }
  };
  if (pool.album_batch.value_or(true)) {
    std::optional<Error> refused;
    auto batch = g.budget.Spend([&] {
      auto albums = spotify::GetAlbums(g.client, g.ctx, wanted);
      if (!albums) refused = albums.error();
      return albums;
    });
    if (batch) {
      pool.album_batch = true;
      for (std::size_t i = 0; i < batch->size() && i < wanted.size(); ++i) {
        if ((*batch)[i] && (*batch)[i]->tracks) keep(wanted[i], (*batch)[i]->tracks->items);
      }
      return;
    }
    // Refused outright: this application reads albums one at a time.
    if (!refused || (refused->http_status() != 403 && refused->http_status() != 404 && refused->http_status() != 400)) {
      return;
    }
    pool.album_batch = false;
  }
  const std::size_t one_by_one = std::min<std::size_t>(wanted.size(), static_cast<std::size_t>(g.budget.left()));
  auto pages = Together<spotify::Paging<spotify::SimplifiedTrack>>(g, one_by_one, [&](std::size_t i) {
    return spotify::AlbumTracksPage(g.client, g.ctx, wanted[i], std::nullopt, {.limit = 50, .offset = 0});
  });
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i]) keep(wanted[i], pages[i]->items);
  }
}

void ReadTopTracks(Gathering& g, Findings& pool) {
  if (pool.top_tracks) return;
  auto top = g.budget.Spend([&] { return spotify::TopTracks(g.client, g.ctx, kTopTracks); });
  pool.top_tracks.emplace();
  if (!top) return;
  for (const auto& t : top->items) {
    if (!t.id || t.id->empty()) continue;
    pool.Keep(t);
    pool.top_tracks->push_back(*t.id);
  }
}

}  // namespace melko::recommend
