// The native half of plumo.net.NetConnection. The script object is a bridge
// (AvmBridgeObject) over a classic NetConnection peer (classic native id
// 2100): the compiled members reach the peer by command number through
// invoke, the getters read the peer's variables and natives, and connect
// hands the command to the peer's script connect (method 300) together with
// this object as the connection's script side, so the connection's status
// events become "netStatus" events, the server's calls go to `client` and
// the answers to calls reach their script Responder.
//
// Invariants: every refusal is thrown before anything reaches the peer. The
// object is the peer's script side only while it lives: it leaves in its
// destructor, so the connection never calls into a collected object, and
// what it raises after that is dropped. Script errors of client methods and responders are
// reported, never thrown into the connection.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"
#include "classic/natives/ConnectionNatives.h"
#include "net/media/transport/TransportSeams.h"

namespace velmora {

class ArrayObject;

class NetConnectionClass final : public PlayerClassClosure {
 public:
  explicit NetConnectionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  uint32_t defaultObjectEncoding() const { return m_defaultObjectEncoding; }
  // 0 or 3, else ArgumentError #2008 naming "defaultObjectEncoding".
  void setDefaultObjectEncoding(uint32_t version);

 private:
  uint32_t m_defaultObjectEncoding = 3;
};

class NetConnectionObject final : public AvmBridgeObject, public classic::ConnectionScriptSide {
 public:
  static constexpr int32_t kClassicNativeId = 2100;
  // The peer's defaults the getters answer when it holds nothing else.
  static constexpr uint32_t kDefaultMaxPeerConnections = 8;

  NetConnectionObject(VTable* ivtable, ScriptObject* prototype);
  ~NetConnectionObject() override;

  // See the class comment; the refusals in order: #2157 for "asfunction:",
  // #2004 for a URL no connection takes (the bare "rtmfp:" excepted), the
  // URL classification's refusal, #2158 without a peer, then IOError #2132
  // (connect inside a status handler) or #2129 (the connect failed).
  void connect(String* command, const Atom* rest, uint32_t count);
  AotBool connected();
  String* uri();
  Atom client() const;
  void setClient(Atom value);
  void setObjectEncoding(uint32_t version);
  String* proxyType();
  void setProxyType(String* value);
  uint32_t maxPeerConnections();
  void setMaxPeerConnections(uint32_t value);
  AotBool usingTLS();
  String* connectedProxyType();
  String* protocol();
  String* nearID();
  String* farID();
  String* nearNonce();
  String* farNonce();
  ArrayObject* unconnectedPeerStreams();
  Atom invoke(uint32_t index, const Atom* args, uint32_t count);
  Atom invokeWithArgsArray(uint32_t index, ArrayObject* args);

  // The peer's "isConnected", false without a peer (the streams' test).
  bool peerConnected();
  // The core connection behind the peer; null before its first connect.
  net::NetConnection* coreConnection() const;

  // The server's calls go to `client`; a "close" (any letter case) that the
  // client does not take closes the connection itself.
  bool callScriptMethod(const char* methodName, const classic::ScriptAtom* args, int32_t count,
                        ScriptObject* receiver, classic::ScriptAtom* result) override;

  // --- classic::ConnectionScriptSide ---
  bool deliverStatus(const classic::ScriptAtom& info) override;
  bool callMethod(const char* name, const classic::ScriptAtom* args, int32_t count,
                  classic::ScriptAtom* result) override;
  bool deliverResponse(const classic::ScriptAtom& responder, bool isResult,
                       const classic::ScriptAtom& value) override;
  // A script Responder's call refused across domains: a "securityError"
  // event (#2048 naming the requester and the target) on this object.
  bool reportCallProhibited(const classic::ScriptAtom& responder, const char* requester,
                            const char* target) override;
  // A peer opened a flow to a stream of this side: a new NetStream of this
  // connection (constructed with "connectToJXM", so it names no peer and
  // answers the one it is given) with an id of its own, listed among the
  // unconnected peer streams until a publisher takes it; null when the
  // construction threw or made no core stream.
  net::TransportStream* makeIncomingPeerStream() override;
  uint32_t objectEncoding() override { return m_objectEncoding; }

  // The unconnected peer streams: the stream object joins the list, or
  // leaves it (its first entry).
  void joinUnconnectedPeerStreams(Atom stream);
  void leaveUnconnectedPeerStreams(Atom stream);

 private:
  // Error #2158 without a peer.
  void requirePeer();
  // ArgumentError #2126 unless connected (#2158 without a peer).
  void requireConnected();
  // Peer native n with no arguments, as text (null when it gives none).
  String* peerText(uint32_t index);
  // The peer-to-peer interface's text; null without a transport.
  String* peerIdentityText(net::PeerInterface::PeerText which);
  bool peerVariable(const char* name, classic::ScriptAtom& out);

  Atom m_client = kNullObjectAtom;                  // counted; null: this object
  Atom m_unconnectedPeerStreams = kNullObjectAtom;  // counted Array
  uint32_t m_objectEncoding = 3;
};

// Whether a core connection's peer-to-peer side is up: it has an interface
// that runs (what streams and groups on it need).
bool peerToPeerReady(const net::NetConnection* connection);

}  // namespace velmora
