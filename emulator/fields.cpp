#include "emulator/fields.hpp"

#include <map>
#include <memory>
#include <vector>

namespace melko::emulator {
namespace {

struct Selection {
  std::map<std::string, Selection> members;  // empty: the whole value
};

// Parses a comma list up to `end` (or a closing parenthesis) into `into`.
bool ParseList(const std::string& text, std::size_t& pos, Selection& into) {
  while (pos < text.size() && text[pos] != ')') {
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != ',' && text[pos] != '.' && text[pos] != '(' && text[pos] != ')') ++pos;
    const std::string name = text.substr(start, pos - start);
    if (name.empty()) return false;
    Selection& member = into.members[name];
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      // "a.b.c" selects c inside b inside a: one member per step.
      Selection nested;
      std::size_t inner = pos;
      while (inner < text.size() && text[inner] != ',' && text[inner] != ')') ++inner;
      std::string rest = text.substr(pos, inner - pos);
      std::size_t rest_pos = 0;
      if (!ParseList(rest, rest_pos, nested) || rest_pos != rest.size()) return false;
      for (auto& [k, v] : nested.members) member.members[k] = v;
      pos = inner;
    } else if (pos < text.size() && text[pos] == '(') {
      ++pos;
      Selection nested;
      if (!ParseList(text, pos, nested) || pos >= text.size() || text[pos] != ')') return false;
      ++pos;
      for (auto& [k, v] : nested.members) member.members[k] = v;
    }
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
  return true;
}

nlohmann::json Keep(const nlohmann::json& value, const Selection& s) {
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

void Drop(nlohmann::json& value, const Selection& s) {
  if (value.is_array()) {
    for (auto& e : value) Drop(e, s);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [name, sub] : s.members) {
    const auto it = value.find(name);
    if (it == value.end()) continue;
    if (sub.members.empty()) {
      value.erase(it);
    } else {
      Drop(*it, sub);
    }
  }
}

}  // namespace

std::optional<nlohmann::json> FilterFields(const nlohmann::json& value, const std::string& fields) {
  const bool exclude = !fields.empty() && fields[0] == '!';
  const std::string text = exclude ? fields.substr(1) : fields;
  Selection s;
  std::size_t pos = 0;
  if (text.empty() || !ParseList(text, pos, s) || pos != text.size()) return std::nullopt;
  if (!exclude) return Keep(value, s);
  nlohmann::json out = value;
  Drop(out, s);
  return out;
}

}  // namespace melko::emulator
