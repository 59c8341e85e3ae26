/*
 * Sends one HTTP request through the shared transfer loop and turns the outcome into a response or
 * a worded error. Send sets up a curl easy handle, blocks while the loop's thread runs it, and
 * meanwhile the two callbacks fill the body and the headers on the caller's stack. A callback that
 * meets its limit sets a flag and stops the transfer, and Send reads that flag afterwards to name
 * the real cause. Certificate locations are found once per process and reused.
 */
#include "spotify/transport.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "spotify/curl_library.hpp"
#include "spotify/transfer_loop.hpp"

namespace melko::spotify {
namespace {

constexpr const char* kSystemCertDir = "/etc/ssl/certs";

// The answer body, up to the transport's limit.
struct BodySink {
  std::string* body;
  std::size_t max;
  bool too_large = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  // The body never exceeds max, so the subtraction cannot wrap. With max 10 and 8 bytes held, a
  // chunk of 2 fits and one of 3 is refused whole.
  if (n > sink->max - sink->body->size()) {
    sink->too_large = true;
    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
  }
  sink->body->append(data, n);
  return n;
}

// The answer's headers, and how much of them came: curl refuses a header line past its own
// limit with "Out of memory", and melko refuses headers past kMaxHeaderBytes in all.
struct HeaderSink {
  std::map<std::string, std::string>* headers;
  std::size_t bytes = 0;
  bool too_large = false;
};

constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

// Names are stored in lower case, so lookups must use that form, and a repeated name keeps its
// last value. "Retry-After: 5\r\n" is stored as "retry-after" with the value "5".
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<HeaderSink*>(user);
  auto* headers = sink->headers;
  // Not reset by a new status line, so the limit covers the headers of interim responses too.
  sink->bytes += size * count;
  if (sink->bytes > kMaxHeaderBytes) {
    sink->too_large = true;
    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
  }
  std::string line(data, size * count);
  const auto colon = line.find(':');
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();  // a new response (after a redirect or 100-continue)
  } else if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    const auto b = value.find_first_not_of(" \t");
    const auto e = value.find_last_not_of(" \t\r\n");
    (*headers)[name] = b == std::string::npos ? "" : value.substr(b, e - b + 1);
  }
  return size * count;
}

