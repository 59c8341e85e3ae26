/*
 * Moves a simulated player through time without a ticking thread. The player stores a position and
 * the moment it was true, `mark`; Settle adds the time passed since then and steps over finished
 * tracks with SkipNext. SetProgress, SkipPrevious and ViewOf settle before they use the position,
 * while Load starts afresh. A context is resolved again from the World at each use, so edits to a
 * playlist take effect at once, and SyncIndex finds the current item in the changed list.
 */
#include "emulator/player_state.hpp"

#include <algorithm>

#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

constexpr std::int64_t kRestartThresholdMs = 3000;

// Clamped at zero, so a mark later than the world's clock cannot move playback backwards.
std::int64_t ElapsedMs(const World& w) {
  const std::int64_t ms = w.now.UnixMillis() - w.player.mark.UnixMillis();
  return ms > 0 ? ms : 0;
}

// The list the player moves through right now: the context as it is now, or the bare list.
std::vector<std::string> CurrentList(const World& w) {
  if (w.player.context_uri.empty()) return w.player.list;
  // A context that no longer resolves, such as a deleted playlist, counts as an empty list.
  return ResolveContext(w, w.player.context_uri).value_or(std::vector<std::string>{});
}

// The item's position in `list`; it follows the item when the context was edited meanwhile.
int SyncIndex(const World& w, const std::vector<std::string>& list) {
  const Player& p = w.player;
  if (list.empty()) return -1;
  // A queued item need not be in the list, so while one plays the index alone holds the place and
  // is not compared with the item.
  if (p.index >= 0 && p.index < static_cast<int>(list.size()) && (p.from_queue || list[p.index] == p.item_uri)) {
    return p.index;
  }
  if (!p.from_queue) {
    const auto it = std::find(list.begin(), list.end(), p.item_uri);
    if (it != list.end()) return static_cast<int>(it - list.begin());
  }
  // The item has left the list: keep its slot as far as the list reaches. Index 5 in a list of
  // three becomes 2.
  return std::clamp(p.index, 0, static_cast<int>(list.size()) - 1);
}

}  // namespace

std::string ContextType(const std::string& uri) {
  if (uri.rfind("spotify:album:", 0) == 0) return "album";
  if (uri.rfind("spotify:playlist:", 0) == 0) return "playlist";
  if (uri.rfind("spotify:artist:", 0) == 0) return "artist";
  if (uri.rfind("spotify:user:", 0) == 0) {
    if (uri.size() > 11 && uri.compare(uri.size() - 11, 11, ":collection") == 0) return "collection";
    if (uri.find(":playlist:") != std::string::npos) return "playlist";
  }
  return "";
}

std::optional<std::vector<std::string>> ResolveContext(const World& w, const std::string& uri) {
  const std::string type = ContextType(uri);
  // The last piece is the id in both playlist forms, with or without a user in front.
  const std::string id = uri.substr(uri.rfind(':') + 1);
  std::vector<std::string> out;
  if (type == "album") {
    const auto* album = w.catalogue.FindAlbum(id);
    if (album == nullptr) return std::nullopt;
    for (const auto& t : album->track_ids) out.push_back("spotify:track:" + t);
  } else if (type == "playlist") {
    const auto it = w.playlists.find(id);
    if (it == w.playlists.end()) return std::nullopt;
    // Only what can be played: local files, episodes and unavailable tracks are passed over.
    for (const auto& item : it->second.items) {
      if (w.catalogue.FindTrack(TrackIdOf(item.uri)) != nullptr) out.push_back(item.uri);
    }
  } else if (type == "artist") {
    const auto* artist = w.catalogue.FindArtist(id);
    if (artist == nullptr) return std::nullopt;
    // The artist's most popular tracks, as the service plays an artist.
    std::vector<const CatalogueTrack*> tracks;
    for (const auto& album_id : artist->album_ids) {
      const auto* album = w.catalogue.FindAlbum(album_id);
      for (const auto& t : album->track_ids) {
        const auto* track = w.catalogue.FindTrack(t);
        // An album can hold tracks by other artists; only those crediting this one count.
        if (std::find(track->artist_ids.begin(), track->artist_ids.end(), id) != track->artist_ids.end()) {
          tracks.push_back(track);
        }
      }
    }
    // A stable sort keeps equally popular tracks in album order, so the ten chosen do not vary
    // between calls.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const CatalogueTrack* a, const CatalogueTrack* b) { return a->popularity > b->popularity; });
    for (std::size_t i = 0; i < tracks.size() && i < 10; ++i) out.push_back("spotify:track:" + tracks[i]->id);
  } else if (type == "collection") {
    // 13 is the length of "spotify:user:" and 11 that of ":collection":
    // "spotify:user:ann:collection" has 27 characters, which leaves 3 for "ann".
    const std::string owner = uri.substr(13, uri.size() - 13 - 11);
    if (owner != w.user_id()) return std::nullopt;
    for (const auto& s : w.saved_tracks) out.push_back("spotify:track:" + s.id);
  } else {
    return std::nullopt;
  }
  return out;
}

