// The queue: what plays now and next, and adding a track, an episode, an album or a playlist to it.
#include <string_view>

#include "commands/commands.hpp"
#include "spotify/catalog.hpp"
#include "spotify/library.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "spotify/uri.hpp"

namespace melko::commands {
namespace {

// The playable URIs of a whole album or playlist, in order; local files and unavailable entries have none.
Result<std::vector<std::string>> ListUris(Commands& c, gctx::Context& ctx, const spotify::UriParts& parts) {
  std::vector<std::string> uris;
  // No end condition here: the loop leaves through the break at the bottom or by returning a
  // failed page's error, which drops the URIs gathered so far.
  for (int page = 1;; ++page) {
    std::int64_t total = 0;
    std::size_t got = 0;
    if (parts.type == "album") {
      auto found = c.AlbumTracks(ctx, parts.id, page);
      if (!found) return found.error();
      for (const auto& track : found->items)
        if (!track.uri.empty()) uris.push_back(track.uri);
      total = found->total;
      got = found->items.size();
    } else {
      auto found = c.PlaylistTracks(ctx, parts.id, page);
      if (!found) return found.error();
      for (const auto& entry : found->items) {
        if (const spotify::Track* track = spotify::TrackOf(entry)) {
          // A local file can have a URI but no id, so the id is checked too.
          if (track->id && !track->uri.empty()) uris.push_back(track->uri);
        } else if (const spotify::Episode* episode = spotify::EpisodeOf(entry.item)) {
          if (!episode->uri.empty()) uris.push_back(episode->uri);
        }
      }
      total = found->total;
      got = found->items.size();
    }
    // The count includes skipped entries, so a page of nothing but local files does not end the
    // walk. With a total of 120, pages 1 and 2 reach 50 and 100 and page 3 reaches 150, which
    // stops it. An empty page stops it whatever the total says.
    if (got == 0 || static_cast<std::int64_t>(page) * 50 >= total) break;
  }
  return uris;
}

}  // namespace

// Sends the URIs one at a time, in order, and stops at the first failure; what was queued before
// it stays queued. An empty list gives 0.
Result<int> Commands::QueueUris(gctx::Context& ctx, const std::vector<std::string>& uris) {
  int added = 0;
  for (const std::string& uri : uris) {
    if (melko::Status queued = QueueItem(ctx, uri); !queued) {
      // With nothing queued yet the error passes through unchanged. If the third of ten fails, the
      // message begins "queued 2 of 10".
      if (added == 0) return queued.error();
      return Error::Wrap("queued " + std::to_string(added) + " of " + std::to_string(uris.size()) + ", then: %w",
                         queued.error());
    }
    ++added;
  }
  return added;
}

Result<int> Commands::QueueLink(gctx::Context& ctx, const std::string& link) {
  const auto parts = spotify::SplitUri(link);
  if (!parts) return Error("not a Spotify link or URI: " + link);
  if (parts->type == "track" || parts->type == "episode")
    return QueueUris(ctx, {"spotify:" + parts->type + ":" + parts->id});
  if (parts->type != "album" && parts->type != "playlist") {
    // Picks the article, as in "an artist" or "a show"; the empty check protects type[0].
    const bool vowel = !parts->type.empty() && std::string_view("aeiou").find(parts->type[0]) != std::string_view::npos;
    return Error(std::string(vowel ? "an " : "a ") + parts->type +
                 " cannot be queued: give a track, episode, album or playlist link");
  }
  // The whole list is read before the first item is queued, so a page that fails leaves the queue
  // untouched.
  auto uris = ListUris(*this, ctx, *parts);
  if (!uris) return uris.error();
  // QueueUris would report an empty list as success with 0 added.
  if (uris->empty()) return Error("the " + parts->type + " holds nothing that can be queued");
  return QueueUris(ctx, *uris);
}

}  // namespace melko::commands
