// The receive flow fed fragments directly: reassembly out of order, the
// cumulative acknowledgement and its ranges, the forward sequence number
// dropping an incomplete message, the buffer it advertises, any-order and
// held delivery, duplicates and data past the final fragment, and a flow
// refused by its user; then transfers end to end over the test wire under
// seeded loss and reordering.
#include "net/p2p/transport/RecvFlow.h"

#include <map>

#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/testsupport/UdpPlatformAdapter.h"
#include "net/p2p/transport/util/SHA256Context.h"

#include "net/p2p/transport/tests/FlowFixture.h"

namespace RTMFP::test {
namespace {

// Tests receiving at two levels. The first group hands fragments straight to a flow on an
// established session, so their order, flags and sequence numbers are exact and nothing depends on
// the wire. The second group writes to send flows and lets the wire's virtual clock carry the
// data, with a last transfer over real UDP sockets. Results are read from the users of the two
// endpoints, which record messages, closes and writable reports.
constexpr uint8_t kWhole = 0x00;
// The two bits of 0x30 tell a fragment's place in its message, with 0x00 standing for a whole
// message in one fragment.
constexpr uint8_t kFirst = 0x10;
constexpr uint8_t kLast = 0x20;
constexpr uint8_t kMiddle = 0x30;
// The abandoned and final bits are separate from the place and are ORed onto it.
constexpr uint8_t kAbandoned = 0x02;
constexpr uint8_t kFinal = 0x01;

// Puts an accepted flow with ID 9 on B's side of an established session. Tests feed it directly
// and read what it delivers from b->user.
class RecvFlowTest : public FlowWireTest {
 protected:
  void SetUp() override {
    FlowWireTest::SetUp();
    carrier = responder();
    flow = new RecvFlow(carrier, carrier->flowTable(), 9, nullptr, nullptr, false);
    carrier->flowTable()->addRecvFlow(9, flow);
    // The table holds its own reference from here on, so the test's pointer is borrowed and must
    // not be released again.
    flow->release();
    ASSERT_TRUE(flow->accept(0x20000, &b->user, RecvFlow::kInOrder));
  }
  // The forward number is the highest sequence number the sender has given up on; the default of 0
  // gives up nothing.
  void feed(uint64_t sequence, uint8_t flags, const std::string& bytes, uint64_t forward = 0) {
    flow->onData(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), flags, sequence,
                 forward, wire->now());
  }
  std::vector<std::pair<uint64_t, uint64_t>> ranges() const {
    // The callback has no captures, so the vector travels through the context pointer.
    std::vector<std::pair<uint64_t, uint64_t>> out;
    flow->receivedSet().forEachRange(
        [](uint64_t start, uint64_t end, void* context) {
          static_cast<std::vector<std::pair<uint64_t, uint64_t>>*>(context)->emplace_back(start, end);
          return true;
        },
        &out);
    return out;
  }
  std::string text(size_t message) const {
    const Bytes& bytes = b->user.messages.at(message).bytes;
    return std::string(bytes.begin(), bytes.end());
  }

