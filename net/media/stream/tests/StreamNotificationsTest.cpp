// The notification pass: the order of the recorded events, the empty and
// full events in the order they happened, the 100 ms throttle (and its
// absence in the clock's first 100 ms), the stopped mark's stop and single
// flush, what a full flush discards; and the data delivery while metadata
// loads, ending in the client's "onPlayStatus".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamPlaybackBuffer.h"

namespace net {
namespace {

using namespace connectiontest;

struct ClockOwner : PlaybackBufferOwner {
  uint32_t now = 1000;
  uint32_t nowMilliseconds() override { return now; }
  uint32_t decoderFramesNeeded() override { return 0; }
  bool canSeekInBuffer() override { return false; }
  bool isPaused() override { return false; }
  int32_t effectiveMovieVersion() override { return 10; }
  void setClockFromVideo(bool) override {}
  int32_t presentationMode() override { return 0; }
  void setPresentationMode(int32_t) override {}
  void playbackBufferReset() override {}
};

// Records each status as "code" or "code (description)".
struct RecordingStatus : StatusTarget {
  std::vector<std::string> events;
  bool hasScriptObject() override { return true; }
  // The level check does not stop the test, so an event with a wrong level is still logged and
  // shows up in the order comparison too.
  void deliverStatus(const StatusEvent& event) override {
    EXPECT_EQ(event.level, "status");
    std::string line(event.code);
    if (!event.description.empty()) line += " (" + std::string(event.description) + ")";
    events.push_back(line);
  }
  // Hands over the log and leaves it empty, so what one pass reported cannot leak into the next
  // comparison.
  std::vector<std::string> take() { return std::exchange(events, {}); }
};

// The caller gets a raw message that it must hand on; here append takes it and popAndDelete later
// frees it.
TCMessage* audioAt(uint32_t timestamp) {
  auto* m = new TCMessage(1);
  m->setType(kMessageAudio);
  m->setTimestamp(timestamp);
  const uint8_t format = 0x2A;
  m->appendPayload(&format, 1);
  return m;
}

// 40 ms of audio makes the buffer full; the queue is emptied again.
void goFull(StreamPlaybackBuffer& buffer) {
  // Timestamps 0 and 40 span 40 ms, exactly the buffer time the tests here set. With a longer
  // buffer time this would no longer count as full.
  buffer.append(audioAt(0));
  buffer.append(audioAt(40));
  buffer.noteBufferFull(nullptr);
  // Draining comes after the full event is recorded, so the event stays pending while the queue is
  // ready for another 0 and 40 pair.
  while (buffer.popAndDelete(kMediaAudio)) {
  }
}

class NotificationTest : public ::testing::Test {
 protected:
  NotificationTest() {
    buffer.setOwner(&owner);
    buffer.setBufferTime(40);
  }
  // The buffer goes full (40 ms of audio queued) or empty at a time.
  void fullAt(uint32_t time) {
    // The clock moves first because the event is recorded with the owner's time.
    owner.now = time;
    goFull(buffer);
  }
  // Needs an earlier fullAt: a new buffer is already buffering, so entering that state again
  // records no empty event.
  void emptyAt(uint32_t time) {
    owner.now = time;
    buffer.enterBuffering();
  }
  // Returns just this pass's statuses. An empty result means either that nothing was pending or
  // that the throttle held the pass back.
  std::vector<std::string> pass(uint32_t time) {
    owner.now = time;
    buffer.deliverNotifications(status);
    return status.take();
  }
  // Declared before the buffer that points to it: members are destroyed in reverse order, so the
  // owner outlives the buffer.
  ClockOwner owner;
  StreamPlaybackBuffer buffer;
  RecordingStatus status;
};

using Events = std::vector<std::string>;

TEST_F(NotificationTest, EveryKindOfEventIsReportedInItsFixedOrder) {
  buffer.requestState().stoppedMark = true;
  buffer.setEndOfData();  // a flush waits, reported once with the stop's
  fullAt(900);
  buffer.requestStepNotify();
  buffer.requestSeekNotify(1500);
  buffer.requestUnpauseNotify();
  buffer.requestPauseNotify();
  emptyAt(950);
  // The requests above were made as step, seek, unpause, pause, yet the report turns them round,
  // so the pass sets the order and not the caller. No play start was requested here; a seek
  // request brings one along.
  EXPECT_EQ(pass(1000),
            (Events{"NetStream.Pause.Notify", "NetStream.Unpause.Notify",
                    "NetStream.Seek.Notify (Seeking 1500;client-inBufferSeek)", "NetStream.Step.Notify",
                    "NetStream.Play.Start", "NetStream.Play.Stop", "NetStream.Buffer.Full",
                    "NetStream.Buffer.Empty", "NetStream.Buffer.Flush"}));
  // Everything was taken; the stopped mark stays for the next play start.
  EXPECT_EQ(pass(2000), Events{});
  // Only a play start is requested, but the kept mark adds the stop and its flush again. The full
  // and empty events do not return, as the first pass consumed them.
  buffer.requestPlayStartNotify();
  EXPECT_EQ(pass(3000), (Events{"NetStream.Play.Start", "NetStream.Play.Stop", "NetStream.Buffer.Flush"}));
}

TEST_F(NotificationTest, EmptyAndFullComeInTheOrderTheyHappened) {
  struct Row {
    const char* name;
    // True runs goFull and false runs enterBuffering, with the clock set to the paired time. In
    // the second row the full at 1200 replaces the one at 900, so a single full is reported, after
    // the empty at 1000.
    std::vector<std::pair<bool, uint32_t>> steps;  // full?, at
    Events expected;
  };
  const Row rows[] = {
      {"full at 1000, empty at 1200",
       {{true, 1000}, {false, 1200}},
       {"NetStream.Buffer.Full", "NetStream.Buffer.Empty"}},
      // Starts buffering, so the first full is needed before an empty.
      {"empty at 1000, full at 1200",
       {{true, 900}, {false, 1000}, {true, 1200}},
       {"NetStream.Buffer.Empty", "NetStream.Buffer.Full"}},
      {"full only", {{true, 1000}}, {"NetStream.Buffer.Full"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClockOwner rowOwner;
    // A fresh buffer per row, so that neither recorded times nor the throttle carry over from the
    // row before.
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    rowBuffer.setBufferTime(40);
    for (const auto& [full, at] : row.steps) {
      rowOwner.now = at;
      if (full) {
        goFull(rowBuffer);
      } else {
        rowBuffer.enterBuffering();
      }
    }
    RecordingStatus rowStatus;
    rowOwner.now = 1300;
    rowBuffer.deliverNotifications(rowStatus);
    EXPECT_EQ(rowStatus.events, row.expected);
  }
}

TEST_F(NotificationTest, APassRunsAtMostEvery100MsAndKeepsWhatItHeldBack) {
  // A pass with nothing to report still starts the interval, here at 1000.
  EXPECT_EQ(pass(1000), Events{});
  buffer.requestSeekNotify(1500);
  EXPECT_EQ(pass(1050), Events{});  // held back
  buffer.requestSeekNotify(2500);
  // One seek with the later time, one play start.
  EXPECT_EQ(pass(1100),
            (Events{"NetStream.Seek.Notify (Seeking 2500;client-inBufferSeek)", "NetStream.Play.Start"}));
  buffer.requestPauseNotify();
  // 99 ms after the pass at 1100, so the pause waits one more millisecond.
  EXPECT_EQ(pass(1199), Events{});
  EXPECT_EQ(pass(1200), Events{"NetStream.Pause.Notify"});
}

TEST_F(NotificationTest, TheFirst100MsOfTheClockAreNotThrottled) {
  EXPECT_EQ(pass(30), Events{});
  buffer.requestPauseNotify();
  // Only 30 ms after the previous pass, which would be too soon later on; while the clock itself
  // reads below 100 the pass runs anyway.
  EXPECT_EQ(pass(60), Events{"NetStream.Pause.Notify"});
  buffer.requestUnpauseNotify();
  EXPECT_EQ(pass(99), Events{"NetStream.Unpause.Notify"});
}

TEST_F(NotificationTest, AFullFlushDropsBufferEventsButKeepsTheOthers) {
  fullAt(900);
  buffer.setEndOfData();
  buffer.requestPauseNotify();
  buffer.requestStepNotify();
  // The flush comes last so that all the events are already recorded. It discards the buffer full
  // from 900 and the waiting buffer flush, while the pause and step survive.
  buffer.flush(false, false);
  EXPECT_EQ(pass(1000), (Events{"NetStream.Pause.Notify", "NetStream.Step.Notify", "NetStream.Play.Start"}));
}

// --- Data messages while metadata loads ---

struct MetadataClient : StreamClient {
  std::vector<std::string> calls;
  StatusHandled deliverStatus(const StatusEvent&) override { return {}; }
  void clearNativeBinding() override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return std::make_unique<Values>(Reader(data, length).readAll(maxValues));
  }
  // Logs the call as name(arguments). Entries before first, such as the handler name, are left
  // out, so the values "onCuePoint", 2 become "onCuePoint(2)".
  bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                            TCBuffer*) override {
    std::string line = std::string(name) + "(";
    for (int32_t i = first; i < values.count(); ++i) {
      // The cast is unchecked and relies on the values being the Values type that decodeValues
      // creates.
      const Value* v = static_cast<const Values&>(values).at(i);
      line += (i > first ? "," : "") + v->describe();
    }
    calls.push_back(line + ")");
    return true;
  }
};

// Forwards decoding and handler calls to an embedded client, so both metadata tests compare the
// same log format.
struct PlayStatusPeer : StreamScriptPeer {
  MetadataClient client;
  bool makesObject = true;
  int32_t objectEncoding() override { return 0; }
  void deliverStatus(const StatusEvent&) override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return client.decodeValues(data, length, maxValues);
  }
  bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                            TCBuffer* answer) override {
    return client.invokeCommandHandler(name, values, first, answer);
  }
  std::unique_ptr<CommandValues> createOnPlayStatusCompleteObject() override {
    // Null plays the part of a script object that could not be built.
    if (!makesObject) return nullptr;
    return std::make_unique<Values>(std::vector<Value>{object(
        {{"level", text("status")}, {"code", text("NetStream.Play.Complete")}, {"by", text("peer")}})});
  }
};

