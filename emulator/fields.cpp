/*
 * Filters JSON by a field list such as "a,b(c)", or "!a" to leave fields out. Parse turns the text
 * into a tree of Selections, and Apply walks the value along that tree with Keep or Drop. Keeps
 * and Member answer the same questions one name at a time, so a caller can skip parts before
 * building them. In the tree a Selection without members stands for the whole value, and a null
 * at_ means no filtering.
 */
#include "emulator/fields.hpp"

#include <map>
#include <memory>
#include <vector>

namespace melko::emulator {

// Parses a comma list up to `end` (or a closing parenthesis) into `into`.
bool FieldFilter::ParseList(const std::string& text, std::size_t& pos, Selection& into) {
  // Stops at ")" without consuming it: the "(" branch checks for it, and Parse rejects one left
  // over at the top level.
  while (pos < text.size() && text[pos] != ')') {
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != ',' && text[pos] != '.' && text[pos] != '(' && text[pos] != ')') ++pos;
    const std::string name = text.substr(start, pos - start);
    // "a,,b" fails here, while the trailing comma in "a," ends the loop and is accepted.
    if (name.empty()) return false;
    // A repeated name returns the existing entry, so "a.b,a.c" selects both b and c inside a.
    Selection& member = into.members[name];
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      // "a.b.c" selects c inside b inside a: one member per step.
      Selection nested;
      std::size_t inner = pos;
      while (inner < text.size() && text[inner] != ',' && text[inner] != ')') ++inner;
      // For "a.b.c,d" this is "b.c"; the recursion turns it into b holding c, and pos then moves
      // on to the comma.
      std::string rest = text.substr(pos, inner - pos);
      std::size_t rest_pos = 0;
      if (!ParseList(rest, rest_pos, nested) || rest_pos != rest.size()) return false;
      for (auto& [k, v] : nested.members) member.members[k] = v;
      pos = inner;
    } else if (pos < text.size() && text[pos] == '(') {
      ++pos;
      Selection nested;
      // The nested call shares pos and must end on the closing parenthesis, so "a(b" fails.
      if (!ParseList(text, pos, nested) || pos >= text.size() || text[pos] != ')') return false;
      ++pos;
      for (auto& [k, v] : nested.members) member.members[k] = v;
    }
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
  return true;
}

// Arrays are passed through to their elements, so a list never names an index. Names the object
// lacks are skipped: {"a":1,"b":2} under "a,c" gives {"a":1}.
nlohmann::json FieldFilter::Keep(const nlohmann::json& value, const Selection& s) {
  if (s.members.empty()) return value;
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : value) out.push_back(Keep(e, s));
    return out;
  }
  if (!value.is_object()) return value;
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, sub] : s.members) {
    const auto it = value.find(name);
    if (it != value.end()) out[name] = Keep(*it, sub);
  }
  return out;
}

// As above, taking the kept members over from `value` rather than copying them.
nlohmann::json FieldFilter::Keep(nlohmann::json&& value, const Selection& s) {
  // The explicit move matters: value is a reference here, and returning it plainly could copy the
  // whole tree.
  if (s.members.empty() || !(value.is_array() || value.is_object())) return std::move(value);
  if (value.is_array()) {
    for (auto& e : value) e = Keep(std::move(e), s);
    return std::move(value);
  }
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, sub] : s.members) {
    const auto it = value.find(name);
    if (it != value.end()) out[name] = Keep(std::move(*it), sub);
  }
  return out;
}

void FieldFilter::Drop(nlohmann::json& value, const Selection& s) {
  if (value.is_array()) {
    for (auto& e : value) Drop(e, s);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [name, sub] : s.members) {
    const auto it = value.find(name);
    if (it == value.end()) continue;
    // A name with nothing below it is erased whole, otherwise only its inner part goes:
    // {"a":{"b":1,"d":2},"c":3} under "!a.b,c" becomes {"a":{"d":2}}.
    if (sub.members.empty()) {
      value.erase(it);
    } else {
      Drop(*it, sub);
    }
  }
}

std::optional<FieldFilter> FieldFilter::Parse(const std::string& fields) {
  // A leading "!" turns the whole list into an exclusion. On its own it leaves no text and is
  // rejected below.
  const bool exclude = !fields.empty() && fields[0] == '!';
  const std::string text = exclude ? fields.substr(1) : fields;
  auto root = std::make_shared<Selection>();
  std::size_t pos = 0;
  if (text.empty() || !ParseList(text, pos, *root) || pos != text.size()) return std::nullopt;
  // Read before root is moved into the filter, as a moved-from pointer would be null.
  const Selection* at = root.get();
  return FieldFilter(std::move(root), at, exclude);
}

nlohmann::json FieldFilter::Apply(const nlohmann::json& value) const {
  if (at_ == nullptr) return value;
  if (!exclude_) return Keep(value, *at_);
  nlohmann::json out = value;
  Drop(out, *at_);
  return out;
}

nlohmann::json FieldFilter::Apply(nlohmann::json&& value) const {
  if (at_ == nullptr) return std::move(value);
  if (!exclude_) return Keep(std::move(value), *at_);
  Drop(value, *at_);
  return std::move(value);
}

bool FieldFilter::Keeps(const std::string& name) const {
  if (at_ == nullptr || at_->members.empty()) return true;
  const auto it = at_->members.find(name);
  if (!exclude_) return it != at_->members.end();
  // Under "!a.b" the name a is still kept, because only a part of it is dropped; under "!a" it is
  // not.
  return it == at_->members.end() || !it->second.members.empty();
}

// Gives the filter for the value under name, or nullopt when that value is left out. Under "!a.b",
// a gets a filter that drops b, and c gets one that keeps everything.
std::optional<FieldFilter> FieldFilter::Member(const std::string& name) const {
  if (at_ == nullptr || at_->members.empty()) return FieldFilter();
  const auto it = at_->members.find(name);
  if (!exclude_) {
    if (it == at_->members.end()) return std::nullopt;
    // Passing root_ along keeps the tree alive for the pointer into it, even after the parent
    // filter is gone.
    return FieldFilter(root_, &it->second, false);
  }
  if (it == at_->members.end()) return FieldFilter();
  if (it->second.members.empty()) return std::nullopt;
  return FieldFilter(root_, &it->second, true);
}

std::optional<nlohmann::json> FilterFields(nlohmann::json value, const std::string& fields) {
  const auto filter = FieldFilter::Parse(fields);
  // Here nullopt means the field list did not parse, which includes an empty one; it does not mean
  // that nothing matched.
  if (!filter) return std::nullopt;
  return filter->Apply(std::move(value));
}

}  // namespace melko::emulator