  Session* carrier = nullptr;
  RecvFlow* flow = nullptr;
};

TEST_F(RecvFlowTest, FragmentsOutOfOrderAreDeliveredAsOneMessage) {
  feed(1, kFirst, "ab");
  feed(3, kLast, "ef");
  EXPECT_TRUE(b->user.messages.empty());
  // The missing middle completes the message, and delivery happens inside this call. The message
  // takes the sequence number of its first fragment, and its bytes leave the buffer.
  feed(2, kMiddle, "cd");
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(text(0), "abcdef");
  EXPECT_EQ(b->user.messages[0].sequenceNumber, 1u);
  EXPECT_EQ(b->user.messages[0].fragments, 3u);
  EXPECT_EQ(flow->bufferedBytes(), 0u);
}

TEST_F(RecvFlowTest, TheAcknowledgementCarriesTheRangesAboveTheCumulative) {
  // 4 and 6 are missing, so the cumulative number stops at 3 while 5 and 7 remain as ranges of
  // one.
  for (uint64_t sequence : {1, 2, 3, 5, 7}) feed(sequence, kWhole, "x");
  EXPECT_EQ(flow->cumulativeAcknowledgement(), 3u);
  EXPECT_EQ(ranges(), (std::vector<std::pair<uint64_t, uint64_t>>{{5, 5}, {7, 7}}));
  // Written as cumulative 3 and the pairs (0, 0), (0, 0).
  Instance* endpoint = b->instance;
  ASSERT_TRUE(endpoint->startPacket(1200, false));
  ASSERT_TRUE(flow->writeAck());
  // The chunks begin behind the room kept for the packet header; the 3 bytes skipped next are the
  // chunk's type and length.
  const uint8_t* chunk = endpoint->packetBuffer() + kPacketHeaderRoom;
  EXPECT_EQ(chunk[0], 0x51);
  // The available buffer goes out in units of 1024 bytes, so 128 is written as 0x81 0x00. In each
  // pair a gap of one number and a run of one number are both written as 0, one less than their
  // count.
  const Bytes written(chunk + 3, chunk + 3 + endpoint->chunkLength());
  // Flow 9, 128 KiB available (nothing buffered), cumulative 3, two pairs.
  EXPECT_EQ(written, (Bytes{9, 0x81, 0x00, 3, 0, 0, 0, 0}));
  endpoint->abandonChunk();
}

TEST_F(RecvFlowTest, AForwardSequenceNumberDropsAnIncompleteMessage) {
  for (uint64_t sequence = 1; sequence <= 4; ++sequence) feed(sequence, kWhole, "w");
  // 7 and 8 arrive, but their message has no last fragment. Once 10 is given up it can never be
  // completed, and its two buffered bytes must go.
  feed(7, kFirst, "p");
  feed(8, kMiddle, "q");
  ASSERT_EQ(b->user.messages.size(), 4u);
  const double before = flow->deliveryRatio(wire->now());
  // The sender gave up everything up to 10, the rest of the message too.
  feed(11, kWhole, "z", 10);
  EXPECT_EQ(flow->cumulativeAcknowledgement(), 11u);
  ASSERT_EQ(b->user.messages.size(), 5u);
  EXPECT_EQ(text(4), "z");
  EXPECT_EQ(flow->bufferedBytes(), 0u);
  EXPECT_LT(flow->deliveryRatio(wire->now()), before);  // 4 numbers given up (5, 6, 9, 10)
}

TEST_F(RecvFlowTest, TheBufferAdvertisedFollowsWhatIsBuffered) {
  struct Case {
    const char* name;
    uint32_t buffered;
    int32_t mode;
    uint32_t expected;
  };
  // The free space is counted in blocks of 1024 bytes, rounded up: 131072 - 1000 leaves a little
  // over 127 blocks, shown as 128, and 131072 - 2048 leaves exactly 126. A full flow still
  // advertises one block, unless its messages are held, when it advertises none.
  const Case cases[] = {
      {"1000 bytes buffered", 1000, RecvFlow::kInOrder, 128},
      {"2048 bytes buffered", 2048, RecvFlow::kInOrder, 126},
      {"full", 0x20000, RecvFlow::kInOrder, 1},
      {"full and held", 0x20000, RecvFlow::kHeld, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This flow is not entered in the table, so the test holds its reference and releases it.
    auto* held = new RecvFlow(carrier, carrier->flowTable(), 20, nullptr, nullptr, false);
    ASSERT_TRUE(held->accept(0x20000, nullptr, c.mode));
    // One incomplete message waits in the buffer.
    const std::string first(c.buffered, 'b');
    // A first fragment without its last cannot be delivered, so its bytes stay buffered while they
    // are measured.
    held->onData(reinterpret_cast<const uint8_t*>(first.data()), c.buffered, kFirst, 1, 0, wire->now());
    EXPECT_EQ(held->bufferedBytes(), c.buffered);
    EXPECT_EQ(held->bufferAvailable(), c.expected);
    held->release();
  }
  // Until a flow is accepted it has no capacity to offer.
  auto* unaccepted = new RecvFlow(carrier, carrier->flowTable(), 21, nullptr, nullptr, false);
  EXPECT_EQ(unaccepted->bufferAvailable(), 0u);
  unaccepted->release();
}

TEST_F(RecvFlowTest, AnyOrderDeliversACompleteMessageAfterAGap) {
  b->user.messages.clear();
  auto* any = new RecvFlow(carrier, carrier->flowTable(), 22, nullptr, nullptr, false);
  // No adapter is given here, and the message still reaches b->user, where it is looked for.
  ASSERT_TRUE(any->accept(0x20000, nullptr, RecvFlow::kAnyOrder));
  any->onData(reinterpret_cast<const uint8_t*>("late"), 4, kWhole, 3, 0, wire->now());
  // Numbers 1 and 2 never arrived; in any-order mode a complete message does not wait for them.
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(b->user.messages[0].sequenceNumber, 3u);
  any->release();
}

TEST_F(RecvFlowTest, HeldMessagesGoOutWhenTheModeChanges) {
  ASSERT_TRUE(flow->setDeliveryMode(RecvFlow::kHeld));
  // Lets work queued by the mode change run before data arrives, so the later delivery can only
  // come from switching back.
  wire->run(1);
  feed(1, kWhole, "one");
  feed(2, kWhole, "two");
  EXPECT_TRUE(b->user.messages.empty());
  ASSERT_TRUE(flow->setDeliveryMode(RecvFlow::kInOrder));
  EXPECT_TRUE(b->user.messages.empty());  // through the work queue, never inside the call
  wire->run(1);
  ASSERT_EQ(b->user.messages.size(), 2u);
  EXPECT_EQ(text(0), "one");
  EXPECT_EQ(text(1), "two");
}

TEST_F(RecvFlowTest, DuplicatesAndDataPastTheFinalAreIgnored) {
  feed(1, kWhole, "a");
  feed(1, kWhole, "a");
  // The final flag fixes where the flow ends: with 1 and 2 in, it is complete, and number 3 lies
  // past the end.
  feed(2, kWhole | kFinal, "b");
  feed(3, kWhole, "c");
  ASSERT_EQ(b->user.messages.size(), 2u);
  EXPECT_TRUE(flow->isComplete());
  EXPECT_FALSE(flow->isOpen());
  // The recorded value is false for a flow that ran to its end; a rejected flow or an aborted
  // session records true.
  EXPECT_EQ(b->user.recvClosed, (std::vector<bool>{false}));
}

TEST_F(RecvFlowTest, AnAbandonedFragmentIsNotKeptUnlessFinal) {
  // An abandoned fragment has no data to keep, and its number is not marked as received either.
  feed(1, kMiddle | kAbandoned, "");
  EXPECT_TRUE(flow->receivedSet().isEmpty());
  EXPECT_EQ(flow->bufferedBytes(), 0u);
  // The final flag still counts on an abandoned fragment. With everything up to 2 given up nothing
  // is outstanding, so the flow completes without delivering a message.
  feed(2, kAbandoned | kFinal, "", 2);
  EXPECT_TRUE(flow->isComplete());
  EXPECT_TRUE(b->user.messages.empty());
}

TEST_F(RecvFlowTest, HostileSequenceNumbersStayBounded) {
  // The largest number arrives first, with a gap of nearly the whole 64-bit range below it.
  // Arithmetic that adds one to it would wrap to 0.
  feed(UINT64_MAX, kWhole, "far", 0);
  feed(UINT64_MAX - 1, kFirst, "far", UINT64_MAX - 2);
  // Given up to UINT64_MAX - 2, then the two received: the lone first
  // fragment is dropped, the whole message delivered.
  EXPECT_EQ(flow->cumulativeAcknowledgement(), UINT64_MAX);
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(b->user.messages[0].sequenceNumber, UINT64_MAX);
  EXPECT_EQ(flow->bufferedBytes(), 0u);
  // Out-of-order fragments stop at the capacity.
  auto* small = new RecvFlow(carrier, carrier->flowTable(), 23, nullptr, nullptr, false);
  ASSERT_TRUE(small->accept(4096, nullptr, RecvFlow::kInOrder));
  const std::string kilo(1024, 'k');
  // Every number fed is even, so each fragment lies behind a gap and none can be delivered. The 19
  // fragments come to 19 KiB against a capacity of 4 KiB.
  for (uint64_t sequence = 2; sequence < 40; sequence += 2) {
    small->onData(reinterpret_cast<const uint8_t*>(kilo.data()), 1024, kMiddle, sequence, 0, wire->now());
  }
  EXPECT_LE(small->bufferedBytes(), 4096u);
  small->release();
}

// A message longer than the capacity still reassembles, in order; an endless
// one from a hostile peer stops at the flow's ceiling: the flow is rejected,
// its queue freed, its user told, and what follows is not kept.
TEST_F(RecvFlowTest, AnEndlessMessageIsCutAtTheFlowCeiling) {
  const std::string block(64 * 1024, 'e');
  feed(1, kFirst, block);
  // The fragments come in order, so they are kept past the advertised capacity: 17 blocks of 64
  // KiB make 1088 KiB in one message.
  for (uint64_t sequence = 2; sequence <= 16; ++sequence) feed(sequence, kMiddle, block);
  feed(17, kLast, block);
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(b->user.messages[0].bytes.size(), 17u * block.size());  // past the 128 KiB capacity

  uint64_t sequence = 18;
  feed(sequence, kFirst, block);
  // The bound of 1000 only ends the loop should the flow never close; the checks below would then
  // fail.
  while (flow->isOpen() && sequence < 1000) {
    feed(++sequence, kMiddle, block);
    ASSERT_LE(flow->bufferedBytes(), RecvFlow::kMaxBufferedBytes);
    // No other flow of this session buffers anything, so the table's total must follow this flow's
    // count at every step and return to 0 with it.
    ASSERT_EQ(carrier->flowTable()->recvBufferedBytes(), flow->bufferedBytes());
  }
  EXPECT_TRUE(flow->isRejected());
  // With N blocks fitting under the ceiling, numbers 18 to 17 + N are kept and number 18 + N is
  // the one refused, which puts the difference at N.
  EXPECT_EQ(sequence - 18, RecvFlow::kMaxBufferedBytes / block.size());  // the one that would pass it
  EXPECT_EQ(flow->bufferedBytes(), 0u);
  EXPECT_EQ(carrier->flowTable()->recvBufferedBytes(), 0u);
  EXPECT_EQ(b->user.recvClosed, (std::vector<bool>{true}));
  // Data that arrives after the rejection must not start filling the buffer again.
  feed(++sequence, kMiddle, block);
  EXPECT_EQ(flow->bufferedBytes(), 0u);
  EXPECT_EQ(b->user.messages.size(), 1u);
  // The peer hears of it: the next acknowledgement begins with the flow's
  // exception report.
  Instance* endpoint = b->instance;
  ASSERT_TRUE(endpoint->startPacket(1200, false));
  ASSERT_TRUE(flow->writeAck());
  EXPECT_EQ(endpoint->packetBuffer()[kPacketHeaderRoom], kChunkFlowException);
}

// Flows that each stay under their own ceiling still cannot together buffer
// more than the session's: the flow whose fragment would pass it is rejected,
// and the others keep what they hold.
TEST_F(RecvFlowTest, TheFlowsOfASessionShareOneCeiling) {
  SessionFlowTable* table = carrier->flowTable();
  const std::string block(1 << 20, 's');
  const uint64_t perFlow = 12;  // MiB, under the flow's ceiling
  std::vector<RecvFlow*> flows;
  // Flows are added until their number times 12 MiB passes the session's ceiling, so the last one
  // made is the one that must hit it.
  for (uint64_t id = 30; flows.size() * perFlow * block.size() <= SessionFlowTable::kMaxSessionBufferedBytes;
       ++id) {
    auto* next = new RecvFlow(carrier, table, id, nullptr, nullptr, false);
    ASSERT_TRUE(next->accept(0x20000, &b->user, RecvFlow::kInOrder));
    // The message never gets its last fragment, so every block that is accepted stays buffered.
    next->onData(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), kFirst, 1, 0,
                 wire->now());
    for (uint64_t sequence = 2; sequence <= perFlow && next->isOpen(); ++sequence) {
      next->onData(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), kMiddle, sequence,
                   0, wire->now());
    }
    flows.push_back(next);
  }
  // The table keeps a running total. Comparing it with the sum over the flows shows that the
  // rejected flow's bytes were taken out of it again.
  uint64_t sum = 0;
  for (RecvFlow* each : flows) sum += each->bufferedBytes();
  EXPECT_EQ(table->recvBufferedBytes(), sum);
  EXPECT_LE(sum, SessionFlowTable::kMaxSessionBufferedBytes);
  EXPECT_TRUE(flows.back()->isRejected());
  EXPECT_EQ(flows.back()->bufferedBytes(), 0u);
  // The flows before the last lose nothing: the session's ceiling falls on the one that passes it,
  // not on those that already hold data.
  for (size_t i = 0; i + 1 < flows.size(); ++i) EXPECT_EQ(flows[i]->bufferedBytes(), perFlow * block.size());
  for (RecvFlow* each : flows) each->release();
}

