// libcurl, loaded on first use. Commands that never touch the network (a status served from
// the cache, help, completion) then start without loading curl and the dozens of libraries it
// pulls in, which would otherwise cost every run several milliseconds.
#pragma once

#include <string>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace melko::spotify {

// The few libcurl entry points the transport uses.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* handle);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  const char* (*easy_strerror)(CURLcode code);
  CURLM* (*multi_init)();
  CURLMcode (*multi_setopt)(CURLM* multi, CURLMoption option, ...);
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd extra[], unsigned extra_count, int timeout_ms, int* ready);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
  CURLMcode (*multi_cleanup)(CURLM* multi);
};

// The loaded and initialised library, or nullptr with the reason in `error`. Loads once per
// process; safe from any thread.
const CurlLibrary* Curl(std::string* error = nullptr);

}  // namespace melko::spotify
