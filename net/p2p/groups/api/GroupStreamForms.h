// The forms a group's stream takes for the group API layer: the group files
// `IGroupStream`s; the API layer reads the multicast stream's settings and
// counters and hands fragments from outside the neighbour exchange to the
// receiving stream.
#pragma once

#include <span>

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/multicast/RecvCast.h"

namespace RTMFP {

inline MulticastStream* multicastStreamOf(IGroupStream* stream) {
  return dynamic_cast<MulticastStream*>(stream);
}

inline RecvCast* receivingStreamOf(IGroupStream* stream) {
  MulticastStream* multicast = multicastStreamOf(stream);
  return multicast ? multicast->asRecvCast() : nullptr;
}

// The group's stream named by the key (the stream's announcement), made and
// filed when new; its receiving form, or null (the local publisher's
// stream, or refused).
inline RecvCast* openReceivingStream(Group* group, std::span<const uint8_t> key) {
  if (!group || key.empty()) return nullptr;
  return receivingStreamOf(group->openStreamHandle(key.data(), uint32_t(key.size())));
}

}  // namespace RTMFP