// A peer that opens flow after flow fills the session's table only up to
// its bound: data for a new flow past it is dropped, while the flows the
// table holds still take theirs.
TEST_F(RecvFlowTest, ASessionKeepsABoundedNumberOfReceiveFlows) {
  SessionFlowTable* table = carrier->flowTable();
  const uint8_t byte = 'x';
  // Flow 9 from SetUp already takes one place, so one fewer than the maximum of these new flows
  // can enter.
  for (uint64_t id = 100; id < 100 + uint64_t(SessionFlowTable::kMaxRecvFlows) + 50; ++id)
    EXPECT_TRUE(table->onUserData(carrier, 0, id, 1, 0, &byte, 1));
  EXPECT_EQ(table->recvFlowCount(), SessionFlowTable::kMaxRecvFlows);
  // The highest ID came last, when the table was full, and must not have pushed out an older flow.
  EXPECT_EQ(table->recvFlow(100 + uint64_t(SessionFlowTable::kMaxRecvFlows) + 49), nullptr);
  ASSERT_TRUE(table->onUserData(carrier, 0, 9, 1, 0, &byte, 1));
  // The one message belongs to flow 9; none of the new flows delivers its byte to the user.
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(text(0), "x");
}

// --- End to end over the test wire.

Bytes sha256Of(const Bytes& bytes) {
  Bytes digest(32);
  RTMFPUtil::SHA256Context context;
  context.update(bytes.data(), uint32_t(bytes.size()));
  context.finish(digest.data());
  return digest;
}

