// Setting up the world (WorldSetup and the named seeds) and reading it back for assertions.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "emulator/emulator_impl.hpp"
#include "emulator/player_state.hpp"
#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

// A fixed order over `n` catalogue entries, the same in every emulator.
std::vector<std::size_t> FixedOrder(std::size_t n, std::uint64_t seed) {
  // Shuffles from the end: for n = 3 it swaps position 2 with one of 0-2, then position 1 with one
  // of 0-1. It needs Below(i) to stay under i. The generator is local, so the world's own random
  // sequence does not move.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  Random r(seed);
  for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[r.Below(i)]);
  return order;
}

// The index goes into the hash so that two devices of the same name get different ids. The widths
// add up to 16 + 16 + 8 = 40 characters; the mask on c is needed because %08llx sets a minimum
// width and would print a larger value in full.
std::string DeviceIdFor(const std::string& name, std::size_t index) {
  const std::uint64_t a = StableHash(name + "#" + std::to_string(index));
  const std::uint64_t b = StableHash(name, a);
  const std::uint64_t c = StableHash(std::to_string(index), b);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%016llx%016llx%08llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b), static_cast<unsigned long long>(c & 0xffffffffULL));
  return buf;
}

// Entries saved an hour apart, the newest `now`.
template <class Pick>
std::vector<SavedEntry> SavedList(const World& w, int count, std::size_t universe, std::uint64_t seed, Pick pick) {
  // The order does not depend on `count`, so a library of 10 is the start of a library of 20. A
  // count above `universe` gives all that `pick` accepts, and zero or less gives an empty list.
  std::vector<SavedEntry> out;
  const auto order = FixedOrder(universe, seed);
  WallTime at = WallTime{w.now.unix_seconds, 0};
  for (std::size_t i = 0; i < order.size() && static_cast<int>(out.size()) < count; ++i) {
    std::string id = pick(order[i]);
    // A skipped entry uses up neither a place in `count` nor an hour.
    if (id.empty()) continue;
    out.push_back({std::move(id), at});
    at.unix_seconds -= 3600;
  }
  return out;
}

// Builds the playlist in a local and stores it only after every URI has passed, so a refused one
// never reaches the world's playlists.
Result<std::string> CreatePlaylist(World& w, const PlaylistSetup& s) {
  Playlist p;
  p.id = w.NewId();
  p.name = s.name;
  p.description = s.description;
  p.owner_id = s.owner_id.empty() ? w.user_id() : s.owner_id;
  p.owner_name = UserDisplayName(w, p.owner_id);
  p.is_public = s.is_public;
  p.collaborative = s.collaborative;
  const auto& tracks = w.catalogue.tracks();
  // Seeded by the name, so playlists of the same name and size get the same tracks from a given
  // catalogue.
  const auto order = FixedOrder(tracks.size(), StableHash(s.name));
  // Starts one minute per track in the past. With 3 tracks they are added at now - 180, -120 and
  // -60 seconds, which leaves `at` at now for the URIs that follow.
  WallTime at = WallTime{w.now.unix_seconds - s.tracks * 60LL, 0};
  for (int i = 0; i < s.tracks; ++i) {
    // The remainder starts the order again when more tracks are asked for than exist: 5 from a
    // catalogue of 3 take positions 0, 1, 2, 0, 1.
    p.items.push_back(
        {"spotify:track:" + tracks[order[static_cast<std::size_t>(i) % order.size()]].id, at, p.owner_id});
    at.unix_seconds += 60;
  }
  for (const auto& uri : s.uris) {
    // Besides catalogue tracks: local files, episodes, and tracks no longer available (an
    // unknown id), which the service shows with a null item.
    const bool other = uri.rfind("spotify:local:", 0) == 0 ||
                       (uri.rfind("spotify:episode:", 0) == 0 && IsBase62Id(uri.substr(16))) ||
                       IsBase62Id(TrackIdOf(uri));
    // The 16 above is the length of "spotify:episode:". TrackIdOf gives an empty string for other
    // kinds of URI, so the last test depends on IsBase62Id refusing that.
    if (!other) return Error("setup: not a playlist item: " + uri);
    p.items.push_back({uri, at, p.owner_id});
  }
  // Copied first, because p is moved from on the next line and its id is still needed after that.
  const std::string id = p.id;
  w.playlists[id] = std::move(p);
  // Goes to the front, so the playlist created last is listed first.
  if (s.in_library) w.library_playlists.insert(w.library_playlists.begin(), id);
  return id;
}

