// World files: a catalogue read from JSON in place of the generated one, and the generated
// one written out in the same form. The format is described in README.md ("World files").
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "emulator/catalogue.hpp"
#include "emulator/random.hpp"

namespace melko::emulator {
namespace {

using Json = nlohmann::json;

// What is wrong and where ("artists[3].genres[0]"); thrown inside the reader and turned into
// an Error at its edge, so that every check is one line.
struct Invalid {
  // Path from the root of the world to the faulty value. It is empty for the root itself, and
  // FromJson() then leaves this part out of the message.
  std::string where;
  std::string what;
};

// Being noreturn lets functions with a result, such as DatePrecision() and Item(), end in a Fail()
// with no return after it.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw Invalid{where, what}; }

// An empty path stands for the root, so its members read "genres" and not ".genres". Calls nest:
// At(At("artists", 3), "genres") gives "artists[3].genres".
std::string At(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }
std::string At(const std::string& where, std::size_t i) { return where + "[" + std::to_string(i) + "]"; }

const char* KindOf(const Json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a text";
  if (j.is_array()) return "an array";
  return "an object";
}

// An object whose members are all among `known`.
void ExpectObject(const Json& j, const std::string& where, std::initializer_list<const char*> known) {
  // Unknown members are errors, so a misspelt optional member is reported instead of quietly
  // giving way to its default. A reader for a new member has to add the name to the list its
  // caller passes here.
  if (!j.is_object()) Fail(where, std::string("expected an object, found ") + KindOf(j));
  for (const auto& [key, value] : j.items()) {
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) {
      Fail(where, "unknown member \"" + key + "\"");
    }
  }
}

// Returns a reference into `obj`, or to a static empty array when an optional member is absent, so
// callers can loop over the result without asking whether it was there. The static is needed
// because the reference outlives the call. A member that is present but null is not absent: it
// fails as the wrong kind.
const Json& Array(const Json& obj, const char* key, const std::string& where, bool required) {
  static const Json kEmpty = Json::array();
  if (!obj.contains(key)) {
    if (required) Fail(where, std::string("missing member \"") + key + "\"");
    return kEmpty;
  }
  // The const operator[] must not be used with a missing key, so the contains() test has to come
  // first, here and in the readers below.
  const Json& j = obj[key];
  if (!j.is_array()) Fail(At(where, key), std::string("expected an array, found ") + KindOf(j));
  return j;
}

// A `fallback` of nullopt makes the member required, while "" makes it optional with an empty
// default. The fallback is returned as it is; `non_empty` applies only to a text found in the
// file.
std::string Text(const Json& obj, const char* key, const std::string& where, const std::optional<std::string>& fallback,
                 bool non_empty = false) {
  if (!obj.contains(key)) {
    if (!fallback) Fail(where, std::string("missing member \"") + key + "\"");
    return *fallback;
  }
  const Json& j = obj[key];
  if (!j.is_string()) Fail(At(where, key), std::string("expected a text, found ") + KindOf(j));
  std::string s = j.get<std::string>();
  if (non_empty && s.empty()) Fail(At(where, key), "must not be empty");
  return s;
}

// Both bounds are inclusive and the fallback is not checked against them. A number written with a
// fraction, such as 5.0, is refused because the parser holds it as a floating-point value.
int Integer(const Json& obj, const char* key, const std::string& where, int fallback, long long lo, long long hi) {
  if (!obj.contains(key)) return fallback;
  const Json& j = obj[key];
  if (!j.is_number_integer()) Fail(At(where, key), std::string("expected an integer, found ") + KindOf(j));
  const long long v = j.get<long long>();
  // The range is checked on the wide value, before the cast. With a bound of 2000000000,
  // 4294967297 is refused here, where narrowing it to a 32-bit int first would have turned it into
  // 1.
  if (v < lo || v > hi)
    Fail(At(where, key), std::to_string(v) + " is outside " + std::to_string(lo) + "–" + std::to_string(hi));
  return static_cast<int>(v);
}

bool Boolean(const Json& obj, const char* key, const std::string& where) {
  if (!obj.contains(key)) return false;
  if (!obj[key].is_boolean()) Fail(At(where, key), std::string("expected true or false, found ") + KindOf(obj[key]));
  return obj[key].get<bool>();
}

// "1994", "1994-05" or "1994-05-17", and its precision.
std::string DatePrecision(const std::string& date, const std::string& where) {
  // The shape alone decides: length, digits and hyphens. Each test below compares the length
  // first, which keeps date[4] and date[7] within the text.
  auto digits = [&](std::size_t from, std::size_t n) {
    return date.size() >= from + n &&
           std::all_of(date.begin() + static_cast<long>(from), date.begin() + static_cast<long>(from + n),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (date.size() == 4 && digits(0, 4)) return "year";
  if (date.size() == 7 && digits(0, 4) && date[4] == '-' && digits(5, 2)) return "month";
  if (date.size() == 10 && digits(0, 4) && date[4] == '-' && digits(5, 2) && date[7] == '-' && digits(8, 2))
    return "day";
  Fail(where, "\"" + date + "\" is not a date (1994, 1994-05 or 1994-05-17)");
}

// Fills the caller's Parts from one world, stopping at the first fault by throwing Invalid. The
// Parts may then be half filled and must be dropped, as FromJson() does. The id sets grow during
// the reading, so a reader serves one world only.
class WorldReader {
 public:
  explicit WorldReader(Catalogue::Parts& parts) : c_(parts) {}

  void Read(const Json& world) {
    // The order of the steps matters. Artists are checked against the genres, albums and tracks
    // against the artists, and playlist items against the tracks, so each list must be complete
    // before the next is read. Discographies come last because they need every album and track.
    ExpectObject(world, "", {"genres", "artists", "albums", "playlists"});
    ReadGenres(Array(world, "genres", "", true));
    ReadArtists(Array(world, "artists", "", true));
    ReadAlbums(Array(world, "albums", "", true));
    ReadPlaylists(Array(world, "playlists", "", false));
    LinkDiscographies();
  }

 private:
  // Reads the id of a new thing and claims it. Artists, albums, tracks and playlists share one
  // set, so an album with the id of an artist is refused too.
  std::string NewId(const Json& obj, const std::string& where) {
    const std::string id = Text(obj, "id", where, std::nullopt);
    if (!IsBase62Id(id)) Fail(At(where, "id"), "\"" + id + "\" is not a 22-character base-62 id");
    if (!ids_.insert(id).second) Fail(At(where, "id"), "\"" + id + "\" is used twice");
    return id;
  }

  void ReadGenres(const Json& genres) {
    // Pairs are gathered first and resolved after the loop, so that a genre may name a neighbour
    // listed further down.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < genres.size(); ++i) {
      const std::string where = At("genres", i);
      ExpectObject(genres[i], where, {"name", "neighbours"});
      const std::string name = Text(genres[i], "name", where, std::nullopt, true);
      if (c_.neighbours.count(name) > 0) Fail(At(where, "name"), "genre \"" + name + "\" is listed twice");
      c_.genres.push_back(name);
      // Creates an empty entry even for a genre without neighbours. The keys of this map are the
      // set of known genres, which the duplicate test above and ReadArtists() look up.
      c_.neighbours[name];
      const Json& near = Array(genres[i], "neighbours", where, false);
      for (std::size_t n = 0; n < near.size(); ++n) {
        if (!near[n].is_string())
          Fail(At(At(where, "neighbours"), n), std::string("expected a text, found ") + KindOf(near[n]));
        pairs.emplace_back(name, near[n].get<std::string>());
      }
    }
    // Neighbourhood goes both ways: naming it on one side is enough. The neighbours a genre
    // names come first, in its order, then those that name it.
    auto link = [&](const std::string& x, const std::string& y) {
      // The search keeps an entry single when two genres name each other, or when one names the
      // same neighbour twice.
      auto& list = c_.neighbours[x];
      if (std::find(list.begin(), list.end(), y) == list.end()) list.push_back(y);
    };
    for (const auto& [a, b] : pairs) {
      // Must come before the second loop, where link(b, a) would create an entry for an unknown
      // `b` and so make it a known genre.
      if (c_.neighbours.count(b) == 0) Fail("genres", "\"" + a + "\" has an unknown neighbour \"" + b + "\"");
      if (a == b) Fail("genres", "\"" + a + "\" is its own neighbour");
      link(a, b);
    }
    // Runs only after the loop above has placed all named neighbours. If A names B, B names C and
    // C names A, the first loop gives A [B], B [C] and C [A], and this one extends them to A [B,
    // C], B [C, A] and C [A, B]. Linking both ways in one loop would put A before C in B's list.
    for (const auto& [a, b] : pairs) link(b, a);
  }

  void ReadArtists(const Json& artists) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < artists.size(); ++i) {
      const std::string where = At("artists", i);
      const Json& j = artists[i];
      ExpectObject(j, where, {"id", "name", "genres", "followers", "popularity"});
      CatalogueArtist a;
      a.id = NewId(j, where);
      a.name = Text(j, "name", where, std::nullopt, true);
      const Json& genres = Array(j, "genres", where, false);
      for (std::size_t g = 0; g < genres.size(); ++g) {
        const std::string at = At(At(where, "genres"), g);
        if (!genres[g].is_string()) Fail(at, std::string("expected a text, found ") + KindOf(genres[g]));
        const std::string genre = genres[g].get<std::string>();
        if (c_.neighbours.count(genre) == 0) Fail(at, "unknown genre \"" + genre + "\"");
        a.genres.push_back(genre);
      }
      a.followers = Integer(j, "followers", where, 0, 0, 2000000000);
      a.popularity = Integer(j, "popularity", where, 50, 0, 100);
      // Taken before the push_back, the size is the position this artist is about to get. The id
      // must also be copied out before the artist is moved from.
      artist_index_[a.id] = c_.artists.size();
      c_.artists.push_back(std::move(a));
    }
    if (c_.artists.empty()) Fail("artists", "a world needs at least one artist");
  }