class FlowTransferTest : public FlowWireTest {
 protected:
  // A flow to a peer that is not there: its session keeps opening towards
  // a port nobody listens on.
  SendFlow* openFlowToNobody() {
    RTMPMetadata metadata(1, 7);
    // No endpoint here has this identity, so the opening gets no answer that could complete it.
    const std::string toD = "id:D-cert";
    sockaddr_in nobody = stationB->address();
    nobody.sin_port = htons(9);
    const sockaddr* dAddress[] = {reinterpret_cast<const sockaddr*>(&nobody)};
    return a->instance->openFlowToEndpointDiscriminator(dAddress, 1, 0,
                                                        reinterpret_cast<const uint8_t*>(toD.data()),
                                                        uint32_t(toD.size()), &metadata, 0x20000, 0, nullptr);
  }
};

TEST_F(FlowTransferTest, AMegabyteArrivesIntactUnderLossAndReordering) {
  TestWire::LinkConditions rough;
  rough.loss = 0.05;
  rough.reordering = 0.2;
  rough.delay = 10;
  rough.jitter = 5;
  wire->setDefaultConditions(rough);
  // Set before the flow opens, so that it is in place when the user on B accepts the flow.
  b->user.capacity = 4 << 20;
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);
  Bytes message(1 << 20);
  // The product alone repeats every 256 bytes; the shifted term changes it every 512, so a
  // misplaced fragment shows up in the comparison.
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 131 + (i >> 9));
  ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size())));
  // Closing ends the writing, not the sending: the queued megabyte must still arrive, with a
  // normal close after it.
  flow->close();
  wire->run(120000);
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(sha256Of(b->user.messages[0].bytes), sha256Of(message));
  EXPECT_TRUE(b->user.messages[0].bytes == message);
  EXPECT_EQ(b->user.recvClosed, (std::vector<bool>{false}));
  EXPECT_TRUE(flow->isFinished());
}

