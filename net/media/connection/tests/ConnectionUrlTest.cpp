// Connection URL rows: the protocol a URL names and the completion of its
// relative forms against a movie loaded from a file and over HTTP.
#include "net/media/connection/ConnectionUrl.h"

#include <gtest/gtest.h>

#include <string>

#include "net/media/transport/NetConnectionTransport.h"

namespace net {
namespace {

UrlResolution resolved(const char* text) {
  UrlResolution url;
  url.resolve(text, nullptr, false);
  return url;
}

TEST(ConnectionUrlTest, ThePrefixChoosesTheProtocol) {
  struct Case {
    const char* url;
    int32_t kind;
  } cases[] = {
      {"rtmp://host/app", NetConnectionTransport::kKindRtmp},
      {"RTMP:/app", NetConnectionTransport::kKindRtmp},
      {"rtmpt://host/app", NetConnectionTransport::kKindRtmpt},
      {"rtmps://host/app", NetConnectionTransport::kKindRtmps},
      {"rtmfp:", NetConnectionTransport::kKindRtmfp},
      {"http://host/gateway", NetConnectionTransport::kKindRemoting},
      {"gateway.php", NetConnectionTransport::kKindRemoting},
      {"rtm://host/app", NetConnectionTransport::kKindRemoting},
  };
  for (const Case& c : cases) EXPECT_EQ(connectionProtocolKind(c.url), c.kind) << c.url;
}

TEST(ConnectionUrlTest, RelativeFormsCompleteAgainstTheMovie) {
  const UrlResolution fileMovie = resolved("file:///home/reader/movies/clip.swf");
  const UrlResolution webMovie = resolved("http://media.example/movies/clip.swf");
  struct Case {
    const char* url;
    const UrlResolution* base;
    bool completes;
    const char* completed;  // the URL afterwards, when it completes
    const char* host;
  } cases[] = {
      {"rtmp:/live", &fileMovie, true, "rtmp://localhost/live", "localhost"},
      {"rtmp:/live", &webMovie, true, "rtmp://media.example/live", "media.example"},
      {"rtmp::1936/live", &webMovie, true, "rtmp://media.example:1936/live", "media.example"},
      {"rtmp://server.example/live", &fileMovie, true, "rtmp://server.example/live", "server.example"},
      {"RTMPS:/secure", &webMovie, true, "rtmps://media.example/secure", "media.example"},
      {"gateway.php", &webMovie, true, "http://media.example/movies/gateway.php", "media.example"},
      // A media URL needs a slash or a port before its application.
      {"rtmp:live", &webMovie, false, nullptr, nullptr},
      {"rtmp::1936live", &webMovie, false, nullptr, nullptr},
      {"rtmp:live", &fileMovie, false, nullptr, nullptr},
      // A bare name has no directory to join from a file movie.
      {"gateway.php", &fileMovie, false, nullptr, nullptr},
      {"rtmp:", &webMovie, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    UrlResolution url = resolved(c.url);
    ASSERT_EQ(resolveConnectionUrl(url, *c.base), c.completes);
    if (!c.completes) continue;
    EXPECT_STREQ(url.m_url.textOrEmpty(), c.completed);
    EXPECT_STREQ(url.m_host.textOrEmpty(), c.host);
  }
}

}  // namespace
}  // namespace net
