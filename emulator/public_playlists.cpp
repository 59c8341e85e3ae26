/*
 * Builds the playlists that other users and Spotify itself would own in the emulated catalogue,
 * each one around a single genre. MakePublicPlaylists takes the genres in turn, settles on a kind
 * of playlist, and asks Maker for an artist, song or album to centre on and then for a shuffled
 * track list. Maker indexes the catalogue once, in its constructor, and handles tracks, artists
 * and genres as positions in the caller's vectors. The random choices share one Random, so adding,
 * dropping or moving a draw changes what later playlists get from the same seed.
 */
#include "emulator/public_playlists.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace melko::emulator {
namespace {

struct Owner {
  const char* id;
  const char* name;
};
constexpr std::array kOwners = {Owner{"mira", "Mira"},     Owner{"jonas", "Jonas"}, Owner{"li.wei", "Li Wei"},
                                Owner{"tomas.k", "Tomas"}, Owner{"aiko", "Aiko"},   Owner{"otto88", "Otto"},
                                Owner{"nadia.p", "Nadia"}, Owner{"ravi_s", "Ravi"}, Owner{"ines", "Ines"},
                                Owner{"felix.b", "Felix"}, Owner{"sana", "Sana"},   Owner{"marek", "Marek"}};
constexpr Owner kSpotify{"spotify", "Spotify"};

constexpr std::size_t kListedArtists = 5;  // named in a description

constexpr std::array kMoods = {"Late night drive", "Sunday morning", "Rainy day",    "Workout",     "Focus",
                               "Chill evening",    "Road trip",      "Dinner party", "Coffee shop", "Study session",
                               "Summer nights",    "Heartbreak",     "Morning run",  "Golden hour", "Cozy"};
constexpr std::array kArtistNames = {"%s and friends", "Best of %s",     "%s radio",
                                     "%s vibes",       "If you like %s", "%s mix"};
constexpr std::array kSongNames = {"%s vibes", "%s on repeat", "songs like %s"};
constexpr std::array kGenreNames = {"%s essentials", "Best %s", "%s classics", "%s favourites", "My %s"};
constexpr std::array kSpotifyNames = {"This Is %s", "%s Now", "Pure %s"};

// Puts `value` in place of the first "%s", so "Best of %s" with "Nova" gives "Best of Nova".
// Without a "%s", find returns npos and replace throws std::out_of_range, so each entry in the
// name tables must hold one.
std::string Fill(const char* pattern, const std::string& value) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, value);
  return out;
}

// The first use of a name stays as it is and later ones are numbered from 2: "Focus", "Focus 2",
// "Focus 3". The insert both tests and reserves the candidate, so `used` must be the same set for
// the whole run.
std::string UniqueName(std::set<std::string>& used, const std::string& name) {
  std::string candidate = name;
  for (int i = 2; !used.insert(candidate).second; ++i) candidate = name + " " + std::to_string(i);
  return candidate;
}

// Looks up and draws from the catalogue for MakePublicPlaylists. It keeps references to the
// caller's vectors and to Random, so all of them must outlive it, and the vectors must not change
// while its stored positions are in use.
class Maker {
 public:
  Maker(Random& r, const std::vector<CatalogueArtist>& artists, const std::vector<CatalogueAlbum>& albums,
        const std::vector<CatalogueTrack>& tracks, const std::vector<std::string>& genres)
      : r_(r), artists_(artists), albums_(albums), tracks_(tracks), genres_(genres) {
    by_genre_.resize(genres.size());
    for (std::size_t a = 0; a < artists.size(); ++a) {
      // An artist is listed under each of its genres that appears in `genres`; other genre names
      // are ignored.
      for (const auto& g : artists[a].genres) {
        const auto it = std::find(genres.begin(), genres.end(), g);
        if (it != genres.end()) by_genre_[static_cast<std::size_t>(it - genres.begin())].push_back(a);
      }
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      for (std::size_t a = 0; a < artists.size(); ++a) {
        // A track counts only for its first artist, so guests do not get it in TracksOf. Each
        // track therefore needs at least one artist id.
        if (artists[a].id == tracks[t].artist_ids[0]) {
          by_artist_[a].push_back(t);
          break;
        }
      }
    }
    // The set drops repeated draws, so the loop goes on until kGlobalHits different tracks are
    // found. The catalogue must hold at least that many tracks, or the loop cannot end.
    std::set<std::size_t> hits;
    while (hits.size() < static_cast<std::size_t>(kGlobalHits)) hits.insert(r_.Below(tracks.size()));
    hits_.assign(hits.begin(), hits.end());
  }

  std::size_t ArtistOf(std::size_t genre) {
    const auto& list = by_genre_[genre];
    // A catalogue too small to give every genre an artist still gets playlists.
    if (list.empty()) return r_.Below(artists_.size());
    return list[r_.Below(list.size())];
  }
  // The lookup inserts an empty list for an artist without tracks, which is why this is not const.
  // References handed out earlier stay valid, since std::map does not move its elements on
  // insertion.
  const std::vector<std::size_t>& TracksOf(std::size_t artist) { return by_artist_[artist]; }
  std::size_t GenreCount() const { return genres_.size(); }

