// libFuzzer target of the endpoint's datagram reception and chunk reader:
// any bytes arrive as a datagram (the scrambled session ID picks session 0,
// the session-less handler, or session 2, which walks every chunk), through
// the pass-through cipher so the input is the plain packet itself.
#include <cstddef>
#include <cstdint>

#include "gc/heap/GCHeap.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/testsupport/PlainCryptoAdapter.h"

namespace {

class FuzzPlatform : public RTMFP::IPlatformAdapter {
 public:
  uint32_t getCurrentTime() override { return 123456; }
  void postWork(int32_t, RTMFPUtil::Object*, void*) override {}
  void notifyWhenWritable(int32_t) override {}
  bool sendDatagram(const uint8_t*, uint32_t, const struct sockaddr*, uint32_t, int32_t) override {
    return true;
  }
};

// Walks every chunk and touches each payload byte.
class WalkingSession : public RTMFP::Session {
 public:
  explicit WalkingSession(RTMFP::Instance* instance) : Session(instance) {}
  int32_t transmit(int32_t, int32_t, int32_t) override { return 0; }
  RTMFP::SessionKey* packetKey(uint32_t, bool) override { return nullptr; }
  void onPacket(const RTMFPUtil::Sockaddr*, uint32_t, int32_t) override {
    uint8_t type = 0;
    uint32_t length = 0;
    while (const uint8_t* payload = instance()->readNextChunk(&type, &length)) {
      for (uint32_t i = 0; i < length; ++i) sum += payload[i];
    }
  }
  int32_t state() const override { return kOpen; }
  void close(int32_t) override {}
  void sendKeepalivePing() override {}
  uint32_t lastSendTime() const override { return 0; }
  bool hasUnacknowledgedData() const override { return false; }
  uint32_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool heapMade = gc::heapCreate(gc::HeapConfig()) != nullptr;
  if (!heapMade) return 0;
  FuzzPlatform platform;
  RTMFP::IAPIAdapter api;
  RTMFP::test::PlainCryptoAdapter crypto;
  RTMFP::RTMPMetadataAdapter metadata(true);
  auto* instance = new RTMFP::Instance(&platform, &api, &crypto, &metadata);
  auto* session = new WalkingSession(instance);
  instance->addSession(session);
  instance->onReceivePacket(
      data, uint32_t(size < RTMFP::kMaxReceivedDatagram ? size : RTMFP::kMaxReceivedDatagram), nullptr, 0, 2);
  session->release();
  instance->release();
  return 0;
}
