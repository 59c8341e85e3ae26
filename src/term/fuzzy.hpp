// Fuzzy matching: does a pattern occur in a text as a subsequence, and how well.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melko::term {

// One text that matched a pattern.
struct FuzzyMatch {
  int index = 0;             // the text's position in the list searched
  int score = 0;             // higher is better
  std::vector<int> matched;  // positions (in code points) of the matched characters in the text
};

// Scores `text` against `pattern`: the pattern's characters must all occur in the text, in order, case ignored.
// Matches at the start of the text or of a word, runs of adjacent characters and short gaps score higher.
// Returns nothing when the text does not match; an empty pattern matches everything with score 0.
std::optional<FuzzyMatch> FuzzyScore(std::string_view pattern, std::string_view text);

// Every text of `texts` that matches `pattern`, best first; equal scores keep the order of `texts`.
std::vector<FuzzyMatch> FuzzyFind(std::string_view pattern, const std::vector<std::string>& texts);

}  // namespace melko::term
