// libFuzzer target of what peers can send once the handshake begins: two
// endpoints open a session on the test wire, then the input's first byte
// picks the receiver (session-less handler or B's open responder session)
// and the rest arrives at B from A's address as a plain packet (the
// handshake test adapter passes packets in the clear), after which the
// wire runs for a while so posted work and timers act on what was read.
// B's user accepts every flow and B sends on a flow of its own, so user
// data, acknowledgements, exception reports and probes reach live flows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/tests/HandshakeCrypto.h"

namespace {

// Accepts every flow offered, so data reaches reassembly and delivery.
class AcceptingUser : public RTMFP::IAPIAdapter {
 public:
  void onRecvFlowOpened(RTMFP::RecvFlow* flow) override { flow->accept(0x20000, nullptr, 0); }
};

struct FuzzEndpoint {
  explicit FuzzEndpoint(RTMFP::IPlatformAdapter* platform, const char* certificate) : crypto(certificate) {
    instance = new RTMFP::Instance(platform, &api, &crypto, &metadata);
  }
  ~FuzzEndpoint() { instance->release(); }
  RTMFP::test::HandshakeCrypto crypto;
  AcceptingUser api;
  RTMFP::RTMPMetadataAdapter metadata{true};
  RTMFP::Instance* instance;
};

void runOne(const uint8_t* data, size_t size) {
  RTMFP::test::TestWire wire(281);
  RTMFP::test::TestWire::Station* stationA = wire.addStation();
  RTMFP::test::TestWire::Station* stationB = wire.addStation();
  FuzzEndpoint a(stationA, "A-cert");
  FuzzEndpoint b(stationB, "B-cert");
  stationA->attach(a.instance);
  stationB->attach(b.instance);
  RTMFP::Session* session = a.instance->newSession();
  RTMFPUtil::Data discriminator("id:B-cert", 9, 0);
  session->startOpening(&discriminator);
  RTMFPUtil::Sockaddr to;
  to.setSockaddr(reinterpret_cast<const sockaddr*>(&stationB->address()));
  session->addCandidateAddress(&to, 0);
  session->release();
  wire.run(1000);
  // B sends on flow 1 so acknowledgements, exceptions and probes find a flow.
  auto* responder = static_cast<RTMFP::Session*>(b.instance->sessionForID(2));
  RTMFP::RTMPMetadata flowMetadata(1, 3);
  if (RTMFP::SendFlow* flow =
          responder ? b.instance->openFlowOnSession(responder, &flowMetadata, 0x20000, 0, nullptr)
                    : nullptr) {
    const uint8_t message[2000] = {};
    for (int i = 0; i < 20; ++i) flow->write(message, i * 100);
  }

  const uint32_t sessionId = data[0] & 1 ? 2 : 0;
  std::vector<uint8_t> datagram = {uint8_t(sessionId), 0, 0, 0};
  const size_t length = size - 1 < RTMFP::kMaxReceivedDatagram ? size - 1 : RTMFP::kMaxReceivedDatagram;
  datagram.insert(datagram.end(), data + 1, data + 1 + length);
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t first = 4 + i < datagram.size() ? datagram[4 + i] : 0;
    const uint8_t second = 8 + i < datagram.size() ? datagram[8 + i] : 0;
    datagram[i] ^= first ^ second;
  }
  b.instance->onReceivePacket(datagram.data(), uint32_t(datagram.size()),
                              reinterpret_cast<const sockaddr*>(&stationA->address()), sizeof(sockaddr_in),
                              stationB->interfaceId());
  wire.run(3000);
  stationA->detach();
  stationB->detach();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool heapMade = gc::heapCreate(gc::HeapConfig()) != nullptr;
  if (!heapMade || size == 0) return 0;
  runOne(data, size);
  return 0;
}
