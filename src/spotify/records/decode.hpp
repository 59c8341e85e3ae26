// The boundary of the records layer: decoding never throws past these two functions.
#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

// Decodes a parsed JSON value into the record T. Missing, null and unknown members are
// accepted; a member of the wrong type fails with a text such as
// "spotify: decode track.duration_ms: expected number, got string".
template <Record T>
Result<T> Decode(const nlohmann::json& value) {
  try {
    T out{};
    json_reader::ReadValue(value, out);
    return out;
  } catch (const json_reader::DecodeFailure& failure) {
    return Error(failure.Text(T::kJsonName));
  } catch (const std::exception& e) {
    return Error("spotify: decode " + std::string(T::kJsonName) + ": " + e.what());
  }
}

// Parses `text` and decodes it as Decode<T> does; text that is not JSON is an error too.
template <Record T>
Result<T> DecodeText(std::string_view text) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Error("spotify: decode " + std::string(T::kJsonName) + ": " + e.what());
  }
  return Decode<T>(value);
}

}  // namespace melko::spotify
