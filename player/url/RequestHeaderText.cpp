// The request header text builder (see the header): name and value checks,
// merging of repeated names and the order of the lines.
#include "player/url/RequestHeaderText.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "player/util/TextHelpers.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"

namespace net {

const std::array<const char*, 49> refusedRequestHeaderNames = {
    "Accept-Ranges",
    "Age",
    "Allow",
    "Allowed",
    "Connection",
    "Content-Length",
    "Content-Location",
    "Content-Range",
    "ETag",
    "Host",
    "Last-Modified",
    "Location",
    "Max-Forwards",
    "Proxy-Authenticate",
    "Proxy-Authorization",
    "Public",
    "Range",
    "Retry-After",
    "Server",
    "TE",
    "Trailer",
    "Transfer-Encoding",
    "Upgrade",
    "URI",
    "Vary",
    "Via",
    "Warning",
    "WWW-Authenticate",
    "Referer",
    "GET",
    "POST",
    "PUT",
    "DELETE",
    "OPTIONS",
    "TRACE",
    "x-plumo-version",
    "Accept-Charset",
    "Accept-Encoding",
    "Date",
    "Expect",
    "Keep-Alive",
    "User-Agent",
    "CONNECT",
    "Cookie",
    "HEAD",
    "Request-Range",
    "Proxy-Connection",
    "Origin",
    "If-Modified-Since",
};

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (player::asciiLower(a[i]) != player::asciiLower(b[i])) return false;
  return true;
}

struct PendingHeader {
  std::string name;
  std::string value;
};

}  // namespace

void ToplevelRequestHeaderErrors::refuseRequestHeader(const char* text) {
  m_toplevel->throwArgumentErrorString(kRequestHeaderRefusedError,
                                       m_toplevel->core()->newStringFromUtf8Z(text));
}

bool isRequestHeaderNameAllowed(const char* name, CHTTPHeaderFilter* filter) {
  if (!name || !*name) return false;
  std::string judged(name);
  for (char& c : judged) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E || c == ':') return false;
    if (c == '_') c = '-';
  }
  if (filter) return !filter->shouldFilterHeader(judged.c_str());
  for (const char* refused : refusedRequestHeaderNames)
    if (equalsIgnoringCase(judged, refused)) return false;
  return true;
}

bool isRequestHeaderValueAllowed(const char* value) {
  for (const char* p = value; *p; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x20 || b > 0x7E) return false;
  }
  return true;
}

char* buildRequestHeaderText(const char* contentType, std::span<const RequestHeaderPair> headers,
                             RequestHeaderErrors* errors, CHTTPHeaderFilter* filter, bool* contentTypeSet) {
  if (contentTypeSet) *contentTypeSet = false;
  // In the order of first appearance, with each name's place by its lower
  // case; the lines go out in reverse.
  std::vector<PendingHeader> pending;
  std::unordered_map<std::string, size_t> places;
  for (const RequestHeaderPair& pair : headers) {
    if (!pair.name || !pair.value || !*pair.name || !*pair.value) continue;
    if (!isRequestHeaderValueAllowed(pair.value)) {
      if (!errors) continue;
      errors->refuseRequestHeader(pair.value);
      return nullptr;
    }
    if (!isRequestHeaderNameAllowed(pair.name, filter)) {
      if (!errors) continue;
      errors->refuseRequestHeader(pair.name);
      return nullptr;
    }
    std::string key(pair.name);
    for (char& c : key) c = player::asciiLower(c);
    const auto [place, added] = places.try_emplace(std::move(key), pending.size());
    if (added) pending.push_back(PendingHeader{pair.name, pair.value});
    else pending[place->second].value = pair.value;
  }
  std::string type = kDefaultRequestContentType;
  if (contentType && *contentType) {
    if (isRequestHeaderValueAllowed(contentType)) {
      type = contentType;
      if (contentTypeSet) *contentTypeSet = true;
    } else if (errors) {
      errors->refuseRequestHeader(contentType);
      return nullptr;
    }
  }
  std::string lines;
  for (auto header = pending.rbegin(); header != pending.rend(); ++header) {
    if (equalsIgnoringCase(header->name, "Content-Type")) {
      type = header->value;
      if (contentTypeSet) *contentTypeSet = true;
      continue;
    }
    lines += "\r\n" + header->name + ": " + header->value;
  }
  const std::string text = type + lines;
  auto* out = static_cast<char*>(gc::systemNew(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace net