// A finished exchange's two halves go on the virtual clock: the receiver
// forgets its flow 120 s after the flow completed, the sender frees its
// flow ID 130 s after the flow finished.
TEST_F(FlowTransferTest, FinishedFlowsAreForgottenOnTime) {
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);
  // The sender drops its flow during the test, and the pointer is still compared and read after
  // that.
  flow->retain();
  const uint32_t id = flow->flowId();
  ASSERT_TRUE(flow->write(reinterpret_cast<const uint8_t*>("last"), 4));
  flow->close();
  SessionFlowTable* receiving = responder()->flowTable();
  SessionFlowTable* sending = session->flowTable();
  uint32_t completedAt = 0;
  uint32_t finishedAt = 0;
  // Steps of 10 ms over at most 100 s of virtual time pin each moment down to the step in which it
  // happened. The two ends finish at different moments, so each is noted separately.
  for (int step = 0; step < 10000 && !(completedAt && finishedAt); ++step) {
    wire->run(10);
    const RecvFlow* recv = receiving->recvFlow(id);
    if (!completedAt && recv && recv->isComplete()) completedAt = wire->now();
    if (!finishedAt && flow->isFinished()) finishedAt = wire->now();
  }
  ASSERT_NE(completedAt, 0u);
  ASSERT_NE(finishedAt, 0u);
  // Each moment is known to its 10 ms step: 20 ms either side of the wait.
  struct Check {
    uint32_t at;
    bool recvListed;
    bool sendListed;
  };
  // The checks have to be in rising time order, since the wire only runs forward; the ASSERT_GT in
  // the loop guards this. The receiver's 120 s end first, and the sender's entry must outlast them
  // until its own 130 s are over.
  std::vector<Check> checks = {
      {completedAt + RecvFlow::kCompleteWait - 20, true, true},
      {completedAt + RecvFlow::kCompleteWait + 20, false, true},
      {finishedAt + SendFlow::kFinishedWait - 20, false, true},
      {finishedAt + SendFlow::kFinishedWait + 20, false, false},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.at);
    ASSERT_GT(check.at, wire->now());
    wire->run(check.at - wire->now());
    EXPECT_EQ(receiving->recvFlow(id) != nullptr, check.recvListed);
    // Compares the table's entry with this very flow, so another flow under the same ID would not
    // pass for it.
    EXPECT_EQ(sending->sendFlow(id) == flow, check.sendListed);
  }
  EXPECT_EQ(b->user.messages.size(), 1u);
  flow->release();
}

