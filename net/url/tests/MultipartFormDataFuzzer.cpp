// libFuzzer entry of the multipart check (clang builds only): the first
// byte tells how many of the following bytes form the Content-Type value
// (at most 255, the rest of the type text is made around it so that the
// multipart path is reached), the remaining bytes are the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/url/MultipartFormData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t typeLength = data[0] < size - 1 ? data[0] : size - 1;
  std::string parameter(reinterpret_cast<const char*>(data + 1), typeLength);
  const uint8_t* body = data + 1 + typeLength;
  const int32_t bodyLength = static_cast<int32_t>(size - 1 - typeLength);
  // As it is, and after a multipart type with the bytes as its boundary.
  net::parseMultipartFormData(parameter.c_str(), body, bodyLength);
  const std::string type = "multipart/form-data; boundary=" + parameter;
  net::parseMultipartFormData(type.c_str(), body, bodyLength);
  return 0;
}
