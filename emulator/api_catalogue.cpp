// The catalogue: albums, artists, tracks, search and recommendations.
#include <algorithm>
#include <set>

#include "emulator/api.hpp"
#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

// Looks up the path's id: 400 for a malformed id, 404 for an unknown one.
template <class T, class Finder>
std::variant<const T*, HttpReply> Lookup(const std::string& id, Finder find) {
  // The form is checked first, so `find` sees only well-formed ids. A pointer returned in the
  // variant is never null, and callers may dereference it once they have ruled out the HttpReply.
  if (!IsBase62Id(id)) return ApiError(400, "Invalid base62 id");
  const T* found = find(id);
  if (found == nullptr) return ApiError(404, "non existing id");
  return found;
}

// path_params[0] exists because Match yields one entry for each {} in the route's pattern. A
// handler that reads it must be registered under a pattern with at least one {}.
HttpReply GetAlbum(World& w, const HttpRequest& r) {
  auto a = Lookup<CatalogueAlbum>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindAlbum(id); });
  if (auto* error = std::get_if<HttpReply>(&a)) return *error;
  return JsonReply(200, FullAlbum(w, *std::get<const CatalogueAlbum*>(a)));
}

// The album is resolved before the paging parameters, so an unknown album answers 404 even when
// the limit is invalid too.
HttpReply GetAlbumTracks(World& w, const HttpRequest& r) {
  auto a = Lookup<CatalogueAlbum>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindAlbum(id); });
  if (auto* error = std::get_if<HttpReply>(&a)) return *error;
  const CatalogueAlbum& album = *std::get<const CatalogueAlbum*>(a);
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& pr = std::get<PageRequest>(page);
  const auto [begin, end] = Window(album.track_ids.size(), pr);
  Json items = Json::array();
  // The result of FindTrack is dereferenced directly, which relies on each id in track_ids naming
  // a track of the catalogue.
  for (std::size_t i = begin; i < end; ++i)
    items.push_back(SimplifiedTrack(w, *w.catalogue.FindTrack(album.track_ids[i])));
  return JsonReply(200, Paging(w, "albums/" + album.id + "/tracks", std::move(items), pr.limit, pr.offset,
                               static_cast<int>(album.track_ids.size())));
}

// GET albums?ids=, artists?ids=, tracks?ids=: unknown ids give null entries.
template <class Render>
HttpReply Several(const HttpRequest& r, std::size_t max, const std::string& key, Render render) {
  const auto ids = SplitComma(r.Param("ids").value_or(""));
  if (ids.empty()) return ApiError(400, "Missing required parameter: ids");
  if (ids.size() > max) return ApiError(400, "Too many ids requested");
  Json list = Json::array();
  // One malformed id refuses the whole request, while a well-formed id always adds an entry,
  // whatever `render` makes of it. The entries therefore keep the order of the ids, and a client
  // can match them by position.
  for (const auto& id : ids) {
    if (!IsBase62Id(id)) return ApiError(400, "Invalid base62 id");
    list.push_back(render(id));
  }
  return JsonReply(200, {{key, list}});
}

HttpReply GetArtist(World& w, const HttpRequest& r) {
  auto a = Lookup<CatalogueArtist>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindArtist(id); });
  if (auto* error = std::get_if<HttpReply>(&a)) return *error;
  return JsonReply(200, FullArtist(w, *std::get<const CatalogueArtist*>(a)));
}

