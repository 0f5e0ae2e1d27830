// NetConnectionTransport: the network side of one media connection. A send
// thread runs the connect job (the attempts of the fall-back table), then
// the paced send loop over the chunk writer; a receive thread reads blocks
// of at most 4,096 bytes, parses them in place with the chunk reader and
// routes every message by stream id and type. The player thread only
// queues messages (through the channels), wakes the transport and reads
// results; neither thread enters the heap or runs script.
//
// Locks, in rank order (MediaLockRank.h): `receiveLock` (dispatch against
// the connection's teardown), the connection's stream list, the writer's
// own lock, a channel's, `lock` (the close reason, the pending messages and
// the owner pointer), the connection's handoff.
//
// Invariants: `closed` holds the first nonzero close reason for good; the
// transport is destroyed only once both threads have stopped (the closing
// list keeps it until then); the pending messages of unknown streams stay
// within kPendingBytesLimit, the oldest dropped first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/media/rtmp/TCChunkReader.h"
#include "net/media/rtmp/TCChunkWriter.h"
#include "net/media/transport/MediaLockRank.h"
#include "net/media/transport/TransportSeams.h"
#include "platform/sockets/ZVSSLSocket.h"
#include "platform/threads/PlatformThread.h"

namespace net {

class NetworkDetector;

// What the transport is built on; the defaults are the real ones (the
// monotonic timer, a plain ZVSSLSocket) and the empty paths.
struct TransportEnvironment {
  TCChunkClockFunction clock = nullptr;
  void* clockContext = nullptr;
  std::unique_ptr<ZVSSLSocket> socket;
  TunnelPath* tunnel = nullptr;              // not owned; null: ownedTunnel, else one that never opens
  std::unique_ptr<TunnelPath> ownedTunnel;   // the transport's own (RtmptTunnel.h)
  ProxyPaths* proxies = nullptr;             // not owned; null: no proxy is ever found
  PeerInterface* peer = nullptr;             // not owned; null: ownedPeer, else one that refuses
  std::unique_ptr<PeerInterface> ownedPeer;  // the transport's own (RtmfpPeer.h)
};

class NetConnectionTransport {
 public:
  enum Kind : int32_t { kKindRtmp = 1, kKindRemoting = 2, kKindRtmpt = 3, kKindRtmps = 4, kKindRtmfp = 7 };
  enum PathKind : int32_t {
    kPathDirect = 0,
    kPathHttpTunnel = 1,
    kPathHttpsTunnel = 2,
    kPathConnectProxy = 3
  };

  static constexpr int32_t kReceiveBufferSize = 4096;
  static constexpr int32_t kSendBufferSize = 8192;
  static constexpr int32_t kSocketSendCapacity = 4096;
  static constexpr int32_t kTunnelSendCapacity = 8192;
  static constexpr uint32_t kBurstMilliseconds = 50;
  static constexpr int64_t kPendingBytesLimit = 4 * 1024 * 1024;
  static constexpr int32_t kStatisticsSlots = 4;

  explicit NetConnectionTransport(TransportConnection* connection, TransportEnvironment environment = {});
  // Joins the threads; the closing list destroys a transport only after
  // both have stopped, so the join returns at once.
  ~NetConnectionTransport();
  NetConnectionTransport(const NetConnectionTransport&) = delete;
  NetConnectionTransport& operator=(const NetConnectionTransport&) = delete;

  // Starts the send thread with the connect job; true. A port of -1 takes
  // the kind's own. Failures are reported later through `closedReason`.
  bool open(const std::string& host, int32_t port, int32_t kind, const TransportOptions& options);
  // Stores the reason unless one is there, shuts the path down so a
  // blocked read returns (a tunnel: asks its reads to end; the send thread
  // closes its session), and wakes the send loop. Any thread; it never
  // waits on the network.
  int32_t close(int32_t reason);
  bool isTransportOpen();
  int32_t closedReason();
  bool threadsStopped() const { return !m_sendRunning && !m_receiveRunning; }
  bool receiveThreadRunning() const { return m_receiveRunning; }
  const char* protocolName();
  // Wakes the send loop. Any thread.
  void wake();
  // The connection goes: nothing more is dispatched to it or asked of it.
  // Called with receiveLock held.
  void detachConnection();

