// Protocol choice and relative-URL completion of connection URLs.
#include "net/media/connection/ConnectionUrl.h"

#include <array>
#include <string>

#include "net/media/transport/NetConnectionTransport.h"
#include "player/util/TextHelpers.h"

namespace net {
namespace {

struct KindPrefix {
  const char* prefix;
  int32_t kind;
};

// Tested in this order; "rtmp:" does not start "rtmpt:", so the order only
// matters for equal prefixes.
constexpr std::array<KindPrefix, 4> kKindPrefixes = {{
    {"rtmp:", NetConnectionTransport::kKindRtmp},
    {"rtmfp:", NetConnectionTransport::kKindRtmfp},
    {"rtmpt:", NetConnectionTransport::kKindRtmpt},
    {"rtmps:", NetConnectionTransport::kKindRtmps},
}};

// The completion table: the web prefixes, then the media ones.
constexpr std::array<const char*, 6> kCompletionPrefixes = {
    "http:", "https:", "rtmp:", "rtmpt:", "rtmps:", "rtmfp:"};
// The index of "rtmp:" above; it must move when a web prefix is added or removed.
constexpr size_t kFirstMediaPrefix = 2;

}  // namespace

int32_t connectionProtocolKind(const std::string& url) {
  for (const KindPrefix& entry : kKindPrefixes)
    if (player::startsWithIgnoreCase(url.c_str(), entry.prefix)) return entry.kind;
  // Whatever has no media prefix ends here: "http:", "https:", a relative name, even an empty
  // text.
  return NetConnectionTransport::kKindRemoting;
}

bool resolveConnectionUrl(UrlResolution& url, const UrlResolution& base) {
  const std::string text = url.m_url.textOrEmpty();
  std::string_view prefix;
  bool media = false;
  for (size_t i = 0; i < kCompletionPrefixes.size(); ++i) {
    if (!player::startsWithIgnoreCase(text.c_str(), kCompletionPrefixes[i])) continue;
    prefix = kCompletionPrefixes[i];
    media = i >= kFirstMediaPrefix;
    break;
  }
  std::string rest;
  if (prefix.empty()) {
    prefix = "http:";
    url.resolve(("http:" + text).c_str(), nullptr, false);
    rest = text;
  } else {
    rest = text.substr(prefix.size());
  }
  // A bare "rtmfp:" fails here too; connect lets that one text through despite the false.
  if (rest.empty()) return false;
  if (rest.compare(0, 2, "//") == 0) return true;

  std::string port;
  size_t remainder = 0;
  // For "rtmp::1936/app" the rest is ":1936/app": port becomes ":1936" and remainder 5, the index
  // of the slash.
  if (rest[0] == ':') {
    port = ":";
    remainder = 1;
    while (remainder < rest.size() && rest[remainder] >= '0' && rest[remainder] <= '9')
      port += rest[remainder++];
  }
  const bool fileBase = base.m_protocol == kProtocolFile;
  std::string completed = std::string(prefix) + "//";
  std::string separator;
  if (remainder < rest.size() && rest[remainder] == '/') {
    completed += fileBase ? "localhost" : base.m_host.textOrEmpty();
  } else {
    // So "rtmp:app" is refused, and so is a bare "gateway" asked for by a file movie.
    if (media || fileBase) return false;
    const std::string baseUrl = base.m_url.textOrEmpty();
    const size_t slash = baseUrl.rfind('/');
    completed = slash == std::string::npos ? std::string() : baseUrl.substr(0, slash);
    separator = "/";
  }
  // The rest is taken from remainder on, so a port already copied is not written twice.
  completed += port + separator + rest.substr(remainder);
  url.resolve(completed.c_str(), nullptr, false);
  return true;
}

}  // namespace net
