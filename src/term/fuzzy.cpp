/*
 * Scores how well a pattern occurs in a text as a subsequence, by dynamic programming over decoded
 * code points. FuzzyScore decodes both strings with Runes, rejects plain non-matches with a cheap
 * scan, then fills one table row per pattern character from the row before it. Fold decides
 * whether two characters match, and PositionBonus rates the spot where a match lands. The from
 * table records each step, so the matched positions can be read back from the best end. FuzzyFind
 * runs this over a list and sorts the hits.
 */
#include "term/fuzzy.hpp"

#include <algorithm>
#include <limits>

#include "term/utf8.hpp"

namespace melko::term {
namespace {

constexpr int kMatch = 16;
constexpr int kStartBonus = 10;
constexpr int kWordBonus = 8;
constexpr int kCaseChangeBonus = 6;
constexpr int kAdjacentBonus = 10;
constexpr int kGapPenalty = 1;
constexpr int kMaxLeadingPenalty = 8;
constexpr int kExactCaseBonus = 1;
// Marks a table cell that no match reaches. A quarter of the int minimum leaves room to add
// bonuses and penalties without overflow.
constexpr int kImpossible = std::numeric_limits<int>::min() / 4;

// Folds case and, for Latin letters, accents: "Björk" is found by typing "bjork".
char32_t Fold(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xFF) {
    // À..ÿ without their accents; × and ÷ stay themselves, ß and þ have no plain letter.
    static constexpr char32_t kLatin1[] =
        U"aaaaaaaceeeeiiiidnooooo\u00d7ouuuuy\u00fe\u00df"
        U"aaaaaaaceeeeiiiidnooooo\u00f7ouuuuy\u00fey";
    return kLatin1[c - 0xC0];
  }
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A comes in upper/lower pairs of one base letter.
    static constexpr char kExtendedA[] =
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuu"
        "uuuuuuwwyyyzzzzzzs";
    return static_cast<char32_t>(kExtendedA[c - 0x100]);
  }
  if (c >= 0x391 && c <= 0x3A9) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool IsSeparator(char32_t c) {
  switch (c) {
    case U' ':
    case U'-':
    case U'_':
    case U'/':
    case U'.':
    case U':':
    case U',':
    case U'(':
    case U')':
    case U'[':
    case U']':
    case U'&':
    case U'\'':
    case U'"':
      return true;
    default:
      return false;
  }
}

bool IsUpper(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
         (c >= 0x400 && c <= 0x42F);
}
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::vector<char32_t> Runes(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedRune r = DecodeRune(text.substr(pos));
    // An invalid sequence still takes a slot, so positions count decoded characters, not bytes.
    out.push_back(r.valid ? r.rune : kReplacementChar);
    pos += r.size;
  }
  return out;
}

// The first rule that fits wins, so bonuses do not add up: in "foo-Bar" the B gets 8 for following
// a separator, while in "fooBar" it gets 6 for the case change.
int PositionBonus(const std::vector<char32_t>& t, std::size_t j) {
  if (j == 0) return kStartBonus;
  const char32_t prev = t[j - 1], cur = t[j];
  if (IsSeparator(prev) && !IsSeparator(cur)) return kWordBonus;
  if (IsUpper(cur) && !IsUpper(prev) && !IsSeparator(prev)) return kCaseChangeBonus;
  if (IsDigit(cur) != IsDigit(prev)) return kCaseChangeBonus;
  return 0;
}

}  // namespace

