// The decoders of the service's answers: any bytes decode to a record or an error, never a crash.
// The first byte picks the record, the rest is the answer's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "spotify/records/decode.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/player.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/search.hpp"
#include "spotify/records/track.hpp"

namespace spotify = melko::spotify;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0:
      (void)spotify::DecodeText<spotify::PlaybackState>(text);
      break;
    case 1:
      (void)spotify::DecodeText<spotify::CurrentlyPlaying>(text);
      break;
    case 2:
      (void)spotify::DecodeText<spotify::Paging<spotify::PlaylistItem>>(text);
      break;
    case 3:
      (void)spotify::DecodeText<spotify::Paging<spotify::SavedTrack>>(text);
      break;
    case 4:
      (void)spotify::DecodeText<spotify::Playlist>(text);
      break;
    case 5:
      (void)spotify::DecodeText<spotify::SearchResult>(text);
      break;
    case 6:
      (void)spotify::DecodeText<spotify::Device>(text);
      break;
    default:
      (void)spotify::DecodeText<spotify::Track>(text);
      break;
  }
  return 0;
}
