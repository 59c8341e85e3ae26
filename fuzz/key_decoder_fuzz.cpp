// Terminal input as it may arrive: any bytes, split at any point and with any pause between
// the pieces, decode to keys without a crash and leave nothing pending after a flush.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "term/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  melko::term::KeyDecoder decoder;
  auto now = melko::term::KeyDecoder::Clock::time_point{};
  std::size_t i = 0;
  // Each piece: a length byte, a pause byte (in milliseconds), then that many bytes of input.
  while (i + 2 <= size) {
    const std::size_t length = data[i];
    now += std::chrono::milliseconds(data[i + 1]);
    i += 2;
    const std::size_t n = length < size - i ? length : size - i;
    (void)decoder.Feed(std::string_view(reinterpret_cast<const char*>(data) + i, n), now);
    i += n;
    if (const auto deadline = decoder.Deadline(); deadline && *deadline < now) (void)decoder.Expire(now);
  }
  (void)decoder.Flush();
  if (decoder.pending()) std::abort();
  return 0;
}
