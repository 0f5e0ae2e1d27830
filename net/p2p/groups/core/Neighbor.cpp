// The neighbour's fixed part: the group, the retained peer ID and the group
// address the crypto adapter makes of it.
#include "net/p2p/groups/core/Neighbor.h"

#include "net/p2p/groups/core/Group.h"

namespace RTMFP {

Neighbor::Neighbor(Group* group, RTMFPUtil::Data* peerId) : m_group(group), m_peerId(peerId) {
  m_peerId->retain();
  m_hasAddress =
      group->instance()->cryptoAdapter()->hashToGroupAddress(peerId->bytes(), peerId->length(), &m_address);
}

Neighbor::~Neighbor() { m_peerId->release(); }

}  // namespace RTMFP
