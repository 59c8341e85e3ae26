// The cover cache: one file per image address under $XDG_CACHE_HOME/melko/covers
// (~/.cache/melko/covers), written whole and renamed into place, and kept under a size cap by
// removing the files used longest ago.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/error.hpp"

namespace melko::cover {

inline constexpr std::uint64_t kDefaultCacheCap = std::uint64_t{50} << 20;

// $XDG_CACHE_HOME/melko/covers when XDG_CACHE_HOME is an absolute path, else
// $HOME/.cache/melko/covers; "" when neither is known.
std::string DefaultCacheDir(const Environment& env);

class CoverCache {
 public:
  // `dir` "" makes a cache that holds nothing.
  explicit CoverCache(std::string dir, std::uint64_t cap_bytes = kDefaultCacheCap);

  // The file for `url`: "<dir>/<16 hex digits>.jpg".
  std::string PathFor(const std::string& url) const;
  // The cached bytes of `url`, or nullopt. A hit counts as a use, for the cap's order.
  std::optional<std::string> Get(const std::string& url) const;
  // Stores `bytes` for `url` (creating the folders, mode 0700), then removes the files used
  // longest ago until the folder holds at most the cap. Only files named as this cache names
  // them are ever removed.
  Status Put(const std::string& url, const std::string& bytes) const;
  // Bytes held by the cache's own files.
  std::uint64_t SizeOnDisk() const;

  const std::string& dir() const { return dir_; }
  std::uint64_t cap() const { return cap_; }

 private:
  void Trim() const;

  std::string dir_;
  std::uint64_t cap_;
};

}  // namespace melko::cover
