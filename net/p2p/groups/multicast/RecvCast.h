// A member's receiving multicast stream: made from a neighbour's
// announcement and set by it, it reassembles messages from fragments and
// hands them to the application in order (mode 0) or as soon as each is
// complete (mode 1), skips what the window lost, and ends the stream when
// the publisher sends its end or falls silent.
//
// Invariant: a message is delivered at most once: in mode 0 only when the
// cursor passes it, in mode 1 when it completes and never again when the
// cursor passes it; nothing before the first record at playback (or the
// newest fragment of the first availability) is delivered.
#pragma once

#include <cstdint>

#include "net/p2p/groups/multicast/MulticastStream.h"

namespace RTMFP {

class RecvCast : public MulticastStream {
 public:
  enum Mode : uint32_t { kInOrder = 0, kComplete = 1 };
  enum State : uint8_t { kMetadataHeld = 0x01, kAwaitingAcceptance = 0x02, kCursorPlaced = 0x10 };
  static constexpr uint32_t kMaximumIdleTimeout = 450000;
  static constexpr uint32_t kIdleRetry = 1000;

  explicit RecvCast(Group* group);
  ~RecvCast() override;

  RecvCast* asRecvCast() override { return this; }
  bool isReceiving() const override { return true; }
  // The metadata the announcement carried, as the group's stream metadata
  // adapter decoded it (null without): what the application names the
  // stream by.
  RTMFPUtil::Object* metadata() const { return m_metadataHandle; }
  void onNeighborAvailability(MulticastNeighbor* neighbor, const RTMFPUtil::IndexSet& numbers) override;
  void onFragmentStored(MulticastData* record) override;

  // True when the announcement names the stream.
  bool parseAnnouncement(const uint8_t* bytes, uint32_t length);
  // The acceptance: once, while the stream awaits it, delivery starts to
  // the owner token in the mode; false and nothing changed otherwise.
  bool accept(void* ownerToken, uint32_t mode);
  uint32_t mode() const { return m_mode; }
  uint8_t state() const { return m_state; }
  // Delivery stops, and a later acceptance is refused.
  void stopDelivery();
  void end() override;
  // Filed and offered: the idle and partition timers start.
  void opened() override {
    restartIdleTimer();
    startPartitionTimer();
  }
  void restartIdleTimer();
  // A fragment message from outside the neighbour exchange; -1 unless active.
  int32_t fragmentFromServer(const uint8_t* bytes, uint32_t length);
  void serverHas(uint64_t index);
  bool hasEnded() const { return m_ended; }

 protected:
  void onIdleTimer(uint32_t now) override;

 private:
  // The fragments of the record's message when it is complete (0 when not);
  // with deliver, the message goes to the application.
  uint32_t assemble(MulticastData* record, bool deliver);
  void signalEnd(bool timedOut);
  void placeCursor(uint64_t index);

  RTMFPUtil::Object* m_metadataHandle = nullptr;  // the metadata adapter's
  uint32_t m_mode = kInOrder;
  uint8_t m_state = kAwaitingAcceptance;
};

}  // namespace RTMFP