  // The two connect commands the connection prepared (owned from now on):
  // for a connection through a discovered proxy, and for any other.
  void setConnectCommands(TCMessage* viaProxy, TCMessage* direct);
  // On success: hands the command of the path taken to the connection and
  // deletes the other.
  void handOverConnectCommand();

  // The first pending message of the stream id, unlinked; null when none.
  TCMessage* takePendingForStream(uint32_t streamId);
  int64_t pendingBytes();

  // The reader's event function: handshake and flow-control events go to
  // the writer (a refusal closes the transport), user control messages are
  // answered or handed to their stream. Receive thread.
  static bool onReaderEvent(void* context, int32_t code, void* argument, uint32_t value);

  // One pass of the send loop: the budget from the time since the last
  // flush, then chunks into the send buffer and flushes until it is used
  // up. Answers the wait before the next pass: 0 none, 50 ms, or
  // platform::kWaitForever (until woken). Send thread, or a test.
  int32_t sendPass();
  // What the receive loop does with a block read: parse it in place and
  // dispatch every complete message. False once the loop is to stop.
  // Receive thread, or a test with bytes of its own.
  bool receiveBytes(const uint8_t* bytes, int32_t count);
  // A message the peer-to-peer interface received, routed as one the
  // receive loop read. The interface's thread.
  void deliverPeerMessage(TCMessage* message);
  PeerInterface& peer() { return *m_peer; }

  struct Statistics {
    uint32_t messages[kStatisticsSlots][2][3] = {};
    uint64_t bytes[kStatisticsSlots][2][3] = {};
    int32_t slot = 0;
  };
  // direction 0 received, 1 sent; class 1 audio, 2 video, 0 the rest.
  void countMessage(int32_t direction, const TCMessage& message);
  Statistics statistics();

  TCChunkWriter& writer() { return m_writer; }
  TCChunkReader& reader() { return m_reader; }
  RankedSection& receiveLock() { return m_receiveLock; }
  ZVSSLSocket& socket() { return *m_socket; }
  int32_t pathKind() const { return m_pathKind; }
  bool secure() const { return m_secure; }
  int32_t sendCapacity() const { return m_sendCapacity; }
  const TransportOptions& options() const { return m_options; }
  // The transport's millisecond clock (the writer's).
  uint32_t clockMilliseconds() const { return now(); }
  // The proxy a connection through discovery went through; false for any
  // other path.
  bool discoveredProxy(ProxyInfo& out);
  // The device's network changed (player thread): the connection is told
  // ("NetConnection.Connect.NetworkChange"); an open, untunnelled transport
  // then hands the news to a connected peer interface, keeps a loopback or
  // link-local local address, and closes (reason 1) when the detector no
  // longer counts its local address among the device's.
  void onNetworkChange(NetworkDetector& detector);
  // Appends a non-empty status code text to the connection's posted codes,
  // delivered on the player thread as a status event. Any thread.
  void postTransportStatus(std::string_view text);
  // The tunnel asks for an idle poll: the send loop posts one on its next
  // pass. Any thread.
  void requestPoll();
  // Test hook: whether a wake is pending, consuming it.
  bool consumeWake();

 private:
  struct ConnectJob {
    std::string host;
    int32_t port;
    int32_t kind;
  };

  void runConnectJob(ConnectJob job);
  bool connectWithFallback(const std::string& host, int32_t port, int32_t urlPort, int32_t kind,
                           bool tunnelFallback);
  bool tryConnect(const std::string& host, int32_t port, int32_t kind, bool tlsSocket, bool viaConnect);
  void sendLoop();
  // The tunnel's session ends once the receive thread has left it. Send
  // thread, as its last step.
  void closeTunnel();
  void receiveLoop();
  bool dispatchBlock(int32_t count);
  void dispatchReceived();
  void route(TCMessage* message);
  void appendPending(TCMessage* message);
  void onUserControl(const TCMessage& message);
  bool flushSendBuffer();
  int32_t writeToChannel(const uint8_t* bytes, int32_t length);
  int32_t readFromChannel(uint8_t* buffer, int32_t length);
  bool tunnelled() const { return m_pathKind == kPathHttpTunnel || m_pathKind == kPathHttpsTunnel; }
  uint32_t now() const { return chunkClockNow(m_clock, m_clockContext); }

