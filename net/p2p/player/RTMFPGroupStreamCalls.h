// The operations a NetStream runs on its group stream, from the player
// thread, by the stream's id on the connection: the six multicast
// properties (set posted, read by a synchronous call), naming the group
// stream (play), opening its multicast stream (publish), stopping either,
// reading the multicast statistics, and destroying the group stream.
//
// Invariant: the group stream is made on the network thread on first use
// (the stream's data channel: a stream whose target is a group specifier
// gets its group stream there), so every operation finds or makes it
// there; a stream without one answers the defaults (0, "refused", false)
// and nothing changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/p2p/groups/api/MulticastInfoRecord.h"

namespace net {

class RTMFPInterface;

class RTMFPGroupStreamCalls {
 public:
  // Names are cut to this many bytes.
  static constexpr size_t kMaxNameLength = 64;

  explicit RTMFPGroupStreamCalls(RTMFPInterface& rtmfp) : m_rtmfp(rtmfp) {}

  // Posted: the value clamped to the property's unsigned word (seconds as
  // milliseconds for selectors 1 to 4).
  void setMulticastProperty(uint32_t streamId, int32_t selector, double value);
  // Selector 0 as a count, 1 to 4 in seconds, 5 as 1 or 0; 0 for another
  // selector or a stream without a group stream.
  double multicastProperty(uint32_t streamId, int32_t selector);
  // Plays the name in the group: true when refused (no group stream).
  bool nameGroupStream(uint32_t streamId, std::string_view name);
  // Publishes the name into the group: true when refused (no group stream,
  // or the group layer made no stream of it).
  bool openMulticastStream(uint32_t streamId, std::string_view name);
  void stopPlaying(uint32_t streamId);
  void stopPublishing(uint32_t streamId);
  // Whether the group stream has a multicast stream (the record filled).
  bool multicastStatistics(uint32_t streamId, RTMFP::MulticastInfoRecord& out);
  // Posted: the group stream closes.
  void destroyGroupStream(uint32_t streamId);

 private:
  RTMFPInterface& m_rtmfp;
};

}  // namespace net
