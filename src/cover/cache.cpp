/*
 * Keeps cover images as files in one folder, with the folder itself as the index: no list is held
 * in memory between calls. Get and Put find the file through a hash of the image address. Get
 * renews the modification time on a hit, and Put writes the file and then trims by that time, so
 * the longest unused go first. An empty folder name makes Get miss and Put fail.
 */
#include "cover/cache.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/files.hpp"
#include "cover/decode.hpp"

namespace melko::cover {
namespace {

// FNV-1a: the same name for the same address in every process and every build.
std::uint64_t NameHash(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    // Changing a constant or the order of these two steps renames every file, and covers already
    // stored would no longer be found.
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// True for "<16 lower-case hex digits>.jpg", the only names this cache makes.
bool IsCacheName(const std::string& name) {
  // 16 digits and 4 characters of extension make 20. The length is tested first because compare
  // and the iterator range below need at least 16 characters.
  if (name.size() != 20 || name.compare(16, 4, ".jpg") != 0) return false;
  return std::all_of(name.begin(), name.begin() + 16,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Entry {
  std::string path;
  std::uint64_t size = 0;
  struct timespec used {};
};

std::vector<Entry> Entries(const std::string& dir) {
  std::vector<Entry> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!IsCacheName(name)) continue;
    Entry entry;
    entry.path = dir + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a fitting name is neither counted nor
    // removed. A file that vanished since readdir is skipped too.
    if (lstat(entry.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.used = st.st_mtim;
    out.push_back(std::move(entry));
  }
  closedir(d);
  return out;
}

}  // namespace

std::string DefaultCacheDir(const Environment& env) {
  const std::string cache = XdgFolder(env, "XDG_CACHE_HOME", ".cache");
  return cache.empty() ? "" : cache + "/melko/covers";
}

CoverCache::CoverCache(std::string dir, std::uint64_t cap_bytes) : dir_(std::move(dir)), cap_(cap_bytes) {}

std::string CoverCache::PathFor(const std::string& url) const {
  char name[32];
  // Padding with zeros keeps the length fixed: a hash of 0xab gives "00000000000000ab.jpg", which
  // IsCacheName accepts.
  std::snprintf(name, sizeof name, "%016llx.jpg", static_cast<unsigned long long>(NameHash(url)));
  return dir_ + "/" + name;
}

std::optional<std::string> CoverCache::Get(const std::string& url) const {
  if (dir_.empty()) return std::nullopt;
  const std::string path = PathFor(url);
  ReadRules rules;
  rules.max_bytes = kMaxCoverBytes;
  rules.follow_links = false;
  auto bytes = ReadFile(path, rules);
  if (!bytes) return std::nullopt;
  // The modification time is the last use: a cover shown again is kept longest.
  utime(path.c_str(), nullptr);
  return std::move(*bytes);
}

Status CoverCache::Put(const std::string& url, const std::string& bytes) const {
  if (dir_.empty()) return Error("cover cache: no cache folder (neither XDG_CACHE_HOME nor HOME is set)");
  if (Status made = MakeFolders(dir_); !made) return Error("cover cache: " + made.error().message());
  if (Status written = WriteFileAtomic(PathFor(url), bytes, 0600); !written) return written;
  // Runs after the write so that the new file counts towards the cap.
  Trim();
  return {};
}

std::uint64_t CoverCache::SizeOnDisk() const {
  std::uint64_t total = 0;
  for (const Entry& e : Entries(dir_)) total += e.size;
  return total;
}

void CoverCache::Trim() const {
  std::vector<Entry> entries = Entries(dir_);
  std::uint64_t total = 0;
  for (const Entry& e : entries) total += e.size;
  if (total <= cap_) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.used.tv_sec != b.used.tv_sec) return a.used.tv_sec < b.used.tv_sec;
    return a.used.tv_nsec < b.used.tv_nsec;
  });
  for (const Entry& e : entries) {
    if (total <= cap_) break;
    // Only a removal that worked lowers the total; after a failure the next oldest file is tried.
    // With a cap of 50 and files of 30, 20 and 25, oldest first, removing the 30 leaves 45 and the
    // loop stops.
    if (std::remove(e.path.c_str()) == 0) total -= e.size;
  }
}

}  // namespace melko::cover
