#include "recommend/gather.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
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
constexpr std::size_t kGenresSearched = 2;
constexpr std::size_t kGenrePlaylistsRead = 3;
constexpr int kYearsAround = 5;
constexpr std::size_t kAlbumsRead = 20;        // what one batch album request holds
constexpr std::size_t kArtistsRead = 50;       // what one batch artist request holds
constexpr std::size_t kArtistsLookedUp = 150;  // the playlists' tracks whose artists' genres are asked
constexpr std::size_t kArtistAlbumsPage = 10;
constexpr int kTopTracks = 50;
constexpr int kDeepestOffset = 990;  // search pages end at 1,000 results
constexpr int kSpreadParts = 8;
constexpr const char* kOwnGroups = "album,single";

// Runs every task on the workers and returns once all of them have finished. Each task
// writes only its own slot.
void RunAll(Gathering& g, std::vector<std::function<void()>>& tasks) {
  std::vector<std::future<void>> running;
  running.reserve(tasks.size());
  for (auto& task : tasks) running.push_back(g.workers.Run([&task] { task(); }));
  // Every task is waited for before any is asked for its outcome: the tasks write into
  // slots that must outlive them.
  for (auto& task : running) task.wait();
  for (auto& task : running) task.get();
}

// A task that sends one request through the budget and keeps its answer in `slot`.
template <class T, class Send>
std::function<void()> Into(Gathering& g, std::optional<T>& slot, Send send) {
  return [&g, &slot, send] {
    auto answer = g.budget.Spend(send);
    if (answer) slot = std::move(*answer);
  };
}

// Runs `send(i)` for i in [0, count) together, each answer in its own slot.
template <class T, class Send>
std::vector<std::optional<T>> Together(Gathering& g, std::size_t count, Send send) {
  std::vector<std::optional<T>> slots(count);
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < count; ++i) tasks.push_back(Into(g, slots[i], [send, i] { return send(i); }));
  RunAll(g, tasks);
  return slots;
}

std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

struct SearchQuery {
  std::string text;
  int offset = 0;
  std::string phrase;  // what a playlist found must hold as whole words
};

// The queries not sent before in this process, each once.
class Queries {
 public:
  explicit Queries(Findings& pool) : pool_(pool) {}
  bool Ask(const std::string& text, int offset, const std::string& phrase) {
    // A name the source does not know leaves nothing to search for: the service refuses a blank query.
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
      return false;
    if (!pool_.searched.insert(Lower(text) + "#" + std::to_string(offset)).second) return false;
    list.push_back({text, offset, phrase});
    return true;
  }
  std::vector<SearchQuery> list;

 private:
  Findings& pool_;
};

void KeepGenres(const spotify::Artist& artist, Findings& pool) {
  if (!artist.id || artist.id->empty()) return;
  pool.artist_genres[*artist.id] = artist.genres.value_or(std::vector<std::string>{});
}

// The playlists of `results` worth reading: not read, not Spotify's own, holding their
// query's phrase as whole words; each once, in the order found.
std::vector<std::string> WorthReading(const std::vector<SearchQuery>& queries,
                                      const std::vector<std::optional<spotify::SearchResult>>& results,
                                      const Findings& pool) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i] || !results[i]->playlists) continue;
    for (const auto& entry : results[i]->playlists->items) {
      if (!entry || entry->id.empty()) continue;  // a playlist the service keeps from the application
      if (entry->owner && entry->owner->id == "spotify") continue;
      if (pool.read_playlists.count(entry->id) > 0) continue;
      if (!queries[i].phrase.empty() &&
          !HoldsWords(entry->name + " \n " + entry->description.value_or(""), queries[i].phrase)) {
        continue;
      }
      if (std::find(out.begin(), out.end(), entry->id) == out.end()) out.push_back(entry->id);
    }
  }
  return out;
}

std::vector<std::string> TracksOf(const spotify::Paging<spotify::PlaylistItem>& page, Findings& pool) {
  std::vector<std::string> ids;
  for (const auto& item : page.items) {
    const spotify::Track* track = spotify::TrackOf(item);
    if (track == nullptr || !track->id || track->id->empty()) continue;
    pool.Keep(*track);
    ids.push_back(*track->id);
  }
  return ids;
}