// Cuts to tenths without rounding: 30000 ms gives "30 s", 1250 ms gives "1.2 s".
std::string FormatSeconds(std::chrono::milliseconds d) {
  const auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// Whole mebibytes are shortened and other sizes stay exact: 10485760 gives "10 MiB", 262144 gives
// "262144 bytes".
std::string FormatSize(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

// A folder of certificates named by subject hash ("3513523f.0"), as `openssl rehash` makes.
bool IsHashedCertDir(const char* path) {
  // OpenSSL finds certificates in a folder by these hashed names, so a folder without them would
  // be of no use as CAPATH. One match is enough.
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  bool hashed = false;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // The length is tested first, which keeps the fixed positions 8 and 9 inside the name.
    if (std::strlen(name) == 10 && name[8] == '.' && std::isdigit(static_cast<unsigned char>(name[9])) &&
        std::all_of(name, name + 8, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      hashed = true;
      break;
    }
  }
  closedir(dir);
  return hashed;
}

const TrustStore& ProcessTrustStore() {
  // Set up on first use, safely across threads; changes to the environment after that have no
  // effect here.
  static const TrustStore store = SystemTrustStore();
  return store;
}

}  // namespace

TrustStore SystemTrustStore() {
  const char* dir = std::getenv("SSL_CERT_DIR");
  const char* file = std::getenv("SSL_CERT_FILE");
  TrustStore store{dir != nullptr ? dir : "", file != nullptr ? file : ""};
  if (!store.dir.empty() || !store.file.empty()) return store;  // as OpenSSL itself: either or both
  if (IsHashedCertDir(kSystemCertDir)) return {kSystemCertDir, ""};
  // Nothing found: Send then leaves curl's own certificate settings untouched.
  return {};
}

void CloseIdleConnections() {
  // Asks for a running loop only, so closing does not start one.
  if (auto loop = TransferLoop::Running()) loop->CloseIdleConnections();
}

Transport::Transport(TransportLimits limits) : limits_(limits) {}

Transport::~Transport() = default;

// An HTTP error status such as 404 is still a response here; an Error means that the exchange
// itself did not complete, was cancelled or went over a limit.
Result<HttpResponse> Transport::Send(const HttpRequest& request, const std::stop_token& cancel) const {
  std::string load_error;
  const CurlLibrary* curl = Curl(&load_error);
  if (curl == nullptr) return Error("spotify: " + load_error);
  std::shared_ptr<TransferLoop> loop;
  {
    std::lock_guard lock(loop_mu_);
    if (!loop_) loop_ = TransferLoop::Shared(*curl);
    // The local copy keeps the loop alive for this request and lets the lock go before the
    // transfer, so requests can overlap.
    loop = loop_;
  }
  std::unique_ptr<CURL, void (*)(CURL*)> handle(curl->easy_init(), curl->easy_cleanup);
  CURL* h = handle.get();
  if (h == nullptr) return Error("spotify: cannot start an HTTP client");
  HttpResponse response;
  curl_slist* header_list = nullptr;
  for (const auto& [name, value] : request.headers) {
    header_list = curl->slist_append(header_list, (name + ": " + value).c_str());
  }
  // An empty Expect keeps curl from waiting for "100 Continue" on bodies; without a body of
  // our own, curl's default form content type would describe nothing.
  header_list = curl->slist_append(header_list, "Expect:");
  if (!request.has_body) header_list = curl->slist_append(header_list, "Content-Type:");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers_guard(header_list, curl->slist_free_all);

  curl->easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Replaces just the method word; the options below decide whether curl sends a body.
  curl->easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "GET") curl->easy_setopt(h, CURLOPT_HTTPGET, 1L);
  // PUT and POST go this way even without a body, so that they announce a length of 0.
  if (request.has_body || request.method == "PUT" || request.method == "POST") {
    // curl keeps the pointer and does not copy the text. The request outlives the transfer because
    // Perform blocks. The explicit size also carries bodies that contain zero bytes.
    curl->easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
    curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  // Both sinks are locals that the loop's thread writes to, which works because Perform returns
  // only after the handle has left the loop.
  BodySink sink{&response.body, limits_.max_body};
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, header_list);
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl->easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  HeaderSink header_sink{&response.headers};
  curl->easy_setopt(h, CURLOPT_HEADERDATA, &header_sink);
  curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_timeout.count()));
  curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.request_timeout.count()));
  // Keeps curl from using signals for timeouts, which would not suit a process with several
  // threads.
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name.
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  const TrustStore& trust = ProcessTrustStore();
  if (!trust.dir.empty() || !trust.file.empty()) {
    // Setting one and clearing the other: curl would otherwise also read its built-in bundle.
    curl->easy_setopt(h, CURLOPT_CAPATH, trust.dir.empty() ? nullptr : trust.dir.c_str());
    curl->easy_setopt(h, CURLOPT_CAINFO, trust.file.empty() ? nullptr : trust.file.c_str());
  }
  // HTTP/2 is offered over TLS; plain http stays on HTTP/1.1.
  curl->easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Wait for a connection that can carry several requests at once rather than open another.
  curl->easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back to the caller as a 3xx response.
  curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl->easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl->easy_setopt(h, CURLOPT_USERAGENT, "melko/0.1");

  const CURLcode rc = loop->Perform(h, cancel);
  const std::string what = "spotify: " + request.method + " " + request.url + ": ";
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    return Error(what + "no answer within " + FormatSeconds(limits_.request_timeout) +
                 " (request timeout); check the network connection")
        .set_reason(kUnreachableReason);
  }
  // This code comes from the loop when it sees the requested stop.
  if (rc == CURLE_ABORTED_BY_CALLBACK) return Error(what + "cancelled");
  // The size flags are tested before the general failure below, because curl reports a refusing
  // callback only as a write error, which would not name the limit.
  if (sink.too_large) return Error(what + "the answer is larger than " + FormatSize(limits_.max_body));
  // curl says "Out of memory" for a header line longer than it takes (100 KB).
  if (header_sink.too_large || rc == CURLE_OUT_OF_MEMORY) {
    return Error(what + "the answer's headers are too large (a line over 100 KB, or over " +
                 FormatSize(kMaxHeaderBytes) + " in all)");
  }
  // Like the timeout, other curl failures carry the unreachable reason; cancellation and oversized
  // answers do not.
  if (rc != CURLE_OK) return Error(what + curl->easy_strerror(rc)).set_reason(kUnreachableReason);
  long status = 0;
  curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  // Stays 0 when the request went over a connection that was already open.
  curl->easy_getinfo(h, CURLINFO_NUM_CONNECTS, &response.new_connections);
  return response;
}

// Pairs keep their order and duplicates: limit 5 and offset 0 give "limit=5&offset=0". No pairs
// give an empty string.
std::string EncodeQuery(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += UrlEncode(k) + "=" + UrlEncode(v);
  }
  return out;
}

}  // namespace melko::spotify
