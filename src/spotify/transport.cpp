#include "spotify/transport.hpp"

#include "spotify/curl_library.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace melko::spotify {
namespace {

struct HandleHolder {
  CURL* handle = nullptr;
  void Release() {
    if (handle != nullptr) Curl()->easy_cleanup(handle);
    handle = nullptr;
  }
  ~HandleHolder() { Release(); }
};

HandleHolder& ThreadHolder() {
  thread_local HandleHolder holder;
  return holder;
}

// The calling thread's handle; curl keeps its connection alive between requests.
CURL* ThreadHandle(const CurlLibrary& curl) {
  HandleHolder& holder = ThreadHolder();
  if (holder.handle == nullptr) {
    holder.handle = curl.easy_init();
  } else {
    curl.easy_reset(holder.handle);
  }
  return holder.handle;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(user);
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

std::string FormatSeconds(std::chrono::milliseconds d) {
  const auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

}  // namespace

void ReleaseThreadConnection() { ThreadHolder().Release(); }

Transport::Transport(TransportLimits limits) : limits_(limits) {}

Result<HttpResponse> Transport::Send(const HttpRequest& request, const std::stop_token& cancel) const {
  std::string load_error;
  const CurlLibrary* curl = Curl(&load_error);
  if (curl == nullptr) return Error("spotify: " + load_error);
  CURL* h = ThreadHandle(*curl);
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
  curl->easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "GET") curl->easy_setopt(h, CURLOPT_HTTPGET, 1L);
  if (request.has_body || request.method == "PUT" || request.method == "POST") {
    curl->easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
    curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, header_list);
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl->easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl->easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);
  curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl->easy_setopt(h, CURLOPT_XFERINFODATA, &cancel);
  curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_timeout.count()));
  curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.request_timeout.count()));
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl->easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl->easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl->easy_setopt(h, CURLOPT_USERAGENT, "melko/0.1");

  const CURLcode rc = curl->easy_perform(h);
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    return Error("spotify: " + request.method + " " + request.url + ": no answer within " +
                 FormatSeconds(limits_.request_timeout) + " (request timeout); check the network connection");
  }
  if (rc == CURLE_ABORTED_BY_CALLBACK) return Error("spotify: " + request.method + " " + request.url + ": cancelled");
  if (rc != CURLE_OK) {
    return Error("spotify: " + request.method + " " + request.url + ": " + curl->easy_strerror(rc));
  }
  long status = 0;
  curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return response;
}

std::string EncodeQuery(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += UrlEncode(k) + "=" + UrlEncode(v);
  }
  return out;
}

}  // namespace melko::spotify
