// Turning an unsuccessful Web API answer into an Error.
#pragma once

#include "base/error.hpp"
#include "spotify/transport.hpp"

namespace melko::spotify {

// The error object's `message` (with what to do for 429s), or the fallbacks for an
// undecodable or empty body. The HTTP status, the reason and any Retry-After stay attached.
Error DecodeApiError(const HttpResponse& response);

// The reason phrase of an HTTP status ("Not Found").
std::string StatusText(int status);

}  // namespace melko::spotify
