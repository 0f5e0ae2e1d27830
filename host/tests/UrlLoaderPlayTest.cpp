// A compiled movie's URLLoader loading through the host's own player, as
// the plumo program plays it: the movie is played from the address of
// binding/net's python3 URL stream server, and its document class (the
// fixture block "urlloaderplayfixtures") makes a URLRequest of a relative
// URL, is refused an idle time-out of -1, and loads the request as
// variables with a URLLoader; the player's ticks start the stream on its
// own road and deliver the body, and the server's log holds the request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/ScriptHarness.h"
#include "host/tests/urlloaderplayfixturesAbc.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::urlloaderplayfixtures;

// Two frames that loop; the document class on character 0.
std::vector<uint8_t> loaderMovie() {
  mw::Movie m(10, {0, 2000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.urlloader.LoadDocument"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

TEST(UrlLoaderPlay, ACompiledMoviesLoaderLoadsFromItsServer) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("plumo-url-loader-play-" + std::to_string(getpid()) + ".log");
  std::filesystem::remove(log);
  platform::curl::test::LoopbackServer server(PLUMO_URL_STREAM_SERVER, "serve", log.string());
  ASSERT_GT(server.port(), 0);
  const std::string movieUrl = server.url("/movie.swf");
  ScriptHarness movie(&fx::kDescriptor, loaderMovie(), Content::kRemote, nullptr, movieUrl.c_str());
  ASSERT_TRUE(movie.step(1));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < deadline) {
    lines = movie.eventLog();
    if (lines.size() >= 3) break;
    ASSERT_TRUE(movie.step(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"url text/a%3D1%26a%3D2%26b%3Dx%2By",
                                             "idleTimeout RangeError 2006", "complete a=1,2 b=x y"}))
      << movie.trace();
  const std::vector<std::string> heard = server.requests();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].rfind("GET /text/a%3D1%26a%3D2%26b%3Dx%2By HTTP/1.1\r\n", 0), 0u) << heard[0];
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace player::test
