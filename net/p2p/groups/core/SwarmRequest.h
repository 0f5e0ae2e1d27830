// A neighbour's request for one object that the local peer has: the
// neighbour that asked, the object index, and whether it was answered. The
// group keeps pending requests until the user writes or denies them.
//
// Invariant: a request is answered at most once; the neighbour is retained
// until the request goes.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/Neighbor.h"

namespace RTMFP {

class SwarmRequest : public RTMFPUtil::Object {
 public:
  SwarmRequest(Neighbor* neighbor, uint64_t index) : m_neighbor(neighbor), m_index(index) {
    m_neighbor->retain();
  }
  ~SwarmRequest() override { m_neighbor->release(); }

  Neighbor* neighbor() const { return m_neighbor; }
  uint64_t index() const { return m_index; }
  bool isAnswered() const { return m_answered; }
  // The neighbour answers that the object is not available.
  void refuse() {
    if (m_answered) return;
    m_answered = true;
    m_neighbor->denyObject(m_index);
  }
  void answer(const uint8_t* bytes, uint32_t length) {
    if (m_answered) return;
    m_answered = true;
    m_neighbor->sendObject(m_index, bytes, length);
  }

 private:
  Neighbor* m_neighbor;
  uint64_t m_index;
  bool m_answered = false;
};

}  // namespace RTMFP
