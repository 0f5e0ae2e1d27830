// Two endpoints on the test wire with an open session between them and a
// user on each side that accepts receive flows and records what its flows
// report, for the send flow, receive flow and transfer tests.
#pragma once

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/SessionFlowTable.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/tests/HandshakeCrypto.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFP::test {

using Bytes = std::vector<uint8_t>;

class RecordingUser : public IAPIAdapter {
 public:
  struct Message {
    RecvFlow* flow;
    uint64_t sequenceNumber;
    uint32_t fragments;
    Bytes bytes;
  };

  void onRecvFlowOpened(RecvFlow* flow) override {
    ++opened;
    if (accepting) flow->accept(capacity, this, mode);
  }
  void onMessage(RecvFlow* flow, void*, const uint8_t* bytes, uint32_t length, uint64_t sequenceNumber,
                 uint32_t fragments) override {
    messages.push_back({flow, sequenceNumber, fragments, Bytes(bytes, bytes + length)});
  }
  void onRecvFlowClosed(RecvFlow*, void*, bool abnormal) override { recvClosed.push_back(abnormal); }
  bool onWritable(SendFlow*, void*) override {
    ++writable;
    return false;
  }
  void onSendFlowClosed(SendFlow*, void*, uint32_t code) override { sendClosed.push_back(code); }

  bool accepting = true;
  uint32_t capacity = 0x20000;
  int32_t mode = RecvFlow::kInOrder;
  int32_t opened = 0;
  int32_t writable = 0;
  std::vector<Message> messages;
  std::vector<bool> recvClosed;
  std::vector<uint32_t> sendClosed;
};

struct FlowEndpoint {
  FlowEndpoint(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate, 7) {
    instance = new Instance(platform, &user, &crypto, &metadata);
  }
  ~FlowEndpoint() { instance->release(); }

  HandshakeCrypto crypto;
  RecordingUser user;
  RTMPMetadataAdapter metadata{true};
  Instance* instance;
};

class FlowWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(wireSeed);
    stationA = wire->addStation();
    stationB = wire->addStation();
    a = std::make_unique<FlowEndpoint>(stationA, "A-cert");
    b = std::make_unique<FlowEndpoint>(stationB, "B-cert");
    stationA->attach(a->instance);
    stationB->attach(b->instance);
    session = openAToB();
  }
  void TearDown() override {
    stationA->detach();
    stationB->detach();
    a.reset();
    b.reset();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  Session* openAToB() {
    Session* opening = a->instance->newSession();
    const std::string id = "id:B-cert";
    RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
    opening->startOpening(&discriminator);
    opening->release();
    RTMFPUtil::Sockaddr to;
    to.setSockaddr(reinterpret_cast<const sockaddr*>(&stationB->address()));
    opening->addCandidateAddress(&to, 0);
    wire->run(2000);
    return opening;
  }
  Session* responder() { return static_cast<Session*>(b->instance->sessionForID(2)); }
  // A plain flow from A to B without metadata options, so fragment sizes
  // are whole and a fragment's chunk header is known.
  SendFlow* openPlainFlow() {
    auto* flow = new SendFlow(a->instance, nullptr, nullptr, nullptr, 0x20000, 0);
    const bool bound = flow->bind(session, session->flowTable());
    flow->release();  // the session's table holds it
    return bound ? flow : nullptr;
  }
  // A send flow from A to B on the open session, with TC metadata.
  SendFlow* openFlow(int32_t priority = 0, uint32_t sendBuffer = SendFlow::kDefaultSendBuffer) {
    RTMPMetadata metadata(1, 7);
    return a->instance->openFlowOnSession(session, &metadata, sendBuffer, priority, nullptr);
  }

  uint32_t wireSeed = 281;  // a derived test may choose before SetUp
  std::unique_ptr<TestWire> wire;
  TestWire::Station* stationA = nullptr;
  TestWire::Station* stationB = nullptr;
  std::unique_ptr<FlowEndpoint> a;
  std::unique_ptr<FlowEndpoint> b;
  Session* session = nullptr;
};

}  // namespace RTMFP::test