using ItemsPage = spotify::Paging<spotify::PlaylistItem>;

std::function<void()> ReadItems(Gathering& g, const std::string& id, std::optional<ItemsPage>& slot) {
  return Into(g, slot, [&g, id] {
    return spotify::PlaylistItems(g.client, g.ctx, id, {.limit = kItemsRead, .offset = 0}, "track");
  });
}

std::function<void()> SearchFor(Gathering& g, const SearchQuery& q, const char* kind,
                                std::optional<spotify::SearchResult>& slot) {
  return Into(g, slot, [&g, q, kind] { return spotify::Search(g.client, g.ctx, q.text, kind, kSearchPage, q.offset); });
}

// The seed's year: that of the first seed track's album.
std::optional<int> SeedYear(const spotify::Seeds& seeds, const Findings& pool) {
  for (const auto& t : seeds.tracks) {
    const auto it = pool.tracks.find(t);
    if (it == pool.tracks.end() || !it->second.album) continue;
    const std::string& date = it->second.album->release_date;
    if (date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, [](char c) { return std::isdigit(c); })) {
      return std::stoi(date.substr(0, 4));
    }
  }
  return std::nullopt;
}

std::string GenreQuery(const std::string& genre) { return "genre:\"" + genre + "\""; }

// Keeps the tracks a track search found as the genre's own, in the order found, and how many
// the genre holds (`genre`: the search's genre, empty for one within some years).
void KeepGenreTracks(const std::optional<spotify::SearchResult>& result, Findings& pool,
                     const std::string& genre = "") {
  if (!result || !result->tracks) return;
  if (!genre.empty()) pool.genre_totals[genre] = static_cast<int>(result->tracks->total);
  for (const auto& t : result->tracks->items) {
    if (!t.id || t.id->empty()) continue;
    pool.Keep(t);
    if (std::find(pool.genre_tracks.begin(), pool.genre_tracks.end(), *t.id) == pool.genre_tracks.end()) {
      pool.genre_tracks.push_back(*t.id);
    }
  }
}

// The albums of the genres' tracks not read yet, one per artist first, then the rest.
std::vector<std::string> GenreAlbums(const Findings& pool, std::vector<std::string> wanted) {
  std::set<std::string> artists_had;
  std::vector<std::string> later;
  auto add = [&](std::vector<std::string>& into, const std::string& album) {
    if (pool.album_tracks.count(album) > 0) return;
    if (std::find(wanted.begin(), wanted.end(), album) != wanted.end()) return;
    if (std::find(into.begin(), into.end(), album) != into.end()) return;
    into.push_back(album);
  };
  for (const auto& t : pool.genre_tracks) {
    const auto album = pool.OwnAlbumOf(t);
    if (!album) continue;
    const auto* artists = pool.ArtistsOf(t);
    // A track with guests may be in the genre for a guest's sake, and its album not at all.
    if (artists != nullptr && artists->size() > 1 && pool.artist_genres.count(artists->front()) == 0) continue;
    const std::string artist = artists != nullptr && !artists->empty() ? artists->front() : "";
    if (artists_had.insert(artist).second) {
      add(wanted, *album);
    } else {
      add(later, *album);
    }
  }
  for (const auto& a : later) {
    if (std::find(wanted.begin(), wanted.end(), a) == wanted.end()) wanted.push_back(a);
  }
  return wanted;
}

// The artists of the tracks `ids` whose genres are not known, each once, up to one batch.
std::vector<std::string> UnknownArtists(const std::vector<std::string>& ids, const Findings& pool) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    const auto* artists = pool.ArtistsOf(id);
    if (artists == nullptr || artists->empty()) continue;
    const std::string& a = artists->front();
    if (pool.artist_genres.count(a) > 0 || std::find(out.begin(), out.end(), a) != out.end()) continue;
    out.push_back(a);
    if (out.size() == kArtistsRead) break;
  }
  return out;
}

// Those of `artists` whose genres are not known, in order, up to one batch.
std::vector<std::string> ArtistsWithoutGenres(const std::vector<std::string>& artists, const Findings& pool) {
  std::vector<std::string> out;
  for (const auto& a : artists) {
    if (pool.artist_genres.count(a) == 0 && out.size() < kArtistsRead) out.push_back(a);
  }
  return out;
}

