// What the connection transport calls outside itself, as interfaces its
// owners implement: the connection that owns it (net/media/connection), the
// streams that ride on the connection, and the network paths that are not
// built yet (the HTTP tunnel, the CONNECT proxy procedure and proxy
// discovery, the peer-to-peer interface). The defaults of the paths are
// empty: a tunnel that never opens, no proxy found, a peer interface that
// refuses.
//
// Invariant: the transport calls these from its own threads only where a
// comment says so; everything else runs on the player thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/media/proxydiscovery/ProxyInfo.h"
#include "net/media/transport/MediaLockRank.h"
#include "net/p2p/player/RTMFPGroupEvent.h"
#include "net/p2p/player/RtmfpInterfaceStatus.h"

namespace net {

class RTMFPInterface;

class TCMessage;
class NetMessageChannel;
class NetConnectionTransport;

// The connect handoff word: none, a prepared connect message, or taken by
// the sending side and not yet answered.
// A copy in each library and program (hidden): a constant that some
// translation units initialize as they start (see NamedDefinitionTable).
[[gnu::visibility("hidden")]] inline TCMessage* const kConnectHandoffTaken =
    reinterpret_cast<TCMessage*>(~uintptr_t(0));

// A stream of the connection as the transport routes to it. The stream's
// own reactions (its playback buffer, frame queue and sound) are its
// business; the transport only chooses which of these it calls. Called on
// the receive thread under the connection's stream-list lock.
class TransportStream {
 public:
  virtual ~TransportStream() = default;

  virtual uint32_t streamId() const = 0;
  // The channel of a media kind (TCMessage::mediaKind).
  virtual NetMessageChannel* channelForKind(int kind) = 0;
  virtual void countMessageBytes(uint32_t length, uint8_t type) = 0;
  // Whether the stream's playback buffer has a buffer time.
  virtual bool hasBufferTime() = 0;
  // The three routes of received media; each takes the message.
  virtual void addToPlaybackBuffer(TCMessage* message) = 0;
  virtual void playAudioMessage(TCMessage* message) = 0;
  virtual void queueIncoming(TCMessage* message, bool video) = 0;
  // A user control event for this stream (stream begin, end, dry, recorded,
  // meter marks, truncations); value is valid when hasValue.
  virtual void onUserControlEvent(int32_t eventType, uint32_t value, bool hasValue) = 0;
  // The outgoing side, asked by the stream's channels while they are
  // pulled: whether messages still carrying stream id 0 may go, and
  // whether the stream throws its outgoing data away.
  virtual bool mayTakeStreamZeroMessages() { return false; }
  virtual bool discardsOutgoing() { return false; }
  // The script object of a serverless connection died: the stream stops
  // playing its local file. Player thread.
  virtual void reset() {}
  // For the player's wake-up: whether the stream is paused, and when its
  // next message is due (4294967295.0: never). Player thread.
  virtual bool paused() { return false; }
  virtual double nextMessageDue() { return 4294967295.0; }
  // The stream's own per-tick playback work (a file it plays, due data,
  // its sound); player thread, outside every lock.
  virtual void servicePlayback() {}
  // What the peer-to-peer interface's thread reads of the stream, under
  // the stream-list lock: the peer ID or group specifier it plays from
  // (empty: none; it then answers the peer it serves, or goes through the
  // server) and the script's reliability choices for its data and video.
  virtual std::string peerTarget() { return {}; }
  virtual bool peerDataReliable() { return true; }
  virtual bool peerVideoReliable() { return true; }

  TransportStream* nextStream = nullptr;  // link of the connection's list
};

// The connection as its transport and channels see it.
class TransportConnection {
 public:
  virtual ~TransportConnection() = default;

  // The connect handoff: the sending side takes the
  // prepared connect message once (the slot then reads
  // kConnectHandoffTaken until the answer path stores null).
  virtual TCMessage* takeConnectHandoff() = 0;
  // Any thread; wakes the transport.
  virtual void setConnectHandoff(TCMessage* message) = 0;
  // The connection's channel, and its streams under the stream-list lock.
  virtual NetMessageChannel& connectionChannel() = 0;
  virtual RankedSection& streamListLock() = 0;
  virtual TransportStream* findStream(uint32_t streamId) = 0;
  // A status code text for the player thread (send thread).
  virtual void postStatusCode(std::string_view code) = 0;
  virtual bool survivesTransportLoss() const = 0;
  // The milliseconds that stamp the connection's commands.
  virtual uint32_t streamTime() const { return 0; }
  // The connection's object encoding (above 2: AMF3 commands).
  virtual int32_t objectEncoding() { return 0; }
  // The peer-to-peer interface has work for the player thread (a status
  // record that the player thread answers with PeerInterface::
  // doPendingWork). Any thread.
  virtual void queuePeerWork() {}
  // A status event of the connection from the peer-to-peer interface, in
  // the connection's status queue (a "Connect.Success" marks it connected
  // before the script hears it); this base posts the code. Any thread.
  virtual void queueConnectionStatus(std::string_view code, std::string_view level) {
    (void)level;
    postStatusCode(code);
  }
  // A peer-to-peer group event for the status queue. Any thread.
  virtual void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) { (void)event; }
};

// The transport options read from the connection's script object before
// connecting (TransportOptionReader.h).
struct TransportOptions {
  int32_t proxyType = 0;                   // 0 none, 1 HTTP, 2 CONNECT, 3 best
  std::optional<std::string> contentType;  // of the tunnel's requests; none: its own
  bool combinePackets = false;
  int32_t discoveryPort = 67;
  std::string uri;
  int32_t discoveryZone = -1;  // discovery runs only when given
  bool discoveryOnly = false;
  int32_t discoveryWait = 100;

