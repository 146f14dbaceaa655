/*
 * Loads libcurl at run time and offers its functions as a table of pointers. The steps have a
 * fixed order: open the library, look up the functions, then initialise it globally. Each step
 * that fails leaves its reason in load_error, which callers must test before they call through the
 * table.
 */
#include "llm_http/curl_library.h"

#include <dlfcn.h>

namespace wiki {
namespace {

constexpr const char* kLibcurl = "libcurl.so.4";

template <typename F>
bool find_symbol(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

CurlLibrary load_curl() {
  CurlLibrary c;
  // RTLD_NOW resolves the library's own symbols here, so a missing one fails the load and not a
  // later request. The handle is never closed, because the table points into the library.
  void* library = ::dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* reason = ::dlerror();
    c.load_error = std::string("cannot load ") + kLibcurl + ": " +
                   (reason != nullptr ? reason : "unknown error");
    return c;
  }
  decltype(&curl_global_init) global_init = nullptr;
  // The chain stops at the first missing name and leaves the later pointers null. A partly filled
  // table is therefore possible, and a single non-null pointer proves nothing.
  const bool complete = find_symbol(library, "curl_global_init", global_init) &&
                        find_symbol(library, "curl_easy_init", c.easy_init) &&
                        find_symbol(library, "curl_easy_setopt", c.easy_setopt) &&
                        find_symbol(library, "curl_easy_perform", c.easy_perform) &&
                        find_symbol(library, "curl_easy_getinfo", c.easy_getinfo) &&
                        find_symbol(library, "curl_easy_cleanup", c.easy_cleanup) &&
                        find_symbol(library, "curl_easy_strerror", c.easy_strerror) &&
                        find_symbol(library, "curl_slist_append", c.slist_append) &&
                        find_symbol(library, "curl_slist_free_all", c.slist_free_all) &&
                        find_symbol(library, "curl_url", c.url) &&
                        find_symbol(library, "curl_url_set", c.url_set) &&
                        find_symbol(library, "curl_url_get", c.url_get) &&
                        find_symbol(library, "curl_url_cleanup", c.url_cleanup) &&
                        find_symbol(library, "curl_url_strerror", c.url_strerror) &&
                        find_symbol(library, "curl_free", c.free);
  if (!complete) {
    c.load_error = std::string(kLibcurl) + " lacks a function the chat client uses";
    return c;
  }
  // Once, before any handle exists; easy_init would otherwise do it on
  // every thread's first call, which is not safe to race.
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    // Here the pointers are all set but must not be used; only load_error shows it.
    c.load_error = std::string("cannot initialise ") + kLibcurl + ": " + c.easy_strerror(code);
  }
  return c;
}

}  // namespace

const CurlLibrary& curl_library() {
  static const CurlLibrary library = load_curl();
  return library;
}

}  // namespace wiki
