// The shared core of a multicast stream, publishing (`SendCast`) or
// receiving (`RecvCast`): the numbered fragments of a sliding time window,
// the neighbours the stream exchanges them with and the four round-robin
// orders over those neighbours, and the timers that advertise what is held,
// ask neighbours to push partitions, fetch what is missing, move the
// delivery cursor past what the window lost and trim what the relay margin
// no longer needs.
//
// Invariant: no record exists before nextIndex; the fragment list ascends in
// wrap order (`fragmentBefore`); a record is created only for a number less
// than `kMaxAhead` after nextIndex, and the list never holds more than
// `kMaxRecords` records, so a flood of far-ahead numbers stores nothing and
// memory stays bounded by the window's traffic. Each timer is one per stream
// (fetch requests share one timer that walks them) and ends itself once the
// stream is closed. Everything runs on the endpoint's thread.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/IGroupAPIAdapter.h"
#include "net/p2p/groups/multicast/MulticastData.h"
#include "net/p2p/groups/multicast/MulticastNeighbor.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/IndexSet.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/SparseArray.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class Group;
class Neighbor;
class RecvCast;
class SendCast;

// Makes the multicast streams of a group: what the groups controller is
// given (`GroupsController::setStreamMaker`).
class MulticastStreamMaker : public IGroupStreamMaker {
 public:
  IGroupStream* makeReceiver(Group* group, const uint8_t* announcement, uint32_t length) override;
  IGroupStream* makePublisher(Group* group, const RTMFPUtil::Data* metadata) override;
};

// Makes the multicast neighbours of a stream (tests carry their messages).
class IMulticastNeighborMaker {
 public:
  virtual ~IMulticastNeighborMaker() = default;
  // A new neighbour with one reference for the caller, or null.
  virtual MulticastNeighbor* makeMulticastNeighbor(MulticastStream* stream, Neighbor* groupNeighbor) = 0;
};

class MulticastStream : public IGroupStream {
 public:
  // The statistics counters, in the order the group API layer reads them.
  enum Counter : int32_t {
    kBytesPushedToPeers = 0,
    kFragmentsPushedToPeers,
    kBytesRequestedByPeers,
    kFragmentsRequestedByPeers,
    kBytesPushedFromPeers,
    kFragmentsPushedFromPeers,
    kBytesRequestedFromPeers,
    kFragmentsRequestedFromPeers,
    kCounterCount,
  };
  // The two counter pairs an exchange counts in: bytes, then fragments.
  enum Exchange : int32_t { kPushedToPeers = 0, kRequestedByPeers, kPushedFromPeers, kRequestedFromPeers };

  static constexpr uint32_t kDefaultRateWindow = 5000;
  static constexpr uint32_t kDefaultWindowDuration = 8000;
  static constexpr uint32_t kMinimumWindowDuration = 40;
  static constexpr uint32_t kDefaultRelayMargin = 2000;
  static constexpr uint32_t kDefaultIdleTimeout = 120000;
  static constexpr uint32_t kDefaultAvailabilityPeriod = 100;
  static constexpr uint32_t kDefaultFetchPeriod = 2500;
  static constexpr uint32_t kPartitionPeriod = 1950;
  static constexpr uint32_t kPartitionJitter = 100;
  static constexpr uint32_t kLingerTime = 900000;
  static constexpr uint32_t kFetchLifetime = 1000;
  static constexpr uint32_t kFetchEarly = 20;
  static constexpr uint32_t kMaxRecords = 32768;
  static constexpr uint64_t kMaxAhead = 32768;

  explicit MulticastStream(Group* group);
  ~MulticastStream() override;

  // --- IGroupStream: the user ends the stream.
  void end() override { close(); }

  virtual SendCast* asSendCast() { return nullptr; }
  virtual RecvCast* asRecvCast() { return nullptr; }
  // A neighbour's (or the server path's, null) availability arrived.
  virtual void onNeighborAvailability(MulticastNeighbor* neighbor, const RTMFPUtil::IndexSet& numbers);
  // After every newly stored fragment.
  virtual void onFragmentStored(MulticastData* record) { (void)record; }

