// libcurl, loaded on the first request rather than at start: a `call` that
// never reaches a language model does not pay for mapping it and the TLS
// stack under it. A process without libcurl runs on, and every request
// then fails with the reason the library could not be loaded.
#pragma once

#include <curl/curl.h>

#include <string>

namespace wiki {

// The functions of libcurl the chat client uses. Either every function is
// there and load_error is empty, or load_error says why not.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_strerror) url_strerror = nullptr;
  decltype(&curl_free) free = nullptr;
  std::string load_error;
};

// Loaded and globally initialised once, on first use, and kept for the life
// of the process; concurrent first users wait for that load.
const CurlLibrary& curl_library();

}  // namespace wiki