int DurationOf(const World& w, const std::string& uri) {
  if (const auto* t = w.catalogue.FindTrack(TrackIdOf(uri))) return t->duration_ms;
  // An episode or a local file, as the service describes it.
  const Json item = ItemForUri(w, uri);
  const Json& ms = item.is_object() ? item["duration_ms"] : item;
  return ms.is_number_integer() ? ms.get<int>() : 0;
}

// Tracks must exist in the catalogue; an episode needs only a well-formed id, and a local file
// only its prefix.
bool IsPlayableUri(const World& w, const std::string& uri) {
  if (w.catalogue.FindTrack(TrackIdOf(uri)) != nullptr) return true;
  if (uri.rfind("spotify:episode:", 0) == 0) return IsBase62Id(uri.substr(16));
  return uri.rfind("spotify:local:", 0) == 0;
}

void MarkStateChange(World& w) { w.player.timestamp_ms = w.now.UnixMillis(); }

void Settle(World& w) {
  Player& p = w.player;
  if (!p.is_playing || p.item_uri.empty()) {
    // Paused time must not count, so the mark moves on while the position stays.
    p.mark = w.now;
    return;
  }
  // The remainder lives in a local because SkipNext resets the stored progress. With 170000 ms
  // stored, 50000 elapsed and a 200000 ms track, playback lands 20000 ms into the next item.
  std::int64_t position = p.progress_ms + ElapsedMs(w);
  p.progress_ms = 0;
  p.mark = w.now;
  // A bounded walk: a long absence can finish many tracks, never loop forever.
  for (int guard = 0; guard < 100000; ++guard) {
    const int duration = DurationOf(w, p.item_uri);
    // An item of unknown length, duration 0, is never finished by time.
    if (duration <= 0 || position < duration) break;
    position -= duration;
    p.timestamp_ms = w.now.UnixMillis();
    // The same item starts over without SkipNext, so the queue stays untouched.
    if (p.repeat == "track") continue;
    if (!SkipNext(w)) {
      position = 0;
      break;
    }
  }
  p.progress_ms = p.is_playing ? position : 0;
}

// Call this before changing is_playing, the repeat mode or the item; otherwise the time already
// passed is counted under the new state.
void Mark(World& w) {
  Settle(w);
  w.player.mark = w.now;
}

void SetProgress(World& w, std::int64_t progress_ms) {
  // The first Settle finds the item playing now, so the new position applies to it and not to one
  // that has already ended.
  Settle(w);
  w.player.progress_ms = progress_ms;
  w.player.mark = w.now;
  Settle(w);  // a position past the end moves to the next track
  MarkStateChange(w);
}

// Starts a context, or the bare `list` when context_uri is empty; `list` is ignored otherwise. An
// index out of range is clamped, and an empty list gives index -1 with no item. The queue and
// is_playing are left to the caller.
void Load(World& w, const std::string& context_uri, std::vector<std::string> list, int index,
          std::int64_t progress_ms) {
  Player& p = w.player;
  p.context_uri = context_uri;
  p.list = context_uri.empty() ? std::move(list) : std::vector<std::string>{};
  const auto items = CurrentList(w);
  p.index = items.empty() ? -1 : std::clamp(index, 0, static_cast<int>(items.size()) - 1);
  p.item_uri = items.empty() ? "" : items[static_cast<std::size_t>(p.index)];
  p.from_queue = false;
  p.progress_ms = progress_ms;
  p.mark = w.now;
  MarkStateChange(w);
}

