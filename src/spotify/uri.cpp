#include "spotify/uri.hpp"

#include <tuple>
#include <utility>

namespace melko::spotify {
namespace {

// The piece of `text` from `start` up to the next of `stops` (or the end).
std::string_view PieceAt(std::string_view text, std::size_t start, std::string_view stops) {
  if (start > text.size()) return {};
  const std::size_t end = text.find_first_of(stops, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The type and id that follow `start`, pieces ending at one of `stops`. The older owner form
// ("user", owner, "playlist", id) gives the playlist; "user" and an owner alone give the user.
std::pair<std::string_view, std::string_view> TypeAndId(std::string_view text, std::size_t start,
                                                        std::string_view stops) {
  const std::string_view type = PieceAt(text, start, stops);
  const std::size_t id_start = start + type.size() + 1;
  const std::string_view id = PieceAt(text, id_start, stops);
  if (type == "user") {
    const std::size_t kind_start = id_start + id.size() + 1;
    const std::string_view kind = PieceAt(text, kind_start, stops);
    if (kind == "playlist") return {kind, PieceAt(text, kind_start + kind.size() + 1, stops)};
  }
  return {type, id};
}

}  // namespace

std::optional<UriParts> SplitUri(std::string_view text) {
  constexpr std::string_view kScheme = "spotify:";
  constexpr std::string_view kLinkHost = "://open.spotify.com/";
  std::string_view type, id;
  if (text.substr(0, kScheme.size()) == kScheme) {
    std::tie(type, id) = TypeAndId(text, kScheme.size(), ":");
  } else if (const std::size_t host = text.find(kLinkHost); host != std::string_view::npos) {
    std::size_t start = host + kLinkHost.size();
    // Links may carry a language piece first: /intl-de/track/<id>.
    if (const std::string_view first = PieceAt(text, start, "/?#"); first.substr(0, 5) == "intl-") {
      start += first.size() + 1;
    }
    std::tie(type, id) = TypeAndId(text, start, "/?#");
  }
  if (type.empty() || id.empty()) return std::nullopt;
  return UriParts{std::string(type), std::string(id)};
}

std::optional<std::string> PlaylistIdOf(std::string_view text) {
  auto parts = SplitUri(text);
  if (!parts || parts->type != "playlist") return std::nullopt;
  return std::move(parts->id);
}

bool SamePlaylist(std::string_view a, std::string_view b) {
  const auto first = PlaylistIdOf(a);
  return first && first == PlaylistIdOf(b);
}

}  // namespace melko::spotify
