// Text from outside (service messages, browser requests) made safe to show in a terminal.
#pragma once

#include <string>
#include <string_view>

namespace melko {

// True for what text from outside must not carry to a terminal, a bar or a log line: C0
// controls (line breaks and tabs too), DEL, C1 controls, and the bidirectional controls
// (U+202A to U+202E, U+2066 to U+2069, and the marks U+200E, U+200F, U+061C), which reorder
// what follows them on the screen, and the line and paragraph separators U+2028, U+2029.
bool IsUnsafeRune(char32_t rune);

// `text` made safe to show on one line: a line break, tab or other spacing control becomes a
// blank, every other unsafe rune (above) and every byte that is not UTF-8 becomes U+FFFD. For
// names and messages shown to a person; JSON output escapes instead.
std::string ReplaceUnsafe(std::string_view text);

// `text` with every control character shown as a visible escape instead of acting on the
// terminal: C0 controls and DEL as \xHH (\n, \r, \t for those three), C1 controls (U+0080 to
// U+009F) as \u00HH, and bytes that are not UTF-8 as \xHH, since a lone 0x9b starts an escape
// sequence on some terminals; bidirectional controls as \uHHHH. Everything else, backslashes
// included, is left as it is.
std::string EscapeControls(std::string_view text);

// `text` kept as text where markup is read (a bar's Pango label, a notification's body): &, < and
// > as their entities.
std::string EscapeMarkup(std::string_view text);

}  // namespace melko
