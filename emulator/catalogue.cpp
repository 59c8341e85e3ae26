/*
 * Builds the emulator's catalogue and answers lookups in it. Generate draws names, ids, dates and
 * numbers from one seeded Random, so adding, removing or reordering a draw changes what later
 * draws produce. Artists come first, then their albums and singles, then compilations and public
 * playlists, each stage referring to ids made earlier. Generate and the Parts constructor both
 * finish with Index, which derives the id maps, search texts and popularity order that the Find
 * methods and accessors rely on. These hold positions in the vectors, not pointers, so they stay
 * right when a catalogue is moved.
 */
#include "emulator/catalogue.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "emulator/http.hpp"
#include "emulator/public_playlists.hpp"
#include "emulator/random.hpp"

namespace melko::emulator {
namespace {

// The order carries meaning: Generate makes adjacent entries neighbours, and hands out main genres
// by position.
constexpr std::array kGenres = {"indie rock", "synthpop", "jazz",      "ambient",   "techno", "folk",
                                "hip hop",    "soul",     "post-punk", "dream pop", "house",  "classical",
                                "metal",      "reggae",   "blues",     "bossa nova"};

// The word tables feed Pick, which draws by table size, so changing the length or order of a table
// changes the names made from the same seed.
constexpr std::array kAdjectives = {"Blue",    "Velvet", "Silent",   "Golden", "Electric", "Paper",  "Hollow",
                                    "Crimson", "Quiet",  "Neon",     "Wild",   "Frozen",   "Broken", "Distant",
                                    "Bright",  "Lonely", "Secret",   "Summer", "Midnight", "Copper", "Glass",
                                    "Amber",   "Silver", "Restless", "Tender", "Northern", "Lucky",  "Second"};
constexpr std::array kNouns = {"Monday",  "Harbor",  "Garden", "Signal",   "Mirror", "River",   "Engine",    "Letter",
                               "Window",  "Season",  "Shadow", "Circle",   "Echo",   "Forest",  "Machine",   "Highway",
                               "Lantern", "Ocean",   "Island", "Station",  "Heart",  "Weather", "Satellite", "Parade",
                               "Morning", "Rooftop", "Canyon", "Postcard", "Radio",  "Harvest", "Orchard",   "Tide"};
constexpr std::array kFirstNames = {"Mira",  "Jonas", "Aiko",  "Tomas", "Leila", "Otto", "Nadia", "Ravi", "Ines",
                                    "Felix", "Sana",  "Marek", "Yara",  "Luca",  "Ada",  "Kofi",  "Elin", "Omar"};
constexpr std::array kLastNames = {"Okafor", "Lindqvist", "Moreau", "Tanaka", "Novak", "Almeida", "Brennan",
                                   "Haddad", "Petrov",    "Quinn",  "Santos", "Varga", "Weiss",   "Yilmaz"};
constexpr std::array kBandWords = {"Collective", "Ensemble", "Club",    "Orchestra",    "Trio",
                                   "Society",    "Band",     "Quartet", "Sound System", "Brothers"};
constexpr std::array kLabels = {"Harbor Records", "Night Shift Music",   "Paper Moon", "Cold Spring",
                                "Analog Heart",   "Low Tide Recordings", "Greenhouse", "Static Age"};

// A template because each table is a std::array of a different size. The table must not be empty.
template <class Array>
const char* Pick(Random& r, const Array& a) {
  return a[r.Below(a.size())];
}

// Draws one of four name forms, such as "The Velvet Harbors" for the second. The first operand is
// wrapped in std::string because two plain character pointers cannot be added. Names may repeat;
// Generate passes them through Unique.
std::string ArtistName(Random& r) {
  switch (r.Below(4)) {
    case 0:
      return std::string(Pick(r, kFirstNames)) + " " + Pick(r, kLastNames);
    case 1:
      return std::string("The ") + Pick(r, kAdjectives) + " " + Pick(r, kNouns) + "s";
    case 2:
      return std::string(Pick(r, kAdjectives)) + " " + Pick(r, kNouns) + " " + Pick(r, kBandWords);
    default:
      return std::string(Pick(r, kNouns)) + " " + Pick(r, kNouns);
  }
}

// Titles are not made unique, so different albums and tracks can share one.
std::string TitleName(Random& r) {
  switch (r.Below(5)) {
    case 0:
      return std::string(Pick(r, kAdjectives)) + " " + Pick(r, kNouns);
    case 1:
      return std::string("The ") + Pick(r, kNouns);
    case 2:
      return std::string(Pick(r, kNouns)) + " of the " + Pick(r, kNouns);
    case 3:
      return std::string(Pick(r, kAdjectives)) + " " + Pick(r, kNouns) + " (" + Pick(r, kAdjectives) + " Mix)";
    default:
      return std::string(Pick(r, kAdjectives));
  }
}

// Returns text rather than a number so that leading zeros survive and the length is exactly n.
std::string Digits(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Below(10));
  return s;
}

// Returns the name itself if it is unused, else the first free numbered form, and records the
// result in `used`. With "Blue Tide" and "Blue Tide 2" taken, a third "Blue Tide" becomes "Blue
// Tide 3".
std::string Unique(std::set<std::string>& used, std::string name) {
  std::string candidate = name;
  for (int i = 2; !used.insert(candidate).second; ++i) candidate = name + " " + std::to_string(i);
  return candidate;
}

}  // namespace