  // Albums pass an empty fallback, which makes the member required; tracks pass their album's
  // artists and inherit them when they name none. An empty array is an error in both cases and
  // does not mean "inherit".
  std::vector<std::string> ArtistIds(const Json& obj, const std::string& where,
                                     const std::vector<std::string>& fallback) {
    if (!obj.contains("artists")) {
      if (fallback.empty()) Fail(where, "missing member \"artists\"");
      return fallback;
    }
    const Json& list = Array(obj, "artists", where, true);
    if (list.empty()) Fail(At(where, "artists"), "must name at least one artist");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = At(At(where, "artists"), i);
      if (!list[i].is_string()) Fail(at, std::string("expected an artist id, found ") + KindOf(list[i]));
      const std::string id = list[i].get<std::string>();
      if (artist_index_.count(id) == 0) Fail(at, "unknown artist \"" + id + "\"");
      out.push_back(id);
    }
    return out;
  }

  void ReadAlbums(const Json& albums) {
    for (std::size_t i = 0; i < albums.size(); ++i) {
      const std::string where = At("albums", i);
      const Json& j = albums[i];
      ExpectObject(j, where,
                   {"id", "name", "artists", "album_type", "release_date", "label", "upc", "popularity", "tracks"});
      CatalogueAlbum a;
      a.id = NewId(j, where);
      a.name = Text(j, "name", where, std::nullopt, true);
      a.artist_ids = ArtistIds(j, where, {});
      a.album_type = Text(j, "album_type", where, "album");
      if (a.album_type != "album" && a.album_type != "single" && a.album_type != "compilation") {
        Fail(At(where, "album_type"), "\"" + a.album_type + "\" is not album, single or compilation");
      }
      a.release_date = Text(j, "release_date", where, "2000-01-01");
      // The precision is worked out from the text and is not a member of its own. An album without
      // a date gets 2000-01-01 and so the precision "day".
      a.release_date_precision = DatePrecision(a.release_date, At(where, "release_date"));
      a.label = Text(j, "label", where, "");
      a.upc = Text(j, "upc", where, "");
      a.popularity = Integer(j, "popularity", where, 50, 0, 100);
      const Json& tracks = Array(j, "tracks", where, true);
      // Together with the check after the loop, this means that a world that loads has at least
      // one track.
      if (tracks.empty()) Fail(At(where, "tracks"), "an album needs at least one track");
      for (std::size_t t = 0; t < tracks.size(); ++t) {
        const std::string at = At(At(where, "tracks"), t);
        const Json& tj = tracks[t];
        ExpectObject(tj, at, {"id", "name", "artists", "duration_ms", "explicit", "popularity", "isrc"});
        CatalogueTrack track;
        track.id = NewId(tj, at);
        track.name = Text(tj, "name", at, std::nullopt, true);
        track.album_id = a.id;
        track.artist_ids = ArtistIds(tj, at, a.artist_ids);
        // From one millisecond to a whole day, 86400000 ms, which still fits a 32-bit int. Zero is
        // refused; an absent member means 200000 ms.
        track.duration_ms = Integer(tj, "duration_ms", at, 200000, 1, 24 * 3600 * 1000);
        // The number is the place in the array, counted from 1, so reordering the tracks in the
        // file renumbers them. A "track_number" member would be refused as unknown.
        track.track_number = static_cast<int>(t) + 1;
        track.is_explicit = Boolean(tj, "explicit", at);
        track.popularity = Integer(tj, "popularity", at, 50, 0, 100);
        track.isrc = Text(tj, "isrc", at, "");
        // Both copies of the id are taken before the track is moved into the catalogue. The album
        // refers to its tracks by id only.
        a.track_ids.push_back(track.id);
        tracks_.insert(track.id);
        c_.tracks.push_back(std::move(track));
      }
      c_.albums.push_back(std::move(a));
    }
    if (c_.albums.empty()) Fail("albums", "a world needs at least one album");
  }

  // Turns one entry of a playlist into the URI that is stored. It relies on all albums having been
  // read, both to look tracks up and to keep an invented id clear of the real ones.
  std::string Item(const Json& j, const std::string& where, const std::string& playlist_id, std::size_t position) {
    if (j.is_null()) {
      // A track no longer available: an id the catalogue does not hold, the same every time.
      Random r(StableHash(playlist_id + "#" + std::to_string(position)));
      std::string id;
      // Draws again while the id belongs to something already read; a match with a real track
      // would bring the missing one back to life.
      do id = r.Base62(22);
      while (ids_.count(id) > 0);
      return "spotify:track:" + id;
    }
    if (!j.is_string()) Fail(where, std::string("expected an item URI or null, found ") + KindOf(j));
    const std::string uri = j.get<std::string>();
    // rfind() with position 0 only matches at the start, so this tests for a prefix. The prefix
    // has 14 characters, and what follows is the id.
    if (uri.rfind("spotify:track:", 0) == 0) {
      if (tracks_.count(uri.substr(14)) == 0)
        Fail(where, "unknown track \"" + uri + "\" (null stands for one no longer available)");
      return uri;
    }
    // The catalogue holds no episodes, so only the form of the id is checked, after a prefix of 16
    // characters. Local items are kept whatever follows their prefix.
    if (uri.rfind("spotify:episode:", 0) == 0 && IsBase62Id(uri.substr(16))) return uri;
    if (uri.rfind("spotify:local:", 0) == 0) return uri;
    Fail(where, "\"" + uri + "\" is not a playlist item (spotify:track:, spotify:episode:, spotify:local: or null)");
  }

  void ReadPlaylists(const Json& playlists) {
    for (std::size_t i = 0; i < playlists.size(); ++i) {
      const std::string where = At("playlists", i);
      const Json& j = playlists[i];
      ExpectObject(j, where, {"id", "name", "description", "owner", "followers", "items"});
      CataloguePlaylist p;
      p.id = NewId(j, where);
      p.name = Text(j, "name", where, std::nullopt, true);
      p.description = Text(j, "description", where, "");
      // The owner is required and is looked for by hand, because it is an object and the helpers
      // above fetch arrays and plain values. ExpectObject() then refuses an owner of any other
      // kind.
      if (!j.contains("owner")) Fail(where, "missing member \"owner\"");
      ExpectObject(j["owner"], At(where, "owner"), {"id", "display_name"});
      p.owner_id = Text(j["owner"], "id", At(where, "owner"), std::nullopt, true);
      // An owner without a display name is shown under the id.
      p.owner_name = Text(j["owner"], "display_name", At(where, "owner"), p.owner_id);
      p.followers = Integer(j, "followers", where, 0, 0, 2000000000);
      // The list must be present but may be empty, unlike the tracks of an album.
      const Json& items = Array(j, "items", where, true);
      for (std::size_t n = 0; n < items.size(); ++n)
        p.item_uris.push_back(Item(items[n], At(At(where, "items"), n), p.id, n));
      c_.playlists.push_back(std::move(p));
    }
  }

  // Each artist's albums: its own, newest first, then those it appears on.
  void LinkDiscographies() {
    // Sorts positions and not the albums themselves, so the catalogue keeps the order of the file.
    std::vector<std::size_t> order(c_.albums.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      // Dates compare as text, which is also their order in time because the parts run from year
      // to day with fixed widths. A shorter date sorts as older: 2001, 1994-05-17, 1994 is newest
      // first. The stable sort keeps albums of the same date in file order.
      return c_.albums[a].release_date > c_.albums[b].release_date;
    });
    std::map<std::string, std::size_t> track_at;
    for (std::size_t t = 0; t < c_.tracks.size(); ++t) track_at[c_.tracks[t].id] = t;
    for (std::size_t i : order) {
      for (const auto& id : c_.albums[i].artist_ids) c_.artists[artist_index_[id]].album_ids.push_back(c_.albums[i].id);
    }
    // A separate pass, so that appearances follow all of an artist's own albums; these come in
    // file order, not by date. `seen` starts with the album's own artists, who have it already,
    // and then lets each guest in once: a guest on three tracks of an album gets it a single time.
    for (const auto& album : c_.albums) {
      std::set<std::string> seen(album.artist_ids.begin(), album.artist_ids.end());
      for (const auto& t : album.track_ids) {
        for (const auto& id : c_.tracks[track_at[t]].artist_ids) {
          if (seen.insert(id).second) c_.artists[artist_index_[id]].album_ids.push_back(album.id);
        }
      }
    }
  }

  Catalogue::Parts& c_;
  // The ids of every kind of thing read so far. Ids invented for unavailable tracks are not added.
  std::set<std::string> ids_;
  // Track ids alone, so that an item such as "spotify:track:" followed by an artist's id is
  // refused.
  std::set<std::string> tracks_;
  // Artist id to position in c_.artists. Positions stay right as the vector grows, since artists
  // are only appended, where pointers would not.
  std::map<std::string, std::size_t> artist_index_;
};

}  // namespace

