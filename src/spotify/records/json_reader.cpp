/*
 * Checks JSON values against the expected C++ types and signals a mismatch by throwing a
 * DecodeFailure. The throw carries only the problem text; each enclosing reader catches it by
 * reference, prepends its own key or index and rethrows the same object, so the path grows from
 * the innermost member outwards. Text adds the record name once the outermost reader has been
 * left.
 */
#include "spotify/records/json_reader.hpp"

#include <cmath>

namespace melko::spotify::json_reader {

void DecodeFailure::Prepend(std::string_view segment) {
  // A dot is needed only before a name: "name", then "[3]", then "items" builds "[3].name" and
  // finally "items[3].name".
  if (path_.empty() || path_.front() == '[') {
    path_.insert(0, segment);
  } else {
    path_.insert(0, std::string(segment) + ".");
  }
}

std::string DecodeFailure::Text(std::string_view record) const {
  std::string text = "spotify: decode ";
  text += record;
  if (!path_.empty()) {
    if (path_.front() != '[') text += '.';
    text += path_;
  }
  text += ": ";
  text += problem_;
  return text;
}

void FailType(std::string_view expected, const nlohmann::json& value) {
  throw DecodeFailure("expected " + std::string(expected) + ", got " + value.type_name());
}

void ReadValue(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) FailType("string", value);
  out = value.get_ref<const std::string&>();
}

void ReadValue(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) FailType("boolean", value);
  out = value.get<bool>();
}

void ReadValue(const nlohmann::json& value, std::map<std::string, std::string>& out) {
  if (!value.is_object()) FailType("object", value);
  out.clear();
  for (const auto& [key, member] : value.items()) {
    // A null is dropped even under kLinkKey, so a null link reads as no link.
    if (member.is_null()) continue;
    // The maps hold texts (links, identifiers); another kind of member is one that melko has
    // no use for, except the link it prints, which must be a text.
    if (!member.is_string() && key != kLinkKey) continue;
    try {
      ReadValue(member, out[key]);
    } catch (DecodeFailure& failure) {
      failure.Prepend(key);
      throw;
    }
  }
}

void ReadInteger(const nlohmann::json& value, std::int64_t min, std::int64_t max, std::int64_t& out) {
  // is_number_integer() is also true for unsigned values, hence the second test, which leaves
  // those to the next branch.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto v = value.get<std::int64_t>();
    if (v < min || v > max) throw DecodeFailure("integer " + std::to_string(v) + " out of range");
    out = v;
    return;
  }
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // Compared as unsigned, so a value above the int64 range is rejected before the cast could
    // wrap it.
    if (v > static_cast<std::uint64_t>(max)) throw DecodeFailure("integer " + std::to_string(v) + " out of range");
    out = static_cast<std::int64_t>(v);
    return;
  }
  if (value.is_number_float()) {
    // 3.0 passes and reads as 3, while 3.5 fails. The checks must precede the cast, which is
    // undefined for doubles outside int64.
    const double v = value.get<double>();
    // 2^63 bounds the doubles that convert to int64 without overflow.
    if (!std::isfinite(v) || std::trunc(v) != v || v < -9223372036854775808.0 || v >= 9223372036854775808.0) {
      throw DecodeFailure("expected integer, got number " + value.dump());
    }
    const auto whole = static_cast<std::int64_t>(v);
    if (whole < min || whole > max) throw DecodeFailure("integer " + value.dump() + " out of range");
    out = whole;
    return;
  }
  FailType("number", value);
}

ObjectReader::ObjectReader(const nlohmann::json& object) : object_(object) {
  if (!object_.is_object()) FailType("object", object_);
}

const nlohmann::json* ObjectReader::Find(std::string_view key) const {
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

}  // namespace melko::spotify::json_reader