// The groups are filtered first and the page is cut from what remains, so the offset and the total
// count only albums of the requested groups.
HttpReply GetArtistAlbums(World& w, const HttpRequest& r) {
  auto a = Lookup<CatalogueArtist>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindArtist(id); });
  if (auto* error = std::get_if<HttpReply>(&a)) return *error;
  const CatalogueArtist& artist = *std::get<const CatalogueArtist*>(a);
  // Personal applications may ask for at most 10 at a time (5 by default).
  auto page = w.business() ? ReadPage(r, 20, 50) : ReadPage(r, 5, 10);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& pr = std::get<PageRequest>(page);
  std::set<std::string> groups = {"album", "single", "compilation", "appears_on"};
  std::string extra;
  // A given include_groups replaces the default of all four groups, and a single unknown value
  // refuses the request.
  if (const auto q = r.Param("include_groups")) {
    groups.clear();
    for (const auto& g : SplitComma(*q)) {
      if (g != "album" && g != "single" && g != "compilation" && g != "appears_on") {
        return ApiError(400, "Invalid include_groups value: " + g);
      }
      groups.insert(g);
    }
    // Handed to Paging because an offset means something only together with the filter it was
    // counted under.
    extra = "&include_groups=" + *q;
  }
  std::vector<const CatalogueAlbum*> albums;
  for (const auto& id : artist.album_ids) {
    const CatalogueAlbum* album = w.catalogue.FindAlbum(id);
    // An album that credits the artist falls in the group of its own type. Any other album in the
    // artist's list counts as appears_on whatever its type, so a compilation that does not credit
    // the artist is found under appears_on and not under compilation.
    const bool own =
        std::find(album->artist_ids.begin(), album->artist_ids.end(), artist.id) != album->artist_ids.end();
    if (groups.count(own ? album->album_type : "appears_on") > 0) albums.push_back(album);
  }
  const auto [begin, end] = Window(albums.size(), pr);
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) items.push_back(SimplifiedAlbum(w, *albums[i], artist.id));
  return JsonReply(200, Paging(w, "artists/" + artist.id + "/albums", std::move(items), pr.limit, pr.offset,
                               static_cast<int>(albums.size()), extra));
}

// Scans all tracks and keeps catalogue order. The pointers refer to the elements of
// catalogue.tracks(), so they hold only while that list stays unchanged.
std::vector<const CatalogueTrack*> ArtistTracks(const World& w, const std::string& artist_id) {
  std::vector<const CatalogueTrack*> out;
  for (const auto& t : w.catalogue.tracks()) {
    if (std::find(t.artist_ids.begin(), t.artist_ids.end(), artist_id) != t.artist_ids.end()) out.push_back(&t);
  }
  return out;
}

HttpReply GetTopTracks(World& w, const HttpRequest& r) {
  auto a = Lookup<CatalogueArtist>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindArtist(id); });
  if (auto* error = std::get_if<HttpReply>(&a)) return *error;
  auto tracks = ArtistTracks(w, std::get<const CatalogueArtist*>(a)->id);
  // Stable, so tracks of equal popularity stay in catalogue order and the cut at ten below is the
  // same on each call.
  std::stable_sort(tracks.begin(), tracks.end(), [](auto* x, auto* y) { return x->popularity > y->popularity; });
  Json list = Json::array();
  for (std::size_t i = 0; i < tracks.size() && i < 10; ++i) list.push_back(FullTrack(w, *tracks[i]));
  return JsonReply(200, {{"tracks", list}});
}

HttpReply GetRelatedArtists(World& w, const HttpRequest& r) {
  auto a = Lookup<CatalogueArtist>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindArtist(id); });
  if (auto* error = std::get_if<HttpReply>(&a)) return *error;
  const CatalogueArtist& artist = *std::get<const CatalogueArtist*>(a);
  Json list = Json::array();
  for (const auto& other : w.catalogue.artists()) {
    // Ruling out an empty artist.genres here is what makes genres[0] below valid. Once 20 artists
    // are listed, the remaining ones are skipped.
    if (other.id == artist.id || other.genres.empty() || artist.genres.empty() || list.size() >= 20) continue;
    // Only the first genre of the requested artist counts, against all genres of the other. An
    // artist with {rock, pop} gets one with {indie, rock} as related, but not the other way round,
    // since indie is missing from the first.
    if (std::find(other.genres.begin(), other.genres.end(), artist.genres[0]) != other.genres.end()) {
      list.push_back(FullArtist(w, other));
    }
  }
  return JsonReply(200, {{"artists", list}});
}

HttpReply GetTrack(World& w, const HttpRequest& r) {
  auto t = Lookup<CatalogueTrack>(r.path_params[0], [&](const std::string& id) { return w.catalogue.FindTrack(id); });
  if (auto* error = std::get_if<HttpReply>(&t)) return *error;
  return JsonReply(200, FullTrack(w, *std::get<const CatalogueTrack*>(t)));
}

// --- Search -------------------------------------------------------------------------------------

struct Query {
  std::vector<std::string> words;                  // free text, lower case
  // A multimap keeps repeated filters, and FieldsMatch wants each of them to hold: artist:a
  // artist:b finds only items whose artist text contains both.
  std::multimap<std::string, std::string> fields;  // artist:, album:, track:, genre:, year:
};

