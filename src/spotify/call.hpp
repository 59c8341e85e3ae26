// Small helpers shared by the endpoint files: decode an answer into a record.
#pragma once

#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "spotify/client.hpp"
#include "spotify/records/decode.hpp"

namespace melko::spotify {

// Calls and decodes the JSON answer as T; an answer without a body is an error.
template <class T>
Result<T> CallAs(const Client& client, const gctx::Context& ctx, std::string_view method, std::string_view path,
                 const Query& query = {}, const nlohmann::json* body = nullptr) {
  auto answer = client.Call(ctx, method, path, query, body);
  if (!answer) return answer.error();
  if (!answer->has_value())
    return Error("spotify: " + std::string(method) + " " + std::string(path) + ": empty answer");
  return Decode<T>(**answer);
}

// Calls and decodes T when there is a body; an answer without content gives nullopt.
template <class T>
Result<std::optional<T>> CallMaybe(const Client& client, const gctx::Context& ctx, std::string_view method,
                                   std::string_view path, const Query& query = {}) {
  auto answer = client.Call(ctx, method, path, query);
  if (!answer) return answer.error();
  if (!answer->has_value()) return std::optional<T>{};
  auto decoded = Decode<T>(**answer);
  if (!decoded) return decoded.error();
  return std::optional<T>(std::move(*decoded));
}

// Calls for the effect only.
inline Status CallForEffect(const Client& client, const gctx::Context& ctx, std::string_view method,
                            std::string_view path, const Query& query = {}, const nlohmann::json* body = nullptr) {
  auto answer = client.Call(ctx, method, path, query, body);
  if (!answer) return answer.error();
  return {};
}

}  // namespace melko::spotify