TEST_F(FlowTransferTest, ThreeFlowsArriveInOrderUnderTwentyPercentLoss) {
  TestWire::LinkConditions lossy;
  lossy.loss = 0.2;
  lossy.reordering = 0.1;
  lossy.delay = 5;
  wire->setDefaultConditions(lossy);
  SendFlow* flows[3] = {openFlow(), openFlow(2), openFlow(5)};
  for (int32_t message = 0; message < 100; ++message) {
    for (int32_t f = 0; f < 3; ++f) {
      // Flow 1's message 3 is "1:3" followed by 111 letters m. The filler grows to 3663 bytes, so
      // small and large messages are mixed in one queue.
      const std::string text =
          std::to_string(f) + ":" + std::to_string(message) + std::string(size_t(message * 37), 'm');
      ASSERT_TRUE(flows[f]->write(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
    }
  }
  wire->run(300000);
  // Order is promised within a flow, not between flows, so the messages are sorted by receiving
  // flow before they are compared.
  std::map<RecvFlow*, std::vector<std::string>> perFlow;
  for (const auto& m : b->user.messages) perFlow[m.flow].emplace_back(m.bytes.begin(), m.bytes.end());
  ASSERT_EQ(perFlow.size(), 3u);
  for (const auto& [recv, texts] : perFlow) {
    ASSERT_EQ(texts.size(), 100u);
    const std::string prefix = texts[0].substr(0, 2);
    for (int32_t message = 0; message < 100; ++message) {
      // The text is cut at the first m. Message 0 has no filler, find returns npos, and substr
      // then yields the whole text.
      EXPECT_EQ(texts[size_t(message)].substr(0, texts[size_t(message)].find('m')),
                prefix + std::to_string(message));
    }
  }
}

TEST_F(FlowTransferTest, ARefusedFlowIsAnsweredWithAnExceptionReport) {
  b->user.accepting = false;
  SendFlow* flow = openFlow();
  const uint8_t byte = 1;
  flow->write(&byte, 1);
  wire->run(3000);
  EXPECT_EQ(b->user.opened, 1);
  // One close is reported, with code 0, since the user refused the flow without giving a code of
  // its own.
  EXPECT_EQ(a->user.sendClosed, (std::vector<uint32_t>{0}));
  EXPECT_TRUE(flow->exceptionReceived());
  EXPECT_FALSE(flow->isOpen());
  EXPECT_TRUE(b->user.messages.empty());
}

TEST_F(FlowTransferTest, ARejectionsCodeReachesTheSenderWhoseQueueDrainsAbandoned) {
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);
  // The flow is still read after it has finished, so the test keeps a reference.
  flow->retain();
  ASSERT_TRUE(flow->write(reinterpret_cast<const uint8_t*>("a"), 1));
  wire->run(1000);
  ASSERT_EQ(b->user.messages.size(), 1u);
  b->user.messages[0].flow->reject(7);
  const size_t before = stationB->received.size();
  const Bytes message(10000, 'q');
  // No wire time has passed since the rejection, so the sender does not know of it yet and accepts
  // all 200000 bytes.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size())));
  wire->run(5000);
  EXPECT_EQ(a->user.sendClosed, (std::vector<uint32_t>{7}));
  EXPECT_TRUE(flow->exceptionReceived());
  wire->run(30000);
  EXPECT_TRUE(flow->isFinished()) << "the queue drained";
  EXPECT_EQ(b->user.messages.size(), 1u);
  size_t carried = 0;
  // Counts whole datagrams that reached B since the rejection, headers and other traffic included;
  // even so the total must stay under a single 10000-byte message.
  for (size_t i = before; i < stationB->received.size(); ++i) carried += stationB->received[i].size();
  EXPECT_LT(carried, message.size()) << "what was queued went as abandoned markers: not one message whole";
  flow->release();
}

TEST_F(FlowTransferTest, AClosingSessionEndsItsFlows) {
  SendFlow* flow = openFlow();
  const uint8_t byte = 1;
  flow->write(&byte, 1);
  wire->run(500);
  ASSERT_EQ(b->user.messages.size(), 1u);
  session->close(Session::kCloseAbort);
  // The local user hears of the close within the call to close. The peer learns of it over the
  // wire, so its report is checked after another run.
  EXPECT_EQ(a->user.sendClosed, (std::vector<uint32_t>{0}));
  wire->run(2000);
  EXPECT_EQ(b->user.recvClosed, (std::vector<bool>{true}));
}

// The user of a flow that closes with its session may close the session's
// other flows from the report (a group neighbour closes all of its flows):
// the session's end still reaches every flow once, and nothing is read after
// it left the table.
TEST_F(FlowTransferTest, AClosingSessionSurvivesAUserClosingItsOtherFlows) {
  class ClosingAll : public IAPIAdapter {
   public:
    void onSendFlowClosed(SendFlow*, void*, uint32_t) override {
      ++reports;
      // Closes every flow, the reporting one included, while the session is still walking its
      // flows.
      for (SendFlow* flow : flows) flow->close();
    }
    std::vector<SendFlow*> flows;
    int32_t reports = 0;
  } user;
  for (int32_t i = 0; i < 4; ++i) {
    SendFlow* flow = openFlow();
    ASSERT_NE(flow, nullptr);
    flow->setAPIAdapter(&user);
    // The flows leave the session's table during the close, and the extra reference keeps them
    // valid for the user and for the checks below.
    user.flows.push_back(static_cast<SendFlow*>(flow->retain()));
  }
  session->close(Session::kCloseAbort);
  EXPECT_EQ(user.reports, 1) << "the first flow's report closed the others";
  for (SendFlow* flow : user.flows) {
    EXPECT_FALSE(flow->isOpen());
    flow->release();
  }
}

TEST_F(FlowTransferTest, FlowsToAPeerBindToItsSessionOrWaitForOne) {
  RTMPMetadata metadata(1, 7);
  const std::string toB = "id:B-cert";
  const sockaddr* bAddress[] = {reinterpret_cast<const sockaddr*>(&stationB->address())};
  SendFlow* bound = a->instance->openFlowToEndpointDiscriminator(
      bAddress, 1, 0, reinterpret_cast<const uint8_t*>(toB.data()), uint32_t(toB.size()), &metadata, 0x20000,
      0, nullptr);
  ASSERT_NE(bound, nullptr);
  // A session with B is already open, so the flow binds at once and never counts as waiting.
  EXPECT_EQ(bound->session(), session);
  EXPECT_EQ(a->instance->waitingSendFlowCount(), 0);

  TestWire::Station* stationC = wire->addStation();
  FlowEndpoint c(stationC, "C-cert");
  stationC->attach(c.instance);
  const std::string toC = "id:C-cert";
  const sockaddr* cAddress[] = {reinterpret_cast<const sockaddr*>(&stationC->address())};
  SendFlow* waiting = a->instance->openFlowToEndpointDiscriminator(
      cAddress, 1, 0, reinterpret_cast<const uint8_t*>(toC.data()), uint32_t(toC.size()), &metadata, 0x20000,
      0, nullptr);
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->session(), nullptr);
  EXPECT_EQ(a->instance->waitingSendFlowCount(), 1);
  // A flow without a session refuses data instead of queueing it; the user asks for a writable
  // report and writes after that.
  EXPECT_FALSE(waiting->write(reinterpret_cast<const uint8_t*>("x"), 1));
  waiting->requestWritableNotification();
  wire->run(2000);
  ASSERT_NE(waiting->session(), nullptr);
  EXPECT_EQ(waiting->session()->state(), Session::kOpen);
  EXPECT_EQ(a->instance->waitingSendFlowCount(), 0);
  // The one report comes once the session to C is open and the flow is bound to it.
  EXPECT_EQ(a->user.writable, 1);
  ASSERT_TRUE(waiting->write(reinterpret_cast<const uint8_t*>("to C"), 4));
  wire->run(1000);
  ASSERT_EQ(c.user.messages.size(), 1u);
  EXPECT_EQ(std::string(c.user.messages[0].bytes.begin(), c.user.messages[0].bytes.end()), "to C");
  // The endpoint c dies at the end of this scope, so the station has to let go of it first.
  stationC->detach();
}

