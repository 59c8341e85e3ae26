/*
 * Compiles a user's format text into pieces and fills them from a NowState. Parse splits the text
 * into literals and fields and rejects unknown names and bad widths, so Render can look fields up
 * without a check. The table in Fields is the one source for parsing, rendering, the list of names
 * in error texts and the question whether a line moves with the progress.
 */
#include "commands/now_template.hpp"

#include <algorithm>
#include <charconv>

#include "base/escape.hpp"

namespace melko::commands {
namespace {

constexpr const char* kPlayingGlyph = "\u25B6";
constexpr const char* kPausedGlyph = "\u23F8";
constexpr const char* kEllipsis = "\u2026";
constexpr std::size_t kMaxWidth = 10000;

std::string Join(const std::vector<std::string>& words, const std::string& separator) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

// Whole percent, rounded down: 90000 of 240000 ms gives 37. An unknown duration gives "0" and
// avoids a division by zero.
std::string Percent(const NowState& now) {
  if (now.duration_ms <= 0) return "0";
  return std::to_string(std::clamp<std::int64_t>(now.progress_ms * 100 / now.duration_ms, 0, 100));
}

struct Field {
  std::string_view name;
  std::string (*value)(const NowState&);
  // Must be set for a field whose value changes as time passes, or UsesProgress will miss it.
  bool moves_with_progress = false;
};

// Every field the template knows, with how it is filled.
const std::vector<Field>& Fields() {
  // Built once and never changed, so the pointers FindField returns stay valid for the life of the
  // program.
  static const std::vector<Field> fields = {
      {"title", [](const NowState& n) { return n.title; }},
      {"artist", [](const NowState& n) { return n.artists.empty() ? std::string() : n.artists.front(); }},
      {"artists", [](const NowState& n) { return Join(n.artists, ", "); }},
      {"album", [](const NowState& n) { return n.album; }},
      {"state", [](const NowState& n) { return n.StateName(); }},
      {"icon", [](const NowState& n) { return std::string(n.is_playing ? kPlayingGlyph : kPausedGlyph); }},
      {"progress", [](const NowState& n) { return FormatClock(n.progress_ms); }, true},
      {"duration", [](const NowState& n) { return FormatClock(n.duration_ms); }},
      {"percent", Percent, true},
      {"shuffle", [](const NowState& n) { return std::string(n.shuffle ? "on" : "off"); }},
      {"repeat", [](const NowState& n) { return n.repeat; }},
      {"device", [](const NowState& n) { return n.device; }},
      {"volume", [](const NowState& n) { return n.volume ? std::to_string(*n.volume) : std::string(); }},
      {"link", [](const NowState& n) { return n.link; }},
  };
  return fields;
}

const Field* FindField(std::string_view name) {
  for (const auto& f : Fields()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string KnownFields() {
  std::string out;
  for (auto name : TemplateFields()) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// Length in bytes of the UTF-8 sequence that starts with `lead`; stray bytes count alone.
std::size_t SequenceBytes(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Control characters (a line break in a title, an escape sequence, a bidi override) would break
// the one-line output or act on the terminal.
std::string OneLine(const std::string& text) { return ReplaceUnsafe(text); }

}  // namespace

std::vector<std::string_view> TemplateFields() {
  std::vector<std::string_view> names;
  for (const auto& f : Fields()) names.push_back(f.name);
  return names;
}

// Counts UTF-8 characters, not bytes or screen columns, and the ellipsis takes one of them:
// "abcdef" at width 4 becomes "abc…", while at width 6 it stays whole.
std::string Truncate(const std::string& text, std::size_t width) {
  if (width == 0) return "";
  std::vector<std::size_t> starts;  // where each character begins
  for (std::size_t i = 0; i < text.size(); i += SequenceBytes(static_cast<unsigned char>(text[i]))) {
    starts.push_back(i);
  }
  if (starts.size() <= width) return text;
  return text.substr(0, starts[width - 1]) + kEllipsis;
}

// Reads left to right, collecting plain characters until a field interrupts them. "{{{title:20}"
// gives the literal "{" and then the field title with width 20. The first error ends the parse,
// and its positions count bytes from 1.
Result<NowTemplate> NowTemplate::Parse(std::string_view text) {
  NowTemplate parsed;
  std::string literal;
  // Called before each field and once at the end, so the pieces keep the order of the text. A
  // moved-from string has no promised content, hence the clear.
  const auto flush = [&] {
    if (!literal.empty()) parsed.pieces_.push_back({std::move(literal), "", 0});
    literal.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        literal += '}';
        ++i;
        continue;
      }
      return Error("format: a lone \"}\" at position " + std::to_string(i + 1) + " (write \"}}\" for a brace)");
    }
    if (c != '{') {
      literal += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      literal += '{';
      ++i;
      continue;
    }
    const auto close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      return Error("format: the \"{\" at position " + std::to_string(i + 1) + " is never closed");
    }
    std::string_view inside = text.substr(i + 1, close - i - 1);
    std::size_t width = 0;
    if (const auto colon = inside.find(':'); colon != std::string_view::npos) {
      const std::string_view digits = inside.substr(colon + 1);
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
      // from_chars stops at the first character that is no digit, so "20x" is caught only by
      // comparing `end` with the end of the text. A number too large for size_t shows up in `ec`.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || width == 0 ||
          width > kMaxWidth) {
        return Error("format: bad width \"" + std::string(digits) + "\" in {" + std::string(inside) +
                     "} (a whole number from 1 to " + std::to_string(kMaxWidth) + ")");
      }
      inside = inside.substr(0, colon);
    }
    // This also rejects "{}", so an empty field name in a piece can only mean a literal.
    if (FindField(inside) == nullptr) {
      return Error("format: unknown field {" + std::string(inside) + "} (known: " + KnownFields() + ")");
    }
    flush();
    parsed.pieces_.push_back({"", std::string(inside), width});
    // Leaves `i` on the closing brace; the loop's own step then moves past it.
    i = close;
  }
  flush();
  return parsed;
}

std::string NowTemplate::Render(const NowState& now) const {
  if (!now.has_item) return "";
  std::string out;
  for (const auto& piece : pieces_) {
    if (piece.field.empty()) {
      out += piece.literal;
      continue;
    }
    // Cleaned before it is cut, so the width counts the characters that are printed. Only field
    // values pass through here; the template's literals are written as the user gave them.
    const std::string value = OneLine(FindField(piece.field)->value(now));
    out += piece.width > 0 ? Truncate(value, piece.width) : value;
  }
  return out;
}

// True for a template with {progress} or {percent}, whose line changes though the item does not;
// "{title} {state}" gives false.
bool NowTemplate::UsesProgress() const {
  return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) {
    const Field* f = p.field.empty() ? nullptr : FindField(p.field);
    return f != nullptr && f->moves_with_progress;
  });
}

}  // namespace melko::commands
