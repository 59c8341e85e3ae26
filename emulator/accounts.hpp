// The accounts service: the authorisation page (consent is automatic) and the token endpoint.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "emulator/http.hpp"
#include "emulator/world.hpp"

namespace melko::emulator {

// Every scope the service knows.
const std::vector<std::string>& KnownScopes();

// GET /authorize
HttpReply Authorize(World& w, const HttpRequest& r);
// POST /api/token
HttpReply Token(World& w, const HttpRequest& r);

// A new access token (and, when `refresh` is set, a refresh token) granting `scope`.
std::string MintAccessToken(World& w, const std::string& scope, std::chrono::seconds lifetime);
std::string MintRefreshToken(World& w, const std::string& scope, bool pkce);

}  // namespace melko::emulator