// Keeps an album's tracks (read in a batch or page by page) under the album.
void KeepAlbum(const std::string& id, const std::optional<spotify::SimplifiedAlbum>& album,
               const std::vector<spotify::SimplifiedTrack>& tracks, Findings& pool) {
  auto& list = pool.album_tracks[id];
  for (const auto& t : tracks) {
    if (!t.id || t.id->empty()) continue;
    pool.Keep(t, album);
    list.push_back(*t.id);
  }
}

spotify::SimplifiedAlbum SimplifiedOf(const spotify::Album& album) {
  return static_cast<const spotify::SimplifiedAlbum&>(album);
}

using AlbumBatch = std::optional<std::vector<std::optional<spotify::Album>>>;

// One batch request for up to 20 albums, as a task; the answer is taken by TakeAlbums. A
// batch refused outright (403, 404, 400) sets `refused`.
std::function<void()> ReadAlbumBatch(Gathering& g, const std::vector<std::string>& ids, AlbumBatch& slot,
                                     std::atomic<bool>& refused) {
  return Into(g, slot, [&g, ids, &refused] {
    auto albums = spotify::GetAlbums(g.client, g.ctx, ids);
    if (!albums) {
      const int status = albums.error().http_status();
      if (status == 403 || status == 404 || status == 400) refused.store(true);
    }
    return albums;
  });
}

void TakeAlbums(const std::vector<std::string>& ids,
                const std::optional<std::vector<std::optional<spotify::Album>>>& batch, Findings& pool, bool genre) {
  if (!batch) return;
  for (std::size_t i = 0; i < batch->size() && i < ids.size(); ++i) {
    const auto& album = (*batch)[i];
    if (!album || !album->tracks) continue;
    KeepAlbum(ids[i], SimplifiedOf(*album), album->tracks->items, pool);
    if (genre) pool.genre_albums.push_back(ids[i]);
  }
}

void TakeArtists(const std::optional<std::vector<std::optional<spotify::Artist>>>& batch, Findings& pool) {
  if (!batch) return;
  for (const auto& a : *batch) {
    if (a) KeepGenres(*a, pool);
  }
}

}  // namespace

bool HoldsWords(const std::string& text, const std::string& phrase) {
  const std::string hay = Lower(text);
  const std::string needle = Lower(phrase);
  if (needle.empty()) return true;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
    const bool starts = at == 0 || !WordChar(hay[at - 1]) || !WordChar(needle.front());
    const std::size_t end = at + needle.size();
    const bool ends = end == hay.size() || !WordChar(hay[end]) || !WordChar(needle.back());
    if (starts && ends) return true;
  }
  return false;
}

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

std::vector<std::string> GenresOf(const std::vector<std::string>& artists, const Findings& pool) {
  std::vector<std::string> out;
  for (const auto& a : artists) {
    const auto it = pool.artist_genres.find(a);
    if (it == pool.artist_genres.end()) continue;
    for (const auto& genre : it->second) {
      if (!genre.empty() && std::find(out.begin(), out.end(), genre) == out.end()) out.push_back(genre);
    }
  }
  return out;
}