std::optional<FuzzyMatch> FuzzyScore(std::string_view pattern, std::string_view text) {
  const std::vector<char32_t> p = Runes(pattern);
  if (p.empty()) return FuzzyMatch{};
  const std::vector<char32_t> t = Runes(text);
  const std::size_t m = p.size(), n = t.size();
  if (m > n) return std::nullopt;

  // Cheap rejection before the table: the pattern must be a subsequence.
  {
    std::size_t i = 0;
    for (std::size_t j = 0; j < n && i < m; ++j)
      if (Fold(t[j]) == Fold(p[i])) ++i;
    if (i < m) return std::nullopt;
  }

  // score[i][j]: best score of the first i+1 pattern characters with the last one on text position j.
  std::vector<int> score(m * n, kImpossible);
  std::vector<int> from(m * n, -1);
  auto at = [n](std::size_t i, std::size_t j) { return i * n + j; };
  for (std::size_t j = 0; j < n; ++j) {
    if (Fold(t[j]) != Fold(p[0])) continue;
    // The penalty for text skipped before the first match is capped: starting at position 3 costs
    // 3, at position 20 only 8.
    const int leading = std::min(static_cast<int>(j), kMaxLeadingPenalty) * kGapPenalty;
    score[at(0, j)] = kMatch + PositionBonus(t, j) + (t[j] == p[0] ? kExactCaseBonus : 0) - leading;
  }
  for (std::size_t i = 1; i < m; ++i) {
    // Best of score[i-1][k] + kGapPenalty * (k + 1) over k < j - 1, so a gap costs its length.
    int running = kImpossible;
    int running_k = -1;
    for (std::size_t j = 1; j < n; ++j) {
      // This step comes before the character test below, so running takes in earlier positions
      // even when t[j] itself does not match. It lags by two because position j - 1 is the
      // adjacent case, which earns a bonus instead.
      if (j >= 2) {
        const int candidate = score[at(i - 1, j - 2)];
        if (candidate > kImpossible) {
          const int value = candidate + kGapPenalty * static_cast<int>(j - 1);
          if (value > running) {
            running = value;
            running_k = static_cast<int>(j - 2);
          }
        }
      }
      if (Fold(t[j]) != Fold(p[i])) continue;
      const int here = kMatch + PositionBonus(t, j) + (t[j] == p[i] ? kExactCaseBonus : 0);
      int best = kImpossible;
      int best_k = -1;
      if (score[at(i - 1, j - 1)] > kImpossible) {
        best = score[at(i - 1, j - 1)] + kAdjacentBonus;
        best_k = static_cast<int>(j - 1);
      }
      if (running > kImpossible) {
        // For "ab" in "a-b" the a scores 27 and is kept as 27 + 1 = 28; at j = 2 that gives 28 - 2
        // = 26, one point lost for the one skipped character. The b adds 25, so the match scores
        // 51.
        const int gapped = running - kGapPenalty * static_cast<int>(j);
        if (gapped > best) {
          best = gapped;
          best_k = running_k;
        }
      }
      if (best_k >= 0) {
        score[at(i, j)] = best + here;
        from[at(i, j)] = best_k;
      }
    }
  }
  int best = kImpossible;
  int end = -1;
  for (std::size_t j = 0; j < n; ++j) {
    // The strict comparison keeps the leftmost end when scores tie.
    if (score[at(m - 1, j)] > best) {
      best = score[at(m - 1, j)];
      end = static_cast<int>(j);
    }
  }
  if (end < 0) return std::nullopt;
  FuzzyMatch match;
  match.score = best;
  match.matched.resize(m);
  int j = end;
  // Walks the from links backwards, filling matched from its last slot. Row 0 links to -1, which
  // is read only after the final position is stored.
  for (std::size_t i = m; i-- > 0;) {
    match.matched[i] = j;
    j = from[at(i, static_cast<std::size_t>(j))];
  }
  return match;
}

std::vector<FuzzyMatch> FuzzyFind(std::string_view pattern, const std::vector<std::string>& texts) {
  std::vector<FuzzyMatch> out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (auto m = FuzzyScore(pattern, texts[i])) {
      m->index = static_cast<int>(i);
      out.push_back(std::move(*m));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const FuzzyMatch& a, const FuzzyMatch& b) { return a.score > b.score; });
  return out;
}

}  // namespace melko::term
