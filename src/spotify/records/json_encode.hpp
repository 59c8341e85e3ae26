// Small helpers for the encoders: how an absent member is written in melko's own files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"

namespace melko::spotify::json_encode {

// Absent text as "", absent number as 0, absent bool as false.
inline OrderedJson TextOrEmpty(const std::optional<std::string>& v) { return v.value_or(std::string()); }
template <class N>
OrderedJson NumberOrZero(const std::optional<N>& v) {
  return v.value_or(N{});
}
inline OrderedJson BoolOrFalse(const std::optional<bool>& v) { return v.value_or(false); }

// Absent member as null, otherwise its value.
template <class V>
OrderedJson ValueOrNull(const std::optional<V>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// A map as an object with its keys in sorted order (std::map iterates sorted), or null.
inline OrderedJson MapOrNull(const std::optional<std::map<std::string, std::string>>& map) {
  if (!map) return nullptr;
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, value] : *map) out[key] = value;
  return out;
}

// A list encoded element by element with `encode`, or null when absent; empty stays [].
template <class T, class Encode>
OrderedJson ListOrNull(const std::optional<std::vector<T>>& list, Encode encode) {
  if (!list) return nullptr;
  OrderedJson out = OrderedJson::array();
  for (const T& element : *list) out.push_back(encode(element));
  return out;
}

}  // namespace melko::spotify::json_encode
