/*
 * Translates a cell look into terminal escape codes and back. Writing gathers a code for each
 * attribute that is set; reading splits the text into numbers and walks them once, changing the
 * caller's style in place, so attributes build up over successive sequences. An extended colour
 * spans several numbers, so its reader moves the walk's own index past them.
 */
#include "term/sgr.hpp"

#include <vector>

namespace melko::term {
namespace {

// An empty field counts as 0: "" gives {0}, which resets the style, and "1;;4" gives {1, 0, 4}.
std::vector<int> SplitParameters(std::string_view text) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // Capping at each digit keeps the next multiplication within int, however long the number
      // is.
      if (value > 100000) value = 100000;
      any = true;
    } else if (c == ';' || c == ':') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

// Reads an extended colour (5;n or 2;r;g;b) starting at params[i]; advances i past it.
Color ExtendedColor(const std::vector<int>& params, std::size_t& i) {
  if (i + 1 < params.size() && params[i] == 5) {
    const Color c = Color::Ansi256(params[i + 1]);
    i += 2;
    return c;
  }
  if (i + 3 < params.size() && params[i] == 2) {
    const Color c = Color::Rgb(params[i + 1], params[i + 2], params[i + 3]);
    i += 4;
    return c;
  }
  // With too few numbers or an unknown kind, the colour's length can't be told, so the rest is
  // dropped rather than read as attributes.
  i = params.size();
  return Color();
}

}  // namespace

std::string SgrSequence(const CellStyle& style, ColorProfile profile) {
  std::string params;
  auto add = [&params](std::string_view p) {
    if (p.empty()) return;
    if (!params.empty()) params.push_back(';');
    params.append(p);
  };
  if (style.bold) add("1");
  if (style.faint) add("2");
  if (style.italic) add("3");
  if (style.underline) add("4");
  if (style.reverse) add("7");
  add(style.fg.Reduce(profile).SgrParameters(false));
  add(style.bg.Reduce(profile).SgrParameters(true));
  // An ESC [ m without codes would act as a reset.
  if (params.empty()) return "";
  return "\x1b[" + params + "m";
}

void ApplySgrParameters(CellStyle& style, std::string_view parameters) {
  const std::vector<int> params = SplitParameters(parameters);
  for (std::size_t i = 0; i < params.size();) {
    // i is already past the code when a case runs: for "38;5;196;1" ExtendedColor starts at i = 1
    // and leaves i = 3, where bold follows.
    const int p = params[i++];
    switch (p) {
      case 0:
        style = CellStyle{};
        break;
      case 1:
        style.bold = true;
        break;
      case 2:
        style.faint = true;
        break;
      case 3:
        style.italic = true;
        break;
      case 4:
        style.underline = true;
        break;
      case 7:
        style.reverse = true;
        break;
      case 22:
        style.bold = style.faint = false;
        break;
      case 23:
        style.italic = false;
        break;
      case 24:
        style.underline = false;
        break;
      case 27:
        style.reverse = false;
        break;
      case 38:
        style.fg = ExtendedColor(params, i);
        break;
      case 39:
        style.fg = Color();
        break;
      case 48:
        style.bg = ExtendedColor(params, i);
        break;
      case 49:
        style.bg = Color();
        break;
      default:
        // The ranges don't overlap; 97 gives colour 15. Other codes change nothing.
        if (p >= 30 && p <= 37) style.fg = Color::Ansi(p - 30);
        if (p >= 40 && p <= 47) style.bg = Color::Ansi(p - 40);
        if (p >= 90 && p <= 97) style.fg = Color::Ansi(p - 90 + 8);
        if (p >= 100 && p <= 107) style.bg = Color::Ansi(p - 100 + 8);
        break;
    }
  }
}

}  // namespace melko::term
