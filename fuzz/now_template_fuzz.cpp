// `nowplaying --format` templates from the command line and names from the service: a template
// parses or is refused, and renders any state to one line without control or bidi characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/escape.hpp"
#include "commands/now_template.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The template, then after a NUL byte the name every text field holds.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\0');
  const std::string_view format = all.substr(0, cut);
  const std::string name(cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1));
  auto parsed = melko::commands::NowTemplate::Parse(format);
  if (!parsed) return 0;
  melko::commands::NowState now;
  now.has_item = true;
  now.is_playing = size % 2 == 0;
  now.title = name;
  now.artists = {name, name};
  now.album = name;
  now.device = name;
  now.link = name;
  now.repeat = name;
  now.volume = static_cast<int>(size % 101);
  now.progress_ms = static_cast<std::int64_t>(size) * 7919;
  now.duration_ms = static_cast<std::int64_t>(size) * 3571;
  const std::string line = parsed->Render(now);
  // Names may neither break the line nor act on the terminal (no control or bidi character
  // reaches it); only the template's own text, the user's, may hold such characters.
  if (melko::ReplaceUnsafe(format) == format && melko::ReplaceUnsafe(line) != line) std::abort();
  return 0;
}
