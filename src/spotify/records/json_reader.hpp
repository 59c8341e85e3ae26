// The decoding machinery behind every record's from_json: typed reads of members that
// tolerate missing, null and extra members and fail with the path of a wrongly typed one.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melko::spotify {

// Every record names itself for error texts; Decode<T> accepts only such types.
template <class T>
concept Record = requires {
  { T::kJsonName } -> std::convertible_to<std::string_view>;
};

namespace json_reader {

// Thrown inside the records layer only; Decode<T> turns it into a melko::Error.
class DecodeFailure : public std::exception {
 public:
  explicit DecodeFailure(std::string problem) : problem_(std::move(problem)) {}

  // Puts a member name ("album") or an element index ("[3]") in front of the path so far.
  void Prepend(std::string_view segment);
  // "spotify: decode <record>.<path>: <problem>".
  std::string Text(std::string_view record) const;
  const char* what() const noexcept override { return problem_.c_str(); }

 private:
  std::string path_;
  std::string problem_;
};

// Throws "expected <what>, got <type of value>".
[[noreturn]] void FailType(std::string_view expected, const nlohmann::json& value);

void ReadValue(const nlohmann::json& value, std::string& out);
void ReadValue(const nlohmann::json& value, bool& out);
// The member of a text map that melko reads itself (the open link of external_urls).
inline constexpr std::string_view kLinkKey = "spotify";
// A text map: members that are not texts are skipped, except kLinkKey, which must be one.
void ReadValue(const nlohmann::json& value, std::map<std::string, std::string>& out);
// Accepts integers and floating values without a fraction that fit the target type.
void ReadInteger(const nlohmann::json& value, std::int64_t min, std::int64_t max, std::int64_t& out);

// The templates call each other (an optional list of optional records), so all are declared
// before any is defined.
template <std::integral I>
requires(!std::same_as<I, bool>) void ReadValue(const nlohmann::json& value, I& out);
template <Record T>
void ReadValue(const nlohmann::json& value, T& out);
template <class T>
void ReadValue(const nlohmann::json& value, std::optional<T>& out);
template <class T>
void ReadValue(const nlohmann::json& value, std::vector<T>& out);

template <std::integral I>
requires(!std::same_as<I, bool>) void ReadValue(const nlohmann::json& value, I& out) {
  std::int64_t wide = 0;
  ReadInteger(value, std::numeric_limits<I>::min(), static_cast<std::int64_t>(std::numeric_limits<I>::max()), wide);
  out = static_cast<I>(wide);
}

template <Record T>
void ReadValue(const nlohmann::json& value, T& out) {
  if (!value.is_object()) FailType("object", value);
  from_json(value, out);  // the record's own hook, found by argument-dependent lookup
}

template <class T>
void ReadValue(const nlohmann::json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return;
  }
  T inner{};
  ReadValue(value, inner);
  out = std::move(inner);
}

// A null element of a list of records is a wrong type unless the element type is optional.
template <class T>
void ReadValue(const nlohmann::json& value, std::vector<T>& out) {
  if (!value.is_array()) FailType("array", value);
  out.clear();
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    T element{};
    try {
      ReadValue(value[i], element);
    } catch (DecodeFailure& failure) {
      failure.Prepend("[" + std::to_string(i) + "]");
      throw;
    }
    out.push_back(std::move(element));
  }
}

// Reads the members of one JSON object into a record. A missing or null member leaves the
// target as it was (nullopt for optional members, the default otherwise).
class ObjectReader {
 public:
  // Fails with "expected object" unless `object` is one.
  explicit ObjectReader(const nlohmann::json& object);

  template <class T>
  void operator()(std::string_view key, T& out) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr || value->is_null()) return;
    try {
      ReadValue(*value, out);
    } catch (DecodeFailure& failure) {
      failure.Prepend(key);
      throw;
    }
  }

  // The member, or nullptr when it is missing (a null member is returned).
  const nlohmann::json* Find(std::string_view key) const;
  const nlohmann::json& object() const { return object_; }

 private:
  const nlohmann::json& object_;
};

}  // namespace json_reader
}  // namespace melko::spotify