  bool connectAllowed() const { return proxyType == 2 || proxyType == 3; }
};

// The path of the RTMP tunnel over HTTP (RtmptTunnel.h is the one over the
// HTTP post stream); the default never opens.
class TunnelPath {
 public:
  virtual ~TunnelPath() = default;
  // The transport that owns the path, told once when it is made; the path
  // asks it for idle polls (NetConnectionTransport::requestPoll).
  virtual void attach(NetConnectionTransport& transport) { (void)transport; }
  // The connection's options, before its send thread starts (the content
  // type of the requests, whether they go through the HTTP proxy).
  virtual void configure(const TransportOptions& options) { (void)options; }
  // Send thread.
  virtual bool open(const char* host, int32_t port, bool secure) {
    (void)host;
    (void)port;
    (void)secure;
    return false;
  }
  virtual int32_t send(const uint8_t* bytes, int32_t length) {
    (void)bytes;
    (void)length;
    return -1;
  }
  // Receive thread: bytes read, 0 for none yet, -1 for the end.
  virtual int32_t receive(uint8_t* buffer, int32_t capacity) {
    (void)buffer;
    (void)capacity;
    return -1;
  }
  // An idle poll when nothing is outstanding; false when one was due and
  // could not be posted.
  virtual bool sendIdle() { return false; }
  virtual void stop() {}
  virtual void close() {}
};

// The proxy side of the connect job; the default finds no proxy
// (HttpConnectProxy.h is the CONNECT procedure over the system's settings).
class ProxyPaths {
 public:
  virtual ~ProxyPaths() = default;
  // Leads the transport's socket to host:port through the system's HTTP
  // proxy with CONNECT; true on the proxy's 200. Send thread.
  virtual bool connectThroughHttpProxy(NetConnectionTransport& transport, const char* host, int32_t port,
                                       bool forTls) {
    (void)transport;
    (void)host;
    (void)port;
    (void)forTls;
    return false;
  }
  // Proxy auto-discovery with the options' port, uri, zone and wait; true
  // with a proxy found. The wait ends early once the transport closes.
  // Send thread.
  virtual bool discoverProxy(NetConnectionTransport& transport, const TransportOptions& options,
                             ProxyInfo* found) {
    (void)transport;
    (void)options;
    (void)found;
    return false;
  }
};

// The peer-to-peer interface of an rtmfp connection. This base refuses
// every connect, so it never reaches its connected state; RtmfpPeer.h is
// the one that connects.
class PeerInterface {
 public:
  // The texts scripts read of the connection (64 hexadecimal digits each,
  // or empty).
  enum class PeerText { kNearId, kFarId, kNearNonce, kFarNonce };
  // A flow a peer opened to a stream of this side that no stream has taken
  // yet: the stream id the peer named, and the interface's own word.
  struct IncomingPeer {
    uint32_t streamId = 0;
    void* flow = nullptr;
  };

  virtual ~PeerInterface() = default;
  // The connection and the transport it serves, once, when the transport
  // is made.
  virtual void attach(TransportConnection* connection, NetConnectionTransport* transport) {
    (void)connection;
    (void)transport;
  }
  // Send thread; false is a refusal.
  virtual bool connect(const char* host, int32_t port, const std::string& uri) {
    (void)host;
    (void)port;
    (void)uri;
    return false;
  }
  // Send thread, after a connect that succeeded: the interface's network
  // loop until the connection is shut down; -1 when it failed.
  virtual int32_t run() { return 0; }
  virtual bool connected() { return false; }
  // The state words scripts' streams and groups test; null when none.
  virtual const RtmfpInterfaceStatus* rtmfpStatus() const { return nullptr; }
  // The RTMFP interface of an "rtmfp:" connection's peer, or null.
  virtual RTMFPInterface* rtmfpInterface() const { return nullptr; }
  // The device's addresses changed. Player thread.
  virtual void addressesChanged() {}
  virtual void wake() {}
  virtual void close() {}
  // Player thread: the server accepted the connect command.
  virtual void completeConnection() {}
  // Player thread: the work the interface asked for (queuePeerWork).
  virtual void doPendingWork() {}
  virtual std::string peerText(PeerText which) {
    (void)which;
    return {};
  }
  // Player thread: a stream's far peer ID (its target, or the peer it
  // serves) and the nonces of its session; false while the interface
  // knows no flow of the stream (kNearId is not a stream's).
  virtual bool streamPeerText(uint32_t streamId, PeerText which, std::string& out) {
    (void)streamId;
    (void)which;
    (void)out;
    return false;
  }
  // Player thread: the oldest incoming peer, taken off the list; false
  // when none waits.
  virtual bool takeIncomingPeer(IncomingPeer& out) {
    (void)out;
    return false;
  }
  // Player thread: the stream that serves the peer from now on, or null to
  // refuse the peer (its flow closes). The stream keeps its own id, which
  // is the one the connection routes the peer's messages by.
  virtual void answerIncomingPeer(const IncomingPeer& peer, TransportStream* stream) {
    (void)peer;
    (void)stream;
  }
  // Player thread: how many peers the connection's streams serve now (the
  // streams that claimed a peer's flow and still have one).
  virtual int32_t servedPeerCount() { return 0; }
  // Player thread: the stream of the id leaves the connection; its flows
  // close soon after (this never waits for the interface).
  virtual void closeStream(uint32_t streamId) { (void)streamId; }
};

}  // namespace net
