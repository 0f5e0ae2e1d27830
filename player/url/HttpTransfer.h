// HttpTransfer: the network road of a platform stream over the host URL
// connection (platform/curl). It builds each request from the stream
// (method, headers by applyHeaders, body, idle time-out, cookies,
// credentials), starts it on the connection's thread and turns the
// connection's events into the stream's four messages; a redirect comes
// back as a response and the stream's redirect step starts the next request
// on the main thread.
//
// Invariant: the stream's worker is marked started while a request may
// still post and finished when the connection let go of the last one.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/url/PlatformURLStream.h"

namespace platform::curl {
class HostURLConnection;
}

namespace net {

// The user agent a request without one of its own sends.
inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (Macintosh; U; ARM Mac OS X; en)";
inline constexpr const char* kVersionHeaderName = "x-plumo-version";
inline constexpr const char* kVersionHeaderValue = "10,1,50,459";

// The header fields of a request in order: set replaces a field, add joins
// a further value to it with ", ".
struct RequestHeaderFields {
  std::vector<std::pair<std::string, std::string>> fields;
  bool useCache = true;
  void set(const std::string& name, const std::string& value);
  void add(const std::string& name, const std::string& value);
  const std::string* find(const std::string& name) const;
};

// Everything header-like of the stream's request: content type, the
// script's header lines, User-Agent, Referer, the version header and the
// cache choice.
RequestHeaderFields applyHeaders(const PlatformURLStream& stream);

std::unique_ptr<URLTransfer> makeHttpTransfer(platform::curl::HostURLConnection& connection);

}  // namespace net
