#include "spotify/service_facts.hpp"

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_writer.hpp"

namespace melko::spotify {

ServiceFacts::ServiceFacts(std::string path, std::shared_ptr<const Clock> clock)
    : path_(std::move(path)), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

ServiceFacts::Facts ServiceFacts::readFile() const {
  Facts facts;
  if (path_.empty()) return facts;
  auto text = ReadFile(path_);
  if (!text) return facts;
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return facts;  // a damaged file is as good as none
  for (const auto& [name, entry] : json.items()) {
    if (!entry.is_object()) continue;
    const auto value = entry.find("value");
    const auto at = entry.find("learnt_at");
    if (value == entry.end() || at == entry.end() || !value->is_number_integer() || !at->is_number_integer()) continue;
    facts[name] = Fact{value->get<std::int64_t>(), at->get<std::int64_t>()};
  }
  return facts;
}

void ServiceFacts::loadOnce() const {
  if (loaded_) return;
  facts_ = readFile();
  loaded_ = true;
}

bool ServiceFacts::fresh(const Fact& fact) const {
  const auto now = clock_->Now().unix_seconds;
  // A fact from the future (a clock stepped back) is as stale as an old one.
  return fact.learnt_at <= now && now - fact.learnt_at < kLifetime.count();
}

std::optional<std::int64_t> ServiceFacts::Recall(std::string_view name) const {
  std::lock_guard lock(mu_);
  loadOnce();
  const auto it = facts_.find(name);
  if (it == facts_.end() || !fresh(it->second)) return std::nullopt;
  return it->second.value;
}

void ServiceFacts::Learn(std::string_view name, std::int64_t value) {
  std::lock_guard lock(mu_);
  loaded_ = true;
  // Another process may have learnt something else since this one read the file.
  Facts merged = readFile();
  for (const auto& [n, fact] : facts_) merged.try_emplace(n, fact);
  merged[std::string(name)] = Fact{value, clock_->Now().unix_seconds};
  facts_ = merged;
  if (path_.empty()) return;
  OrderedJson out = OrderedJson::object();
  for (const auto& [n, fact] : facts_) {
    if (!fresh(fact)) continue;
    out[n] = OrderedJson{{"learnt_at", fact.learnt_at}, {"value", fact.value}};
  }
  if (auto text = WriteJson(out, JsonLayout::Indented)) (void)WriteFileAtomic(path_, *text, 0600);
}

}  // namespace melko::spotify