  static int32_t bufferRead(void* context, uint8_t* buffer, int32_t length, int32_t* moreFlag);
  static int32_t bufferWrite(void* context, const uint8_t* bytes, int32_t length);

  TCChunkClockFunction m_clock;
  void* m_clockContext;
  std::unique_ptr<ZVSSLSocket> m_socket;
  TunnelPath m_absentTunnel;
  std::unique_ptr<TunnelPath> m_ownedTunnel;
  ProxyPaths m_noProxies;
  PeerInterface m_refusingPeer;
  std::unique_ptr<PeerInterface> m_ownedPeer;
  TunnelPath* m_tunnel;
  ProxyPaths* m_proxies;
  PeerInterface* m_peer;

  RankedSection m_lock{kRankTransport};
  TransportConnection* m_connection;       // under m_lock; null once detached
  int32_t m_closed = 0;                    // under m_lock
  TCMessage* m_pending = nullptr;          // under m_lock
  int64_t m_pendingBytes = 0;              // under m_lock
  bool m_hasDiscoveredProxy = false;       // under m_lock
  ProxyInfo m_discoveredProxy;             // under m_lock
  TCMessage* m_connectViaProxy = nullptr;  // under m_lock
  TCMessage* m_connectDirect = nullptr;    // under m_lock

  RankedSection m_stateLock{kRankTunnelState};
  bool m_pollRequested = false;  // under m_stateLock

  RankedSection m_receiveLock{kRankReceive};
  uint64_t m_arrivals = 0;  // under m_receiveLock: the last routed message's mark
  TCChunkReader m_reader;
  TCChunkWriter m_writer;
  platform::PlatformEvent m_wakeEvent;

  TransportOptions m_options;  // set by open before the send thread starts
  std::atomic<int32_t> m_pathKind{kPathDirect};
  std::atomic<bool> m_secure{false};
  std::atomic<bool> m_yieldRequested{false};

  uint8_t m_receiveBuffer[kReceiveBufferSize];
  int32_t m_receivePosition = 0;
  int32_t m_receiveFill = 0;
  uint8_t m_sendBuffer[kSendBufferSize];
  int32_t m_sendFill = 0;
  int32_t m_sendCapacity = kSocketSendCapacity;
  uint32_t m_lastSendTime;
  int64_t m_carriedAllowance = 0;

  RankedSection m_statisticsLock{kRankTunnelState};
  Statistics m_statistics;  // under m_statisticsLock

  std::atomic<bool> m_sendRunning{false};
  std::atomic<bool> m_receiveRunning{false};
  std::thread m_sendThread;
  std::thread m_receiveThread;  // started by the send thread
};

// The status text of a TLS status code, empty for success and for codes
// that report nothing.
std::string_view tlsStatusText(int32_t code);

// The player's transports that are closed but whose threads still run.
// Player thread only.
class ClosingTransportList {
 public:
  ClosingTransportList() = default;
  ~ClosingTransportList() { reapClosingTransports(true); }
  ClosingTransportList(const ClosingTransportList&) = delete;
  ClosingTransportList& operator=(const ClosingTransportList&) = delete;

  // Closes the transport (reason 1) and keeps it until its threads stop.
  void closeAndKeepTransport(std::unique_ptr<NetConnectionTransport> transport);
  // Destroys the transports whose threads have stopped and closes the
  // others again; with wait, wakes them and repeats until none is left.
  void reapClosingTransports(bool wait);
  size_t size() const { return m_transports.size(); }

 private:
  std::vector<std::unique_ptr<NetConnectionTransport>> m_transports;
};

}  // namespace net
