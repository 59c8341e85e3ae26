/*
 * Loads libcurl at run time and hands out a table of its functions. Curl runs Load under a once
 * flag; Load opens the library, fills the table through Resolve and then initialises libcurl. A
 * failed load is kept with its reason, so later calls report it without trying again. The library
 * handle is never closed, which keeps the function pointers valid.
 */
#include "spotify/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace melko::spotify {
namespace {

// `lib` may be used only when `ok` is true: after a failure some of its pointers can still be
// null.
struct Loaded {
  CurlLibrary lib{};
  bool ok = false;
  std::string error;
};

// F comes from the table field, and dlsym knows no signatures, so a name paired with the wrong
// field of the table would still compile.
template <class F>
bool Resolve(void* handle, const char* name, F& out, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    error = std::string("libcurl has no ") + name;
    return false;
  }
  out = reinterpret_cast<F>(symbol);
  return true;
}

Loaded Load() {
  Loaded loaded;
  // Lazy binding, as for any program linked against it: the functions melko calls are resolved
  // below, and binding every symbol of libcurl's dependency tree up front costs each command
  // about a millisecond.
  void* handle = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror may return null, which a std::string cannot be built from.
    const char* why = dlerror();
    loaded.error = std::string("cannot load libcurl (install the libcurl4 package): ") + (why ? why : "unknown error");
    return loaded;
  }
  CurlLibrary& l = loaded.lib;
  std::string& e = loaded.error;
  // The chain stops at the first missing symbol, so the error names that one.
  loaded.ok =
      Resolve(handle, "curl_global_init", l.global_init, e) && Resolve(handle, "curl_easy_init", l.easy_init, e) &&
      Resolve(handle, "curl_easy_setopt", l.easy_setopt, e) &&
      Resolve(handle, "curl_easy_perform", l.easy_perform, e) &&
      Resolve(handle, "curl_easy_getinfo", l.easy_getinfo, e) &&
      Resolve(handle, "curl_easy_cleanup", l.easy_cleanup, e) &&
      Resolve(handle, "curl_slist_append", l.slist_append, e) &&
      Resolve(handle, "curl_slist_free_all", l.slist_free_all, e) &&
      Resolve(handle, "curl_easy_strerror", l.easy_strerror, e) &&
      Resolve(handle, "curl_multi_init", l.multi_init, e) && Resolve(handle, "curl_multi_setopt", l.multi_setopt, e) &&
      Resolve(handle, "curl_multi_add_handle", l.multi_add_handle, e) &&
      Resolve(handle, "curl_multi_remove_handle", l.multi_remove_handle, e) &&
      Resolve(handle, "curl_multi_perform", l.multi_perform, e) &&
      Resolve(handle, "curl_multi_poll", l.multi_poll, e) &&
      Resolve(handle, "curl_multi_info_read", l.multi_info_read, e) &&
      Resolve(handle, "curl_multi_cleanup", l.multi_cleanup, e);
  // Testing `ok` first keeps a null global_init from being called.
  if (loaded.ok && l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.ok = false;
    loaded.error = "libcurl failed to initialise";
  }
  return loaded;
}

}  // namespace

const CurlLibrary* Curl(std::string* error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (!loaded.ok) {
    if (error != nullptr) *error = loaded.error;
    return nullptr;
  }
  // Points into static storage: callers share it and must not free it.
  return &loaded.lib;
}

}  // namespace melko::spotify
