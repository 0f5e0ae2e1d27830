// libcurl, opened when the first connection is made rather than by the
// program's loader at every start: libcurl and the libraries it links
// (HTTP/2, IDN, SSH, Kerberos, LDAP, a second TLS stack) take about a third
// of a headless start's loading, and a movie that fetches nothing never
// needs them. The functions the connection calls are found by name into
// the members of one instance, named as curl's without the curl_ prefix
// (curl's headers make some of curl's own names into macros).
//
// Invariant: a member is called only after open() returned true; the
// library stays loaded to the process's end once opened (platform/loader).
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform::curl {

// Every curl function the connection calls, once, without its prefix.
#define PLUMO_CURL_FUNCTIONS(X) \
  X(easy_cleanup)               \
  X(easy_getinfo)               \
  X(easy_init)                  \
  X(easy_pause)                 \
  X(easy_setopt)                \
  X(global_init)                \
  X(multi_add_handle)           \
  X(multi_cleanup)              \
  X(multi_info_read)            \
  X(multi_init)                 \
  X(multi_perform)              \
  X(multi_poll)                 \
  X(multi_remove_handle)        \
  X(multi_wakeup)               \
  X(share_cleanup)              \
  X(share_init)                 \
  X(share_setopt)               \
  X(slist_append)               \
  X(slist_free_all)

class CurlLibrary {
 public:
  CurlLibrary() = default;
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // Loads libcurl and finds every function; false with the loader's reason.
  bool open(std::string* error);

#define PLUMO_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
  PLUMO_CURL_FUNCTIONS(PLUMO_CURL_MEMBER)
#undef PLUMO_CURL_MEMBER
};

}  // namespace platform::curl
