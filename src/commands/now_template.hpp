// The `nowplaying --format` template: text with named fields in braces ("{title}"), each
// optionally cut to a width with an ellipsis ("{title:30}"), and "{{" and "}}" for braces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "commands/now_state.hpp"

namespace melko::commands {

class NowTemplate {
 public:
  // Reads `text`; an unknown field, a bad width or an unmatched brace is an error.
  static Result<NowTemplate> Parse(std::string_view text);

  // The filled-in text; empty when nothing is playing.
  std::string Render(const NowState& now) const;

  // True when a field changes with the progress alone (so a follower redraws every second).
  bool UsesProgress() const;

 private:
  struct Piece {
    std::string literal;    // used when field is empty
    std::string field;      // the field's name
    std::size_t width = 0;  // 0: no limit
  };
  std::vector<Piece> pieces_;
};

// The field names, in the order help lists them.
std::vector<std::string_view> TemplateFields();

// `text` cut to at most `width` characters, the last of them an ellipsis when cut.
std::string Truncate(const std::string& text, std::size_t width);

}  // namespace melko::commands
