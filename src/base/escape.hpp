// Text from outside (service messages, browser requests) made safe to show in a terminal.
#pragma once

#include <string>
#include <string_view>

namespace melko {

// `text` with every control character shown as a visible escape instead of acting on the
// terminal: C0 controls and DEL as \xHH (\n, \r, \t for those three), C1 controls (U+0080 to
// U+009F) as \u00HH, and bytes that are not UTF-8 as \xHH, since a lone 0x9b starts an escape
// sequence on some terminals. Everything else, backslashes included, is left as it is.
std::string EscapeControls(std::string_view text);

}  // namespace melko