// Checks the whole request before it touches the active device or the player, so its error returns
// come ahead of its own changes. `created` holds the playlist ids made by the same ApplySetup
// call, in order.
Status SetPlayback(World& w, const PlaybackSetup& s, const std::vector<std::string>& created) {
  DeviceSetup* device = nullptr;
  if (!s.device_id.empty()) {
    device = w.FindDevice(s.device_id);
    if (device == nullptr) return Error("setup: unknown device " + s.device_id);
  } else {
    for (auto& d : w.devices) {
      if (d.is_active && device == nullptr) device = &d;
    }
    if (device == nullptr && !w.devices.empty()) device = &w.devices.front();
    if (device == nullptr) return Error("setup: playback needs a device");
  }
  std::string context = s.context_uri;
  static const std::string kCreated = "setup:playlist:";
  if (context.rfind(kCreated, 0) == 0) {
    // With two playlists created, "setup:playlist:1" is the second; 2, a negative number or text
    // that is no number is refused.
    const auto n = ParseInteger(context.substr(kCreated.size()));
    if (!n || *n < 0 || *n >= static_cast<long long>(created.size())) return Error("setup: no playlist " + context);
    context = "spotify:playlist:" + created[static_cast<std::size_t>(*n)];
  }
  // The length that `offset` is checked against: of `uris` without a context, else of the resolved
  // context.
  std::size_t size = s.uris.size();
  if (!context.empty()) {
    const auto list = ResolveContext(w, context);
    if (!list) return Error("setup: not a playable context: " + context);
    size = list->size();
    // Rewritten only after the context has resolved in its usual form: spotify:playlist:<id>
    // becomes spotify:user:<owner>:playlist:<id>, with the owner taken from the stored playlist.
    if (s.legacy_context) {
      const Playlist* playlist =
          ContextType(context) == "playlist" ? w.FindPlaylist(context.substr(context.rfind(':') + 1)) : nullptr;
      if (playlist == nullptr) return Error("setup: the older context form names playlists only");
      context = "spotify:user:" + playlist->owner_id + ":playlist:" + playlist->id;
    }
  } else {
    if (s.legacy_context) return Error("setup: the older context form needs a playlist context");
    for (const auto& uri : s.uris) {
      if (!IsPlayableUri(w, uri)) return Error("setup: unknown track " + uri);
    }
  }
  if (size == 0) return Error("setup: nothing to play");
  // For a list of 3, offsets 0 to 2 pass.
  if (s.offset < 0 || static_cast<std::size_t>(s.offset) >= size) return Error("setup: offset past the end");
  if (s.repeat != "off" && s.repeat != "track" && s.repeat != "context") return Error("setup: bad repeat " + s.repeat);
  for (const auto& uri : s.queue) {
    // Stricter than `uris`: the queue takes catalogue tracks only, so an episode or a local file
    // is refused.
    if (w.catalogue.FindTrack(TrackIdOf(uri)) == nullptr) return Error("setup: unknown track " + uri);
  }
  // Compares addresses, which leaves exactly the chosen device active.
  for (auto& d : w.devices) d.is_active = &d == device;
  w.player = Player();
  w.player.device_id = device->id;
  w.player.shuffle = s.shuffle;
  w.player.repeat = s.repeat;
  w.player.queue.assign(s.queue.begin(), s.queue.end());
  Load(w, context, s.uris, s.offset, s.progress_ms);
  // Set after Load so that a setup with is_playing false ends up paused whatever Load leaves
  // there.
  w.player.is_playing = s.is_playing;
  return {};
}

}  // namespace

