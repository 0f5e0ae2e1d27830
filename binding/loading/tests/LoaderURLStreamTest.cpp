// The loader's URL stream over libcurl against a python3 loopback server of
// its own (loader_server.py), reporting to a loader made of the real load
// state machine: the event order of loads with and without a length, a 404
// page and a connection dropped after the headers; failures before a
// response (2035) and after it (2036); a close or the loader's death that
// silences the stream; the pre-check's questions and its refusals (2048,
// 2049, 2170), which leave nothing in the server's log; the headers a
// granted load sends; and a written movie and an ImageMagick PNG whose
// bytes reach the content entry exactly as loadBytes would hand them.
#include "binding/loading/LoaderURLStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/url/PlatformTransfer.h"
#include "player/url/RequestHeaderText.h"
#include "player/url/tests/URLStreamFakes.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/threads/PlatformThread.h"
#include "binding/loading/LoadLifecycle.h"
#include "binding/loading/tests/RecordingLoadSink.h"
#include "player/movie/ScriptPlayer.h"
#include "player/testsupport/QueueWaits.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Shape.h"

namespace velmora::test {
namespace {

using Log = std::vector<std::string>;

// A loader as the stream sees it: the load state machine with a sink that
// logs what scripts would see, and the content entry's bytes.
class RecordingLoader final : public LoaderStreamClient, public RecordingLoadSink {
 public:
  // The load begins at construction, so one RecordingLoader stands for one load. Each call from
  // the stream that reaches the lifecycle passes this generation along.
  RecordingLoader() { generation = lifecycle.begin(true); }

  // ---- the stream's calls ----
  void streamOpened() override { lifecycle.onOpen(generation); }
  void streamExpectedLength(uint32_t total, uint32_t) override { lifecycle.setBytesTotal(generation, total); }
  // Bytes are stored and counted before onInit, so the first block is already part of the totals
  // when the content appears. Later blocks skip onInit unless removeContent has reset the flag.
  void streamData(std::span<const uint8_t> data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    lifecycle.addBytesLoaded(generation, uint32_t(data.size()));
    if (!content) {
      content = true;  // the first bytes make the content and its first frame
      lifecycle.onInit(generation);
    }
  }
  void streamFinished(int32_t movieVersion) override {
    version = movieVersion;
    lifecycle.onComplete(generation);
  }
  void streamFailed(int32_t errorId) override { lifecycle.onIOError(generation, errorId); }
  // refusalStatus is set only while onSecurityError runs, so a streamStatus call made from inside
  // it sees the status of the refused response. Afterwards -1 puts the stream's own status back in
  // charge.
  void streamRefused(int32_t httpStatus, int32_t errorId, const std::string& requester,
                     const std::string& target) override {
    refusalStatus = httpStatus;
    lifecycle.onSecurityError(generation, errorId, requester, target);
    refusalStatus = -1;
  }
  std::string effectiveUrl(player::SecurityContext* context) override {
    return context ? "http://requester.test/r.swf" : "(none)";
  }
  // The status is kept because the pointer to the stream is dropped here; from now on streamStatus
  // answers from keptStatus. The counter lets tests check that the release happens exactly once.
  void forgetStream(int32_t httpStatus) override {
    keptStatus = httpStatus;
    ++forgotten;
    stream = nullptr;
  }

  // ---- the sink ----
  void removeContent(bool, bool) override { content = false; }
  // A refusal in progress wins, then a nonzero status of the attached stream, then the status kept
  // at detachment. With none of these the answer is -1.
  int32_t streamStatus() override {
    if (refusalStatus != -1) return refusalStatus;
    return stream && stream->httpStatus() ? int32_t(stream->httpStatus()) : keptStatus;
  }
  // Nothing touches stream after the call, because closing it can come back through forgetStream
  // and null the pointer.
  void releaseStream() override {
    if (stream) stream->closeStream();
  }

