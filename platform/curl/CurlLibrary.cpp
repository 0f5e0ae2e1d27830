// libcurl found by its run-time name and its functions by theirs.
#include "platform/curl/CurlLibrary.h"

#include "platform/loader/RuntimeLibrary.h"

namespace platform::curl {

bool CurlLibrary::open(std::string* error) {
  RuntimeLibrary library;
  if (!library.open("libcurl.so.4", error)) return false;
#define PLUMO_CURL_FIND(name) \
  if (!library.find(name, "curl_" #name, error)) return false;
  PLUMO_CURL_FUNCTIONS(PLUMO_CURL_FIND)
#undef PLUMO_CURL_FIND
  return true;
}

}  // namespace platform::curl