// Applies the parts in a fixed order, in which later ones build on earlier ones: playback comes
// last because it may name devices and playlists set up above it. An error ends the call, and the
// parts already done stay applied.
Result<SetupResult> ApplySetup(World& w, const WorldSetup& s) {
  SetupResult result;
  Settle(w);
  if (s.premium) w.premium = *s.premium;
  if (s.devices) {
    // Works on a copy, so a bad volume or a second active device is reported before the world's
    // device list changes.
    std::vector<DeviceSetup> devices = *s.devices;
    int active = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].id.empty()) devices[i].id = DeviceIdFor(devices[i].name, i);
      if (devices[i].volume_percent && (*devices[i].volume_percent < 0 || *devices[i].volume_percent > 100)) {
        return Error("setup: volume_percent outside 0-100");
      }
      active += devices[i].is_active ? 1 : 0;
      result.device_ids.push_back(devices[i].id);
    }
    if (active > 1) return Error("setup: more than one active device");
    w.devices = std::move(devices);
    // Keeps the player in step with the new list: it follows the active device, and with none
    // active it stops playing but keeps its item.
    w.player.device_id.clear();
    for (const auto& d : w.devices) {
      if (d.is_active) w.player.device_id = d.id;
    }
    if (w.player.device_id.empty()) w.player.is_playing = false;
  }
  if (s.clear_playback) {
    w.player = Player();
    // This also clears an active flag that `devices` has just set, so that no device stays active
    // without a session.
    for (auto& d : w.devices) d.is_active = false;
  }
  const auto& cat = w.catalogue;
  if (s.saved_tracks) {
    // 11, 12 and 13 are seeds that give each library its own order. The result replaces the old
    // list.
    w.saved_tracks =
        SavedList(w, *s.saved_tracks, cat.tracks().size(), 11, [&](std::size_t i) { return cat.tracks()[i].id; });
  }
  if (s.saved_albums) {
    w.saved_albums =
        SavedList(w, *s.saved_albums, cat.albums().size(), 12, [&](std::size_t i) { return cat.albums()[i].id; });
  }
  if (s.followed_artists) {
    const auto list = SavedList(w, *s.followed_artists, cat.artists().size(), 13, [&](std::size_t i) {
      // The empty string makes SavedList pass over this entry and take the next artist, so the
      // asked number is still reached if the catalogue has enough others.
      return cat.artists()[i].name == "Various Artists" ? std::string() : cat.artists()[i].id;
    });
    w.followed_artists.clear();
    for (const auto& e : list) w.followed_artists.push_back(e.id);
  }
  if (s.clear_playlists) {
    // Catalogue playlists are only taken out of the library; their contents stay in the world and
    // can be followed again.
    for (const auto& id : w.library_playlists) {
      if (cat.FindPlaylist(id) == nullptr) w.playlists.erase(id);
    }
    w.library_playlists.clear();
  }
  for (const auto& p : s.playlists) {
    auto id = CreatePlaylist(w, p);
    if (!id) return id.error();
    result.playlist_ids.push_back(*id);
  }
  if (s.playback) {
    if (auto played = SetPlayback(w, *s.playback, result.playlist_ids); !played) return played.error();
  }
  return result;
}

// The name is checked before the reset, so an unknown seed leaves the world as it was. "empty" is
// the reset alone.
Status ApplySeedTo(World& w, const std::string& name) {
  if (name != "empty" && name != "demo") return Error("emulator: unknown seed \"" + name + "\" (known: empty, demo)");
  w.ResetUser();
  if (name == "empty") return {};
  WorldSetup s;
  DeviceSetup laptop;
  laptop.name = "Ada's Laptop";
  laptop.type = "Computer";
  laptop.volume_percent = 64;
  laptop.is_active = true;
  DeviceSetup speaker;
  speaker.name = "Living Room";
  speaker.type = "Speaker";
  speaker.volume_percent = 35;
  DeviceSetup phone;
  phone.name = "Pixel";
  phone.type = "Smartphone";
  phone.supports_volume = false;
  phone.volume_percent = 100;
  // No ids are given, so ApplySetup derives them from name and position, and they come out the
  // same each time.
  s.devices = std::vector<DeviceSetup>{laptop, speaker, phone};
  s.saved_tracks = 120;
  s.saved_albums = 24;
  s.followed_artists = 30;
  auto playlist = [](std::string title, int tracks, std::string description) {
    PlaylistSetup p;
    p.name = std::move(title);
    p.tracks = tracks;
    p.description = std::move(description);
    return p;
  };
  // CreatePlaylist puts each one at the front, so the library lists them in reverse, "Road Trip"
  // first.
  s.playlists = {playlist("Workout", 80, "Fast ones"), playlist("Evening Jazz", 25, ""),
                 playlist("Focus", 35, "No words"), playlist("Road Trip", 60, "Windows down")};
  PlaybackSetup playback;
  // The fourth album from its third track; a small world file may hold fewer of both.
  const auto& albums = w.catalogue.albums();
  // With ten albums this is index 3, with two it is index 1. The offset below is limited in the
  // same way: 2 on a long album, 0 on a single.
  const auto& album = albums[std::min<std::size_t>(3, albums.size() - 1)];
  playback.context_uri = "spotify:album:" + album.id;
  playback.offset = std::min(2, static_cast<int>(album.track_ids.size()) - 1);
  playback.progress_ms = 42000;
  playback.is_playing = true;
  s.playback = playback;
  auto applied = ApplySetup(w, s);
  if (!applied) return applied.error();
  // Two playlists of other people that the user follows.
  for (const auto& p : w.catalogue.playlists()) {
    // Must run after ApplySetup: the four playlists made there count towards the 6, which leaves
    // room for two, added at the end of the library.
    if (p.owner_id != "spotify" && w.library_playlists.size() < 6) w.library_playlists.push_back(p.id);
  }
  return {};
}

