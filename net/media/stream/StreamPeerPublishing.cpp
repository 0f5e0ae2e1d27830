// A subscriber stream leaving the stream it subscribed to directly (peer
// to peer): the publisher's list of peer streams lives on its script peer,
// read and changed under the publisher's subscriber lock.
#include "net/media/stream/NetStream.h"

namespace net {

void NetStream::leavePublisher() {
  StreamScriptPeer* self = scriptPeer();
  if (!m_connection || !self) return;
  bool left = false;
  m_connection->forEachStream([&](TransportStream& candidate) {
    auto* publisher = dynamic_cast<NetStream*>(&candidate);
    if (left || !publisher || !publisher->m_directPublish) return;
    StreamScriptPeer* peer = publisher->scriptPeer();
    if (!peer) return;
    platform::CriticalSectionScope hold(publisher->m_subscriberLock);
    for (int32_t i = 0; i < peer->peerStreamCount(); ++i) {
      if (peer->peerStreamAt(i) != self) continue;
      m_fields.streamNames[0].clear();
      m_fields.finalTime = publisher->m_clock.position(publisher->nowMs()) / 1000.0;
      self->joinUnconnectedPeerStreams();
      peer->removePeerStreamAt(i);
      left = true;
      return;
    }
  });
}

}  // namespace net
