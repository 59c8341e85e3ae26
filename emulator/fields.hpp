// The `fields` filter of playlist reads: "name,items.total,items(added_at,item(uri,name))";
// a leading "!" excludes the listed members instead.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace melko::emulator {

// A parsed `fields` filter. An answer can be narrowed whole, or built member by member: a member the
// filter drops need not be built at all (a page of playlist entries is mostly what no row asked for).
class FieldFilter {
 public:
  // The filter `fields` stands for; nullopt when it does not parse.
  static std::optional<FieldFilter> Parse(const std::string& fields);
  // A filter that keeps everything.
  FieldFilter() = default;

  // `value` with only the selected members.
  nlohmann::json Apply(const nlohmann::json& value) const;
  nlohmann::json Apply(nlohmann::json&& value) const;
  // Whether the filter keeps (some of) member `name` of an object it applies to (of each element,
  // when the object is an array of them).
  bool Keeps(const std::string& name) const;
  // What the filter keeps of that member; nullopt when it drops it.
  std::optional<FieldFilter> Member(const std::string& name) const;

 private:
  struct Selection {
    std::map<std::string, Selection> members;  // empty: the whole value
  };
  // The parsed filter is shared: the filters of its members point into it.
  FieldFilter(std::shared_ptr<const Selection> root, const Selection* at, bool exclude)
      : root_(std::move(root)), at_(at), exclude_(exclude) {}
  static bool ParseList(const std::string& text, std::size_t& pos, Selection& into);
  static nlohmann::json Keep(const nlohmann::json& value, const Selection& s);
  static nlohmann::json Keep(nlohmann::json&& value, const Selection& s);
  static void Drop(nlohmann::json& value, const Selection& s);

  std::shared_ptr<const Selection> root_;  // none: everything is kept
  const Selection* at_ = nullptr;          // the part of root_ this filter stands for
  bool exclude_ = false;                   // the members listed are dropped, the rest kept
};

// `value` with only the selected members; nullopt when the filter does not parse.
std::optional<nlohmann::json> FilterFields(nlohmann::json value, const std::string& fields);

}  // namespace melko::emulator