Result<SetupResult> Emulator::Apply(const WorldSetup& setup) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Setup times such as the saved dates are counted back from world.now, so the clock is refreshed
  // first.
  impl_->world.now = impl_->Now();
  return ApplySetup(impl_->world, setup);
}

Status Emulator::ApplySeed(const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->world.now = impl_->Now();
  return ApplySeedTo(impl_->world, name);
}

std::vector<std::string> Emulator::SeedNames() { return {"empty", "demo"}; }

PlayerView Emulator::Player() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // A const method can still write here because the world is reached through impl_. The view needs
  // the current time for its progress.
  impl_->world.now = impl_->Now();
  return ViewOf(impl_->world);
}

std::vector<DeviceSetup> Emulator::Devices() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->world.devices;
}

std::vector<std::string> Emulator::SavedTrackIds() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<std::string> out;
  for (const auto& e : impl_->world.saved_tracks) out.push_back(e.id);
  return out;
}

std::vector<std::string> Emulator::SavedAlbumIds() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<std::string> out;
  for (const auto& e : impl_->world.saved_albums) out.push_back(e.id);
  return out;
}

std::vector<std::string> Emulator::FollowedArtistIds() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->world.followed_artists;
}

std::vector<std::string> Emulator::LibraryPlaylistIds() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->world.library_playlists;
}

static PlaylistView ViewOfPlaylist(const World& w, const Playlist& p) {
  PlaylistView v;
  v.id = p.id;
  v.name = p.name;
  v.description = p.description;
  v.owner_id = p.owner_id;
  v.is_public = p.is_public;
  v.collaborative = p.collaborative;
  v.snapshot_id = w.SnapshotId(p);
  for (const auto& item : p.items) v.uris.push_back(item.uri);
  v.in_library = w.InLibrary(p.id);
  return v;
}

// Finds a playlist whether or not it is in the library; an unknown id gives nullopt.
std::optional<PlaylistView> Emulator::Playlist(const std::string& id) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const auto it = impl_->world.playlists.find(id);
  if (it == impl_->world.playlists.end()) return std::nullopt;
  return ViewOfPlaylist(impl_->world, it->second);
}

// Reads everything under one lock, so the parts of the answer belong to the same moment.
nlohmann::json Emulator::StateJson() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  World& w = impl_->world;
  w.now = impl_->Now();
  nlohmann::json j;
  j["profile"] = ProfileName(w.profile());
  j["user_id"] = w.user_id();
  j["premium"] = w.premium;
  j["devices"] = w.devices;
  j["player"] = ViewOf(w);
  auto ids = [](const std::vector<SavedEntry>& list) {
    // Made an array at once so that an empty library shows as [] and not null.
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : list) a.push_back(e.id);
    return a;
  };
  j["saved_tracks"] = ids(w.saved_tracks);
  j["saved_albums"] = ids(w.saved_albums);
  j["followed_artists"] = w.followed_artists;
  nlohmann::json playlists = nlohmann::json::array();
  for (const auto& id : w.library_playlists) {
    // A library id with no stored playlist is left out.
    if (const auto* p = w.FindPlaylist(id)) playlists.push_back(ViewOfPlaylist(w, *p));
  }
  j["playlists"] = playlists;
  return j;
}

}  // namespace melko::emulator
