/*
 * Serves cover pictures from the cache and fetches those it lacks. Bytes does the fetching,
 * checking and storing; File relies on it to fill the cache and then hands out the path instead of
 * the content.
 */
#include "cover/source.hpp"

#include "cover/decode.hpp"

namespace melko::cover {
namespace {

spotify::TransportLimits CoverLimits() {
  spotify::TransportLimits limits;
  limits.max_body = kMaxCoverBytes;
  limits.request_timeout = std::chrono::seconds(15);
  return limits;
}

// Searching backwards from position 0 can only match at the start, so this is a prefix test. It is
// case-sensitive.
bool IsWebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

}  // namespace

CoverSource::CoverSource(CoverCache cache) : cache_(std::move(cache)), transport_(CoverLimits()) {}

Result<std::string> CoverSource::Bytes(const std::string& url, const std::stop_token& cancel) const {
  // The cache is asked before the address is checked, so a hit needs neither a valid address nor
  // the network.
  if (auto cached = cache_.Get(url)) return std::move(*cached);
  if (!IsWebAddress(url)) return Error("cover: not a web address: " + url);
  spotify::HttpRequest request;
  request.url = url;
  auto answer = transport_.Send(request, cancel);
  if (!answer) return Error("cover: " + answer.error().message());
  if (answer->status != 200) return Error("cover: the image address answered " + std::to_string(answer->status));
  // Decoded once before it is kept, so the cache only ever holds pictures.
  if (auto decoded = DecodeJpeg(answer->body); !decoded) return decoded.error();
  (void)cache_.Put(url, answer->body);  // a cache that cannot be written still shows the cover
  return std::move(answer->body);
}

Result<std::string> CoverSource::File(const std::string& url, const std::stop_token& cancel) const {
  const std::string path = cache_.PathFor(url);
  if (cache_.Get(url)) return path;
  auto bytes = Bytes(url, cancel);
  if (!bytes) return bytes.error();
  // Bytes succeeds even when the cache could not be written, so only a second look shows whether
  // there is a file behind `path`.
  if (!cache_.Get(url)) return Error("cover: could not keep the cover in " + cache_.dir());
  return path;
}

}  // namespace melko::cover