// Reads one word, quoted phrase or field filter per round. The text artist:"blue moon"
// year:1990-1995 Love gives the fields artist = "blue moon" and year = "1990-1995" and the single
// word "love".
Query ParseSearch(const std::string& q) {
  Query out;
  std::size_t i = 0;
  while (i < q.size()) {
    while (i < q.size() && q[i] == ' ') ++i;
    if (i >= q.size()) break;
    std::string field;
    std::size_t colon = q.find(':', i);
    std::size_t space = q.find(' ', i);
    std::size_t quote = q.find('"', i);
    // A colon starts a field only when it comes before the next space and the next quote. In "love
    // artist:x" the colon is at 11 and the space at 4, so "love" is read as a plain word first. A
    // missing space or quote is npos, the largest value, and so never blocks the colon.
    if (colon != std::string::npos && colon < std::min(space, quote)) {
      field = ToLower(q.substr(i, colon - i));
      i = colon + 1;
    }
    std::string value;
    if (i < q.size() && q[i] == '"') {
      // A phrase without a closing quote runs to the end of the query.
      const std::size_t close = q.find('"', i + 1);
      value = q.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? q.size() : close + 1;
    } else {
      // After a colon that ends the query, `i` equals q.size(). Both find and substr accept that
      // position, and the value comes out empty.
      const std::size_t end = q.find(' ', i);
      value = q.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? q.size() : end;
    }
    value = ToLower(value);
    // In "artist: foo" the space right after the colon leaves the filter without a value, so the
    // filter is dropped and foo becomes a free word in the next round.
    if (value.empty()) continue;
    if (field.empty()) {
      out.words.push_back(value);
    } else {
      out.fields.emplace(field, value);
    }
  }
  return out;
}

// Finds parts of words too: "art" is contained in "heart". Both sides must already be in lower
// case; ParseSearch sees to that for the needle.
bool Contains(const std::string& haystack_lower, const std::string& needle) {
  return haystack_lower.find(needle) != std::string::npos;
}

// The space after each name keeps neighbours apart: "Ann" and "Otto" give "ann otto ", in which
// "nno" is not found. Each id must name a catalogue artist, since the lookup is dereferenced
// directly.
std::string Names(const World& w, const std::vector<std::string>& artist_ids) {
  std::string out;
  for (const auto& id : artist_ids) out += ToLower(w.catalogue.FindArtist(id)->name) + " ";
  return out;
}

// The range "1990-1995" accepts the date "1992-05-01", as 1992 lies between the two, ends
// included. Without a dash, both ends are the same year. Text that does not start with a number
// reads as 0.
bool YearMatches(const std::string& range, const std::string& date) {
  const int year = std::atoi(date.substr(0, 4).c_str());
  const auto dash = range.find('-');
  const int from = std::atoi(range.substr(0, dash).c_str());
  const int to = dash == std::string::npos ? from : std::atoi(range.substr(dash + 1).c_str());
  return year >= from && year <= to;
}

// Whether the field filters that apply to a kind hold; unknown filters match nothing.
template <class Lookup>
bool FieldsMatch(const Query& q, Lookup value_of) {
  for (const auto& [field, value] : q.fields) {
    const std::optional<std::string> text = value_of(field);
    if (!text) continue;  // a filter this kind does not have is ignored
    // A year is compared as a number against a range; the other fields are matched as substrings
    // of the text that `value_of` supplies.
    if (field == "year" ? !YearMatches(value, *text) : !Contains(*text, value)) return false;
  }
  return true;
}

// The words may occur in any order and place. Without free words the result is true, so a query
// made only of filters is decided by FieldsMatch alone.
bool WordsMatch(const Query& q, const std::string& text) {
  return std::all_of(q.words.begin(), q.words.end(), [&](const std::string& word) { return Contains(text, word); });
}

std::string Genres(const CatalogueArtist& a) {
  std::string out;
  for (const auto& g : a.genres) out += g + " ";
  return out;
}

