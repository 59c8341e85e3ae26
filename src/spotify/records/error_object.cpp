#include "spotify/records/error_object.hpp"

#include "spotify/records/json_reader.hpp"

namespace melko::spotify {
namespace {

// The inner object of the Web API body, read as a record of its own so that a wrongly typed
// member is reported as error_object.error.<member>.
struct InnerError {
  static constexpr std::string_view kJsonName = "error";
  WebApiError* target = nullptr;
};

void from_json(const nlohmann::json& j, InnerError& out) {
  const json_reader::ObjectReader r(j);
  r("status", out.target->status);
  r("message", out.target->message);
  r("reason", out.target->reason);
}

}  // namespace

void from_json(const nlohmann::json& j, WebApiError& out) {
  const json_reader::ObjectReader r(j);
  InnerError inner{.target = &out};
  r("error", inner);
}

void from_json(const nlohmann::json& j, AccountsError& out) {
  const json_reader::ObjectReader r(j);
  r("error", out.error);
  r("error_description", out.error_description);
}

}  // namespace melko::spotify
