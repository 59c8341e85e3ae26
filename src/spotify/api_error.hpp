// Turning an unsuccessful Web API answer into an Error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "spotify/transport.hpp"

namespace melko::spotify {

// The error object's `message` (with what to do for 429s), or the fallbacks for an
// undecodable or empty body. The HTTP status, the reason and any Retry-After stay attached.
Error DecodeApiError(const HttpResponse& response);

// How much of an answer's text an error message quotes.
inline constexpr std::size_t kQuotedBodyLimit = 300;

// `text` cut to kQuotedBodyLimit bytes at a character boundary, with "…" and the whole size
// after a cut, so that a huge error page makes a readable message.
std::string QuoteBody(std::string_view text);

// The reason phrase of an HTTP status ("Not Found").
std::string StatusText(int status);

}  // namespace melko::spotify
