// The publisher's multicast stream: application messages cut into numbered
// fragments of at most 1024 bytes, keep-alive fragments while the
// application is silent, and the end-of-stream fragment when it unpublishes.
//
// Invariant: fragments offered by neighbours are refused (the publisher is
// the only source), and nextSequence only grows: every fragment it writes
// takes the next number, so the numbers of one message are consecutive.
#pragma once

#include <cstdint>

#include "net/p2p/groups/multicast/MulticastStream.h"

namespace RTMFP {

class SendCast : public MulticastStream {
 public:
  static constexpr uint32_t kFragmentSize = 1024;
  static constexpr uint32_t kKeepAliveRetry = 1000;
  static constexpr uint32_t kPublisherPushLimit = 4;

  explicit SendCast(Group* group);
  ~SendCast() override;

  SendCast* asSendCast() override { return this; }
  void onNeighborAvailability(MulticastNeighbor* neighbor, const RTMFPUtil::IndexSet& numbers) override;
  void onFragmentStored(MulticastData* record) override;

  // Takes the stream name once; false when one is set or none is given.
  bool setName(RTMFPUtil::Data* name);
  bool setStreamName(RTMFPUtil::Data* name) override { return setName(name); }
  // A type 0 option, before the announcement is completed.
  bool addAnnouncementOption(const uint8_t* bytes, uint32_t length);
  void setKeepAlive(uint32_t period, bool flags);
  // True when every fragment of the message was stored.
  bool write(const uint8_t* bytes, uint32_t length);
  void unpublish();
  uint64_t nextSequence() const { return m_nextSequence; }
  // Where numbering starts (a fresh stream, before the first write).
  void setFirstSequence(uint64_t sequence);

 private:
  static void onKeepAliveTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  void startKeepAlive(uint32_t firstDelay);
  void cancelKeepAlive();
  // One fragment with the next number and no payload; its acceptance.
  bool writeEmpty(uint8_t flags);

  uint64_t m_nextSequence = 1;
  uint32_t m_keepAlivePeriod = 0;
  bool m_keepAliveFlags = true;
  RTMFPUtil::CallbackTimer* m_keepAliveTimer = nullptr;  // held by the endpoint's list
  uint32_t m_lastWriteTime;
  bool m_written = false;
};

}  // namespace RTMFP
