// The loader's load state machine against a sink that records what goes
// out: the event order of a URL load and of a byte load, "complete" held
// until "init", a second load that closes the first (whose late calls do
// nothing), one "unload" per shown content, close after completion
// refused, and refusals that silence the failure after them.
#include "binding/loading/LoadLifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/loading/tests/RecordingLoadSink.h"

namespace velmora {
namespace {

// The content flag stands for something on display. Removal clears it before it sends the unload,
// so a second removal returns at once and logs nothing.
struct RecordingSink final : test::RecordingLoadSink {
  void removeContent(bool stop, bool collect) override {
    if (!content) return;
    content = false;
    dispatchUnload();
    // The entry follows the unload in the log, and collect changes its text only when stop is set:
    // (true, true) logs "stop walk, collection", (false, true) logs nothing here.
    if (stop) log.push_back(collect ? "stop walk, collection" : "stop walk");
  }
  int32_t streamStatus() override { return status; }
  void releaseStream() override { log.push_back("stream released"); }

  // The swap leaves log empty, so each expectation sees just the entries made since the last
  // take(). A bare call discards the setup's entries.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
  int32_t status = -1;
};

using Log = std::vector<std::string>;

class LoadLifecycleTest : public ::testing::Test {
 protected:
  RecordingSink sink;
  // Declared after sink because it is constructed with it; members are built in declaration order.
  LoadLifecycle load{sink};
};

TEST_F(LoadLifecycleTest, AUrlLoadThatSucceeds) {
  // begin() returns the load's number, and the later calls pass it back. True marks a load with a
  // stream, which is why "open" and "stream released" appear in this log.
  const uint32_t g = load.begin(true);
  load.onOpen(g);
  load.setBytesTotal(g, 100);
  // The calls give increments while the log shows running totals: 60 gives 60/100, then 40 more
  // gives 100/100.
  load.addBytesLoaded(g, 60);
  sink.content = true;  // the content's first frame: it becomes the loader's child
  load.onInit(g);
  load.addBytesLoaded(g, 40);
  // Set just before onComplete(): the status is reported at the end of the load, after the last
  // progress and before "complete".
  sink.status = 200;
  load.onComplete(g);
  EXPECT_EQ(sink.take(), (Log{"open", "progress 0/100", "progress 60/100", "init", "progress 100/100",
                              "httpStatus 200", "stream released", "complete"}));
  EXPECT_EQ(load.state(), LoadLifecycle::kIdle);
  EXPECT_EQ(load.lastStatus(), 200);
  // Completion detached the stream: there is nothing to close.
  EXPECT_FALSE(load.close());
}

TEST_F(LoadLifecycleTest, CompleteWaitsForInit) {
  const uint32_t g = load.begin(false);  // loadBytes: no stream, no "open"
  load.setBytesTotal(g, 5);
  load.addBytesLoaded(g, 5);
  load.onComplete(g);
  // The data is all in, but nothing is reported as complete yet. The onInit() below then sends
  // "init" and the held "complete" in one call.
  EXPECT_EQ(load.state(), LoadLifecycle::kDataEndedBeforeInit);
  load.onInit(g);
  EXPECT_EQ(sink.take(), (Log{"progress 0/5", "progress 5/5", "init", "complete"}));
  EXPECT_FALSE(load.close());
}

TEST_F(LoadLifecycleTest, ASecondLoadClosesTheFirstAndItsLateCallsDoNothing) {
  const uint32_t first = load.begin(true);
  load.onOpen(first);
  sink.content = true;
  load.onInit(first);
  sink.take();
  // Beginning again while the first load is live unloads its content first and then releases its
  // stream, in that order.
  const uint32_t second = load.begin(true);
  EXPECT_NE(first, second);
  EXPECT_EQ(sink.take(), (Log{"unload", "stream released"}));
  // These calls carry the first load's number, which is no longer the current one, so neither
  // progress nor the error gets out.
  load.addBytesLoaded(first, 10);
  load.onInit(first);
  load.onComplete(first);
  load.onIOError(first, 2036);
  EXPECT_TRUE(sink.take().empty());
  // The second load still reports, so the silence above comes from the old number and not from a
  // lifecycle that stopped working.
  load.onOpen(second);
  EXPECT_EQ(sink.take(), (Log{"open"}));
}

TEST_F(LoadLifecycleTest, UnloadSendsOneUnloadForShownContent) {
  load.unload(false, false);
  EXPECT_TRUE(sink.take().empty());
  const uint32_t g = load.begin(false);
  sink.content = true;
  load.onInit(g);
  load.onComplete(g);
  sink.take();
  load.unload(true, false);
  // The first unload already cleared the content, so this one logs neither an unload nor the
  // collection it asks for.
  load.unload(true, true);
  EXPECT_EQ(sink.take(), (Log{"unload", "stop walk"}));
  EXPECT_EQ(load.state(), LoadLifecycle::kIdle);
  // Content set while the lifecycle is idle is still removed: unload() reaches the sink without a
  // load in progress.
  sink.content = true;
  load.unload(true, true);
  EXPECT_EQ(sink.take(), (Log{"unload", "stop walk, collection"}));
}

TEST_F(LoadLifecycleTest, UnloadLeavesAStreamOpenButDeaf) {
  const uint32_t g = load.begin(true);
  load.unload(false, false);
  load.onOpen(g);
  load.onComplete(g);
  EXPECT_TRUE(sink.take().empty());
  // unload() left the stream attached although its calls are ignored, so close() still finds one
  // to release and returns true.
  EXPECT_TRUE(load.close());
  EXPECT_EQ(sink.take(), (Log{"stream released"}));
}

TEST_F(LoadLifecycleTest, CloseSilencesTheStream) {
  // With no load begun there is nothing to close, and the final log holds a single release, made
  // by the second close().
  EXPECT_FALSE(load.close());
  const uint32_t g = load.begin(true);
  EXPECT_TRUE(load.close());
  load.onOpen(g);
  load.onIOError(g, 2035);
  EXPECT_EQ(sink.take(), (Log{"stream released"}));
}

TEST_F(LoadLifecycleTest, FailuresReportOnceAndRefusalsSilenceThem) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // lifecycle and load number come in as arguments.
    void (*refuse)(LoadLifecycle&, uint32_t);
    Log expected;
  };
  const Case cases[] = {
      {"no refusal", [](LoadLifecycle&, uint32_t) {}, {"httpStatus 404", "ioError 2036", "stream released"}},
      {"load refused",
       [](LoadLifecycle& l, uint32_t g) { l.onLoadRefused(g, "http://a/", "http://b/", false); },
       {"httpStatus 404", "securityError 2048 http://a/ http://b/", "stream released"}},
      {"headers refused",
       [](LoadLifecycle& l, uint32_t g) { l.onLoadRefused(g, "http://a/", "http://b/", true); },
       {"httpStatus 404", "securityError 2170 http://a/ http://b/", "stream released"}},
      {"attachment",
       [](LoadLifecycle& l, uint32_t g) { l.onAttachmentRefused(g, "http://b/x.swf"); },
       {"httpStatus 404", "securityError 2190 http://b/x.swf ", "stream released"}},
  };
  for (const Case& c : cases) {
    // A recorder and lifecycle of its own for each case, so no refusal carries over into the next
    // row.
    RecordingSink recorder;
    LoadLifecycle l(recorder);
    recorder.status = 404;
    const uint32_t g = l.begin(true);
    c.refuse(l, g);
    // The same failure follows each row's refusal. "ioError 2036" is expected only in the first
    // row; the others keep their security error alone, with one status and one release.
    l.onIOError(g, 2036);
    EXPECT_EQ(recorder.take(), c.expected) << c.name;
    // The flags went with the failure: the next load's failure reports.
    const uint32_t next = l.begin(false);
    // Back to -1, and the new load has no stream, so the log is expected to hold the error alone.
    recorder.status = -1;
    l.onIOError(next, 2124);
    EXPECT_EQ(recorder.take(), (Log{"ioError 2124"})) << c.name;
  }
}

}  // namespace
}  // namespace velmora
