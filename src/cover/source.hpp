// Where covers come from: the cache first, else the service's image address over the process's
// shared connections, refusing anything that is no picture or too large a one.
#pragma once

#include <stop_token>
#include <string>

#include "base/error.hpp"
#include "cover/cache.hpp"
#include "spotify/transport.hpp"

namespace melko::cover {

class CoverSource {
 public:
  explicit CoverSource(CoverCache cache);

  // The JPEG bytes of `url`, from the cache or fetched (and then cached). An address that is
  // not http(s), a failed request, an answer over kMaxCoverBytes or one that does not decode as
  // a JPEG picture is an error, and nothing is cached.
  Result<std::string> Bytes(const std::string& url, const std::stop_token& cancel) const;
  // The cached file of `url`, fetched first when the cache does not hold it.
  Result<std::string> File(const std::string& url, const std::stop_token& cancel) const;

  const CoverCache& cache() const { return cache_; }

 private:
  CoverCache cache_;
  spotify::Transport transport_;
};

}  // namespace melko::cover