  // The log with only the first of its progress lines, and the last one.
  Log milestones() const {
    // How many progress lines a load logs depends on how the bytes arrive in blocks, so exact
    // comparison needs them folded. For example open, progress 0/100, progress 10/100, init
    // becomes open, progress 0/100, init.
    Log out;
    bool seen = false;
    for (const std::string& line : log) {
      // With a start position of 0, rfind can match only at the beginning of the line, which makes
      // this a prefix test.
      const bool progress = line.rfind("progress", 0) == 0;
      if (!progress || !seen) out.push_back(line);
      seen = seen || progress;
    }
    return out;
  }
  // Searches from the end and returns an empty string if no progress was logged, which is what the
  // 404 case expects.
  std::string lastProgress() const {
    for (auto line = log.rbegin(); line != log.rend(); ++line)
      if (line->rfind("progress", 0) == 0) return *line;
    return "";
  }

  // Base classes are constructed before members, so the sink part already exists when the
  // lifecycle takes its reference.
  LoadLifecycle lifecycle{*this};
  uint32_t generation = 0;
  // Not owned: the fixture's stream() sets it and forgetStream clears it.
  LoaderURLStream* stream = nullptr;
  std::vector<uint8_t> bytes;
  int32_t version = 0;
  // Both statuses use -1 for "none".
  int32_t keptStatus = -1;
  int32_t refusalStatus = -1;
  int forgotten = 0;
};

// A movie of a few hundred kilobytes (a bitmap of noise, which no
// compression shrinks), so it arrives in several blocks.
std::vector<uint8_t> writtenMovie() {
  moviewriter::Movie movie(10, {0, 11000, 0, 8000}, 24.0);
  constexpr uint16_t kSide = 300;
  // 300 x 300 pixels at 4 bytes each make 360,000 bytes of bitmap data.
  std::vector<uint8_t> argb(size_t(kSide) * kSide * 4);
  // The fixed seed makes each call return the same movie, so the length and bytes stay the same
  // between calls and runs.
  uint32_t seed = 12345;
  for (uint8_t& byte : argb) {
    // A linear congruential generator; unsigned arithmetic wraps without undefined behaviour. Its
    // low bits repeat after short periods, so the byte is taken from bits 16 to 23.
    seed = seed * 1103515245u + 12345u;
    byte = uint8_t(seed >> 16);
  }
  const uint16_t bitmap = movie.defineBitsLossless(kSide, kSide, argb, false);
  movie.defineBitmapShape(bitmap, kSide, kSide, 0, 0);
  movie.showFrame();
  return movie.fws();
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A port nothing listens on.
int closedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // Zero initialisation leaves the port at 0, which asks the kernel to pick a free one.
  // getsockname then reads back the choice, and since listen is never called, a connection to that
  // port is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// Streams post their results to the manager, and the loader hears of them when the test thread
// processes messages. Tests therefore start a load and then either run until the stream closes or
// pump for a while.
class LoaderURLStreamTest : public gc::test::GCTest {
 protected:
  // Set in the constructor so that the mode is in place before GCTest::SetUp runs.
  LoaderURLStreamTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    // The process id and test name keep test processes running at the same time out of each
    // other's folders and logs.
    folder = std::filesystem::temp_directory_path() /
             ("plumo-loader-stream-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "served");
    // stream() builds each transfer from roads, so the connection has to be filled in before the
    // first stream is made.
    roads.connection = &connection;
    server = std::make_unique<platform::curl::test::LoopbackServer>(
        PLUMO_LOADER_SERVER, (folder / "served").string(), (folder / "requests.log").string());
    // If this fails, gtest skips the test body but still runs TearDown, where contexts is null and
    // its reset does nothing.
    ASSERT_GT(server->port(), 0);
    contexts = std::make_unique<player::test::TestSecurityContexts>(gc);
  }
  // The order matters: close the streams, wait for their workers, then reap them, since the
  // pointers in made are used for the wait. The contexts were built on the collector and go before
  // the base class tears it down.
  void TearDown() override {
    manager.closeAllTargets();
    for (LoaderURLStream* s : made) waitForWorker(*s);
    manager.reapClosedTargets(nullptr);
    contexts.reset();
    server.reset();
    std::filesystem::remove_all(folder);
    GCTest::TearDown();
  }

  // A stream for the loader, opened for the URL: securityKind 0 makes no
  // security record.
  LoaderURLStream* stream(const std::shared_ptr<RecordingLoader>& loader, const std::string& url,
                          net::URLStreamRequest request = {}, int32_t securityKind = 0) {
    // The local variable hides the member of the same name, hence this->made below. Nothing in the
    // fixture deletes the stream; it goes when the manager reaps closed targets.
    auto* made = new LoaderURLStream(gc, manager, nullptr, host, net::makePlatformTransfer(roads), loader);
    this->made.push_back(made);
    made->setRequesterContext(contexts->remote(1));
    loader->stream = made;
    // The request is taken by value, so resolving the URL and attaching the security record change
    // only this copy, not the caller's.
    request.location.resolve(url.c_str(), nullptr, false);
    if (securityKind) request.security = new net::UrlStreamSecurity(gc, contexts->remote(1), securityKind);
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns a pointer,
    // so a failed open is recorded and the test goes on.
    EXPECT_TRUE(made->open(request));
    return made;
  }
  void runUntilClosed(LoaderURLStream& s) {
    EXPECT_TRUE(player::test::serviceUntil(wakeUp, manager, [&] { return s.closed(); }));
  }
  // Handles whatever arrives for a while (a stream that closed early).
  void pump(int rounds) {
    // A test that expects silence has no condition to wait for, so a fixed number of rounds gives
    // unwanted messages their chance to arrive.
    for (int round = 0; round < rounds; ++round) {
      wakeUp.takeWakeUps(10);
      manager.processMessages(1000);
    }
  }
  static void waitForWorker(LoaderURLStream& s) { EXPECT_TRUE(player::test::waitForWorker(s)); }
  // Files written here are requested under paths such as /file/movie.swf, /nolength/movie.swf and
  // /attachment/movie.swf.
  void serve(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder / "served" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::filesystem::path folder;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
  // Declared before the manager, which is built with a reference to it; members are destroyed in
  // reverse, so the manager goes first.
  player::EventFdWakeUp wakeUp;
  player::ASyncManager manager{wakeUp};
  net::test::FakeStreamHost host;
  platform::curl::HostURLConnection connection;
  net::PlatformURLRoads roads;
  // Raw pointers that dangle once the manager reaps; a test that reaps on its own must clear this
  // list, or TearDown would wait on dead streams.
  std::vector<LoaderURLStream*> made;
};

TEST_F(LoaderURLStreamTest, LoadsReportTheirEventsInOrder) {
  serve("movie.swf", writtenMovie());
  const std::string length = std::to_string(readAll(folder / "served" / "movie.swf").size());
  struct Case {
    const char* path;
    Log events;
    std::string lastProgress;
  };
  const std::string whole = "progress " + length + "/" + length;
  const Case cases[] = {
      {"/file/movie.swf", {"open", "progress 0/" + length, "init", "httpStatus 200", "complete"}, whole},
      // An unknown length is announced as 0.
      {"/nolength/movie.swf",
       {"open", "progress 0/0", "init", "httpStatus 200", "complete"},
       "progress " + length + "/0"},
      {"/attachment/movie.swf",
       {"open", "progress 0/" + length, "init", "httpStatus 200", "complete"},
       whole},
      // A 404 page is never content: no byte reaches the movie.
      {"/status/404", {"open", "httpStatus 404", "ioError 2036"}, ""},
      // The connection ends after the headers and 10 of 100 bytes.
      {"/drop", {"open", "progress 0/100", "init", "httpStatus 200", "ioError 2036"}, "progress 10/100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto loader = std::make_shared<RecordingLoader>();
    LoaderURLStream* s = stream(loader, server->url(c.path));
    s->startLoad();
    runUntilClosed(*s);
    EXPECT_EQ(loader->milestones(), c.events);
    EXPECT_EQ(loader->lastProgress(), c.lastProgress);
    if (c.lastProgress.empty()) {
      EXPECT_TRUE(loader->bytes.empty()) << "nothing reached the content";
    }
    EXPECT_EQ(loader->forgotten, 1) << "the registration is released once";
  }
  // These streams were opened with securityKind 0 and carry no security record, so the host is
  // never asked for a decision.
  EXPECT_TRUE(host.decisions.empty());
  EXPECT_FALSE(host.has("decide " + server->url("/file/movie.swf"))) << "no security callback";
  // One request for each case: neither the 404 nor the dropped connection is retried.
  EXPECT_EQ(server->requests().size(), 5u);
}

TEST_F(LoaderURLStreamTest, AFailureBeforeAnyResponseIsUrlNotFound) {
  auto loader = std::make_shared<RecordingLoader>();
  LoaderURLStream* s = stream(loader, "http://127.0.0.1:" + std::to_string(closedPort()) + "/movie.swf");
  s->startLoad();
  runUntilClosed(*s);
  // The whole log is compared: without a response there is no open, no httpStatus and no progress,
  // only the error.
  EXPECT_EQ(loader->log, (Log{"ioError 2035"}));
  EXPECT_EQ(s->phase(), LoaderURLStream::kCreated);
}

TEST_F(LoaderURLStreamTest, NothingIsReportedWhileThePlayerQuits) {
  host.quit = true;
  auto loader = std::make_shared<RecordingLoader>();
  LoaderURLStream* s = stream(loader, server->url("/drop"));
  s->startLoad();
  runUntilClosed(*s);
  // The same path gives ioError 2036 in the event order test. Only that line is ruled out here;
  // the other events are left open.
  EXPECT_EQ(std::count(loader->log.begin(), loader->log.end(), "ioError 2036"), 0);
}

TEST_F(LoaderURLStreamTest, CloseOrTheLoadersDeathSilencesTheStream) {
  serve("movie.swf", writtenMovie());
  // Loader.close between the request and the first data.
  auto closing = std::make_shared<RecordingLoader>();
  LoaderURLStream* first = stream(closing, server->url("/file/movie.swf"));
  first->startLoad();
  // Closing reaches the stream through releaseStream at once, before any message has been
  // processed, which is why the log checked at the end is empty.
  EXPECT_TRUE(closing->lifecycle.close());
  EXPECT_TRUE(first->closed());
  // The loader goes while its stream runs.
  auto dying = std::make_shared<RecordingLoader>();
  LoaderURLStream* second = stream(dying, server->url("/drop"));
  second->startLoad();
  std::weak_ptr<RecordingLoader> marker = dying;
  // This was the only strong reference. The expired marker shows that the stream does not keep its
  // loader alive, even in the middle of a load.
  dying.reset();
  EXPECT_TRUE(marker.expired());
  pump(100);
  runUntilClosed(*second);
  EXPECT_EQ(closing->log, Log{});
  EXPECT_EQ(closing->forgotten, 1);
  EXPECT_TRUE(closing->bytes.empty());
}

TEST_F(LoaderURLStreamTest, ThePreCheckAsksOnlyForHeadersUploadsAndSecurityDomains) {
  // The first line is the content type and the following line a header set by script. The content
  // type alone raises no question, as the plain cases show.
  const char* headerText = "application/x-www-form-urlencoded\r\nX-Plumo: one\r\n";
  static const char kMultipart[] =
      "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nhello\r\n--XyZ--\r\n";
  const char* uploadHeaders = "multipart/form-data; boundary=XyZ\r\n";
  const char* plainHeaders = "text/plain\r\n";
  // refusal is the error expected when the host says no; it stays 0 and unused in cases that do
  // not ask.
  struct Case {
    const char* name;
    const char* headers;
    const char* body;
    int32_t kind;
    bool asks;
    int32_t refusal;
  };
  const Case cases[] = {
      {"plain", plainHeaders, nullptr, 1, false, 0},
      {"plain text body", plainHeaders, "a=1", 1, false, 0},
      {"script headers", headerText, nullptr, 1, true, 2170},
      {"upload", uploadHeaders, kMultipart, 1, true, 2049},
      {"security domain", plainHeaders, nullptr, 4, true, 2048},
  };
  size_t asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loader = std::make_shared<RecordingLoader>();
    net::URLStreamRequest request;
    request.headerText = c.headers;
    request.method = c.body ? "POST" : "GET";
    if (c.body) {
      request.body = reinterpret_cast<const uint8_t*>(c.body);
      // The bodies are literals or static text, so the pointer stays valid for as long as the
      // transfer runs. strlen leaves out the terminating zero: "a=1" is sent as 3 bytes.
      request.bodyLength = uint32_t(std::strlen(c.body));
    }
    const std::string url = server->url("/echo");
    LoaderURLStream* s = stream(loader, url, request, c.kind);
    // The server's log grows over the cases, since the plain ones do send, so each case compares
    // against its own starting count.
    const size_t logged = server->requests().size();
    s->startLoad();
    if (!c.asks) {
      EXPECT_EQ(host.decisions.size(), asked) << "no security callback";
      runUntilClosed(*s);
      EXPECT_EQ(loader->log.back(), "complete");
      continue;
    }
    // Decisions also pile up in the shared host: the three asking cases expect 1, 2 and 3. The
    // assertion is fatal because back() on an empty list is undefined.
    ASSERT_EQ(host.decisions.size(), ++asked);
    EXPECT_EQ(host.decisions.back()->streamTargetId, s->targetId());
    EXPECT_EQ(host.decisions.back()->requester, contexts->remote(1));
    // Only the question about script headers carries header names; the upload and security domain
    // questions leave them null.
    EXPECT_EQ(host.decisions.back()->headerNames != nullptr, c.refusal == 2170);
    pump(20);
    EXPECT_EQ(server->requests().size(), logged) << "nothing is sent before the verdict";
    host.decisions.back()->complete(false);
    pump(20);
    EXPECT_EQ(loader->log,
              (Log{"securityError " + std::to_string(c.refusal) + " http://requester.test/r.swf " + url}));
    EXPECT_EQ(server->requests().size(), logged) << "a refusal sends nothing";
    EXPECT_FALSE(s->closed()) << "the stream stays open and attached";
    // The refusal ends the load for the loader although the stream object is still open; TearDown
    // closes it.
    EXPECT_EQ(loader->lifecycle.state(), LoadLifecycle::kIdle);
  }
}

TEST_F(LoaderURLStreamTest, AGrantedPreCheckSendsTheScriptHeaders) {
  auto loader = std::make_shared<RecordingLoader>();
  net::URLStreamRequest request;
  request.headerText = "application/x-www-form-urlencoded\r\nX-Plumo: one\r\n";
  LoaderURLStream* s = stream(loader, server->url("/echo"), request, 1);
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  host.decisions.back()->complete(true);
  runUntilClosed(*s);
  // The server's /echo answer repeats the request headers, so the loaded bytes show what was sent.
  const std::string echoed(loader->bytes.begin(), loader->bytes.end());
  EXPECT_NE(echoed.find("X-Plumo: one"), std::string::npos) << echoed;
  EXPECT_EQ(loader->log.back(), "complete");
}

TEST_F(LoaderURLStreamTest, AVerdictFindsItsStreamByIdOrNothing) {
  auto loader = std::make_shared<RecordingLoader>();
  net::URLStreamRequest request;
  request.headerText = "application/x-www-form-urlencoded\r\nX-Plumo: one\r\n";
  LoaderURLStream* s = stream(loader, server->url("/echo"), request, 1);
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  // The loader closes and the stream is reaped before the verdict comes.
  EXPECT_TRUE(loader->lifecycle.close());
  // The worker must be done before the stream is reaped, and made is cleared afterwards because
  // its pointer no longer refers to a live stream.
  waitForWorker(*s);
  manager.reapClosedTargets(nullptr);
  made.clear();
  // The decision holds the stream's id, not a pointer, so a late verdict looks up nothing instead
  // of reaching a dead object.
  EXPECT_EQ(manager.findTarget(host.decisions.back()->streamTargetId), nullptr);
  host.decisions.back()->complete(true);
  pump(20);
  EXPECT_TRUE(server->requests().empty()) << "the verdict found no stream to start";
  EXPECT_EQ(loader->log, Log{});
}

TEST_F(LoaderURLStreamTest, HeadersRefusedOnARedirectFollowHttpStatus) {
  auto loader = std::make_shared<RecordingLoader>();
  net::URLStreamRequest request;
  request.headerText = "application/x-www-form-urlencoded\r\nX-Plumo: one\r\n";
  LoaderURLStream* s = stream(loader, server->url("/redirect?to=/echo"), request, 1);
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  host.decisions.back()->complete(true);
  // The redirect asks whether the headers may go to the new place.
  ASSERT_TRUE(player::test::serviceUntil(wakeUp, manager, [&] { return host.decisions.size() >= 2; }));
  // The wait ends at two or more decisions; this check then rules out a third.
  ASSERT_EQ(host.decisions.size(), 2u);
  host.decisions.back()->complete(false);
  pump(20);
  // The error names the redirect's target, not the URL first requested, and the 302 is reported
  // before it.
  EXPECT_EQ(loader->log, (Log{"httpStatus 302",
                              "securityError 2170 http://requester.test/r.swf " + server->url("/echo")}));
  EXPECT_EQ(loader->forgotten, 1) << "the stream detached from the loader";
  EXPECT_EQ(server->requests().size(), 1u) << "only the first request went out";
}

TEST_F(LoaderURLStreamTest, LoadedContentEqualsTheFilesLoadBytesWouldRead) {
  serve("movie.swf", writtenMovie());
  const std::string png = (folder / "served" / "image.png").string();
  const std::string command = "convert -size 37x23 gradient:red-blue " + png;
  // Needs ImageMagick's convert on the path; without it the test stops here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"movie.swf", "image.png"}) {
    SCOPED_TRACE(name);
    auto loader = std::make_shared<RecordingLoader>();
    LoaderURLStream* s = stream(loader, server->url(std::string("/file/") + name));
    s->startLoad();
    runUntilClosed(*s);
    const std::vector<uint8_t> file = readAll(folder / "served" / name);
    // loadBytes hands the content entry the array's bytes; the URL load
    // hands it the same bytes in the same order.
    EXPECT_EQ(loader->bytes, file);
    // Only the movie is large enough to count on several blocks; the small PNG may arrive in one.
    if (name[0] == 'm') {
      EXPECT_GT(std::count_if(loader->log.begin(), loader->log.end(),
                              [](const std::string& line) { return line.rfind("progress", 0) == 0; }),
                3)
          << "the movie arrived in several blocks";
    }
    EXPECT_EQ(loader->log.back(), "complete");
    // The version handed over at the end is the host's, for the image as well as for the movie.
    EXPECT_EQ(loader->version, host.version);
    EXPECT_EQ(s->phase(), LoaderURLStream::kFinished);
  }
  EXPECT_TRUE(player::isMovieSignature(writtenMovie().data(), 8));
}

}  // namespace
}  // namespace velmora::test
