/*
 * Keeps the emulated user's changing state on top of a catalogue. The constructor copies the
 * catalogue's playlists into the map that also takes the user's own, and ResetUser later tells the
 * two apart by looking each id up in the catalogue. Being in the library is separate from being
 * stored: it is a list of ids, which InLibrary searches and CanEdit depends on.
 */
#include "emulator/world.hpp"

#include <algorithm>

namespace melko::emulator {

World::World(const Options& opts, const Catalogue& cat)
    : options(opts), catalogue(cat), random(opts.random_seed), premium(opts.premium) {
  // Other people's playlists live beside the user's, so that following, reading and playing
  // them work the same way.
  for (const auto& p : catalogue.playlists()) {
    Playlist playlist;
    playlist.id = p.id;
    playlist.name = p.name;
    playlist.description = p.description;
    playlist.owner_id = p.owner_id;
    playlist.owner_name = p.owner_name;
    playlist.is_public = true;
    playlist.followers = p.followers;
    playlist.version = 3;
    WallTime added;
    // A fixed start, so the added times are the same in every run, one hour apart.
    added.unix_seconds = 1700000000;
    for (const auto& uri : p.item_uris) {
      playlist.items.push_back({uri, added, p.owner_id});
      added.unix_seconds += 3600;
    }
    playlists[playlist.id] = std::move(playlist);
  }
}

// The random generator is not reset, so ids drawn afterwards continue its sequence.
void World::ResetUser() {
  premium = options.premium;
  devices.clear();
  player = Player();
  saved_tracks.clear();
  saved_albums.clear();
  followed_artists.clear();
  followed_users.clear();
  saved_other.clear();
  for (auto it = playlists.begin(); it != playlists.end();) {
    if (catalogue.FindPlaylist(it->first) == nullptr) {
      // erase returns the next position, so the iterator advances by hand only in the other
      // branch.
      it = playlists.erase(it);
    } else {
      ++it;
    }
  }
  library_playlists.clear();
}

// Draws again until the id is free among stored playlists and catalogue tracks, albums and
// artists.
std::string World::NewId() {
  std::string id;
  do id = random.Base62(22);
  while (playlists.count(id) > 0 || catalogue.FindTrack(id) || catalogue.FindAlbum(id) || catalogue.FindArtist(id));
  return id;
}

// The pointer leads into the device list and is good only until that list is replaced.
DeviceSetup* World::FindDevice(const std::string& id) {
  for (auto& d : devices) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

Playlist* World::FindPlaylist(const std::string& id) {
  const auto it = playlists.find(id);
  return it == playlists.end() ? nullptr : &it->second;
}

bool World::InLibrary(const std::string& playlist_id) const {
  return std::find(library_playlists.begin(), library_playlists.end(), playlist_id) != library_playlists.end();
}

std::string World::SnapshotId(const Playlist& playlist) const {
  // Opaque, base64-looking, different for every version of every playlist.
  std::string bytes;
  // 4 bytes of version, 8 of hash and 6 of the inverted hash make 18, which is exactly 24
  // characters without padding. Version 3 starts with bytes 0, 0, 0, 3, so its text begins
  // "AAAAA".
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((playlist.version >> shift) & 0xff);
  const std::uint64_t h = StableHash(playlist.id + "#" + std::to_string(playlist.version));
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((h >> shift) & 0xff);
  for (int shift = 56; shift >= 16; shift -= 8) bytes += static_cast<char>((~h >> shift) & 0xff);
  std::string out;
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 63];
    }
  }
  return out;
}

bool World::CanEdit(const Playlist& playlist) const {
  // Someone else's playlist must be both collaborative and in the user's library.
  return playlist.owner_id == options.user_id || (playlist.collaborative && InLibrary(playlist.id));
}

std::string TrackIdOf(const std::string& uri) {
  static const std::string kPrefix = "spotify:track:";
  if (uri.rfind(kPrefix, 0) != 0) return "";
  return uri.substr(kPrefix.size());
}

}  // namespace melko::emulator
