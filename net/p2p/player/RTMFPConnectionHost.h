// What an RTMFP interface asks of the media connection and transport that
// own it: status events for scripts, the main-thread step that announces
// the addresses, the transport's queue of outgoing messages, the streams'
// state on close, and the address-changed flag.
//
// Invariant: every call comes on the network thread; the host hands work
// to the main thread itself (its status queue), never by calling scripts.
#pragma once

#include <cstdint>
#include <memory>

#include "net/p2p/player/RTMFPGroupEvent.h"

namespace RTMFP {
class RecvFlow;
}

namespace net {

class TCMessage;
struct RTMFPBinding;
struct RTMFPStreamRecord;

class RTMFPConnectionHost {
 public:
  virtual ~RTMFPConnectionHost() = default;

  // A status event (code and level) on the connection's status queue.
  virtual void queueStatusEvent(const char* code, const char* level) = 0;
  // Asks the main thread to send "setPeerInfo" (the connection's status
  // record of kind 11).
  virtual void queueSendPeerInfo() {}
  // Sends one queued outgoing message over RTMFP; whether one was sent.
  virtual bool sendQueuedMessage() { return false; }
  // The connection closes: its streams drop their flow synchronisation and
  // the flows no stream claimed go.
  virtual void releaseStreamFlows() {}
  // The device's addresses changed, so the connection announces them again.
  virtual void setAddressChanged() {}
  // A message from a flow, for the connection or the binding's stream; the
  // host owns it (by default it is dropped).
  virtual void deliverMessage(TCMessage* message, RTMFPBinding* binding, RTMFP::RecvFlow* flow);
  // A flow a peer opened to a stream nobody asked for yet (accepted, held,
  // with the adapter's reference); the host keeps the one reference given
  // until a stream claims the flow (`RTMFPFlowSet::claimIncomingFlow`). By
  // default nobody wants it: the flow is closed and both references go.
  virtual void queueIncomingFlow(uint32_t streamId, RTMFP::RecvFlow* flow);
  // The connection's stream of that id, or null.
  virtual RTMFPStreamRecord* findStream(uint32_t streamId) {
    (void)streamId;
    return nullptr;
  }
  // The same, made on first use for a stream of the connection that has
  // none yet (a group stream's operations may come before its first
  // message).
  virtual RTMFPStreamRecord* streamRecordFor(uint32_t streamId) { return findStream(streamId); }
  // Main thread: a command for the server, sent on the connection with the
  // current stream time; the host owns it (by default it is dropped).
  virtual void sendCommand(TCMessage* message);
  // The server closed the control channel.
  virtual void setConnectionLost() {}
  // A stream that served a peer lost its last flow.
  virtual void streamClosed(RTMFPStreamRecord* stream) { (void)stream; }
  // A group event for the connection's status queue (by default dropped).
  virtual void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) { (void)event; }
};

}  // namespace net
