/*
 * Remembers small integer facts per client id, in memory and, given a path, in a JSON file shared
 * with other processes. Recall reads the file once and then answers from memory; Learn and Forget
 * read it again, merge, and write the result back. The public calls that touch the facts take mu_
 * first, and the private helpers rely on it being held. Staleness is judged on recall and on
 * writing, not on reading.
 */
#include "spotify/service_facts.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_writer.hpp"

namespace melko::spotify {

ServiceFacts::ServiceFacts(std::string path, std::shared_ptr<const Clock> clock, std::string client_id)
    : path_(std::move(path)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      client_id_(std::move(client_id)) {}

// "<client id>/<name>": a fact of one application is no fact about another.
std::string ServiceFacts::key(std::string_view name) const { return client_id_ + "/" + std::string(name); }

ServiceFacts::Facts ServiceFacts::readFile() const {
  Facts facts;
  if (path_.empty()) return facts;
  auto text = ReadFile(path_);
  if (!text) return facts;
  // With exceptions off, bad JSON gives a discarded value, which the object test below rejects.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return facts;  // a damaged file is as good as none
  for (const auto& [name, entry] : json.items()) {
    if (!entry.is_object()) continue;
    const auto value = entry.find("value");
    const auto at = entry.find("learnt_at");
    if (value == entry.end() || at == entry.end() || !value->is_number_integer() || !at->is_number_integer()) continue;
    // An entry without a usable "lasts" gets the full 24 hours.
    Fact fact{value->get<std::int64_t>(), at->get<std::int64_t>(), kLifetime.count()};
    if (const auto lasts = entry.find("lasts"); lasts != entry.end() && lasts->is_number_integer()) {
      // The file cannot stretch a lifetime: 100000 becomes 86400, and -5 becomes 0, which is stale
      // at once.
      fact.lasts = std::clamp<std::int64_t>(lasts->get<std::int64_t>(), 0, kLifetime.count());
    }
    facts[name] = fact;
  }
  return facts;
}

void ServiceFacts::loadOnce() const {
  if (loaded_) return;
  facts_ = readFile();
  loaded_ = true;
}

// A fact learnt at 1000 that lasts 60 is fresh from 1000 to 1059 and stale at 1060.
bool ServiceFacts::fresh(const Fact& fact) const {
  const auto now = clock_->Now().unix_seconds;
  // A fact from the future (a clock stepped back) is as stale as an old one.
  return fact.learnt_at <= now && now - fact.learnt_at < fact.lasts;
}

std::optional<std::int64_t> ServiceFacts::Recall(std::string_view name) const {
  std::lock_guard lock(mu_);
  loadOnce();
  const auto it = facts_.find(key(name));
  if (it == facts_.end() || !fresh(it->second)) return std::nullopt;
  return it->second.value;
}

void ServiceFacts::Learn(std::string_view name, std::int64_t value, std::chrono::seconds lifetime) {
  std::lock_guard lock(mu_);
  // No load is needed first, as store() reads the file itself.
  loaded_ = true;
  store(key(name), Fact{value, clock_->Now().unix_seconds, std::min(lifetime, kLifetime).count()});
}

void ServiceFacts::Forget(std::string_view name) {
  std::lock_guard lock(mu_);
  // Marks the facts as loaded, so the next Recall does not fetch the dropped fact from a file that
  // could not be rewritten.
  loadOnce();
  store(key(name), std::nullopt);
}

void ServiceFacts::store(const std::string& name, const std::optional<Fact>& fact) {
  // Another process may have learnt something else since this one read the file.
  Facts merged = readFile();
  // try_emplace keeps the file's entry where both have the name. The change itself is applied
  // after the merge, so it wins over both.
  for (const auto& [n, f] : facts_) merged.try_emplace(n, f);
  if (fact) {
    merged[name] = *fact;
  } else {
    merged.erase(name);
  }
  facts_ = merged;
  if (path_.empty()) return;
  OrderedJson out = OrderedJson::object();
  for (const auto& [n, f] : facts_) {
    if (!fresh(f)) continue;
    out[n] = OrderedJson{{"learnt_at", f.learnt_at}, {"lasts", f.lasts}, {"value", f.value}};
  }
  if (auto text = WriteJson(out, JsonLayout::Indented)) (void)WriteFileAtomic(path_, *text, 0600);
}

}  // namespace melko::spotify