// Goes through all candidates of one kind, even beyond the requested page, because the total has
// to count each match.
Json SearchKind(World& w, const std::string& kind, const Query& q, const PageRequest& pr, const std::string& raw_q) {
  Json items = Json::array();
  int total = 0;
  // Numbers the matches from 0 and calls `render` only for those on the page. With offset 5 and
  // limit 5, matches 5 to 9 are rendered and the others are just counted, which saves building
  // JSON that would be thrown away.
  auto take = [&](auto render) {
    if (total >= pr.offset && total < pr.offset + pr.limit) items.push_back(render());
    ++total;
  };
  const auto& cat = w.catalogue;
  if (kind == "track") {
    // The most popular first: the catalogue keeps its tracks in that order beside their texts.
    for (const std::size_t i : cat.tracks_by_popularity()) {
      const CatalogueTrack& t = cat.tracks()[i];
      // The same index is used for tracks() and track_texts(), so the two lists must stay
      // parallel.
      const TrackSearchText& text = cat.track_texts()[i];
      const bool ok =
          WordsMatch(q, text.all) && FieldsMatch(q, [&](const std::string& f) -> std::optional<std::string> {
            if (f == "artist") return text.artists;
            if (f == "album") return text.album;
            if (f == "track") return text.name;
            // The full date is returned; YearMatches reads its first four characters.
            if (f == "year") return cat.FindAlbum(t.album_id)->release_date;
            if (f == "isrc") return ToLower(t.isrc);
            if (f == "genre") return text.genres;
            return std::nullopt;
          });
      if (ok) take([&] { return FullTrack(w, t); });
    }
  } else if (kind == "album") {
    for (const auto& a : cat.albums()) {
      // Built once per album, as both the free words and the artist filter look at it.
      const std::string artists = Names(w, a.artist_ids);
      const bool ok = WordsMatch(q, ToLower(a.name) + " " + artists) &&
                      FieldsMatch(q, [&](const std::string& f) -> std::optional<std::string> {
                        if (f == "artist") return artists;
                        if (f == "album") return ToLower(a.name);
                        if (f == "year") return a.release_date;
                        if (f == "upc") return a.upc;
                        return std::nullopt;
                      });
      if (ok) take([&] { return SimplifiedAlbum(w, a); });
    }
  } else if (kind == "artist") {
    for (const auto& a : cat.artists()) {
      // Free words see only the artist's name here; a genre can be reached only through the genre
      // filter.
      const bool ok =
          WordsMatch(q, ToLower(a.name)) && FieldsMatch(q, [&](const std::string& f) -> std::optional<std::string> {
            if (f == "artist") return ToLower(a.name);
            if (f == "genre") return Genres(a);
            return std::nullopt;
          });
      if (ok) take([&] { return FullArtist(w, a); });
    }
  } else if (kind == "playlist") {
    for (const auto& [id, p] : w.playlists) {
      // Skipped before counting, so private playlists do not show up in the total either.
      if (!p.is_public) continue;
      // No field filter applies to playlists, so filters are passed over and only the free words
      // narrow the result. A query of filters alone matches all public playlists.
      const bool ok = WordsMatch(q, ToLower(p.name + " " + p.description)) &&
                      FieldsMatch(q, [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
      // Spotify's own playlists come back as null entries for a personal application.
      if (ok) take([&] { return !w.business() && w.SpotifyOwned(p) ? Json(nullptr) : SimplifiedPlaylist(w, p); });
    }
  }
  // The accepted kinds without a branch above, such as "show", arrive here with no items and a
  // total of 0.
  return Paging(w, "search", std::move(items), pr.limit, pr.offset, total,
                "&query=" + UrlEncode(raw_q) + "&type=" + kind);
}

HttpReply Search(World& w, const HttpRequest& r) {
  const std::string q = r.Param("q").value_or("");
  if (q.find_first_not_of(' ') == std::string::npos) return ApiError(400, "No search query");
  const auto types = SplitComma(r.Param("type").value_or(""));
  if (types.empty()) return ApiError(400, "Missing parameter type");
  static const std::vector<std::string> kKinds = {"album", "artist",  "playlist", "track",
                                                  "show",  "episode", "audiobook"};
  // All types are checked before the first search runs, so one bad type gives an error and not a
  // partial result.
  for (const auto& t : types) {
    if (std::find(kKinds.begin(), kKinds.end(), t) == kKinds.end()) return ApiError(400, "Bad search type field " + t);
  }
  // One limit and offset serve all requested kinds, and each kind applies them to its own list of
  // matches. Offsets above 1000 are refused.
  auto page = w.business() ? ReadPage(r, 20, 50, 1000) : ReadPage(r, 5, 10, 1000);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& pr = std::get<PageRequest>(page);
  const Query query = ParseSearch(q);
  Json out = Json::object();
  // The key is the plural of the kind: "album" becomes "albums". Naming a type twice just writes
  // the same key again.
  for (const auto& t : types) out[t + "s"] = SearchKind(w, t, query, pr, q);
  return JsonReply(200, out);
}

// --- Recommendations -----------------------------------------------------------------------------

HttpReply AvailableGenres(World& w, const HttpRequest&) { return JsonReply(200, {{"genres", w.catalogue.genres()}}); }

// Collects genres and artists from the seeds, gathers a pool of tracks around them, ranks the pool
// by a hash and returns the first `limit` tracks. No random source is involved.
HttpReply Recommendations(World& w, const HttpRequest& r) {
  const auto artists = SplitComma(r.Param("seed_artists").value_or(""));
  const auto tracks = SplitComma(r.Param("seed_tracks").value_or(""));
  const auto genres = SplitComma(r.Param("seed_genres").value_or(""));
  // The three lists share one allowance: two artists, two tracks and one genre make five, and one
  // more seed of any type is refused.
  const std::size_t seeds = artists.size() + tracks.size() + genres.size();
  if (seeds == 0 || seeds > 5) return ApiError(400, "invalid request");
  int limit = 20;
  if (const auto l = r.Param("limit")) {
    const auto v = ParseInteger(*l);
    if (!v || *v < 1 || *v > 100) return ApiError(400, "Invalid limit");
    limit = static_cast<int>(*v);
  }
  const auto& cat = w.catalogue;
  const auto& all_genres = cat.genres();
  std::set<std::string> pool_genres;
  // Starts with the seed artists and grows below by the artists of the seed tracks, so both widen
  // the pool and rank as close.
  std::set<std::string> seed_artists(artists.begin(), artists.end());
  std::set<std::string> seed_tracks(tracks.begin(), tracks.end());
  // Returns false for a genre the catalogue does not list. That refuses a genre the client named,
  // but is ignored for genres that come from an artist.
  auto add_genre = [&](const std::string& g) {
    if (std::find(all_genres.begin(), all_genres.end(), g) == all_genres.end()) return false;
    // A genre and its neighbours: pools of different seeds overlap without being equal.
    pool_genres.insert(g);
    for (const auto& near : cat.Neighbours(g)) pool_genres.insert(near);
    return true;
  };
  Json seed_list = Json::array();
  // The sizes start at 0 because the pool does not exist yet; the loop at the end of the handler
  // fills them in.
  auto seed_entry = [&](const std::string& id, const std::string& type, Json href) {
    seed_list.push_back({{"afterFilteringSize", 0},
                         {"afterRelinkingSize", 0},
                         {"href", href},
                         {"id", id},
                         {"initialPoolSize", 0},
                         {"type", type}});
  };
  for (const auto& id : artists) {
    // The form is checked before the lookup, and a malformed id gets the same answer as an unknown
    // one.
    const auto* a = IsBase62Id(id) ? cat.FindArtist(id) : nullptr;
    if (a == nullptr) return ApiError(400, "invalid request");
    for (const auto& g : a->genres) add_genre(g);
    seed_entry(id, "artist", Href(w, "artists/" + id));
  }
  for (const auto& id : tracks) {
    const auto* t = IsBase62Id(id) ? cat.FindTrack(id) : nullptr;
    if (t == nullptr) return ApiError(400, "invalid request");
    for (const auto& artist : t->artist_ids) {
      seed_artists.insert(artist);
      for (const auto& g : cat.FindArtist(artist)->genres) add_genre(g);
    }
    seed_entry(id, "track", Href(w, "tracks/" + id));
  }
  for (const auto& g : genres) {
    if (!add_genre(g)) return ApiError(400, "invalid request");
    seed_entry(g, "genre", nullptr);
  }

  // The pool: tracks of artists in those genres and of the seed artists, minus the seed tracks.
  std::vector<const CatalogueTrack*> pool;
  for (const auto& t : cat.tracks()) {
    if (seed_tracks.count(t.id) > 0) continue;
    bool in = false;
    // One matching artist is enough. `in` is only ever raised, so a later artist without a match
    // cannot take the track out again.
    for (const auto& artist : t.artist_ids) {
      if (seed_artists.count(artist) > 0) in = true;
      for (const auto& g : cat.FindArtist(artist)->genres) in = in || pool_genres.count(g) > 0;
    }
    if (in) pool.push_back(&t);
  }
  // Deterministic for the same seeds in any order: rank by a hash of the sorted seeds and the id.
  std::vector<std::string> key_parts = artists;
  key_parts.insert(key_parts.end(), tracks.begin(), tracks.end());
  key_parts.insert(key_parts.end(), genres.begin(), genres.end());
  std::sort(key_parts.begin(), key_parts.end());
  // The limit is not part of the key, so with unchanged seeds a limit of 10 returns the first ten
  // tracks of what a limit of 20 returns.
  const std::uint64_t key = StableHash(JoinComma(key_parts));
  std::vector<std::pair<std::uint64_t, const CatalogueTrack*>> ranked;
  for (const auto* t : pool) {
    // Tracks of the seed artists rank higher, as a radio of a song stays near it.
    const bool close = std::any_of(t->artist_ids.begin(), t->artist_ids.end(),
                                   [&](const std::string& a) { return seed_artists.count(a) > 0; });
    // Lower values rank first. The shift by 3 divides by eight, so 800 becomes 100 and close
    // tracks tend to lead, though another track whose hash is small enough can still come before
    // them.
    ranked.emplace_back(StableHash(t->id, key) >> (close ? 3 : 0), t);
  }
  std::sort(ranked.begin(), ranked.end());
  Json list = Json::array();
  for (std::size_t i = 0; i < ranked.size() && static_cast<int>(i) < limit; ++i)
    list.push_back(FullTrack(w, *ranked[i].second));
  // All seeds report the same number, since they feed a single pool.
  for (auto& s : seed_list) {
    const int size = static_cast<int>(pool.size());
    s["initialPoolSize"] = size;
    s["afterFilteringSize"] = size;
    s["afterRelinkingSize"] = size;
  }
  return JsonReply(200, {{"seeds", seed_list}, {"tracks", list}});
}

}  // namespace

// No two patterns here match the same path, so the order of the entries does not matter. The scope
// lists are empty, which means any valid token will do; access differs only by availability.
void AddCatalogueRoutes(std::vector<Route>& routes) {
  const auto b = Availability::Business;
  const auto gone = Availability::BusinessOrGone;
  routes.push_back({"GET", "albums/{}", GetAlbum, {}});
  routes.push_back({"GET", "albums/{}/tracks", GetAlbumTracks, {}});
  routes.push_back({"GET",
                    "albums",
                    [](World& w, const HttpRequest& r) {
                      return Several(r, 20, "albums", [&](const std::string& id) {
                        const auto* a = w.catalogue.FindAlbum(id);
                        // Json(nullptr) is the null entry for an unknown id, and it gives both
                        // branches of the conditional the same type.
                        return a == nullptr ? Json(nullptr) : FullAlbum(w, *a);
                      });
                    },
                    {}});
  routes.push_back({"GET", "artists/{}", GetArtist, {}});
  routes.push_back({"GET",
                    "artists",
                    [](World& w, const HttpRequest& r) {
                      return Several(r, 50, "artists", [&](const std::string& id) {
                        const auto* a = w.catalogue.FindArtist(id);
                        return a == nullptr ? Json(nullptr) : FullArtist(w, *a);
                      });
                    },
                    {}});
  routes.push_back({"GET", "artists/{}/albums", GetArtistAlbums, {}});
  routes.push_back({"GET", "artists/{}/top-tracks", GetTopTracks, {}, b});
  routes.push_back({"GET", "artists/{}/related-artists", GetRelatedArtists, {}, gone});
  routes.push_back({"GET", "tracks/{}", GetTrack, {}});
  routes.push_back({"GET",
                    "tracks",
                    [](World& w, const HttpRequest& r) {
                      return Several(r, 50, "tracks", [&](const std::string& id) {
                        const auto* t = w.catalogue.FindTrack(id);
                        return t == nullptr ? Json(nullptr) : FullTrack(w, *t);
                      });
                    },
                    {},
                    b});
  routes.push_back({"GET", "search", Search, {}});
  routes.push_back({"GET", "recommendations", Recommendations, {}, gone});
  routes.push_back({"GET", "recommendations/available-genre-seeds", AvailableGenres, {}, gone});
}

}  // namespace melko::emulator