// The edge where Invalid becomes an Error. `origin` opens the message, as in: world.json:
// artists[3].genres[0]: unknown genre "x". The Parts are local, so a failed reading leaves nothing
// behind.
Result<Catalogue> Catalogue::FromJson(const nlohmann::json& world, const std::string& origin) {
  Parts parts;
  try {
    WorldReader(parts).Read(world);
  } catch (const Invalid& e) {
    return Error(origin + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what);
  }
  return Catalogue(std::move(parts));
}

Result<Catalogue> Catalogue::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error(path + ": cannot be read");
  std::ostringstream text;
  // An empty file adds no text here and is then reported by the parser as not being JSON, not as
  // unreadable.
  text << in.rdbuf();
  if (in.bad()) return Error(path + ": cannot be read");
  Json world;
  try {
    world = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    return Error(path + ": not JSON: " + e.what());
  }
  return FromJson(world, path);
}

// Member names must match the lists given to ExpectObject() above, or the result would be refused
// on loading. Track numbers, date precision and discographies are left out because the reader
// works them out again.
nlohmann::json Catalogue::ToJson() const {
  // Starts as an array and not as a default value, which would be null: an empty list must be
  // written as [], the only form Array() accepts.
  Json genres = Json::array();
  for (const auto& g : genres_) genres.push_back({{"name", g}, {"neighbours", Neighbours(g)}});
  Json artists = Json::array();
  for (const auto& a : artists_) {
    artists.push_back({{"id", a.id},
                       {"name", a.name},
                       {"genres", a.genres},
                       {"followers", a.followers},
                       {"popularity", a.popularity}});
  }
  Json albums = Json::array();
  for (const auto& a : albums_) {
    Json tracks = Json::array();
    for (const auto& id : a.track_ids) {
      // Counts on every track id of an album being in the catalogue, as it is after a reading.
      // Playlist items carry no such promise and are tested below.
      const CatalogueTrack& t = *FindTrack(id);
      tracks.push_back({{"id", t.id},
                        {"name", t.name},
                        {"artists", t.artist_ids},
                        {"duration_ms", t.duration_ms},
                        {"explicit", t.is_explicit},
                        {"popularity", t.popularity},
                        {"isrc", t.isrc}});
    }
    albums.push_back({{"id", a.id},
                      {"name", a.name},
                      {"artists", a.artist_ids},
                      {"album_type", a.album_type},
                      {"release_date", a.release_date},
                      {"label", a.label},
                      {"upc", a.upc},
                      {"popularity", a.popularity},
                      {"tracks", tracks}});
  }
  Json playlists = Json::array();
  for (const auto& p : playlists_) {
    Json items = Json::array();
    for (const auto& uri : p.item_uris) {
      // The reverse of Item(): a track URI the catalogue cannot resolve is written as null. An id
      // that Item() invented comes out the same on the next loading, since the playlist id and
      // position are unchanged. Episodes and local items are written as they are.
      const bool gone = uri.rfind("spotify:track:", 0) == 0 && FindTrack(uri.substr(14)) == nullptr;
      items.push_back(gone ? Json(nullptr) : Json(uri));
    }
    playlists.push_back({{"id", p.id},
                         {"name", p.name},
                         {"description", p.description},
                         {"owner", {{"id", p.owner_id}, {"display_name", p.owner_name}}},
                         {"followers", p.followers},
                         {"items", items}});
  }
  return {{"genres", genres}, {"artists", artists}, {"albums", albums}, {"playlists", playlists}};
}

}  // namespace melko::emulator
