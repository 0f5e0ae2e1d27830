// libFuzzer target of the native IP multicast receive: for each input, one
// member's group on an endpoint that sends nowhere, with a playing stream
// of its own, gets the input as a datagram (the size and tag checks) and,
// sealed with the group's keys, as a plaintext, so that most inputs reach
// the record walk, members, stream keys and fragment delivery; then its
// timers run and it closes. Nothing may read past the input or the buffer
// (the address sanitizer catches it), the member's state stays within its
// bounds, and the close leaves nothing behind (the leak checker).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "net/p2p/groups/api/GroupNativeMulticast.h"
#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/groups/multicast/SendCast.h"
#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/DataMetadataAdapter.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/util/SHA256Context.h"

namespace {

constexpr char kFuzzIdentityText[] = "G:010101021b";

class FuzzRandom : public RTMFPUtil::IRandomNumberGenerator {
 public:
  bool getRandomBytes(void* buffer, uint32_t length) override {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(m_next++ * 131 + 7);
    return true;
  }

 private:
  uint32_t m_next = 1;
};

// A platform whose clock the target moves and whose datagrams go nowhere.
class SilentPlatform : public RTMFP::IPlatformAdapter {
 public:
  uint32_t getCurrentTime() override { return clock; }
  void deadlineMovedEarlier() override {}
  void postWork(int32_t, RTMFPUtil::Object*, void*) override {}
  void notifyWhenWritable(int32_t) override {}
  bool sendDatagram(const uint8_t*, uint32_t, const struct sockaddr*, uint32_t, int32_t) override {
    return true;
  }
  void onShutdownComplete(int32_t, RTMFPUtil::Object*) override {}
  uint32_t clock = 5000000;
};

class FuzzControllers : public RTMFP::IGroupsControllerMaker {
 public:
  RTMFP::IGroupsController* makeGroupsController(RTMFP::Instance* instance) override {
    auto* controller = new RTMFP::GroupsController(instance);
    controller->setStreamMaker(&streams);
    return controller;
  }
  RTMFP::MulticastStreamMaker streams;
};

class PlayingUser : public RTMFP::IGroupAPIAdapter {
 public:
  void onStreamOpened(RTMFP::Group*, void*, RTMFP::IGroupStream* stream) override {
    if (auto* receiver = static_cast<RTMFP::MulticastStream*>(stream)->asRecvCast())
      receiver->accept(this, RTMFP::RecvCast::kComplete);
  }
};

const uint8_t kFuzzDefaultKey[16] = {};

RTMFP::BasicCryptoAdapter* nativeFuzzCrypto() {
  static RTMFP::BasicCryptoAdapter* instance = [] {
    auto* random = new FuzzRandom;
    auto* made = new RTMFP::BasicCryptoAdapter(true, "fuzz.native", random, kFuzzDefaultKey);
    random->release();
    return made;
  }();
  return instance;
}

struct FuzzMember : public RTMFP::INativeMulticastOwner {
  FuzzMember() {
    instance = new RTMFP::Instance(&platform, &api, nativeFuzzCrypto(), &metadata);
    instance->setGroupsControllerMaker(&controllers);
    if (!instance->enableGroups()) std::abort();
    memberGroup = static_cast<RTMFP::Group*>(
        instance->openGroup("native-fuzz", nullptr, static_cast<RTMFP::IGroupAPIAdapter*>(&user), nullptr));
    if (!memberGroup) std::abort();
    memberGroup->setStreamMetadataAdapter(&streamMetadata);
    // A stream of the group, named "fz", playing.
    auto* publisher = new RTMFP::SendCast(memberGroup);
    RTMFPUtil::Data name("fz", 2, 0);
    publisher->setName(&name);
    const RTMFPUtil::Data* announcement = publisher->announcement();
    memberGroup->openStream(announcement->bytes(), announcement->length());
    publisher->close();
    publisher->release();
    native = new RTMFP::GroupNativeMulticast(this);
    uint8_t digest[32];
    RTMFPUtil::sha256Digest(kFuzzIdentityText, uint32_t(sizeof kFuzzIdentityText - 1), digest);
    if (!native->setKeys(digest, kFuzzIdentityText)) std::abort();
    RTMFP::GroupMulticastAddress address;
    const uint8_t value[] = {239, 1, 2, 3, 0x75, 0x30};
    if (!RTMFP::parseMulticastAddressValue(value, &address)) std::abort();
    interface = RTMFP::PGNativeMulticastInterface::fromAddress(address);
    RTMFP::PGNativeMulticastInterface* interfaces[] = {interface};
    native->addInterfaces(interfaces);
    native->addStream(
        static_cast<RTMFP::MulticastStream*>(memberGroup->streamByKey(name.bytes(), name.length())));
  }
  ~FuzzMember() override {
    native->close();
    native->release();
    interface->release();
    instance->close(RTMFP::Session::kCloseAbort);
    instance->release();
  }