  Group* group() const { return m_group; }
  void* ownerToken() const { return m_ownerToken; }
  void setOwnerToken(void* token) { m_ownerToken = token; }
  RTMFPUtil::Data* name() const { return m_name; }
  // The announcement message, built on first use; null without a name.
  const RTMFPUtil::Data* announcement();
  void setNeighborMaker(IMulticastNeighborMaker* maker) { m_neighborMaker = maker; }

  // --- The group's calls.
  void addGroupNeighbor(Neighbor* neighbor) override;
  void dropGroupNeighbor(Neighbor* neighbor) override;
  bool attachNeighborFlow(Neighbor* neighbor, RecvFlow* flow) override;
  RTMFPUtil::Data* streamName() const override { return m_name; }
  MulticastNeighbor* neighborFor(Neighbor* neighbor, bool create);
  void startPartitionTimer();
  void close() override;
  bool isClosed() const override { return m_closed; }
  bool isActive() const { return m_active; }
  int32_t neighborCount() const { return m_neighbors.count(); }
  // The neighbours in the order fetches ask them: answered requests move a
  // neighbour to the front, timed-out ones to the back.
  const RTMFPUtil::List& fetchOrder() const { return m_fetchOrder; }

  // --- Settings; each setter answers the closed flag.
  bool setWindowDuration(uint32_t milliseconds);
  bool setRelayMargin(uint32_t milliseconds);
  bool setIdleTimeout(uint32_t milliseconds);
  bool setAvailabilityPeriod(uint32_t milliseconds);
  bool setFetchPeriod(uint32_t milliseconds);
  bool setServerMargin(uint32_t milliseconds);
  bool setPushLimit(uint32_t limit);
  bool setSendToAll(bool sendToAll);
  uint32_t windowDuration() const { return m_windowDuration; }
  uint32_t relayMargin() const { return m_relayMargin; }
  uint32_t idleTimeout() const { return m_idleTimeout; }
  uint32_t availabilityPeriod() const { return m_availabilityPeriod; }
  uint32_t fetchPeriod() const { return m_fetchPeriod; }
  uint32_t serverMargin() const { return m_serverMargin; }
  uint32_t pushLimit() const { return m_pushLimit; }
  bool sendToAll() const { return m_sendToAll; }
  uint32_t rateWindow() const { return m_rateWindow; }
  uint64_t counter(Counter which) const { return m_counters[which]; }
  uint32_t duplicates() const { return m_duplicates; }
  // The sum over the neighbours of one flow's byte rate.
  double rateSum(MulticastFlowRate which) const;

  // --- Fragments.
  uint64_t nextIndex() const { return m_nextIndex; }
  uint64_t highest() const { return m_highest; }
  uint64_t haveVersion() const { return m_haveVersion; }
  uint64_t trimmedBelow() const { return m_trimmedBelow; }
  const RTMFPUtil::IndexSet& have() const { return m_have; }
  int32_t recordCount() const { return m_fragments.count(); }
  MulticastData* firstRecord() const { return static_cast<MulticastData*>(m_fragments.firstObject()); }
  // The record of the number, made when create is set and the number may
  // hold one (not before nextIndex, less than kMaxAhead after it).
  MulticastData* fragmentAt(uint64_t index, bool create);
  // 0 stored, 1 duplicate, -1 refused.
  int32_t acceptFragment(MulticastNeighbor* neighbor, uint64_t index, uint8_t flags, uint32_t remaining,
                         const uint8_t* bytes, uint32_t length);
  void fetchFragment(MulticastData* record, uint32_t now);
  // Removes the records through the number; nextIndex follows.
  void trimThrough(uint64_t index);
  // Offers the stream to every group neighbour, once.
  void startOnNeighbors();
  void count(Exchange exchange, uint32_t bytes);
  void removeNeighbor(MulticastNeighbor* neighbor);
  // The record's fetch request was answered: the neighbour leads the fetch
  // order again.
  void requestAnswered(MulticastData* record);
  // The record's fetch request went out; the request timer watches it.
  void requestStarted(MulticastData* record);
  uint32_t now() const;
  uint32_t random() const;

