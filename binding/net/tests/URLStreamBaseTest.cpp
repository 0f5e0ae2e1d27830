// The script-side stream bases on recorded responses.
#include "binding/net/URLStreamBase.h"

#include <gtest/gtest.h>

#include "gc/tests/GCFixture.h"
#include "player/runtime/tests/QuietASyncHost.h"
#include "player/url/tests/URLStreamFakes.h"

namespace velmora::test {
namespace {

using net::test::FakeStreamHost;
using net::test::loadRecording;
using net::test::ScriptedTransfer;

// Runs script-side streams against scripted transfers and a fake host, checking what reaches the
// host's journal and which load target the streams report. Each test builds a request, and open()
// wraps recordings in a transfer, hands it to a new stream and opens that stream. Tear-down closes
// and reaps the manager's targets before the collector fixture goes down.
class URLStreamBaseTest : public gc::test::GCTest {
 protected:
  // GoogleTest constructs the fixture before SetUp, so the mode is already set when any SetUp
  // runs.
  URLStreamBaseTest() { mode = gc::kGCModeIncremental; }
  void TearDown() override {
    manager.closeAllTargets();
    manager.reapClosedTargets(nullptr);
    GCTest::TearDown();
  }
  // Opens the stream but does not start it; a test that wants the recordings played calls
  // startLoad itself. A second call repoints transferOf at the newer transfer.
  template <class Kind>
  Kind* open(std::vector<net::test::Recording> script, net::URLStreamRequest request = {}) {
    // The raw pointer is taken before the move, which leaves the unique_ptr null.
    auto transfer = std::make_unique<ScriptedTransfer>(std::move(script));
    transferOf = transfer.get();
    auto* stream = new Kind(gc, manager, nullptr, host, std::move(transfer));
    request.location.resolve("http://sink.test/post", nullptr, false);
    EXPECT_TRUE(stream->open(request));
    return stream;
  }

  // Declared before the manager, which is constructed from it and so is destroyed first.
  QuietHost asyncHost;
  player::ASyncManager manager{asyncHost};
  FakeStreamHost host;
  ScriptedTransfer* transferOf = nullptr;
};

// The journal is cleared per recording, so the empty check covers that load alone. "moved" gets
// "payload" as a second recording.
TEST_F(URLStreamBaseTest, SenderDeliversNothingAndEndsClosed) {
  for (const char* name : {"payload", "chunked", "moved", "missing"}) {
    host.journal.clear();
    net::URLStreamRequest request;
    request.method = "POST";
    request.body = reinterpret_cast<const uint8_t*>("ping=1");
    request.loader = new net::MovieClipLoader(0x99, 0, nullptr);
    request.target.kind = net::StreamTarget::kNumber;
    std::vector<net::test::Recording> script{loadRecording(name)};
    if (std::string(name) == "moved") script.push_back(loadRecording("payload"));
    SenderURLStream* stream = open<SenderURLStream>(script, std::move(request));
    stream->startLoad();
    EXPECT_TRUE(stream->closed()) << name;
    EXPECT_TRUE(transferOf->stopped) << name;
    EXPECT_EQ(stream->scriptPlayer(), nullptr);
    EXPECT_EQ(host.joined(), "") << name;  // no movie, no byte, no notice
  }
}

// The loads never start, so empty scripts suffice. Level 0.4 covers a fraction that would truncate
// to 0.
TEST_F(URLStreamBaseTest, ScriptSideStreamsNeverLoadIntoLevelZero) {
  for (double level : {0.0, 0.4, 3.0}) {
    net::URLStreamRequest request;
    request.target.kind = net::StreamTarget::kNumber;
    request.target.number = level;
    URLStreamBase* base = open<URLStreamBase>({}, request);
    SenderURLStream* sender = open<SenderURLStream>({}, request);
    EXPECT_FALSE(base->loadsIntoLevelZero()) << level;
    EXPECT_FALSE(sender->loadsIntoLevelZero()) << level;
    EXPECT_TRUE(base->isScriptSideStream());
  }
}

}  // namespace
}  // namespace velmora::test