// A lead of 0 or more is written as one byte ahead of the values; the default -1 writes none. No
// values and no lead give a zero-length payload, which the stream takes as the end of the data.
TCMessage* dataMessage(const std::vector<Value>& values, uint8_t type, uint32_t timestamp, int lead = -1) {
  TCBuffer out;
  if (lead >= 0) out.writeU8(uint8_t(lead));
  for (const Value& value : values) write(out, value);
  auto* m = new TCMessage(int32_t(out.position()));
  m->setType(type);
  m->setTimestamp(timestamp);
  if (out.position() > 0) m->appendPayload(out.data(), int32_t(out.position()));
  return m;
}

struct MetadataRig {
  ClosingTransportList closing;
  NetConnection connection{closing};
  NetStream* stream;
  explicit MetadataRig(StreamScriptPeer* peer, StreamClient* client) {
    connection.setServerless(true);
    stream = NetStream::create(&connection, {}, peer);
    if (client) stream->setClient(client);
    stream->buffering().setBufferTime(5000);
    stream->playbackBuffer().setKeepTimeHeld(false);
    stream->fields().loadMetadata = true;
  }
  // The stream is deleted in the destructor body, before the connection it was created on is
  // destroyed as a member.
  ~MetadataRig() { delete stream; }
  void add(TCMessage* message) { stream->addToPlaybackBuffer(message); }
};

