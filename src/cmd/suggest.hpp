// "Did you mean": the known words nearest to a mistyped one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace melko::cmd {

// The candidates nearest to `word` by edit distance (a swap of two neighbours counts as one
// edit), in their given order, when they are near enough to be what was meant: one edit for
// words of up to three letters, two for longer ones. Empty when none is.
std::vector<std::string> Nearest(std::string_view word, const std::vector<std::string>& candidates);

// The lines that offer them ("Did you mean this?" and one per line, then an empty line), or
// nothing when there are none.
std::string DidYouMean(const std::vector<std::string>& suggestions);

}  // namespace melko::cmd