  // Tracks around `genre`: `focus` first, then a few hits, a little noise, and the genre
  // itself with some of its neighbours, shuffled into a playlist of `size` tracks.
  std::vector<std::size_t> Compose(std::size_t genre, std::size_t size, std::vector<std::size_t> focus) {
    // `in` mirrors `list` so that a track from a later step is added once. `focus` itself is
    // copied as it is, so the caller must pass it without repeats.
    std::set<std::size_t> in(focus.begin(), focus.end());
    std::vector<std::size_t> list = focus;
    auto add = [&](std::size_t t) {
      if (in.insert(t).second) list.push_back(t);
    };
    // Three to eight draws; a hit drawn twice, or already in `focus`, is not replaced, so fewer
    // may be added.
    const std::size_t hit_count = 3 + r_.Below(6);
    for (std::size_t i = 0; i < hit_count; ++i) add(hits_[r_.Below(hits_.size())]);
    const std::size_t noise = r_.Below(3);
    for (std::size_t i = 0; i < noise; ++i) add(r_.Below(tracks_.size()));
    const std::size_t n = genres_.size();
    // In a small genre most draws may already be in the list, so the guard stops after 2000 tries
    // and the playlist may stay shorter than `size`.
    for (int guard = 0; list.size() < size && guard < 2000; ++guard) {
      std::size_t g = genre;
      // One draw in five goes to a neighbour, half of them to each side, wrapping at the ends:
      // with 12 genres, genre 0 borrows from 1 and 11. Adding n before subtracting 1 keeps the
      // unsigned value from going below zero.
      if (r_.Below(5) == 0) g = r_.Below(2) == 0 ? (genre + 1) % n : (genre + n - 1) % n;
      const auto& own = TracksOf(ArtistOf(g));
      if (!own.empty()) add(own[r_.Below(own.size())]);
    }
    // A Fisher-Yates shuffle, run last so that the focus tracks and hits do not stay at the front.
    for (std::size_t i = list.size(); i-- > 1;) std::swap(list[i], list[r_.Below(i + 1)]);
    return list;
  }

  // "A, B, C, D and E": the artists most present in the playlist, `skip` left out.
  std::string TopArtists(const std::vector<std::size_t>& list, const std::string& skip) {
    std::map<std::string, int> count;
    for (std::size_t t : list) ++count[tracks_[t].artist_ids[0]];
    std::vector<std::pair<int, std::string>> ranked;
    // Counts are negated so that an ascending sort puts the largest first; equal counts fall back
    // to the order of the ids, which keeps the result repeatable.
    for (const auto& [id, c] : count) {
      if (id != skip) ranked.emplace_back(-c, id);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ranked.size() && names.size() < kListedArtists; ++i)
      names.push_back(NameOf(ranked[i].second));
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The last name is joined with " and ", the ones between with commas; a single name stands
      // alone.
      out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return out;
  }

  const std::string& NameOf(const std::string& artist_id) {
    for (const auto& a : artists_) {
      if (a.id == artist_id) return a.name;
    }
    return artist_id;
  }

  std::string TrackId(std::size_t t) const { return tracks_[t].id; }
  const CatalogueTrack& Track(std::size_t t) const { return tracks_[t]; }
  // Returns the first album in the artist's own order that names it as first artist, so the answer
  // is the same on each call; nullptr when there is none. The pointer leads into the caller's
  // vector.
  const CatalogueAlbum* AlbumOf(std::size_t artist) {
    for (const auto& id : artists_[artist].album_ids) {
      for (const auto& album : albums_) {
        if (album.id == id && album.artist_ids[0] == artists_[artist].id) return &album;
      }
    }
    return nullptr;
  }
  // An unknown id gives 0, which is also the first track's position, so callers cannot tell the
  // two apart.
  std::size_t TrackIndex(const std::string& id) const {
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
      if (tracks_[t].id == id) return t;
    }
    return 0;
  }
  const CatalogueArtist& Artist(std::size_t a) const { return artists_[a]; }
  const std::string& Genre(std::size_t g) const { return genres_[g]; }

 private:
  Random& r_;
  const std::vector<CatalogueArtist>& artists_;
  const std::vector<CatalogueAlbum>& albums_;
  const std::vector<CatalogueTrack>& tracks_;
  const std::vector<std::string>& genres_;
  std::vector<std::vector<std::size_t>> by_genre_;
  std::map<std::size_t, std::vector<std::size_t>> by_artist_;
  std::vector<std::size_t> hits_;
};

// Up to `count` tracks of `artist`, drawn without repeats.
std::vector<std::size_t> SomeTracksOf(Random& r, const std::vector<std::size_t>& own, std::size_t count) {
  // Works on a copy because `own` belongs to Maker's index. The resize is capped at the pool's
  // size, since growing it would pad the result with position 0.
  std::vector<std::size_t> pool = own;
  for (std::size_t i = pool.size(); i-- > 1;) std::swap(pool[i], pool[r.Below(i + 1)]);
  pool.resize(std::min(count, pool.size()));
  return pool;
}

}  // namespace