TEST(MetadataDeliveryTest, DataReachesTheClientAndTheEndMarkerItsOnPlayStatus) {
  MetadataClient client;
  MetadataRig rig(nullptr, &client);
  EXPECT_FALSE(rig.stream->deliverMetadataMessage());  // nothing due
  rig.add(dataMessage({text("onMetaData"), object({{"code", text("duration")}})}, kMessageDataAmf0, 0));
  rig.add(dataMessage({text("onCuePoint"), number(1)}, kMessageDataAmf3, 0, 1));  // no leading 0
  rig.add(dataMessage({text("onCuePoint"), number(2)}, kMessageDataAmf3, 0, 0));
  rig.add(dataMessage({text("play"), number(3)}, kMessageDataAmf0, 0));  // reserved: never called
  rig.add(dataMessage({}, kMessageDataAmf0, 0));                         // the end of the data
  // Each call takes one message, so the five messages need five calls. The second returns false
  // but still removes its message, which is why the third reaches onCuePoint(2). The fourth
  // returns true although the reserved name is not called, so true does not prove that a handler
  // ran.
  EXPECT_TRUE(rig.stream->deliverMetadataMessage());
  EXPECT_FALSE(rig.stream->deliverMetadataMessage());  // refused, and taken
  EXPECT_TRUE(rig.stream->deliverMetadataMessage());
  EXPECT_TRUE(rig.stream->deliverMetadataMessage());
  EXPECT_TRUE(rig.stream->fields().loadMetadata);
  // The empty message ends the loading: it clears loadMetadata, still set one call earlier, and
  // produces the onPlayStatus call.
  EXPECT_TRUE(rig.stream->deliverMetadataMessage());
  EXPECT_FALSE(rig.stream->fields().loadMetadata);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"onMetaData(duration ?)", "onCuePoint(2)",
                                                    "onPlayStatus(NetStream.Play.Complete status)"}));
}

TEST(MetadataDeliveryTest, AScriptPeerBuildsThePlayStatusObjectAndItsFailureLeavesNone) {
  for (bool makes : {true, false}) {
    SCOPED_TRACE(makes);
    // Declared before the rig, so the peer is still there when the rig deletes its stream.
    PlayStatusPeer peer;
    peer.makesObject = makes;
    MetadataRig rig(&peer, nullptr);
    rig.add(dataMessage({}, kMessageDataAmf0, 0));
    EXPECT_TRUE(rig.stream->deliverMetadataMessage());
    EXPECT_FALSE(rig.stream->fields().loadMetadata);
    // Without an object the handler is still called, just with no arguments, and loading ends the
    // same way.
    EXPECT_EQ(
        peer.client.calls,
        std::vector<std::string>{makes ? "onPlayStatus(NetStream.Play.Complete status)" : "onPlayStatus()"});
  }
}

}  // namespace
}  // namespace net