std::vector<std::string> SeedGenres(const std::vector<std::string>& seed_tracks,
                                    const std::vector<std::string>& artists, const Findings& pool) {
  std::set<std::string> fronts, guests;
  for (const auto& t : seed_tracks) {
    const auto* of = pool.ArtistsOf(t);
    if (of == nullptr || of->empty()) continue;
    fronts.insert(of->front());
    guests.insert(of->begin() + 1, of->end());
  }
  if (fronts.empty()) return GenresOf(artists, pool);
  std::vector<std::string> main;
  for (const auto& a : artists) {
    if (fronts.count(a) > 0 || guests.count(a) == 0) main.push_back(a);
  }
  return GenresOf(main, pool);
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
  std::vector<std::optional<spotify::Track>> tracks(unknown.size());
  std::vector<std::optional<spotify::Artist>> named(artists.size());
  std::vector<std::optional<spotify::Paging<spotify::SimplifiedAlbum>>> albums(artists.size());
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    tasks.push_back(Into(g, tracks[i], [&g, id = unknown[i]] { return spotify::GetTrack(g.client, g.ctx, id); }));
  }
  for (std::size_t i = 0; i < artists.size(); ++i) {
    tasks.push_back(Into(g, named[i], [&g, id = artists[i]] { return spotify::GetArtist(g.client, g.ctx, id); }));
    tasks.push_back(Into(g, albums[i], [&g, id = artists[i]] {
      return spotify::ArtistAlbumsPage(g.client, g.ctx, id, kOwnGroups, std::nullopt,
                                       static_cast<int>(kArtistAlbumsPage), 0);
    }));
  }
  RunAll(g, tasks);
  for (const auto& t : tracks) {
    if (t) pool.Keep(*t);
  }
  for (std::size_t i = 0; i < artists.size(); ++i) {
    if (named[i] && named[i]->id) {
      pool.artist_names[*named[i]->id] = named[i]->name;
      KeepGenres(*named[i], pool);
    }
    if (albums[i]) {
      auto& ids = pool.album_ids[artists[i]];
      for (const auto& album : albums[i]->items) {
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

void GatherAround(Gathering& g, const spotify::Seeds& seeds, Findings& pool, int reserve) {
  const auto artists = SeedArtists(seeds, pool);

  // 1. The seed artists' genres; playlists named after the seeds.
  Queries named(pool);
  for (std::size_t i = 0; i < artists.size() && i < kNamedArtists; ++i) {
    const auto name = pool.artist_names.find(artists[i]);
    if (name == pool.artist_names.end()) continue;
    named.Ask(name->second, 0, name->second);
    if (i == 0) named.Ask(name->second, kSearchPage, name->second);  // the main artist is worth a second page
  }
  std::vector<std::string> album_names;
  std::vector<std::string> seed_albums;
  for (std::size_t i = 0; i < seeds.tracks.size(); ++i) {
    const auto it = pool.tracks.find(seeds.tracks[i]);
    if (it == pool.tracks.end()) continue;
    const spotify::Track& track = it->second;
    if (i < kTitledTracks && track.artists && !track.artists->empty()) {
      named.Ask(track.name + " " + track.artists->front().name, 0, track.artists->front().name);
    }
    if (track.album && !track.album->name.empty()) album_names.push_back(track.album->name);
    if (const auto album = pool.OwnAlbumOf(seeds.tracks[i])) seed_albums.push_back(*album);
  }
  for (const auto& a : seeds.artists) {
    const auto albums = pool.album_ids.find(a);
    if (albums == pool.album_ids.end()) continue;
    for (const auto& id : albums->second) {
      if (const auto name = pool.album_names.find(id); name != pool.album_names.end())
        album_names.push_back(name->second);
      if (seed_albums.size() < kNamedAlbums) seed_albums.push_back(id);
    }
  }
  std::size_t titled = 0;
  for (const auto& name : album_names) {
    if (titled == kNamedAlbums) break;
    if (named.Ask(name, 0, name)) ++titled;
  }
  const std::vector<std::string> unknown = ArtistsWithoutGenres(artists, pool);
  std::optional<std::vector<std::optional<spotify::Artist>>> seed_artists;
  std::vector<std::optional<spotify::SearchResult>> found(named.list.size());
  {
    std::vector<std::function<void()>> tasks;
    if (!unknown.empty()) {
      tasks.push_back(Into(g, seed_artists, [&g, unknown] { return spotify::GetArtists(g.client, g.ctx, unknown); }));
    }
    for (std::size_t i = 0; i < named.list.size(); ++i)
      tasks.push_back(SearchFor(g, named.list[i], "playlist", found[i]));
    RunAll(g, tasks);
  }
  TakeArtists(seed_artists, pool);
  std::vector<std::string> to_read = WorthReading(named.list, found, pool);

  // 2. Those playlists; the genres' own tracks and the playlists named after them.
  const auto genres = SeedGenres(seeds.tracks, artists, pool);
  Queries by_genre(pool);
  std::vector<bool> is_track_search;
  const auto year = SeedYear(seeds, pool);
  for (std::size_t i = 0; i < genres.size() && i < kGenresSearched; ++i) {
    const std::string q = GenreQuery(genres[i]);
    // The first page holds the genre's most played tracks, which few artists share; deeper
    // pages reach more of its artists.
    if (by_genre.Ask(q, 0, "")) is_track_search.push_back(true);
    if (i == 0 && by_genre.Ask(q, 2 * kSearchPage, "")) is_track_search.push_back(true);
    if (i == 0 && by_genre.Ask(q, 5 * kSearchPage, "")) is_track_search.push_back(true);
    if (i == 0 && year) {
      const std::string years =
          " year:" + std::to_string(*year - kYearsAround) + "-" + std::to_string(*year + kYearsAround);
      if (by_genre.Ask(q + years, 0, "")) is_track_search.push_back(true);
    }
    if (by_genre.Ask(genres[i], 0, genres[i])) is_track_search.push_back(false);
  }
  // Kept back for this stage's searches and the next stage: the genre playlists, one album
  // batch and one artist batch.
  const int later = static_cast<int>(by_genre.list.size()) + static_cast<int>(kGenrePlaylistsRead) + 2;
  const int affordable = std::max(0, g.budget.left() - reserve - later);
  if (static_cast<int>(to_read.size()) > affordable) to_read.resize(static_cast<std::size_t>(affordable));
  std::vector<std::optional<ItemsPage>> read(to_read.size());
  std::vector<std::optional<spotify::SearchResult>> genre_found(by_genre.list.size());
  {
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < to_read.size(); ++i) tasks.push_back(ReadItems(g, to_read[i], read[i]));
    for (std::size_t i = 0; i < by_genre.list.size(); ++i) {
      tasks.push_back(SearchFor(g, by_genre.list[i], is_track_search[i] ? "track" : "playlist", genre_found[i]));
    }
    RunAll(g, tasks);
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    pool.read_playlists.insert(to_read[i]);
    if (read[i]) pool.playlists.push_back({.id = to_read[i], .track_ids = TracksOf(*read[i], pool)});
  }
  std::vector<SearchQuery> playlist_queries;
  std::vector<std::optional<spotify::SearchResult>> playlist_found;
  for (std::size_t i = 0; i < by_genre.list.size(); ++i) {
    if (is_track_search[i]) {
      std::string genre;  // that of a search over the whole genre, whose total says how far it goes
      for (const auto& name : genres) {
        if (by_genre.list[i].text == GenreQuery(name)) genre = name;
      }
      KeepGenreTracks(genre_found[i], pool, genre);
    } else {
      playlist_queries.push_back(by_genre.list[i]);
      playlist_found.push_back(std::move(genre_found[i]));
    }
  }
  std::vector<std::string> genre_lists = WorthReading(playlist_queries, playlist_found, pool);
  if (genre_lists.size() > kGenrePlaylistsRead) genre_lists.resize(kGenrePlaylistsRead);

  // 3. The genre playlists; the albums of the seed and of the genres' tracks; the genres of
  // the artists the playlists hold most.
  std::vector<std::string> albums = GenreAlbums(pool, seed_albums);
  if (albums.size() > kAlbumsRead) albums.resize(kAlbumsRead);
  SeedSet seed_set{.tracks = {seeds.tracks.begin(), seeds.tracks.end()}, .artists = {artists.begin(), artists.end()}};
  std::vector<std::string> ranked =
      RankNeighbours(pool.playlists, seed_set, [&](const std::string& id) { return pool.ArtistsOf(id); });
  if (ranked.size() > kArtistsLookedUp) ranked.resize(kArtistsLookedUp);
  const std::vector<std::string> look_up = UnknownArtists(ranked, pool);
  const int left = std::max(0, g.budget.left() - reserve);
  if (static_cast<int>(genre_lists.size()) > left - 2)
    genre_lists.resize(static_cast<std::size_t>(std::max(0, left - 2)));
  std::vector<std::optional<ItemsPage>> genre_read(genre_lists.size());
  AlbumBatch album_batch;
  std::atomic<bool> refused{false};
  std::optional<std::vector<std::optional<spotify::Artist>>> artist_batch;
  {
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < genre_lists.size(); ++i) tasks.push_back(ReadItems(g, genre_lists[i], genre_read[i]));
    if (!albums.empty() && pool.album_batch.value_or(true))
      tasks.push_back(ReadAlbumBatch(g, albums, album_batch, refused));
    if (!look_up.empty()) {
      tasks.push_back(Into(g, artist_batch, [&g, look_up] { return spotify::GetArtists(g.client, g.ctx, look_up); }));
    }
    RunAll(g, tasks);
  }
  for (std::size_t i = 0; i < genre_read.size(); ++i) {
    pool.read_playlists.insert(genre_lists[i]);
    if (genre_read[i])
      pool.genre_playlists.push_back({.id = genre_lists[i], .track_ids = TracksOf(*genre_read[i], pool)});
  }
  TakeAlbums(albums, album_batch, pool, true);
  if (album_batch) pool.album_batch = true;
  if (refused.load()) pool.album_batch = false;  // this application reads albums one at a time
  TakeArtists(artist_batch, pool);
}

void GatherRelated(Gathering& g, const std::vector<std::string>& genres, const std::vector<std::string>& artists,
                   Findings& pool) {
  Queries pages(pool);
  std::vector<std::string> genre_of;
  for (const auto& genre : genres) {
    if (pool.genre_totals.count(genre) == 0 && pages.Ask(GenreQuery(genre), 0, "")) genre_of.push_back(genre);
  }
  const std::vector<std::string> unknown = ArtistsWithoutGenres(artists, pool);
  std::vector<std::optional<spotify::SearchResult>> found(pages.list.size());
  std::optional<std::vector<std::optional<spotify::Artist>>> batch;
  {
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < pages.list.size(); ++i) tasks.push_back(SearchFor(g, pages.list[i], "track", found[i]));
    if (!unknown.empty()) {
      tasks.push_back(Into(g, batch, [&g, unknown] { return spotify::GetArtists(g.client, g.ctx, unknown); }));
    }
    RunAll(g, tasks);
  }
  for (std::size_t i = 0; i < found.size(); ++i) KeepGenreTracks(found[i], pool, genre_of[i]);
  TakeArtists(batch, pool);
}