  bool isClosed() const override { return false; }
  bool multicastEnabled() const override { return true; }
  bool memberUpdatesEnabled() const override { return true; }
  RTMFP::Group* group() const override { return memberGroup; }
  std::span<const uint8_t> localIdentity() const override { return {kIdentity, sizeof kIdentity}; }
  int32_t streamCount() const override { return memberGroup->streamCount(); }
  bool addPeerThroughServer(std::span<const uint8_t>, int32_t) override { return false; }
  void registerInterface(RTMFP::PGNativeMulticastInterface* added) override {
    added->setInterfaceId(1);
    added->setSocketHandle(3);
  }
  void unregisterInterface(RTMFP::PGNativeMulticastInterface*) override {}
  void sendDatagram(std::span<const uint8_t>, const RTMFPUtil::Sockaddr&) override {}

  static constexpr uint8_t kIdentity[] = {'o', 'w', 'n'};
  SilentPlatform platform;
  RTMFP::IAPIAdapter api;
  RTMFP::RTMPMetadataAdapter metadata{true};
  RTMFP::DataMetadataAdapter streamMetadata;
  FuzzControllers controllers;
  PlayingUser user;
  RTMFP::Instance* instance;
  RTMFP::Group* memberGroup = nullptr;
  RTMFP::GroupNativeMulticast* native;
  RTMFP::PGNativeMulticastInterface* interface;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gc::HeapConfig config;
  config.initialBlocks = 64;
  if (!gc::heapCreate(config)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMember owner;
  FuzzMember* member = &owner;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_port = htons(30000);
  source.sin_addr.s_addr = htonl(0x0a000002);
  const auto* from = reinterpret_cast<const sockaddr*>(&source);
  // As a datagram.
  member->native->receive(member->interface, {data, size}, from);
  // As a plaintext, sealed with the group's keys.
  if (size <= RTMFP::NativeDatagramCipher::kMaxPlaintext) {
    static RTMFP::NativeDatagramCipher sealer;
    static bool keyed = false;
    if (!keyed) {
      uint8_t digest[32];
      RTMFPUtil::sha256Digest(kFuzzIdentityText, uint32_t(sizeof kFuzzIdentityText - 1), digest);
      keyed = sealer.setKeys(std::span<const uint8_t, 16>(digest, 16), kFuzzIdentityText);
    }
    if (size) std::memcpy(sealer.plaintextArea().data(), data, size);
    std::span<const uint8_t> datagram = sealer.seal(uint32_t(size));
    PLUMO_CHECK(!datagram.empty());
    member->native->receive(member->interface, datagram, from);
  }
  PLUMO_CHECK(member->streamCount() <= RTMFP::GroupNativeMulticast::kMaxAnnouncedStreams + 1);
  PLUMO_CHECK(member->native->schedule().heardCount() <= RTMFP::NativeAnnouncementSchedule::kHeardLimit);
  // Some time passes: the announcement and the group's timers run.
  for (int32_t step = 0; step < 4; ++step) {
    member->platform.clock += 1000;
    member->instance->serviceTimers();
  }
  return 0;
}