// Checks only the form of the id, not whether a catalogue holds it; 22 is also the length Generate
// gives its ids.
bool IsBase62Id(const std::string& id) {
  if (id.size() != 22) return false;
  for (char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

const Catalogue& Catalogue::Standard() {
  // Built on the first call and shared by all callers until the program ends. Changing the seed or
  // the artist count gives a different set of ids and names.
  static const Catalogue standard = Generate(20261220, 180);
  return standard;
}

Catalogue Catalogue::Generate(std::uint64_t seed, int artist_count) {
  Random r(seed);
  Catalogue c;
  c.genres_.assign(kGenres.begin(), kGenres.end());
  // The genres form a ring: each has the one before and the one after as neighbours.
  for (std::size_t g = 0; g < kGenres.size(); ++g) {
    // Adding the size before subtracting one keeps the unsigned index from passing below zero: for
    // g = 0 it gives (0 + 16 - 1) % 16 = 15, so "indie rock" has "bossa nova" and "synthpop" as
    // neighbours.
    c.neighbours_[kGenres[g]] = {kGenres[(g + kGenres.size() - 1) % kGenres.size()], kGenres[(g + 1) % kGenres.size()]};
  }
  std::set<std::string> artist_names;
  std::set<std::string> ids;
  // Redraws until the id is new. The one set serves artists, albums, tracks and playlists, so an
  // id never names two things.
  auto new_id = [&] {
    std::string id;
    do id = r.Base62(22);
    while (!ids.insert(id).second);
    return id;
  };

  // Makes one release with its tracks for the artist at this index, and links them by id in both
  // directions. It draws guests from c.artists_, which must therefore be complete before the first
  // call.
  auto add_album = [&](std::size_t artist, const std::string& type, int year, int track_count) {
    CatalogueAlbum album;
    album.id = new_id();
    album.name = TitleName(r);
    album.album_type = type;
    // About one release in six knows only its year; the precision field must always agree with the
    // form of the date.
    if (r.Below(6) == 0) {
      album.release_date = std::to_string(year);
      album.release_date_precision = "year";
    } else {
      const int month = 1 + static_cast<int>(r.Below(12));
      // Stopping at 28 keeps the day valid in every month. Single digits are padded below: 2004, 3
      // and 9 give "2004-03-09".
      const int day = 1 + static_cast<int>(r.Below(28));
      album.release_date = std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) +
                           (day < 10 ? "-0" : "-") + std::to_string(day);
      album.release_date_precision = "day";
    }
    album.label = Pick(r, kLabels);
    album.upc = Digits(r, 12);
    album.popularity = static_cast<int>(r.Below(90)) + 5;
    album.artist_ids = {c.artists_[artist].id};
    for (int t = 0; t < track_count; ++t) {
      CatalogueTrack track;
      track.id = new_id();
      // The first track of a single carries the single's own name, and then no title is drawn for
      // it.
      track.name = t == 0 && type == "single" ? album.name : TitleName(r);
      track.album_id = album.id;
      track.artist_ids = {c.artists_[artist].id};
      if (r.Below(8) == 0) {
        // A guest who turns out to be the main artist is dropped, so no track lists the same
        // artist twice.
        const std::size_t guest = r.Below(c.artists_.size());
        if (guest != artist) track.artist_ids.push_back(c.artists_[guest].id);
      }
      track.duration_ms = 120000 + static_cast<int>(r.Below(300000));
      track.track_number = t + 1;
      track.is_explicit = r.Below(7) == 0;
      track.popularity = static_cast<int>(r.Below(100));
      // Adding 100 and cutting the first digit keeps a leading zero in the two-digit year: 2005
      // gives 105, then "05".
      track.isrc = "QZEMU" + std::to_string(year % 100 + 100).substr(1) + Digits(r, 5);
      // The id is copied before the track is moved away on the next line.
      album.track_ids.push_back(track.id);
      c.tracks_.push_back(std::move(track));
    }
    // Releases are made in order of year, so inserting at the front leaves the newest year first.
    c.artists_[artist].album_ids.insert(c.artists_[artist].album_ids.begin(), album.id);
    c.albums_.push_back(std::move(album));
  };

  // Artists first, so that guests on tracks can be drawn from all of them.
  for (int a = 0; a < artist_count; ++a) {
    CatalogueArtist artist;
    artist.id = new_id();
    artist.name = Unique(artist_names, ArtistName(r));
    // Genres are dealt out in turn, so artist 17 gets 17 % 16 = 1, "synthpop". The optional second
    // genre is the next one on the ring, hence a neighbour of the first.
    const std::size_t genre = static_cast<std::size_t>(a) % kGenres.size();
    artist.genres = {kGenres[genre]};
    if (r.Below(3) == 0) artist.genres.emplace_back(kGenres[(genre + 1) % kGenres.size()]);
    artist.popularity = static_cast<int>(r.Below(95)) + 3;
    artist.followers = static_cast<int>(r.Below(2000000));
    c.artists_.push_back(std::move(artist));
  }
  for (std::size_t a = 0; a < c.artists_.size(); ++a) {
    // The year only moves forward: an album in 1990 and a step of 2 put a following single, and
    // the next album, in 1992.
    int year = 1975 + static_cast<int>(r.Below(40));
    const int albums = 1 + static_cast<int>(r.Below(3));
    for (int i = 0; i < albums; ++i) {
      add_album(a, "album", year, 8 + static_cast<int>(r.Below(7)));
      year += 1 + static_cast<int>(r.Below(4));
      if (r.Below(2) == 0) add_album(a, "single", year, 1 + static_cast<int>(r.Below(3)));
    }
  }

  // Compilations by "Various Artists" drawing tracks from many artists: they appear in the
  // discography of each contributor with the group appears_on.
  CatalogueArtist various;
  various.id = new_id();
  various.name = "Various Artists";
  // Added only after the ordinary releases, so that it is never drawn as a guest. It is copied,
  // not moved, because its id is needed below.
  c.artists_.push_back(various);
  const std::size_t various_index = c.artists_.size() - 1;
  for (int k = 0; k < 12; ++k) {
    CatalogueAlbum album;
    album.id = new_id();
    album.name = std::string(Pick(r, kAdjectives)) + " Sounds Vol. " + std::to_string(k + 1);
    album.album_type = "compilation";
    album.release_date = std::to_string(2000 + k * 2) + "-06-01";
    album.release_date_precision = "day";
    album.label = Pick(r, kLabels);
    album.upc = Digits(r, 12);
    album.popularity = static_cast<int>(r.Below(60));
    album.artist_ids = {various.id};
    std::set<std::string> contributors;
    for (int t = 0; t < 14; ++t) {
      // The bound is the position of "Various Artists" itself, which leaves it out of the draw.
      const std::size_t a = r.Below(various_index);
      CatalogueTrack track;
      track.id = new_id();
      track.name = TitleName(r);
      track.album_id = album.id;
      track.artist_ids = {c.artists_[a].id};
      track.duration_ms = 150000 + static_cast<int>(r.Below(200000));
      track.track_number = t + 1;
      track.popularity = static_cast<int>(r.Below(80));
      track.isrc = "QZEMC" + std::to_string(k + 10) + Digits(r, 5);
      album.track_ids.push_back(track.id);
      // An artist with several tracks here gets the album listed once. Appending places it after
      // the artist's own releases.
      if (contributors.insert(c.artists_[a].id).second) c.artists_[a].album_ids.push_back(album.id);
      c.tracks_.push_back(std::move(track));
    }
    c.artists_[various_index].album_ids.push_back(album.id);
    c.albums_.push_back(std::move(album));
  }

  // Other people's playlists; a few belong to Spotify itself.
  c.playlists_ = MakePublicPlaylists(r, c.artists_, c.albums_, c.tracks_, c.genres_, new_id);
  // Must come last, since it records positions in the finished vectors.
  c.Index();
  return c;
}

// Takes the parts over as they are, without checking that the ids in them refer to anything.
Catalogue::Catalogue(Parts parts)
    : artists_(std::move(parts.artists)),
      albums_(std::move(parts.albums)),
      tracks_(std::move(parts.tracks)),
      playlists_(std::move(parts.playlists)),
      genres_(std::move(parts.genres)),
      neighbours_(std::move(parts.neighbours)) {
  Index();
}

// The id maps are filled first because the search texts below use FindArtist and FindAlbum. If two
// entries of a kind share an id, the later one is found. A track's unknown artist or album simply
// adds nothing to its text.
void Catalogue::Index() {
  for (std::size_t i = 0; i < artists_.size(); ++i) artist_index_[artists_[i].id] = i;
  for (std::size_t i = 0; i < albums_.size(); ++i) album_index_[albums_[i].id] = i;
  for (std::size_t i = 0; i < tracks_.size(); ++i) track_index_[tracks_[i].id] = i;
  for (std::size_t i = 0; i < playlists_.size(); ++i) playlist_index_[playlists_[i].id] = i;
  track_texts_.clear();
  track_texts_.reserve(tracks_.size());
  for (const auto& t : tracks_) {
    TrackSearchText text;
    text.name = ToLower(t.name);
    for (const auto& id : t.artist_ids) {
      if (const auto* artist = FindArtist(id)) text.artists += ToLower(artist->name) + " ";
    }
    if (const auto* album = FindAlbum(t.album_id)) text.album = ToLower(album->name);
    if (const auto* first = t.artist_ids.empty() ? nullptr : FindArtist(t.artist_ids[0])) {
      for (const auto& g : first->genres) text.genres += g + " ";
    }
    // The artists text already ends in a space, so the album follows directly: "the signal" + " "
    // + "mira novak " + "blue tide".
    text.all = text.name + " " + text.artists + text.album;
    track_texts_.push_back(std::move(text));
  }
  tracks_by_popularity_.resize(tracks_.size());
  for (std::size_t i = 0; i < tracks_.size(); ++i) tracks_by_popularity_[i] = i;
  // Sorts positions rather than the tracks, whose order must keep matching track_index_ and
  // track_texts_. Popularities 40, 90, 90 give 1, 2, 0.
  std::stable_sort(tracks_by_popularity_.begin(), tracks_by_popularity_.end(),
                   [&](std::size_t a, std::size_t b) { return tracks_[a].popularity > tracks_[b].popularity; });
}

std::vector<std::string> CataloguePlaylist::TrackIds() const {
  std::vector<std::string> ids;
  for (const auto& uri : item_uris) {
    // Searching backwards from position 0 can match only at the start, and 14 is the length of the
    // prefix. Episodes and local files are skipped, so positions in the result can differ from
    // those in item_uris; ids the catalogue lacks are kept.
    if (uri.rfind("spotify:track:", 0) == 0) ids.push_back(uri.substr(14));
  }
  return ids;
}

const std::vector<std::string>& Catalogue::Neighbours(const std::string& genre) const {
  // Static, so that the reference returned for an unknown genre stays valid after the call.
  static const std::vector<std::string> kNone;
  const auto it = neighbours_.find(genre);
  return it == neighbours_.end() ? kNone : it->second;
}

// The pointer leads into the catalogue's own vector, here and in the three lookups below, so it
// must not outlive the catalogue.
const CatalogueArtist* Catalogue::FindArtist(const std::string& id) const {
  const auto it = artist_index_.find(id);
  return it == artist_index_.end() ? nullptr : &artists_[it->second];
}
const CatalogueAlbum* Catalogue::FindAlbum(const std::string& id) const {
  const auto it = album_index_.find(id);
  return it == album_index_.end() ? nullptr : &albums_[it->second];
}
const CatalogueTrack* Catalogue::FindTrack(const std::string& id) const {
  const auto it = track_index_.find(id);
  return it == track_index_.end() ? nullptr : &tracks_[it->second];
}
const CataloguePlaylist* Catalogue::FindPlaylist(const std::string& id) const {
  const auto it = playlist_index_.find(id);
  return it == playlist_index_.end() ? nullptr : &playlists_[it->second];
}

}  // namespace melko::emulator