std::vector<CataloguePlaylist> MakePublicPlaylists(Random& r, const std::vector<CatalogueArtist>& artists,
                                                   const std::vector<CatalogueAlbum>& albums,
                                                   const std::vector<CatalogueTrack>& tracks,
                                                   const std::vector<std::string>& genres,
                                                   const std::function<std::string()>& new_id) {
  Maker m(r, artists, albums, tracks, genres);
  std::set<std::string> names;
  std::vector<CataloguePlaylist> out;
  // An upper limit: playlists skipped below for want of tracks or an album are not made up for.
  const int count = kPlaylistsPerGenre * static_cast<int>(genres.size());
  for (int p = 0; p < count; ++p) {
    const std::size_t genre = static_cast<std::size_t>(p) % m.GenreCount();
    const std::string& g = m.Genre(genre);
    // Numbers 9, 19, 29 and so on are Spotify's own and take no owner draw.
    const bool spotify = p % 10 == 9;
    const Owner owner = spotify ? kSpotify : kOwners[r.Below(kOwners.size())];
    const std::size_t size = 30 + r.Below(50);
    CataloguePlaylist playlist;
    playlist.id = new_id();
    playlist.owner_id = owner.id;
    playlist.owner_name = owner.name;
    // Of twenty playlists, nine are named after an artist, four after a song, two after an
    // album, three after a mood and two after a genre.
    const int slot = static_cast<int>(r.Below(20));
    // Spotify's own are genre playlists whatever the slot. For others, slot 14 fails the tests for
    // 9 and 13 and passes the one for 15, giving kind 2.
    const int kind = spotify ? 4 : slot < 9 ? 0 : slot < 13 ? 1 : slot < 15 ? 2 : slot < 18 ? 3 : 4;
    std::vector<std::size_t> list;
    if (kind == 0) {  // after an artist, who fills a good part of it
      const std::size_t a = m.ArtistOf(genre);
      const auto& name = m.Artist(a).name;
      // With size 40 the artist gets 10 to 15 tracks, or as many as it has.
      list = m.Compose(genre, size, SomeTracksOf(r, m.TracksOf(a), size / 4 + r.Below(size / 8 + 1)));
      playlist.name = Fill(kArtistNames[r.Below(kArtistNames.size())], name);
      playlist.description = name + " with " + m.TopArtists(list, m.Artist(a).id);
    } else if (kind == 1) {  // after a song, with more of its artist
      const std::size_t a = m.ArtistOf(genre);
      const auto& own = m.TracksOf(a);
      if (own.empty()) continue;
      const std::size_t song = own[r.Below(own.size())];
      std::vector<std::size_t> focus = {song};
      // The sample may include the song itself, so it brings three or four others when the artist
      // has enough tracks.
      for (std::size_t t : SomeTracksOf(r, own, 4)) {
        if (t != song) focus.push_back(t);
      }
      list = m.Compose(genre, size, focus);
      playlist.name = Fill(kSongNames[r.Below(kSongNames.size())], m.Track(song).name);
      playlist.description = "Songs like " + m.Track(song).name + " by " + m.Artist(a).name;
    } else if (kind == 2) {  // after an album, which it holds whole
      const std::size_t a = m.ArtistOf(genre);
      const CatalogueAlbum* album = m.AlbumOf(a);
      if (album == nullptr) continue;
      std::vector<std::size_t> focus;
      for (const auto& id : album->track_ids) focus.push_back(m.TrackIndex(id));
      // Compose adds at most 8 hits and 2 noise tracks, so 10 places beyond the album always have
      // room for them.
      list = m.Compose(genre, std::max(size, focus.size() + 10), focus);
      playlist.name = r.Below(2) == 0 ? album->name : album->name + " and beyond";
      playlist.description = "Around " + album->name + " by " + m.Artist(a).name;
    } else if (kind == 3) {  // a mood, sometimes with its genre
      list = m.Compose(genre, size, {});
      const std::string mood = kMoods[r.Below(kMoods.size())];
      playlist.name = r.Below(2) == 0 ? mood : mood + " " + g;
      playlist.description = m.TopArtists(list, "");
    } else {  // a genre
      list = m.Compose(genre, size, {});
      // Spotify's patterns rotate by playlist number: 9 takes the first, 19 the second, 29 the
      // third and 39 the first again.
      playlist.name = spotify ? Fill(kSpotifyNames[static_cast<std::size_t>(p / 10) % kSpotifyNames.size()], g)
                              : Fill(kGenreNames[r.Below(kGenreNames.size())], g);
      playlist.description = "The best of " + g + ": " + m.TopArtists(list, "");
    }
    playlist.name = UniqueName(names, playlist.name);
    for (std::size_t t : list) playlist.item_uris.push_back("spotify:track:" + m.TrackId(t));
    playlist.followers = static_cast<int>(r.Below(50000));
    out.push_back(std::move(playlist));
  }
  return out;
}

}  // namespace melko::emulator
