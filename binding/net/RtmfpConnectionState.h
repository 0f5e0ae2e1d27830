// Whether a script connection's peer-to-peer (RTMFP) connection is up: the
// test the NetStream and NetGroup constructors make after their own check
// that the connection is connected. It follows the chain from the script
// connection to its core connection, that one's transport and the
// transport's peer-to-peer interface, and answers false at the first link
// that is missing.
//
// Invariant: the interface's state word and connected flag are written by
// the transport's thread and read here on the main thread, so both are
// atomics; nothing here takes a lock.
#pragma once

#include "net/p2p/player/RtmfpInterfaceStatus.h"

namespace net {
class NetConnection;
}

namespace velmora {

// The two words of the peer-to-peer interface that the test reads; the
// interface itself fills them.
using RtmfpInterfaceStatus = net::RtmfpInterfaceStatus;

// The links of the chain (the media-connection classes fill them). The
// transport makes its interface only when peer-to-peer work first needs it.
class NetConnectionTransportLink {
 public:
  virtual const RtmfpInterfaceStatus* rtmfpInterface() const = 0;

 protected:
  ~NetConnectionTransportLink() = default;
};

class CoreNetConnectionLink {
 public:
  virtual const NetConnectionTransportLink* transport() const = 0;

 protected:
  ~CoreNetConnectionLink() = default;
};

class ScriptNetConnectionLink {
 public:
  virtual const CoreNetConnectionLink* coreConnection() const = 0;

 protected:
  ~ScriptNetConnectionLink() = default;
};

// True when every link exists, the interface runs (state 1) and its
// connection came up.
inline bool isRtmfpConnected(const ScriptNetConnectionLink& connection) {
  const CoreNetConnectionLink* core = connection.coreConnection();
  const NetConnectionTransportLink* transport = core ? core->transport() : nullptr;
  const RtmfpInterfaceStatus* rtmfp = transport ? transport->rtmfpInterface() : nullptr;
  return rtmfp && rtmfp->state() == RtmfpInterfaceStatus::kRunning && rtmfp->connected();
}

// The same test along the shipped objects: the core connection a script
// connection has (null: none), its transport and the transport's
// peer-to-peer interface.
bool isRtmfpConnected(const net::NetConnection* connection);

}  // namespace velmora
