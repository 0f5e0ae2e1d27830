// Shared pieces of the multicast tests: members of a group on one endpoint
// and one virtual clock, each with its own group on the same controller and
// scripted group neighbours for the members it is linked with, and a wire
// between their multicast neighbours that carries control and fragment
// messages with a delay, seeded loss and reordering. Reliable messages (no
// lifetime) always arrive, late when the wire drops them (a retransmission),
// and a link's reliable control messages arrive in their order of sending;
// messages with a lifetime are lost for good.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/groups/multicast/MulticastStream.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/groups/multicast/SendCast.h"

namespace RTMFP::test {

class MulticastWire;

inline std::vector<uint64_t> numbersOf(const RTMFPUtil::IndexSet& set) {
  std::vector<uint64_t> numbers;
  set.forEachIndex(
      [](uint64_t index, void* context) {
        static_cast<std::vector<uint64_t>*>(context)->push_back(index);
        return true;
      },
      &numbers);
  return numbers;
}

// A multicast neighbour whose messages the wire carries.
class WireNeighbor : public MulticastNeighbor {
 public:
  WireNeighbor(MulticastStream* stream, Neighbor* groupNeighbor, MulticastWire* wire)
      : MulticastNeighbor(stream, groupNeighbor), m_wire(wire) {}

  bool openControlFlow() override { return !isClosed(); }
  uint32_t smoothedRtt() const override { return rtt; }
  uint32_t retransmissionTimeout() const override { return rto; }
  double flowRate(MulticastFlowRate which) const override { return rates[which]; }

  uint32_t rtt = 20;
  uint32_t rto = 200;
  double rates[kMulticastFlowRateCount] = {};
  bool controlWorks = true;

 protected:
  bool canSendControl() const override { return controlWorks; }
  bool writeControl(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) override;
  bool writeFragment(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) override;
  void closeFlows() override {}

 private:
  MulticastWire* m_wire;
};

class MulticastWire : public IMulticastNeighborMaker {
 public:
  struct Sent {
    bool control;
    std::vector<uint8_t> bytes;
    bool reliable;
  };

  explicit MulticastWire(uint32_t seed) : m_random(seed) {}

  MulticastNeighbor* makeMulticastNeighbor(MulticastStream* stream, Neighbor* groupNeighbor) override {
    return new WireNeighbor(stream, groupNeighbor, this);
  }
  // The far end of a stream's group neighbour.
  void link(MulticastStream* stream, Neighbor* neighbor, MulticastStream* peerStream,
            Neighbor* peerNeighbor) {
    m_peers[{stream, neighbor}] = {peerStream, peerNeighbor};
  }
  void send(MulticastNeighbor* from, bool control, const uint8_t* bytes, uint32_t length, bool reliable) {
    sent.push_back({control, std::vector<uint8_t>(bytes, bytes + length), reliable});
    ++sentCount;
    auto peer = m_peers.find({from->stream(), from->groupNeighbor()});
    if (peer == m_peers.end() || !carry) return;
    uint32_t delay = baseDelay + uint32_t(m_random() % (jitter + 1));
    if (chance() < reordering) delay += reorderDelay;
    while (chance() < loss) {
      if (!reliable) {
        ++lostCount;
        return;
      }
      delay += retransmitDelay;
    }
    // A flow delivers in order: a control message that the wire delays (a
    // retransmission) holds back the link's later ones, as the receiving
    // flow would, so an old availability never replaces a newer one.
    uint64_t due = now + delay;
    if (control && reliable) {
      uint64_t& last = m_lastControlDue[{from->stream(), from->groupNeighbor()}];
      if (due < last) due = last;
      last = due;
    }
    m_due.insert(
        {due,
         {peer->second.first, peer->second.second, control, std::vector<uint8_t>(bytes, bytes + length)}});
  }
  // Hands over what is due at the clock's time.
  void deliverDue() {
    while (!m_due.empty() && m_due.begin()->first <= now) {
      Delivery delivery = std::move(m_due.begin()->second);
      m_due.erase(m_due.begin());
      if (delivery.stream->isClosed()) continue;
      MulticastNeighbor* target = delivery.stream->neighborFor(delivery.neighbor, true);
      if (!target) continue;
      const auto* bytes = delivery.bytes.data();
      const auto length = uint32_t(delivery.bytes.size());
      if (delivery.control) {
        target->onControlMessage(bytes, length);
      } else {
        target->onDataMessage(bytes, length);
      }
    }
  }
  void clear() {
    m_due.clear();
    m_lastControlDue.clear();
    sent.clear();
  }

