#include "spotify/uri.hpp"

namespace melko::spotify {
namespace {

// The piece of `text` from `start` up to the next of `stops` (or the end).
std::string_view PieceAt(std::string_view text, std::size_t start, std::string_view stops) {
  if (start > text.size()) return {};
  const std::size_t end = text.find_first_of(stops, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

std::optional<UriParts> SplitUri(std::string_view text) {
  constexpr std::string_view kScheme = "spotify:";
  constexpr std::string_view kLinkHost = "://open.spotify.com/";
  std::string_view type, id;
  if (text.substr(0, kScheme.size()) == kScheme) {
    type = PieceAt(text, kScheme.size(), ":");
    id = PieceAt(text, kScheme.size() + type.size() + 1, ":");
  } else if (const std::size_t host = text.find(kLinkHost); host != std::string_view::npos) {
    std::size_t start = host + kLinkHost.size();
    type = PieceAt(text, start, "/?#");
    // Links may carry a language piece first: /intl-de/track/<id>.
    if (type.substr(0, 5) == "intl-") {
      start += type.size() + 1;
      type = PieceAt(text, start, "/?#");
    }
    id = PieceAt(text, start + type.size() + 1, "/?#");
  }
  if (type.empty() || id.empty()) return std::nullopt;
  return UriParts{std::string(type), std::string(id)};
}

}  // namespace melko::spotify