std::vector<int> SpreadOffsets(int total) {
  const int reach = std::min(total, kDeepestOffset + kSearchPage);
  std::vector<int> out;
  // The middle first, then the quarters, then the eighths: a few searches already span it.
  for (const int part : {4, 2, 6, 1, 3, 5, 7}) {
    const int offset = reach * part / kSpreadParts / kSearchPage * kSearchPage;
    if (offset > 0 && offset <= kDeepestOffset && std::find(out.begin(), out.end(), offset) == out.end())
      out.push_back(offset);
  }
  return out;
}

void LearnGenres(Gathering& g, const std::vector<std::string>& artists, Findings& pool) {
  const std::vector<std::string> unknown = ArtistsWithoutGenres(artists, pool);
  if (unknown.empty()) return;
  auto batch = g.budget.Spend([&] { return spotify::GetArtists(g.client, g.ctx, unknown); });
  if (batch) TakeArtists(std::optional(std::move(*batch)), pool);
}

void GatherMore(Gathering& g, const std::vector<std::string>& genres, Findings& pool,
                const std::vector<std::string>& wanted) {
  // Pages of the genres' tracks spread over all each holds, the first genre's first; then
  // the albums of what they and `wanted` name, one per artist before a second of any.
  // Searches find artists, album batches read them: as many searches as the albums known
  // already leave requests for, at most two in three, at least one.
  std::vector<std::string> albums;
  for (const auto& a : wanted) {
    if (pool.album_tracks.count(a) == 0 && std::find(albums.begin(), albums.end(), a) == albums.end())
      albums.push_back(a);
  }
  albums = GenreAlbums(pool, albums);
  const int budget = g.budget.left();
  const int known_batches = static_cast<int>((albums.size() + kAlbumsRead - 1) / kAlbumsRead);
  const int searches = std::clamp(budget - known_batches, 1, std::max(1, 2 * budget / 3));
  Queries more(pool);
  std::vector<std::string> genre_of;
  int sent = 0;
  {
    // A genre no page was read of yet in this process: its first page says how far it goes.
    Queries first(pool);
    for (std::size_t i = 0; i < genres.size() && i < kGenresSearched; ++i) {
      if (pool.genre_totals.count(genres[i]) == 0 && sent + 1 < searches && first.Ask(GenreQuery(genres[i]), 0, "")) {
        genre_of.push_back(genres[i]);
        ++sent;
      }
    }
    std::vector<std::optional<spotify::SearchResult>> found(first.list.size());
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < first.list.size(); ++i) tasks.push_back(SearchFor(g, first.list[i], "track", found[i]));
    RunAll(g, tasks);
    for (std::size_t i = 0; i < found.size(); ++i) KeepGenreTracks(found[i], pool, genre_of[i]);
    genre_of.clear();
  }
  std::vector<std::vector<int>> offsets;
  for (std::size_t i = 0; i < genres.size() && i < kGenresSearched; ++i) {
    const auto total = pool.genre_totals.find(genres[i]);
    offsets.push_back(total == pool.genre_totals.end() ? std::vector<int>{} : SpreadOffsets(total->second));
  }
  const int spread = searches - sent;
  for (std::size_t round = 0; static_cast<int>(more.list.size()) < spread; ++round) {
    bool any = false;
    for (std::size_t i = 0; i < offsets.size() && static_cast<int>(more.list.size()) < spread; ++i) {
      // The first genre takes two pages for every one of the others.
      for (std::size_t k = 0; k < (i == 0 ? 2u : 1u); ++k) {
        const std::size_t at = i == 0 ? 2 * round + k : round;
        if (at >= offsets[i].size() || static_cast<int>(more.list.size()) >= spread) continue;
        any = true;
        if (more.Ask(GenreQuery(genres[i]), offsets[i][at], "")) genre_of.push_back(genres[i]);
      }
    }
    if (!any) break;
  }
  std::vector<std::optional<spotify::SearchResult>> found(more.list.size());
  {
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < more.list.size(); ++i) tasks.push_back(SearchFor(g, more.list[i], "track", found[i]));
    RunAll(g, tasks);
  }
  for (std::size_t i = 0; i < found.size(); ++i) KeepGenreTracks(found[i], pool, genre_of[i]);
  albums = GenreAlbums(pool, albums);
  ReadAlbumBatches(g, albums, pool);
}

