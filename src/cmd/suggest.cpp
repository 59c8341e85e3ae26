/*
 * Finds the candidates closest to a mistyped word and renders them as a hint. Nearest measures the
 * word against each candidate with Distance and keeps the ones tied for the smallest distance,
 * which DidYouMean then lists.
 */
#include "cmd/suggest.hpp"

#include <algorithm>

namespace melko::cmd {
namespace {

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbouring letters ("stauts" is one swap from "status").
std::size_t Distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; the extra row
  // and column stand for empty prefixes, reached by deletions or insertions alone.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap continues from before both letters. For "stauts" and "status", d[5][5] would be 2
      // by substitutions but becomes d[3][3] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> Nearest(std::string_view word, const std::vector<std::string>& candidates) {
  const std::size_t limit = word.size() <= 3 ? 1 : 2;
  // One past the limit, so the first candidate within it always becomes the best.
  std::size_t best = limit + 1;
  std::vector<std::string> out;
  for (const auto& c : candidates) {
    const std::size_t d = Distance(word, c);
    // An exact match is skipped, as a word is no suggestion for itself.
    if (d == 0 || d > limit || d > best) continue;
    // A closer candidate drops those kept so far: distances 2, 1, 1 leave the last two.
    if (d < best) {
      best = d;
      out.clear();
    }
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

std::string DidYouMean(const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return "";
  std::string out = "\nDid you mean this?\n";
  for (const auto& s : suggestions) out += "\t" + s + "\n";
  return out + "\n";
}

}  // namespace melko::cmd
