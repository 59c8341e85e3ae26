// The emulator's whole state. One mutex (held by the server around every request) guards it;
// nothing in here locks.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/wall_time.hpp"
#include "emulator/catalogue.hpp"
#include "emulator/emulator.hpp"
#include "emulator/random.hpp"
#include "emulator/setup.hpp"

namespace melko::emulator {

struct PlaylistItem {
  std::string uri;
  WallTime added_at;
  std::string added_by;
};

struct Playlist {
  std::string id;
  std::string name;
  std::string description;
  std::string owner_id;
  std::string owner_name;
  bool is_public = false;
  bool collaborative = false;
  std::vector<PlaylistItem> items;
  std::uint64_t version = 1;  // bumped on every edit; the snapshot id is made from it
  int followers = 0;
};

struct SavedEntry {
  std::string id;
  WallTime added_at;
};

struct Player {
  std::string device_id;          // the active device; empty when none is
  std::string context_uri;        // empty: playing `list` without a context
  std::vector<std::string> list;  // track URIs played without a context
  std::string item_uri;           // empty: nothing loaded
  int index = -1;                 // position of the item in the context (or list)
  bool from_queue = false;        // the item came from the queue; `index` is where the context resumes
  bool is_playing = false;
  std::int64_t progress_ms = 0;  // at `mark`
  WallTime mark;
  std::int64_t timestamp_ms = 0;  // last state change
  bool shuffle = false;
  std::string repeat = "off";
  std::deque<std::string> queue;
};

struct AuthCode {
  std::string client_id;
  std::string redirect_uri;
  std::string scope;
  std::string code_challenge;
  WallTime issued;
  bool used = false;
};

struct AccessToken {
  std::set<std::string> scopes;
  WallTime expires;
};

struct RefreshToken {
  std::string client_id;
  std::string scope;
  WallTime authorised;  // the user's original authorisation: refresh tokens expire from here
  bool pkce = false;
  bool revoked = false;
};

struct World {
  World(const Options& options, const Catalogue& catalogue);

  Options options;
  const Catalogue& catalogue;
  Random random;
  std::string api_base;  // "http://127.0.0.1:<port>/v1/"
  WallTime now;          // the time of the request being answered

  bool premium = true;
  std::vector<DeviceSetup> devices;
  Player player;
  std::vector<SavedEntry> saved_tracks;  // most recent first
  std::vector<SavedEntry> saved_albums;  // most recent first
  std::vector<std::string> followed_artists;
  std::set<std::string> followed_users;
  std::set<std::string> saved_other;           // episodes, shows and audiobooks saved through me/library
  std::map<std::string, Playlist> playlists;   // every playlist, the user's and other people's
  std::vector<std::string> library_playlists;  // GET me/playlists order

  std::map<std::string, AuthCode> codes;
  std::map<std::string, AccessToken> access_tokens;
  std::map<std::string, RefreshToken> refresh_tokens;
  bool rotate_refresh_tokens = false;  // every refresh answers a new refresh token and revokes the old one

  Profile profile() const { return options.profile; }
  bool business() const { return options.profile == Profile::Business; }
  const std::string& user_id() const { return options.user_id; }

  // Empties the user's side of the world (library, devices, player); tokens and catalogue stay.
  void ResetUser();
  std::string NewId();  // a fresh 22-character base-62 id
  DeviceSetup* FindDevice(const std::string& id);
  Playlist* FindPlaylist(const std::string& id);
  bool InLibrary(const std::string& playlist_id) const;
  std::string SnapshotId(const Playlist& playlist) const;
  bool CanEdit(const Playlist& playlist) const;  // owned by the user or collaborative
  bool SpotifyOwned(const Playlist& playlist) const { return playlist.owner_id == "spotify"; }
};

// Track ids of a kind-qualified URI ("spotify:track:<id>"), or "" when it is not one.
std::string TrackIdOf(const std::string& uri);

}  // namespace melko::emulator
