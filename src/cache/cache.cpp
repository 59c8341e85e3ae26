/*
 * Keeps short-lived texts, each with an expiry time, in one JSON file that is read for each lookup
 * and replaced whole by each store. GetOrDo answers from a fresh entry; otherwise control passes
 * to Do, which runs the producer, and on to Put, which loads the map again, sets one key and
 * saves. A file that fails to load counts as a miss on that path, whereas Fresh hands the error
 * back to its caller.
 */
#include "cache/cache.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_writer.hpp"
#include "cache/cache_file.hpp"

namespace melko::cache {
namespace {

Error Malformed(const std::string& why) { return Error("cache: " + why); }

// A missing or null member reads as its zero value, as a hand-edited or older file may
// leave one out; a member of the wrong type makes the whole file unreadable.
Result<CacheEntry> DecodeEntry(const std::string& key, const nlohmann::json& value) {
  if (!value.is_object()) return Malformed("entry " + key + " is not an object");
  // Expire starts at the zero time, so an entry without "e" still decodes but is long expired, and
  // IsFresh turns it down.
  CacheEntry entry;
  if (const auto e = value.find("e"); e != value.end() && !e->is_null()) {
    if (!e->is_string()) return Malformed("entry " + key + ": e is not a text");
    auto expire = ParseRfc3339(e->get_ref<const std::string&>());
    if (!expire) return Error::Wrap("cache: entry " + key + ": %w", expire.error());
    entry.Expire = *expire;
  }
  if (const auto v = value.find("v"); v != value.end() && !v->is_null()) {
    if (!v->is_string()) return Malformed("entry " + key + ": v is not a text");
    entry.Value = v->get<std::string>();
  }
  return entry;
}

// Valid up to and including Expire, and never further ahead than one lifetime: an entry
// written before the clock was stepped back would otherwise be served for hours.
bool IsFresh(const CacheEntry& entry, const WallTime& now, std::chrono::nanoseconds lifetime) {
  // With now at 12:00 and a lifetime of one hour, an Expire from 12:00 to 13:00 inclusive is
  // fresh; 11:59 and 13:01 are not. Asking with a shorter lifetime than the entry was stored with
  // can therefore miss an entry that has not expired.
  return !(now > entry.Expire) && !(entry.Expire > now.Plus(lifetime));
}

}  // namespace

Result<std::string> EncodeEntries(const Entries& entries) {
  OrderedJson file = OrderedJson::object();
  for (const auto& [key, entry] : entries) {
    OrderedJson member = OrderedJson::object();
    member["e"] = FormatRfc3339(entry.Expire, Zone::Local);
    member["v"] = entry.Value;
    file[key] = std::move(member);
  }
  return WriteJson(file, JsonLayout::Compact);
}

Result<Entries> DecodeEntries(std::string_view text) {
  // The last argument turns parse exceptions off: bad text comes back as a discarded value, which
  // has to be ruled out before the shape is looked at.
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return Malformed("not JSON");
  Entries entries;
  if (parsed.is_null()) return entries;
  if (!parsed.is_object()) return Malformed("not an object");
  for (const auto& [key, value] : parsed.items()) {
    auto entry = DecodeEntry(key, value);
    if (!entry) return entry.error();
    entries.emplace(key, std::move(*entry));
  }
  return entries;
}

Cache::Cache(std::string root, CacheOptions options) : Root(std::move(root)), options_(std::move(options)) {}

WallTime Cache::Now() const { return options_.clock ? options_.clock->Now() : RealClock().Now(); }

const gctx::ConsoleLogger& Cache::log() const { return options_.log != nullptr ? *options_.log : gctx::Console(); }

Result<Entries> Cache::load() const {
  auto text = ReadOwnFile(Root, options_.owner.value_or(geteuid()));
  if (!text) return text.error();
  return DecodeEntries(*text);
}

Status Cache::save(const Entries& entries) const {
  auto text = EncodeEntries(entries);
  if (!text) return text.error();
  log().Trace("saving cache", {{"tosave", *text}});
  // A fresh file renamed over Root: a link planted there is replaced, never followed, and a
  // reader never sees half a file.
  return WriteFileAtomic(Root, *text, kFileMode);
}

Result<std::string> Cache::GetOrDo(const std::string& key, const Producer& producer,
                                   std::chrono::nanoseconds lifetime) const {
  auto entries = load();
  // A failed read is only traced and then ends in Do, just like a missing or stale key, so a
  // broken cache file costs a producer call instead of failing the caller.
  if (!entries) {
    log().Trace("cache failed read", {{"error", entries.error().message()}});
  } else if (const auto it = entries->find(key); it != entries->end() && IsFresh(it->second, Now(), lifetime)) {
    return it->second.Value;
  }
  return Do(key, producer, lifetime);
}

Result<CacheEntry> Cache::Fresh(const std::string& key, std::chrono::nanoseconds lifetime) const {
  auto entries = load();
  if (!entries) return entries.error();
  const auto it = entries->find(key);
  if (it == entries->end() || !IsFresh(it->second, Now(), lifetime)) return Error("cache: no fresh " + key);
  return it->second;
}

Result<std::string> Cache::Do(const std::string& key, const Producer& producer,
                              std::chrono::nanoseconds lifetime) const {
  // Calling an empty std::function would throw; this path succeeds with an empty text and leaves
  // the file alone.
  if (!producer) return std::string();
  auto value = producer();
  if (!value) return value.error();
  return Put(key, *value, lifetime);
}

Result<std::string> Cache::Put(const std::string& key, const std::string& value,
                               std::chrono::nanoseconds lifetime) const {
  // Loaded here even when GetOrDo has just done so: the producer may have run for a while, and
  // saving the older map would drop keys that other processes stored meanwhile.
  auto loaded = load();
  Entries entries = loaded ? std::move(*loaded) : Entries{};
  // The clock is read after the producer has returned, so its running time does not shorten the
  // lifetime. Expire lands on the upper limit that IsFresh accepts for the same lifetime.
  entries[key] = CacheEntry{.Expire = Now().Plus(lifetime), .Value = value};
  log().Trace("saving new cache key", {{"key", key}, {"val", value}});
  if (auto saved = save(entries); !saved) {
    log().Trace("cache failed save", {{"error", saved.error().message()}});
  }
  return value;
}

Cache DefaultCache(const std::string& tmp_dir, CacheOptions options) {
  return Cache(JoinPath(tmp_dir.empty() ? "/tmp" : tmp_dir, std::string(kFileName)), std::move(options));
}

}  // namespace melko::cache
