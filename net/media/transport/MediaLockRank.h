// Ranked critical sections of a media connection. Every lock that the
// connection, its transport and its channels share has a rank, and a thread
// takes them only in rising rank, which rules out the deadlocks of two
// threads taking two of them in opposite orders. Debug builds check the
// order on every entry (a thread's held ranks are a small per-thread stack);
// optimised builds only take the lock.
//
// Invariant: while a thread holds a ranked section of rank R, it enters
// only sections of higher rank, or one it already holds (they are
// recursive).
#pragma once

#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"

namespace net {

// The ranks, lowest first: the order in which one thread may nest them.
enum MediaLockRank : int32_t {
  kRankReceive = 10,      // the transport's receive lock: dispatch against teardown
  kRankStreamList = 20,   // the connection's streams
  kRankGroupList = 21,    // the connection's groups
  kRankWriter = 30,       // the chunk writer's own lock (held around a channel's pull)
  kRankOutgoing = 35,     // a publishing stream's outgoing queue (pulled inside the writer's lock)
  kRankChannel = 40,      // a message channel's queues
  kRankTransport = 45,    // the transport's close reason, pending list and owner
  kRankHandoff = 50,      // the connection's connect handoff
  kRankPostedCodes = 60,  // the connection's posted status codes
  kRankStatusQueue = 61,  // the connection's status record queue
  kRankTunnelState = 70,  // the tunnel's poll request
};

class RankedSection : public platform::CriticalSection {
 public:
  explicit RankedSection(MediaLockRank rank) : m_rank(rank) {}
  MediaLockRank rank() const { return m_rank; }

 private:
  const MediaLockRank m_rank;
};

// Marks a rank as held by this thread for the scope without taking a lock:
// for a lock another component takes around a call into this one (the
// writer's lock around a channel's pull).
class RankedRegion {
 public:
  explicit RankedRegion(MediaLockRank rank, const void* lock);
  ~RankedRegion();
  RankedRegion(const RankedRegion&) = delete;
  RankedRegion& operator=(const RankedRegion&) = delete;

 private:
  const void* m_lock;
  bool m_pushed;
};

// Enters a ranked section for its lifetime, checking the order first.
class RankedScope {
 public:
  explicit RankedScope(RankedSection& section);
  ~RankedScope();
  RankedScope(const RankedScope&) = delete;
  RankedScope& operator=(const RankedScope&) = delete;

 private:
  RankedSection& m_section;
  bool m_pushed;
};

// The checks, for the tests of the order itself: whether this thread may
// now enter a section of the rank (always true in optimised builds).
bool mayEnterRank(MediaLockRank rank, const void* lock);

}  // namespace net
