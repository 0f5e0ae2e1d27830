// libFuzzer entry of the multipart check (clang builds only). An input reads
// as the fixture files do: the bytes before the first line feed are the
// Content-Type value, the rest is the body. Each input is checked as it is
// and with the value made a multipart type's parameters, so that the
// boundary and the body rules are reached however the value starts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "player/url/MultipartFormData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const void* lineFeed = std::memchr(data, '\n', size);
  const size_t typeLength = lineFeed ? static_cast<size_t>(static_cast<const uint8_t*>(lineFeed) - data) : 0;
  const size_t bodyStart = lineFeed ? typeLength + 1 : 0;
  // A NUL byte ends the value, as it ends a C text.
  const std::string type(reinterpret_cast<const char*>(data), typeLength);
  const uint8_t* body = data + bodyStart;
  const int32_t bodyLength = static_cast<int32_t>(size - bodyStart);
  net::parseMultipartFormData(type.c_str(), body, bodyLength);
  const std::string multipart = "multipart/form-data; " + type;
  net::parseMultipartFormData(multipart.c_str(), body, bodyLength);
  return 0;
}
