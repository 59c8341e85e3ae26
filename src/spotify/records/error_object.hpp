// Error bodies: the Web API's {"error":{status,message,reason}} and the accounts service's
// {"error","error_description"}.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace melko::spotify {

// The Web API error body, flattened. A bare body such as {"error":{"status":403}} decodes
// with message and reason missing; reason comes only with player and quota errors.
struct WebApiError {
  static constexpr std::string_view kJsonName = "error_object";
  std::optional<int> status;
  std::optional<std::string> message;
  std::optional<std::string> reason;
};

// The accounts service (token endpoint) error body, for example
// {"error":"invalid_grant","error_description":"Refresh token revoked"}.
struct AccountsError {
  static constexpr std::string_view kJsonName = "accounts_error";
  std::optional<std::string> error;
  std::optional<std::string> error_description;
};

// Reads the members of the inner "error" object; a missing or null "error" leaves all empty.
void from_json(const nlohmann::json& j, WebApiError& out);
void from_json(const nlohmann::json& j, AccountsError& out);

}  // namespace melko::spotify