TEST_F(FlowTransferTest, AFlowToNobodyClosesWhenItsSessionGivesUp) {
  SendFlow* flow = openFlowToNobody();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->candidateSessionCount(), 1);
  // Long enough in virtual time for the opening to give up; the flow then closes with code 0 and
  // leaves the waiting list.
  wire->run(100000);
  EXPECT_EQ(a->user.sendClosed, (std::vector<uint32_t>{0}));
  EXPECT_EQ(a->instance->waitingSendFlowCount(), 0);
}

TEST_F(FlowTransferTest, AFlowToNobodyClosedByItsUserEndsItsOpeningAtOnce) {
  SendFlow* flow = openFlowToNobody();
  ASSERT_NE(flow, nullptr);
  ASSERT_EQ(flow->candidateSessionCount(), 1);
  const int32_t sessions = a->instance->sessionCount();
  wire->run(1000);
  EXPECT_EQ(a->instance->sessionCount(), sessions) << "still opening";
  flow->close();
  // The wire does not run between the close and this check, so the session must be gone by the
  // time close returns.
  EXPECT_EQ(a->instance->sessionCount(), sessions - 1) << "its last user gone, the opening is aborted";
}

TEST_F(FlowTransferTest, AMegabyteArrivesOverUdpOnLoopback) {
  // The fixture's endpoints are not used here. They are detached from their stations before being
  // destroyed, and the fixture's session pointer must not be touched after that.
  stationA->detach();
  stationB->detach();
  a.reset();
  b.reset();
  UdpPlatformAdapter udpA(false);
  UdpPlatformAdapter udpB(false);
  ASSERT_TRUE(udpA.isOpen() && udpB.isOpen());
  FlowEndpoint nearSide(&udpA, "A-cert");
  FlowEndpoint farSide(&udpB, "B-cert");
  farSide.user.capacity = 4 << 20;
  udpA.attach(nearSide.instance);
  udpB.attach(farSide.instance);
  Session* opening = nearSide.instance->newSession();
  const std::string id = "id:B-cert";
  RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
  opening->startOpening(&discriminator);
  // The endpoint keeps the opening session alive; the pointer used from here on is borrowed.
  opening->release();
  RTMFPUtil::Sockaddr to;
  to.setSockaddr(udpB.address());
  opening->addCandidateAddress(&to, 0);
  UdpPlatformAdapter* const adapters[] = {&udpA, &udpB};
  // This part runs on real sockets, so each wait has a time limit and ends early once its
  // condition holds.
  ASSERT_TRUE(UdpPlatformAdapter::run(adapters, 5000, [&] { return opening->state() == Session::kOpen; }));
  RTMPMetadata metadata(1, 7);
  SendFlow* flow =
      nearSide.instance->openFlowOnSession(opening, &metadata, SendFlow::kDefaultSendBuffer, 0, nullptr);
  ASSERT_NE(flow, nullptr);
  Bytes message(1 << 20);
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 7 + (i >> 11));
  ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size())));
  ASSERT_TRUE(UdpPlatformAdapter::run(adapters, 20000, [&] { return !farSide.user.messages.empty(); }));
  ASSERT_EQ(farSide.user.messages.size(), 1u);
  EXPECT_EQ(sha256Of(farSide.user.messages[0].bytes), sha256Of(message));
  // Both adapters are detached while the endpoints still exist; the endpoints, declared later, are
  // destroyed before the adapters.
  udpA.detach();
  udpB.detach();
}

}  // namespace
}  // namespace RTMFP::test
