// What an RTMFP interface asks of the media connection and transport that
// own it: status events for scripts, the main-thread step that announces
// the addresses, the transport's queue of outgoing messages, the streams'
// state on close, and the address-changed flag.
//
// Invariant: every call comes on the network thread; the host hands work
// to the main thread itself (its status queue), never by calling scripts.
#pragma once

namespace net {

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
};

}  // namespace net
