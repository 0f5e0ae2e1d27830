// Figures of the stream's singly linked message lists (linked through
// TCMessage::next) that the playback buffer and the frame queue share. The
// caller holds the lock that guards the lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "media/messages/TCMessage.h"

namespace net {

// The sum of the payload lengths of a list.
inline double bytesOfList(const TCMessage* head) {
  double bytes = 0;
  for (const TCMessage* message = head; message; message = message->next) bytes += message->length();
  return bytes;
}

// The largest tail timestamp minus the smallest head timestamp (unsigned)
// over the lists that are not empty: 0 when all are, 1 when the two are
// equal, or when the smallest head has no time (all ones) and noTimeIsOne.
inline uint32_t spanOfLists(const TCMessage* const* heads, const TCMessage* const* tails, int lists,
                            bool noTimeIsOne) {
  std::optional<uint32_t> smallestHead;
  uint32_t largestTail = 0;
  for (int list = 0; list < lists; ++list) {
    if (!heads[list]) continue;
    const uint32_t head = heads[list]->timestamp();
    smallestHead = smallestHead ? std::min(*smallestHead, head) : head;
    largestTail = std::max(largestTail, tails[list]->timestamp());
  }
  if (!smallestHead) return 0;
  if (*smallestHead == largestTail || (noTimeIsOne && *smallestHead == 0xFFFFFFFF)) return 1;
  return largestTail - *smallestHead;
}

}  // namespace net