  double loss = 0;
  double reordering = 0;
  uint32_t baseDelay = 10;
  uint32_t jitter = 5;
  uint32_t reorderDelay = 25;
  uint32_t retransmitDelay = 200;
  bool carry = true;
  uint64_t now = 0;
  int64_t sentCount = 0;
  int64_t lostCount = 0;
  std::vector<Sent> sent;

 private:
  struct Delivery {
    MulticastStream* stream;
    Neighbor* neighbor;
    bool control;
    std::vector<uint8_t> bytes;
  };
  double chance() { return std::uniform_real_distribution<double>(0, 1)(m_random); }

  std::mt19937 m_random;
  std::map<std::pair<MulticastStream*, Neighbor*>, std::pair<MulticastStream*, Neighbor*>> m_peers;
  std::multimap<uint64_t, Delivery> m_due;  // equal times keep their order of sending
  std::map<std::pair<MulticastStream*, Neighbor*>, uint64_t> m_lastControlDue;
};

inline bool WireNeighbor::writeControl(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  m_wire->send(this, true, bytes, length, lifetime == nullptr);
  return true;
}

inline bool WireNeighbor::writeFragment(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  m_wire->send(this, false, bytes, length, lifetime == nullptr);
  return true;
}

// The stream user: every message and end, by stream owner token.
class StreamUser : public RecordingGroupUser {
 public:
  struct Message {
    std::vector<uint8_t> bytes;
    uint64_t first;
    uint32_t count;
  };
  void onStreamMessage(IGroupStream*, void* owner, const uint8_t* bytes, uint32_t length, uint64_t first,
                       uint32_t count) override {
    messages[owner].push_back({std::vector<uint8_t>(bytes, bytes + length), first, count});
  }
  void onStreamEnded(IGroupStream*, void* owner, bool timedOut) override { ends[owner].push_back(timedOut); }
  void onFragmentAvailable(IGroupStream*, void*, uint64_t) override { ++available; }
  bool onFillinRequest(IGroupStream*, void*, uint64_t index) override {
    fillins.push_back(index);
    return true;
  }
  std::map<void*, std::vector<Message>> messages;
  std::map<void*, std::vector<bool>> ends;
  std::vector<uint64_t> fillins;
  int64_t available = 0;
};

// Members on one endpoint: member i has group "group-i" and a scripted
// neighbour for each member it is linked with.
class MulticastTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    platform.clock = 1000;
    wire.now = platform.clock;
  }
  void TearDown() override {
    for (MulticastStream* stream : streams) {
      stream->close();
      stream->release();
    }
    streams.clear();
    wire.clear();
    GroupTest::TearDown();
  }

  Group* memberGroup(int32_t member) {
    while (int32_t(groups.size()) <= member) {
      Group* group =
          static_cast<Group*>(instance->openGroup(("group-" + std::to_string(groups.size())).c_str(), nullptr,
                                                  static_cast<IGroupAPIAdapter*>(&users), nullptr));
      groups.push_back(group);
    }
    return groups[member];
  }
  // The scripted neighbour of member a for member b, opened.
  ScriptedNeighbor* groupNeighbor(int32_t a, int32_t b) {
    auto found = neighbors.find({a, b});
    if (found != neighbors.end()) return found->second;
    RTMFPUtil::Data* id = newData("member-" + std::to_string(b));
    memberGroup(a)->connectNeighbor(id);
    id->release();
    ScriptedNeighbor* made = maker.neighbors.last();
    made->open();
    neighbors[{a, b}] = made;
    return made;
  }
  // Links two members' streams both ways.
  void link(int32_t a, int32_t b) {
    ScriptedNeighbor* ab = groupNeighbor(a, b);
    ScriptedNeighbor* ba = groupNeighbor(b, a);
    wire.link(streamOf(a), ab, streamOf(b), ba);
    wire.link(streamOf(b), ba, streamOf(a), ab);
  }
  MulticastStream* streamOf(int32_t member) { return streams.at(size_t(member)); }
  // Member 0 publishes (window and the other settings already made).
  SendCast* publish() {
    auto* stream = new SendCast(memberGroup(0));
    stream->setNeighborMaker(&wire);
    RTMFPUtil::Data* name = newData("stream-name");
    stream->setName(name);
    name->release();
    streams.push_back(stream);
    return stream;
  }
  // A receiver made from the publisher's announcement, playing in the mode.
  RecvCast* receive(int32_t member, uint32_t mode = RecvCast::kInOrder) {
    auto* stream = new RecvCast(memberGroup(member));
    stream->setNeighborMaker(&wire);
    const RTMFPUtil::Data* announcement = streams.front()->announcement();
    EXPECT_TRUE(stream->parseAnnouncement(announcement->bytes(), announcement->length()));
    stream->restartIdleTimer();
    stream->startPartitionTimer();
    stream->accept(reinterpret_cast<void*>(intptr_t(member)), mode);
    streams.push_back(stream);
    return stream;
  }
  // Moves the clock on millisecond by millisecond.
  void step(uint32_t milliseconds) {
    for (uint32_t i = 0; i < milliseconds; ++i) {
      platform.clock += 1;
      wire.now = platform.clock;
      wire.deliverDue();
      instance->serviceTimers();
    }
  }
  const std::vector<StreamUser::Message>& messagesOf(int32_t member) {
    return users.messages[reinterpret_cast<void*>(intptr_t(member))];
  }
  const std::vector<bool>& endsOf(int32_t member) {
    return users.ends[reinterpret_cast<void*>(intptr_t(member))];
  }

  // --- One publisher (member 0) and seven receivers in a ring, the
  // publisher linked with three of them; the publisher writes a message of
  // 100 to 2499 bytes every 40 ms, then unpublishes, and the run goes on
  // until every receiver has heard the end.
  static constexpr int32_t kRunReceivers = 7;
  static constexpr int32_t kRunMessages = 150;
  static constexpr uint32_t kRunWriteGap = 40;
  static uint32_t runMessageSize(int32_t message) { return 100 + uint32_t(message * 397) % 2400; }
  static Bytes runMessage(int32_t message) {
    Bytes bytes(runMessageSize(message), uint8_t(message * 7));
    for (int32_t i = 0; i < 4; ++i) bytes[size_t(i)] = uint8_t(message >> (8 * i));
    return bytes;
  }
  static int32_t runMessageId(const Bytes& bytes) {
    int32_t id = 0;
    for (int32_t i = 0; i < 4 && size_t(i) < bytes.size(); ++i) id |= int32_t(bytes[size_t(i)]) << (8 * i);
    return id;
  }
  void runRing(double loss, uint64_t firstSequence) {
    wire.loss = loss;
    wire.reordering = 0.1;
    SendCast* publisher = publish();
    publisher->setFirstSequence(firstSequence);
    publisher->setWindowDuration(3000);
    publisher->setRelayMargin(1000);
    publisher->setFetchPeriod(300);
    publisher->setIdleTimeout(20000);
    for (int32_t member = 1; member <= kRunReceivers; ++member) receive(member);
    link(0, 1);
    link(0, 3);
    link(0, 5);
    for (int32_t member = 1; member <= kRunReceivers; ++member) link(member, member % kRunReceivers + 1);
    for (int32_t message = 0; message < kRunMessages; ++message) {
      const Bytes bytes = runMessage(message);
      publisher->write(bytes.data(), uint32_t(bytes.size()));
      step(kRunWriteGap);
    }
    publisher->unpublish();
    step(30000);
  }
  int64_t runDelivered() const {
    int64_t total = 0;
    for (const auto& [owner, messages] : users.messages) total += int64_t(messages.size());
    return total;
  }

  MulticastWire wire{285};
  StreamUser users;
  std::vector<Group*> groups;
  std::map<std::pair<int32_t, int32_t>, ScriptedNeighbor*> neighbors;
  std::vector<MulticastStream*> streams;  // one reference each
};

// A receiver (member 1) whose neighbours 2 to 6 the test speaks for; the
// wire only records what the receiver sends.
class ReceiverTest : public MulticastTest {
 protected:
  void SetUp() override {
    MulticastTest::SetUp();
    publish();
    receiver = receive(1);
    wire.carry = false;
    for (int32_t member = 2; member <= 6; ++member) {
      groupNeighbor(1, member);
    }
  }
  MulticastNeighbor* neighborOf(int32_t member) {
    return receiver->neighborFor(groupNeighbor(1, member), true);
  }
  void control(int32_t member, const Bytes& message) {
    neighborOf(member)->onControlMessage(message.data(), uint32_t(message.size()));
  }
  void fragment(int32_t member, const Bytes& message) {
    neighborOf(member)->onDataMessage(message.data(), uint32_t(message.size()));
  }
  std::vector<Bytes> sentData() const {
    std::vector<Bytes> data;
    for (const auto& sent : wire.sent) {
      if (!sent.control) data.push_back(sent.bytes);
    }
    return data;
  }
  RecvCast* receiver = nullptr;
};

}  // namespace RTMFP::test