 protected:
  enum TimerSlot : int32_t {
    kIdleTimer = 0,
    kLingerTimer,
    kWindowTimer,
    kRelayTimer,
    kFetchTimer,
    kAvailabilityTimer,
    kPartitionTimer,
    kRequestTimer,
    kTimerCount,
  };
  // Starts the timer when it does not run.
  void startTimer(TimerSlot slot, uint32_t firstDelay, int32_t interval);
  void cancelTimer(TimerSlot slot);
  bool timerRuns(TimerSlot slot) const { return m_timers[slot] != nullptr; }
  RTMFPUtil::CallbackTimer* timer(TimerSlot slot) const { return m_timers[slot]; }
  // Fires a running timer now (a setting changed).
  void fireTimerNow(TimerSlot slot);
  // The delivery cursor moves through the number (the window passed it).
  void skipThrough(uint64_t index);
  virtual void onIdleTimer(uint32_t now) { (void)now; }
  // The stream has closed: the group takes it out of its registry.
  void onClosed();
  void startLinger() { startTimer(kLingerTimer, kLingerTime, 0); }
  // Closed for the exchange: the neighbours close and every timer stops;
  // the stream itself closes a linger time later.
  void endExchange();
  void closeNeighbors();
  // The cursor is placed at the number (playback starts there).
  void resetCursor(uint64_t index) {
    m_nextIndex = index;
    m_trimmedBelow = index;
  }
  // The announcement's options; false when one cannot be appended.
  bool appendAnnouncementOptions(RTMFPUtil::Data* message) const;
  // The first byte of the announcement; kept for subclasses.
  RTMFPUtil::Data m_announcement;
  bool m_announcementBuilt = false;
  RTMFPUtil::Data* m_name = nullptr;  // retained
  bool m_active = false;
  bool m_closed = false;
  bool m_finished = false;  // `close` ran
  bool m_ended = false;
  bool m_sourceOnly = false;
  uint64_t m_nextIndex = 1;
  uint32_t m_lastFragmentTime = 0;
  RTMFPUtil::List m_fragments;  // of MulticastData, retained, ascending

 private:
  static void onTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  void runTimer(TimerSlot slot, RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void onWindowTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void onRelayTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void onFetchTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void onAvailabilityTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void onPartitionTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void onRequestTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now);
  void scheduleRequestTimer();
  void requestExpired(MulticastData* record, uint32_t now);
  bool isLastKnown(const MulticastData* record) const;
  bool anyNeighborHolds(uint64_t index) const;
  void pushFragment(MulticastData* record);
  void raiseHighest(uint64_t index);
  void handleDuplicate(MulticastNeighbor* neighbor, MulticastData* record);
  void removeRecord(MulticastData* record);
  void clearFragments();
  static void moveToBack(RTMFPUtil::List* order, MulticastNeighbor* neighbor);
  static void moveToFront(RTMFPUtil::List* order, MulticastNeighbor* neighbor);

  Group* m_group;  // retained
  void* m_ownerToken = nullptr;
  IMulticastNeighborMaker* m_neighborMaker = nullptr;
  RTMFPUtil::Dictionary m_neighbors;  // Neighbor -> MulticastNeighbor
  RTMFPUtil::List m_pushOrder;
  RTMFPUtil::List m_partitionOrder;
  RTMFPUtil::List m_fetchOrder;
  RTMFPUtil::List m_availabilityOrder;
  RTMFPUtil::List m_requests;  // records with an outstanding fetch request
  uint32_t m_rateWindow = kDefaultRateWindow;
  RTMFPUtil::SparseArray m_byIndex;
  RTMFPUtil::IndexSet m_have;
  uint64_t m_trimmedBelow = 0;
  uint64_t m_highest = 0;
  bool m_hasHighest = false;  // 0 is a number too once the numbers wrap
  uint64_t m_haveVersion = 0;
  bool m_started = false;
  bool m_partitionDirty = false;
  uint32_t m_partitionCounter;
  uint32_t m_duplicates = 0;
  RTMFPUtil::CallbackTimer* m_timers[kTimerCount] = {};  // held by the endpoint's list
  uint32_t m_windowDuration = kDefaultWindowDuration;
  uint32_t m_relayMargin = kDefaultRelayMargin;
  uint32_t m_idleTimeout = kDefaultIdleTimeout;
  uint32_t m_availabilityPeriod = kDefaultAvailabilityPeriod;
  uint32_t m_fetchPeriod = kDefaultFetchPeriod;
  uint32_t m_pushLimit = 0;
  bool m_sendToAll = false;
  uint32_t m_serverMargin = 0;
  uint64_t m_counters[kCounterCount] = {};
};

}  // namespace RTMFP
