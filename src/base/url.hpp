// Percent-encoding for the values placed in addresses.
#pragma once

#include <string>
#include <string_view>

namespace melko {

// Encodes everything but the unreserved characters (letters, digits, "-", "_", ".", "~"), so
// that a value can never change the path or the query it is placed in.
std::string UrlEncode(std::string_view text);

}  // namespace melko
