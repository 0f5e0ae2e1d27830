// Shared pieces of the group API layer's tests: a member endpoint with its
// groups controller and the multicast stream maker, whose group user plays
// every stream offered, on a platform the test drives (a recording platform
// on a clock the test moves, or a test-wire station); a publisher's
// announcement to name streams by; fragment messages; and the owner of a
// group's server side that the tests script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/p2p/groups/api/GroupServerChannel.h"
#include "net/p2p/groups/api/NativeMulticastStats.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/groups/multicast/MulticastNeighbor.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/groups/multicast/SendCast.h"
#include "net/p2p/transport/DataMetadataAdapter.h"

namespace RTMFP::test {

// Plays every stream offered, in order.
class PlayingGroupUser : public IGroupAPIAdapter {
 public:
  void onStreamOpened(Group*, void*, IGroupStream* stream) override {
    auto* receiver = static_cast<MulticastStream*>(stream)->asRecvCast();
    if (receiver && receiver->accept(this, RecvCast::kComplete)) ++played;
  }
  void onStreamMessage(IGroupStream*, void*, const uint8_t* bytes, uint32_t length, uint64_t first,
                       uint32_t) override {
    messages.push_back({first, Bytes(bytes, bytes + length)});
  }
  int32_t played = 0;
  std::vector<std::pair<uint64_t, Bytes>> messages;
};

// One member endpoint: its certificate names it ("id:" and the certificate
// is its identity, the SHA-256 of that its group address).
struct MemberEndpoint {
  class Controllers : public IGroupsControllerMaker {
   public:
    IGroupsController* makeGroupsController(Instance* instance) override {
      auto* controller = new GroupsController(instance, &neighbors);
      controller->setStreamMaker(&streams);
      return controller;
    }
    MulticastStreamMaker streams;
    ScriptedNeighborMaker neighbors;
  };

  MemberEndpoint(IPlatformAdapter* platform, const std::string& certificate)
      : crypto(certificate), identity("id:" + certificate) {
    instance = new Instance(platform, &api, &crypto, &metadata);
    instance->setGroupsControllerMaker(&controllers);
    EXPECT_TRUE(instance->enableGroups());
  }
  ~MemberEndpoint() {
    for (SendCast* publisher : held) {
      publisher->close();
      publisher->release();
    }
    instance->close(Session::kCloseAbort);
    instance->release();
    controllers.neighbors.releaseAll();
  }
  Group* openGroup(const std::string& id) {
    auto* group = static_cast<Group*>(
        instance->openGroup(id.c_str(), nullptr, static_cast<IGroupAPIAdapter*>(&user), nullptr));
    if (group) group->setStreamMetadataAdapter(&streamMetadata);
    return group;
  }
  // A publisher's announcement on a group of its own: the key that opens
  // the stream, and the stream's name.
  std::pair<Bytes, Bytes> announcement(const std::string& name) {
    auto* publisher = new SendCast(openGroup("publisher-" + name));
    held.push_back(publisher);
    RTMFPUtil::Data* streamName = newData(name);
    publisher->setName(streamName);
    streamName->release();
    const RTMFPUtil::Data* message = publisher->announcement();
    return {Bytes(message->bytes(), message->bytes() + message->length()), Bytes(name.begin(), name.end())};
  }
  // The announcement of a stream published under the name on a group of
  // its own: it carries the name as its metadata.
  Bytes publishedAnnouncement(const std::string& name) {
    Group* publisherGroup = openGroup("published-" + name);
    RTMFPUtil::Data* streamName = newData(name);
    IGroupStream* published = publisherGroup->publishStream(streamName);
    streamName->release();
    if (!published) return {};
    const RTMFPUtil::Data* message = static_cast<MulticastStream*>(published)->announcement();
    return Bytes(message->bytes(), message->bytes() + message->length());
  }
  Bytes identityBytes() const { return Bytes(identity.begin(), identity.end()); }

  GroupCrypto crypto;
  std::string identity;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  DataMetadataAdapter streamMetadata;
  Controllers controllers;
  PlayingGroupUser user;
  Instance* instance = nullptr;
  std::vector<SendCast*> held;
};

// A whole fragment message: first-fragment flags, the number, the payload.
inline Bytes fragmentMessage(uint64_t index, const Bytes& payload) {
  RTMFPUtil::Data message;
  const uint8_t flags = MulticastNeighbor::kFragmentFirst;
  message.appendBytes(&flags, 1);
  RTMFPUtil::vluAppend(index, &message);
  message.appendBytes(payload.data(), uint32_t(payload.size()));
  return Bytes(message.bytes(), message.bytes() + message.length());
}

// The server side's owner as a test sets it.
class ScriptedServerOwner : public IGroupServerOwner {
 public:
  bool isClosed() const override { return closed; }
  Group* group() const override { return m_group; }
  Flow* serverFlow() const override { return server; }
  bool addPeerThroughServer(std::span<const uint8_t> peer, int32_t mode) override {
    if (!server) return false;
    added.push_back({std::string(peer.begin(), peer.end()), mode});
    return true;
  }
  const NativeMulticastStats* nativeStatsFor(const MulticastStream*) override { return native; }

  void setGroup(Group* group) { m_group = group; }
  bool closed = false;
  Flow* server = nullptr;
  std::string identity = "G:0101010c";
  const NativeMulticastStats* native = nullptr;
  std::vector<std::pair<std::string, int32_t>> added;

 private:
  Group* m_group = nullptr;
};

}  // namespace RTMFP::test
