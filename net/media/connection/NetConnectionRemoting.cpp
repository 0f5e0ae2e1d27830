// A connection to an HTTP gateway: its remoting packets, newest first, the
// head one collecting the frame's calls; posts through the player's URL
// request queue and the replies matched back by their request's token.
//
// Invariant: a packet is destroyed only here, after it left m_packets, and
// the player reaches a packet only through a token the connection still
// lists, so a finished packet is never used again; a sent packet goes when
// its request ends, and never while its reply is being read.
#include <algorithm>
#include <string>

#include "net/media/connection/NetConnection.h"

namespace net {

void NetConnection::startRemoting(const std::string& url) {
  if (!m_packets.empty()) return;
  m_packets.push_back(std::make_unique<FAPPacket>(url, *this));
  m_pendingCalls.addPendingCall(m_packets.front().get());
}

void NetConnection::sendPacket(FAPPacket& packet, RemotingPoster* poster, bool makeSuccessor) {
  const std::vector<uint8_t> body = packet.takeRequestBody();
  if (body.empty()) return;
  player::SecurityContext* requester = m_scriptObject ? m_scriptObject->securityContext() : nullptr;
  const uintptr_t token = poster ? poster->post(packet.url(), body, requester) : 0;
  if (!token) {
    // Refused: the packet stays the head and collects the next calls.
    packet.requestRefused();
    return;
  }
  packet.setLoader(token);
  if (!makeSuccessor || headPacket() != &packet) return;
  std::unique_ptr<FAPPacket> next = packet.makeSuccessor();
  m_pendingCalls.addPendingCall(next.get());
  m_packets.insert(m_packets.begin(), std::move(next));
}

void NetConnection::sendHeadPacket(RemotingPoster* poster) {
  if (FAPPacket* head = headPacket(); head && !head->isClosed()) sendPacket(*head, poster, true);
}

void NetConnection::closeRemoting(RemotingPoster* poster) {
  // Newest first; a closing connection makes no new head packet.
  for (size_t i = 0; i < m_packets.size(); ++i) {
    FAPPacket& packet = *m_packets[i];
    if (packet.isClosed()) continue;
    sendPacket(packet, poster, false);
    packet.close();
  }
  // Closed packets without a request in flight have nothing to wait for;
  // one whose reply is being read (its handler closed the connection) goes
  // when the reading ends.
  for (size_t i = m_packets.size(); i-- > 0;) {
    FAPPacket* packet = m_packets[i].get();
    if (packet->isClosed() && packet->inFlight() == 0 && packet != m_readingPacket) removePacket(packet);
  }
}

void NetConnection::closeFromScript(RemotingPoster* poster) {
  if (m_inStatusCallback) return;
  if (m_scriptObject) {
    m_scriptObject->setUri(nullptr);
    notifyClosed();
  }
  if (survivesTransportLoss()) {
    setAbandoned(true);
    detachScriptObject();
  }
  if (m_transport) m_transport->close(1);
  closeRemoting(poster);
}

bool NetConnection::reportCallProhibited(uintptr_t token, std::string_view requester,
                                         std::string_view target) {
  const FAPPacket* packet = packetOfToken(token);
  if (!packet || !m_scriptObject) return false;
  for (int32_t id : packet->requestCallIds())
    for (ResponderRecord* record = m_responders; record; record = record->next)
      if (record->callId == id && m_scriptObject->reportCallProhibited(*record, requester, target))
        return true;
  return false;
}

FAPPacket* NetConnection::packetOfToken(uintptr_t token) const {
  if (!token) return nullptr;
  for (const std::unique_ptr<FAPPacket>& packet : m_packets)
    if (packet->loader() == token) return packet.get();
  return nullptr;
}

void NetConnection::removePacket(FAPPacket* packet) {
  m_pendingCalls.removePendingCall(packet);
  std::erase_if(m_packets, [&](const std::unique_ptr<FAPPacket>& item) { return item.get() == packet; });
}

bool NetConnection::appendCallData(uintptr_t token, const uint8_t* bytes, int32_t count) {
  FAPPacket* packet = packetOfToken(token);
  if (!packet) return false;
  packet->appendResponseData(bytes, count);
  return true;
}

bool NetConnection::finishCall(uintptr_t token) {
  FAPPacket* packet = packetOfToken(token);
  if (!packet) return false;
  m_readingPacket = packet;
  packet->processResponse();
  m_readingPacket = nullptr;
  endRequest(*packet);
  return true;
}

void NetConnection::dropCall(uintptr_t token) {
  FAPPacket* packet = packetOfToken(token);
  if (!packet) return;
  packet->requestRefused();
  endRequest(*packet);
}

// The player lets a request's token go once the request ended: its packet
// goes with it, unless it is the head that still collects calls.
void NetConnection::endRequest(FAPPacket& packet) {
  packet.setLoader(0);
  if (&packet != headPacket() || (packet.isClosed() && packet.inFlight() == 0)) removePacket(&packet);
}

RemotingClient::Delivery NetConnection::deliver(std::string_view target, const uint8_t* data, int32_t length,
                                                bool isMessage, bool mustUnderstand) {
  if (!m_scriptObject) return {};
  return m_scriptObject->deliverRemoting(*this, target, data, length, isMessage, mustUnderstand);
}

void NetConnection::reportStatus(std::string_view level, std::string_view code, std::string_view description,
                                 std::string_view details) {
  StatusEvent event{code, level, description};
  if (!details.empty()) {
    event.field = "details";
    event.fieldText = details;
  }
  sendStatus(event);
}

}  // namespace net