void ReadAlbumBatches(Gathering& g, const std::vector<std::string>& wanted, Findings& pool) {
  if (!pool.album_batch.value_or(true)) return;
  std::vector<std::string> albums;
  for (const auto& a : wanted) {
    if (pool.album_tracks.count(a) == 0 && std::find(albums.begin(), albums.end(), a) == albums.end())
      albums.push_back(a);
  }
  std::vector<std::vector<std::string>> batches;
  const std::size_t most = static_cast<std::size_t>(std::max(0, g.budget.left()));
  for (std::size_t i = 0; i < albums.size() && batches.size() < most; i += kAlbumsRead) {
    batches.emplace_back(albums.begin() + static_cast<std::ptrdiff_t>(i),
                         albums.begin() + static_cast<std::ptrdiff_t>(std::min(albums.size(), i + kAlbumsRead)));
  }
  std::vector<AlbumBatch> read(batches.size());
  std::atomic<bool> refused{false};
  {
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < batches.size(); ++i) tasks.push_back(ReadAlbumBatch(g, batches[i], read[i], refused));
    RunAll(g, tasks);
  }
  if (refused.load()) pool.album_batch = false;
  for (std::size_t i = 0; i < batches.size(); ++i) TakeAlbums(batches[i], read[i], pool, true);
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
      if (pool.album_tracks.count(ids[round]) == 0 && wanted.size() < kAlbumsRead &&
          std::find(wanted.begin(), wanted.end(), ids[round]) == wanted.end()) {
        wanted.push_back(ids[round]);
      }
    }
    if (!any) break;
  }
  if (wanted.empty()) return;

  if (pool.album_batch.value_or(true)) {
    std::optional<Error> refused;
    auto batch = g.budget.Spend([&] {
      auto albums = spotify::GetAlbums(g.client, g.ctx, wanted);
      if (!albums) refused = albums.error();
      return albums;
    });
    if (batch) {
      pool.album_batch = true;
      TakeAlbums(wanted, std::optional(std::move(*batch)), pool, false);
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
    if (pages[i]) KeepAlbum(wanted[i], std::nullopt, pages[i]->items, pool);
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