// Returns false when playback stops because nothing follows. It must not call Settle, which calls
// it in its loop.
bool SkipNext(World& w) {
  Player& p = w.player;
  MarkStateChange(w);
  p.progress_ms = 0;
  p.mark = w.now;
  const auto list = CurrentList(w);
  // Found before the item is replaced: a queued item keeps this index, so the list later resumes
  // just after it.
  const int index = SyncIndex(w, list);
  if (!p.queue.empty()) {
    p.item_uri = p.queue.front();
    p.queue.pop_front();
    p.index = index;
    p.from_queue = true;
    return true;
  }
  if (list.empty()) {
    p.is_playing = false;
    return false;
  }
  const int size = static_cast<int>(list.size());
  int next = index + 1;
  if (p.shuffle && size > 1) {
    // The offset skips the current item: with five items at index 3, draws of 0 to 3 give 4, 0, 1
    // and 2. Shuffle therefore does not reach the end of the list.
    next = (index + 1 + static_cast<int>(w.random.Below(static_cast<std::size_t>(size - 1)))) % size;
  } else if (next >= size) {
    // Without repeat the player rewinds to the first item and stops; the other modes wrap around.
    if (p.repeat == "off") {
      p.index = 0;
      p.item_uri = list[0];
      p.from_queue = false;
      p.is_playing = false;
      return false;
    }
    next = 0;
  }
  p.index = next;
  p.item_uri = list[static_cast<std::size_t>(next)];
  p.from_queue = false;
  return true;
}

void SkipPrevious(World& w) {
  Player& p = w.player;
  Settle(w);
  MarkStateChange(w);
  const std::int64_t progress = p.progress_ms;
  p.progress_ms = 0;
  p.mark = w.now;
  // Past three seconds, the current item just restarts.
  if (progress > kRestartThresholdMs) return;
  const auto list = CurrentList(w);
  if (list.empty()) return;
  const int index = SyncIndex(w, list);
  // From a queued item, going back means the list item at the kept index.
  if (p.from_queue) {
    p.index = index;
  } else if (index > 0) {
    p.index = index - 1;
  } else if (p.repeat == "context") {
    p.index = static_cast<int>(list.size()) - 1;
  } else {
    p.index = 0;
  }
  p.item_uri = list[static_cast<std::size_t>(p.index)];
  p.from_queue = false;
}

std::vector<std::string> UpcomingUris(const World& w, std::size_t max) {
  std::vector<std::string> out(w.player.queue.begin(), w.player.queue.end());
  const auto list = CurrentList(w);
  const int index = SyncIndex(w, list);
  // Follows plain list order after the queue; shuffle and wrapping are not reflected. Nothing is
  // settled here, so callers need an up-to-date player.
  for (int i = index + 1; i >= 1 && i < static_cast<int>(list.size()) && out.size() < max; ++i) {
    out.push_back(list[static_cast<std::size_t>(i)]);
  }
  if (out.size() > max) out.resize(max);
  return out;
}

PlayerView ViewOf(World& w) {
  Settle(w);
  PlayerView v;
  const Player& p = w.player;
  v.has_session = !p.device_id.empty();
  v.device_id = p.device_id;
  v.item_uri = p.item_uri;
  v.context_uri = p.context_uri;
  // A queued item has no place in the context, which -1 tells the reader.
  v.context_index = p.from_queue ? -1 : p.index;
  v.is_playing = p.is_playing;
  v.progress_ms = p.progress_ms;
  v.shuffle = p.shuffle;
  v.repeat = p.repeat;
  v.queue.assign(p.queue.begin(), p.queue.end());
  for (const auto& d : w.devices) {
    if (d.id == p.device_id) v.volume_percent = d.volume_percent;
  }
  return v;
}

}  // namespace melko::emulator
