// Editing the user's playlists: listing the ones they may change, finding one by name or link,
// creating a private one, adding a track or episode, removing one entry.
#include "commands/playlist_edit.hpp"

#include <algorithm>
#include <cctype>

#include "commands/radio_internal.hpp"
#include "spotify/playlists.hpp"
#include "spotify/uri.hpp"

namespace melko::commands {
namespace {

constexpr int kListPage = 50;  // the most GET me/playlists gives at once
constexpr int kScanPage = 50;  // the published limit of a playlist's items

Error WithReason(std::string text, std::string_view reason) {
  Error e(std::move(text));
  e.set_reason(std::string(reason));
  return e;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "a" or "an" before a kind of object.
std::string Article(std::string_view kind) {
  const bool vowel = !kind.empty() && std::string_view("aeiou").find(kind.front()) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(kind);
}

bool OwnedBy(const spotify::PlaylistCommon& p, const std::string& user) { return p.owner && p.owner->id == user; }

std::string LinkOf(const spotify::PlaylistCommon& p) {
  if (p.external_urls) {
    if (auto it = p.external_urls->find("spotify"); it != p.external_urls->end()) return it->second;
  }
  return "spotify:playlist:" + p.id;
}

// Every playlist of the user's library, own and followed, in library order.
Result<std::vector<spotify::SimplifiedPlaylist>> LibraryPlaylists(Commands& c, gctx::Context& ctx) {
  std::vector<spotify::SimplifiedPlaylist> out;
  for (int offset = 0;; offset += kListPage) {
    auto page = spotify::UserPlaylists(c.Client(), ctx, {kListPage, offset});
    if (!page) return page.error();
    for (auto& entry : page->items) {
      // Spotify's own playlists come as null entries; nobody edits them.
      if (entry) out.push_back(std::move(*entry));
    }
    if (page->items.empty() || offset + kListPage >= page->total) break;
  }
  return out;
}

// The playlist a link or URI names, as far as its owner and state; errors say which of the
// refusals below it was.
Result<spotify::SimplifiedPlaylist> PlaylistOfLink(Commands& c, gctx::Context& ctx, const std::string& link,
                                                   const spotify::UriParts& parts) {
  if (parts.type != "playlist") {
    return WithReason(link + " is " + Article(parts.type) + " link, not a playlist", kWrongLinkKindReason);
  }
  auto found = spotify::GetPlaylistSummary(c.Client(), ctx, parts.id);
  if (!found) {
    const int status = found.error().http_status();
    if (status == 404 || status == 400) {
      return WithReason("no playlist " + parts.id + " is known to Spotify", kPlaylistUnknownReason);
    }
    return found.error();
  }
  return std::move(*found);
}

}  // namespace

bool MayEdit(const spotify::PlaylistCommon& playlist, const std::string& user) {
  return OwnedBy(playlist, user) || playlist.collaborative;
}

Result<std::vector<spotify::SimplifiedPlaylist>> EditablePlaylists(Commands& c, gctx::Context& ctx) {
  auto me = c.User();
  if (!me) return me.error();
  auto all = LibraryPlaylists(c, ctx);
  if (!all) return all.error();
  std::vector<spotify::SimplifiedPlaylist> out;
  for (auto& p : *all) {
    if (MayEdit(p, *me)) out.push_back(std::move(p));
  }
  return out;
}

Result<spotify::SimplifiedPlaylist> FindEditablePlaylist(Commands& c, gctx::Context& ctx,
                                                         const std::string& name_or_link) {
  auto me = c.User();
  if (!me) return me.error();
  if (const auto parts = spotify::SplitUri(name_or_link)) {
    auto found = PlaylistOfLink(c, ctx, name_or_link, *parts);
    if (!found) return found.error();
    if (!MayEdit(*found, *me)) {
      return WithReason("\"" + found->name + "\" is not your playlist: only its owner and collaborators can change it",
                        kPlaylistNotYoursReason);
    }
    return std::move(*found);
  }
  auto all = LibraryPlaylists(c, ctx);
  if (!all) return all.error();
  // The exact name first; a name that differs only in case when nothing matches exactly.
  for (const bool exact : {true, false}) {
    std::vector<const spotify::SimplifiedPlaylist*> editable, others;
    for (const auto& p : *all) {
      if (exact ? p.name != name_or_link : Lower(p.name) != Lower(name_or_link)) continue;
      (MayEdit(p, *me) ? editable : others).push_back(&p);
    }
    if (editable.size() == 1) return *editable.front();
    if (editable.size() > 1) {
      std::string text = std::to_string(editable.size()) + " of your playlists are called \"" + name_or_link +
                         "\"; give the link of the one you mean:";
      for (const auto* p : editable) text += "\n  " + p->name + "  " + LinkOf(*p);
      return WithReason(std::move(text), kPlaylistAmbiguousReason);
    }
    if (!others.empty()) {
      return WithReason(
          "\"" + others.front()->name + "\" is not your playlist: only its owner and collaborators can change it",
          kPlaylistNotYoursReason);
    }
  }
  return WithReason("none of your playlists is called \"" + name_or_link +
                        "\" (melko playlist list shows them; melko playlist new makes one)",
                    kPlaylistUnknownReason);
}

Result<spotify::Playlist> NewPlaylist(Commands& c, gctx::Context& ctx, const std::string& name) {
  if (name.find_first_not_of(" \t") == std::string::npos) return Error("a playlist needs a name");
  return spotify::CreatePlaylist(c.Client(), ctx, {.name = name, .is_public = false});
}

Result<spotify::PlaylistSnapshot> AddToPlaylist(Commands& c, gctx::Context& ctx, const std::string& playlist_id,
                                                const std::string& uri) {
  const auto parts = spotify::SplitUri(uri);
  if (!parts || (parts->type != "track" && parts->type != "episode")) {
    return WithReason(uri + " is not a track or an episode", kWrongLinkKindReason);
  }
  const std::string item_uri = "spotify:" + parts->type + ":" + parts->id;
  auto recorded = radio::Recorded(c);
  if (!recorded) return recorded.error();
  if (!*recorded || (*recorded)->id != playlist_id) {
    return spotify::AddPlaylistItems(c.Client(), ctx, playlist_id, {item_uri});
  }
  // The radio: under the radio lock, and the track goes into its store as well, so that the
  // store holds every track the radio was given and no refill adds it a second time.
  auto lock = radio::Serialise(c);
  if (!lock) return lock.error();
  auto again = radio::Recorded(c);
  if (!again) return again.error();
  auto added = spotify::AddPlaylistItems(c.Client(), ctx, playlist_id, {item_uri});
  if (!added || parts->type != "track" || !*again || (*again)->id != playlist_id) return added;
  auto store = SeenTracks::Open(c.MelkoFile("radio.db"));
  if (!store) return Error::Wrap("added, but the radio's store could not be opened: %w", store.error());
  auto known = (*store)->Contains(parts->id);
  if (!known) return Error::Wrap("added, but the radio's store could not be read: %w", known.error());
  if (!*known) {
    if (auto kept = (*store)->Record(parts->id); !kept) {
      return Error::Wrap("added, but the radio's store could not be written: %w", kept.error());
    }
  }
  return added;
}

Result<spotify::PlaylistSnapshot> RemoveFromPlaylist(Commands& c, gctx::Context& ctx, const std::string& playlist_id,
                                                     const std::string& uri, int position) {
  auto me = c.User();
  if (!me) return me.error();
  auto playlist = spotify::GetPlaylistSummary(c.Client(), ctx, playlist_id);
  if (!playlist) return playlist.error();
  if (!MayEdit(*playlist, *me)) {
    return WithReason("\"" + playlist->name + "\" is not your playlist: only its owner and collaborators can change it",
                      kPlaylistNotYoursReason);
  }
  // A refill counts the radio's entries: it must not run in between.
  std::optional<radio::OperationLock> radio_lock;
  auto recorded = radio::Recorded(c);
  if (!recorded) return recorded.error();
  if (*recorded && (*recorded)->id == playlist_id) {
    auto lock = radio::Serialise(c);
    if (!lock) return lock.error();
    radio_lock.emplace(std::move(*lock));
  }
  // The service removes every entry of a URI at once; the others are put back where they were.
  std::vector<std::string> uris;
  for (int offset = 0;; offset += kScanPage) {
    auto page = spotify::PlaylistItemUris(c.Client(), ctx, playlist_id, {kScanPage, offset});
    if (!page) return page.error();
    uris.insert(uris.end(), page->uris.begin(), page->uris.end());
    if (page->uris.empty() || offset + kScanPage >= page->total) break;
  }
  if (position < 0 || static_cast<std::size_t>(position) >= uris.size() ||
      uris[static_cast<std::size_t>(position)] != uri) {
    return Error("\"" + playlist->name + "\" changed: its entry " + std::to_string(position + 1) +
                 " is no longer that track; nothing was removed");
  }
  auto removed = spotify::RemovePlaylistItems(c.Client(), ctx, playlist_id, {uri}, playlist->snapshot_id);
  if (!removed) return removed.error();
  spotify::PlaylistSnapshot last = *removed;
  for (std::size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] != uri || i == static_cast<std::size_t>(position)) continue;
    // Entries before `i` are all back by now, except the one removed.
    const int at = static_cast<int>(i) - (static_cast<int>(i) > position ? 1 : 0);
    auto back = spotify::AddPlaylistItems(c.Client(), ctx, playlist_id, {uri}, at);
    if (!back) {
      return Error::Wrap("removed entry " + std::to_string(position + 1) + " of \"" + playlist->name +
                             "\", but its other entries of that track could not all be put back: %w",
                         back.error());
    }
    last = *back;
  }
  return last;
}

}  // namespace melko::commands
