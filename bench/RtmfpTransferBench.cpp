// 10 MB over RTMFP flows on the in-process test wire, at 0 and at 5 % loss
// with reordering in the same run: ten 1 MB messages on one send flow from
// an open session's initiator to its responder, which accepts the flow.
// Reports wall time and, as counters, the wire's virtual milliseconds and
// the datagrams it delivered.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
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

constexpr uint32_t kMessageBytes = 1 << 20;
constexpr int kMessages = 10;

// Both endpoints carry one of these, but the bytes and messages are read only on the responder's
// side, where the flow arrives. A flow has to be accepted here as it opens.
class CountingUser : public RTMFP::IAPIAdapter {
 public:
  void onRecvFlowOpened(RTMFP::RecvFlow* flow) override { flow->accept(4 << 20, nullptr, 0); }
  void onMessage(RTMFP::RecvFlow*, void*, const uint8_t*, uint32_t length, uint64_t, uint32_t) override {
    bytes += length;
    ++messages;
  }
  uint64_t bytes = 0;
  int messages = 0;
};

// The instance holds pointers to the other members, so it is made in the constructor's body, after
// them, and released in the destructor's body, before they are destroyed.
struct BenchEndpoint {
  BenchEndpoint(RTMFP::IPlatformAdapter* platform, const char* certificate) : crypto(certificate, 7) {
    instance = new RTMFP::Instance(platform, &user, &crypto, &metadata);
  }
  ~BenchEndpoint() { instance->release(); }
  RTMFP::test::HandshakeCrypto crypto;
  CountingUser user;
  RTMFP::RTMPMetadataAdapter metadata{true};
  RTMFP::Instance* instance;
};

void BM_TenMegabytesOverTheTestWire(benchmark::State& state) {
  // The library calls this function more than once in a process, for each argument and while
  // settling the iteration count; the static makes the heap a single time.
  static const bool heapMade = [] {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    return gc::heapCreate(config) != nullptr;
  }();
  if (!heapMade) std::abort();
  const std::vector<uint8_t> message(kMessageBytes, 0x3C);
  uint32_t virtualMs = 0;
  int32_t datagrams = 0;
  for (auto _ : state) {
    RTMFP::test::TestWire wire(281);
    RTMFP::test::TestWire::LinkConditions conditions;
    // Argument 5 gives a loss of 0.05 with reordering 0.1; argument 0 turns both off.
    conditions.loss = double(state.range(0)) / 100.0;
    conditions.reordering = state.range(0) ? 0.1 : 0.0;
    conditions.delay = 10;
    wire.setDefaultConditions(conditions);
    auto* stationA = wire.addStation();
    auto* stationB = wire.addStation();
    // Declared after the wire, so both endpoints are destroyed before the wire whose stations they
    // use.
    BenchEndpoint a(stationA, "A-cert");
    BenchEndpoint b(stationB, "B-cert");
    stationA->attach(a.instance);
    stationB->attach(b.instance);
    RTMFP::Session* session = a.instance->newSession();
    // 9 is the length of "id:B-cert", which names the certificate the responder was made with.
    RTMFPUtil::Data discriminator("id:B-cert", 9, 0);
    session->startOpening(&discriminator);
    session->release();
    RTMFPUtil::Sockaddr to;
    to.setSockaddr(reinterpret_cast<const sockaddr*>(&stationB->address()));
    session->addCandidateAddress(&to, 0);
    wire.run(2000);
    RTMFP::RTMPMetadata metadata(1, 1);
    RTMFP::SendFlow* flow = a.instance->openFlowOnSession(session, &metadata, 0x20000, 0, nullptr);
    if (!flow) std::abort();
    for (int i = 0; i < kMessages; ++i) flow->write(message.data(), kMessageBytes);
    // Read after the 2000 ms given to the opening, so virtual_ms covers the transfer alone, while
    // the wall time includes the opening and the setup.
    const uint32_t start = wire.now();
    // Stops at the tenth message or after 6000 steps of 100, which is 600000 virtual ms;
    // virtual_ms is therefore no finer than one step.
    for (int step = 0; step < 6000 && b.user.messages < kMessages; ++step) wire.run(100);
    if (b.user.bytes != uint64_t(kMessages) * kMessageBytes)
      state.SkipWithError("the transfer did not finish");
    // Overwritten in each iteration: the counters show the last one, not an average.
    virtualMs = wire.now() - start;
    datagrams = wire.delivered();
    stationA->detach();
    stationB->detach();
  }
  state.counters["virtual_ms"] = virtualMs;
  state.counters["datagrams"] = datagrams;
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessages * kMessageBytes);
}

}  // namespace

BENCHMARK(BM_TenMegabytesOverTheTestWire)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
