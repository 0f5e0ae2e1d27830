// The native half of plumo.net.NetStream. The script object is a bridge
// (AvmBridgeObject) over a classic NetStream peer (classic native id
// 2101): its construction (method 203) makes the core stream, a
// NetStreamPlus that reports to this object (net::StreamScriptPeer), so the
// stream's statuses become "netStatus" events and its data messages and
// the server's calls go to `client`. The compiled members send their
// commands through invoke; play, play2 and preloadEmbeddedData build the
// named call (command 202) here; the getters read the core stream.
//
// Invariants: every refusal is thrown before anything reaches the peer.
// The object and its core stream forget each other before either goes
// (nativeStreamGone, NetStreamPlus::forgetScriptPeer), and the object's
// destruction destroys the stream through its peer: no call ever crosses
// to a side that is gone. Script errors of client methods are reported as
// "asyncError" events, never thrown into the stream.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"
#include "net/media/stream/NetStream.h"

namespace velmora {

class ArrayObject;
class NetConnectionObject;

class NetStreamClass final : public PlayerClassClosure {
 public:
  explicit NetStreamClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class NetStreamObject final : public AvmBridgeObject, public net::StreamScriptPeer {
 public:
  static constexpr int32_t kClassicNativeId = 2101;

  NetStreamObject(VTable* ivtable, ScriptObject* prototype);
  ~NetStreamObject() override;

  // ---- natives, in the native forms of their declarations ----
  // #2007 for a null connection, #2126 for one not connected, #2129 for a
  // peer id the connection does not take; then the peer and the core
  // stream are made.
  void ctor(ScriptObject* connection, String* peerID);
  void onResult(int32_t streamId);
  // #2001 without arguments, #2154 without a stream, #2157 and the URL
  // check's refusal on a serverless connection; then "play" goes out.
  void play(const Atom* args, uint32_t count);
  void play2(ScriptObject* param);
  void preloadEmbeddedData(ScriptObject* param);
  ScriptObject* info();
  ScriptObject* multicastInfo();
  Atom invoke(uint32_t index, const Atom* args, uint32_t count);
  Atom invokeWithArgsArray(uint32_t index, ArrayObject* args);
  ScriptObject* soundTransform();
  void setSoundTransform(ScriptObject* transform);
  AotBool checkPolicyFile();
  void setCheckPolicyFile(AotBool state);
  Atom client() const;
  void setClient(Atom value);
  uint32_t objectEncodingOfConnection();
  AotBool dataReliable();
  void setDataReliable(AotBool value);
  AotBool videoReliable();
  void setVideoReliable(AotBool value);
  AotBool audioReliable();
  void setAudioReliable(AotBool value);
  AotBool audioSampleAccess();
  void setAudioSampleAccess(AotBool value);
  AotBool videoSampleAccess();
  void setVideoSampleAccess(AotBool value);
  void appendBytes(ScriptObject* bytes);
  void appendBytesAction(String* action);
  String* farID();
  String* nearNonce();
  String* farNonce();
  ArrayObject* peerStreams();
  // The six multicast accessors by selector (MulticastParameter).
  double multicastPushNeighborLimit() { return multicastParameter(kPushNeighborLimit); }
  void setMulticastPushNeighborLimit(double value) { setMulticastParameter(kPushNeighborLimit, value); }
  double multicastWindowDuration() { return multicastParameter(kWindowDuration); }
  void setMulticastWindowDuration(double value) { setMulticastParameter(kWindowDuration, value); }
  double multicastRelayMarginDuration() { return multicastParameter(kRelayMarginDuration); }
  void setMulticastRelayMarginDuration(double value) { setMulticastParameter(kRelayMarginDuration, value); }
  double multicastAvailabilityUpdatePeriod() { return multicastParameter(kAvailabilityUpdatePeriod); }
  void setMulticastAvailabilityUpdatePeriod(double value) {
    setMulticastParameter(kAvailabilityUpdatePeriod, value);
  }
  double multicastFetchPeriod() { return multicastParameter(kFetchPeriod); }
  void setMulticastFetchPeriod(double value) { setMulticastParameter(kFetchPeriod, value); }
  AotBool multicastAvailabilitySendToAll() { return multicastParameter(kAvailabilitySendToAll) != 0.0; }
  void setMulticastAvailabilitySendToAll(AotBool value) {
    setMulticastParameter(kAvailabilitySendToAll, value ? 1.0 : 0.0);
  }

  // ---- the lookups the natives share ----
  enum MulticastParameter : int32_t {
    kPushNeighborLimit = 0,
    kWindowDuration = 1,
    kRelayMarginDuration = 2,
    kAvailabilityUpdatePeriod = 3,
    kFetchPeriod = 4,
    kAvailabilitySendToAll = 5,
  };
  // The script NetConnection of the native stream's core connection:
  // Error #2154 without a classic peer; null without a native stream, a
  // core connection or a script side of it.
  NetConnectionObject* connectionObject();
  // ArgumentError #2126 unless connectionObject is connected; then the
  // parameter from the connection's peer-to-peer interface when it runs,
  // else 0.
  double multicastParameter(MulticastParameter selector);
  void setMulticastParameter(MulticastParameter selector, double value);

  // The client takes the callbacks addressed to the stream object itself.
  bool callScriptMethod(const char* methodName, const classic::ScriptAtom* args, int32_t count,
                        ScriptObject* receiver, classic::ScriptAtom* result) override;

  // --- net::StreamScriptPeer ---
  int32_t objectEncoding() override { return int32_t(objectEncodingOfConnection()); }
  void deliverStatus(const net::StatusEvent& event) override;
  void onSeekPoint(double seconds, double position) override;
  std::unique_ptr<net::CommandValues> createOnPlayStatusCompleteObject() override;
  net::NetStream* nativeStream() override { return m_nativeStream; }
  void nativeStreamGone() override { m_nativeStream = nullptr; }
  std::unique_ptr<net::CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                                   int32_t maxValues) override;
  void deliverStatusInfo(const net::CommandValues& values, int32_t index) override;
  bool invokeCommandHandler(std::string_view name, const net::CommandValues& values, int32_t first,
                            net::TCBuffer* answer) override;
  player::SecurityContext* securityContext() override { return creationSecurityContext(); }
  // The client's "onPeerConnect" (the stream's own method when the client
  // is the stream) with the subscriber's object.
  PeerConnectAnswer askPeerConnect(net::NetStream& subscriber) override;
  // The subscribers of a stream published to peers, in m_peerStreams; the
  // object in its connection's unconnected peer streams.
  int32_t peerStreamCount() override;
  net::StreamScriptPeer* peerStreamAt(int32_t index) override;
  void removePeerStreamAt(int32_t index) override;
  void appendPeerStream(net::StreamScriptPeer* subscriber) override;
  void joinUnconnectedPeerStreams() override;
  void leaveUnconnectedPeerStreams() override;

 private:
  // Error #2154 without a classic peer or its core stream.
  net::NetStream& requireStream();
  // The connection object, which must be connected (#2126).
  NetConnectionObject& connectedConnection();
  // The named call (command 202) of the stream: this stream, the name, no
  // responder, then the values (at most kMostNamedCallValues); with last,
  // that classic value ends it.
  static constexpr int32_t kMostNamedCallValues = 4;
  void sendNamedCall(const char* name, const Atom* values, int32_t count,
                     const classic::ScriptAtom* last = nullptr);
  // A name played on a serverless connection: #2157 for "asfunction:",
  // else the player's URL check for the method "NetStream.play".
  void checkLocalName(String* name);
  // The flag of a sample-access accessor: #2126 unless connected, #2154
  // unless a subscriber to a peer over a peer-to-peer link that is up.
  bool& sampleAccessFlag(bool audio);
  String* peerText(uint32_t index);

  net::NetStream* m_nativeStream = nullptr;  // not owned; see the invariants
  Atom m_client = kNullObjectAtom;           // counted; null: this object
  Atom m_peerStreams = kNullObjectAtom;      // counted Array
};

}  // namespace velmora
