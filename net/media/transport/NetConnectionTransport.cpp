// The transport's connect job with its fall-back table, the paced send
// loop, the receive loop with its dispatch, the reader's events and the
// closing list. The send thread owns the send buffer, the receive thread
// the receive buffer; what both reach is under the locks the header names.
#include "net/media/transport/NetConnectionTransport.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "net/media/transport/NetMessageChannel.h"
#include "platform/sockets/IpAddress.h"
#include "platform/sockets/NetworkDetector.h"

namespace net {

namespace {

// Gives -1 for a kind it does not list. runConnectJob asks only when the URL named no port, so an
// explicit port never comes here.
int32_t defaultPort(int32_t kind) {
  switch (kind) {
    case NetConnectionTransport::kKindRtmp:
    case NetConnectionTransport::kKindRtmfp:
      return 1935;
    case NetConnectionTransport::kKindRtmpt:
      return 80;
    case NetConnectionTransport::kKindRtmps:
      return 443;
    default:
      return -1;
  }
}

// The result is the last index of the statistics arrays: 1 for audio, 2 for video, 0 for all else,
// data messages included.
int32_t messageClass(uint8_t type) {
  if (type == kMessageAudio || type == kMessageAudioFlagged) return 1;
  if (type == kMessageVideo || type == kMessageVideoFlagged) return 2;
  return 0;
}

bool isLocalHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host == "localhost" || host == "127.0.0.1";
}

// The user control events that name a stream.
bool isStreamEvent(int32_t eventType) {
  switch (eventType) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 31:
    case 32:
    case 33:
    case 43:
    case 44:
    case 45:
      return true;
    default:
      return false;
  }
}

constexpr int32_t kUserControlPingRequest = 6;
constexpr int32_t kUserControlPingResponse = 7;
constexpr int32_t kUserControlNothing = 33;
constexpr int32_t kUserControlTruncateKeeping = 44;

}  // namespace

// A code without an entry gives an empty view, which postTransportStatus drops, so such a failure
// reaches the connection without a status text.
std::string_view tlsStatusText(int32_t code) {
  switch (code) {
    case 1:
      return "NetConnection.Connect.CertificateAPIError";
    case kTlsCertificateExpired:
      return "NetConnection.Connect.CertificateExpired";
    case kTlsCertificateInvalid:
      return "NetConnection.Connect.CertificateInvalid";
    case kTlsPrincipalMismatch:
      return "NetConnection.Connect.CertificatePrincipalMismatch";
    case kTlsCertificateRevoked:
      return "NetConnection.Connect.CertificateRevoked";
    case kTlsUntrustedSigner:
      return "NetConnection.Connect.CertificateUntrustedSigner";
    case kTlsHandshakeFailed:
      return "NetConnection.Connect.SSLHandshakeFailed";
    case 9:
      return "NetConnection.Connect.SSLNotAvailable";
    default:
      return {};
  }
}

NetConnectionTransport::NetConnectionTransport(TransportConnection* connection,
                                               TransportEnvironment environment)
    : m_clock(environment.clock),
      m_clockContext(environment.clockContext),
      m_socket(environment.socket ? std::move(environment.socket) : std::make_unique<ZVSSLSocket>()),
      m_ownedTunnel(std::move(environment.ownedTunnel)),
      m_ownedPeer(std::move(environment.ownedPeer)),
      m_tunnel(environment.tunnel ? environment.tunnel
               : m_ownedTunnel    ? m_ownedTunnel.get()
                                  : &m_absentTunnel),
      m_proxies(environment.proxies ? environment.proxies : &m_noProxies),
      m_peer(environment.peer ? environment.peer
             : m_ownedPeer    ? m_ownedPeer.get()
                              : &m_refusingPeer),
      m_connection(connection),
      m_reader(&NetConnectionTransport::bufferRead, this, &NetConnectionTransport::onReaderEvent, this),
      m_writer(&NetConnectionTransport::bufferWrite, this, environment.clock, environment.clockContext),
      m_lastSendTime(now()) {
  m_reader.setClock(m_clock, m_clockContext);
  // The event is ready before attach() hands out this object, since wake() signals it.
  platform::initPlatformEvent(&m_wakeEvent, nullptr);
  m_tunnel->attach(*this);
  m_peer->attach(connection, this);
}

// Closing first is what lets the joins finish: it ends the channel's reads and wakes the send
// loop. A reason recorded earlier survives this close(1). Only after both joins can the messages
// and the event go, because both threads use them.
NetConnectionTransport::~NetConnectionTransport() {
  close(1);
  if (m_sendThread.joinable()) m_sendThread.join();
  // The send thread started the receive thread; its join above orders that.
  if (m_receiveThread.joinable()) m_receiveThread.join();
  {
    RankedScope hold(m_lock);
    TCMessageQueue::deleteAll(&m_pending);
    delete m_connectViaProxy;
    delete m_connectDirect;
    m_connectViaProxy = m_connectDirect = nullptr;
    m_connection = nullptr;
  }
  platform::destroyPlatformEvent(&m_wakeEvent);
}

// The send thread stays joinable after its job has ended, so a second open() fails even then; a
// new attempt needs a new transport.
bool NetConnectionTransport::open(const std::string& host, int32_t port, int32_t kind,
                                  const TransportOptions& options) {
  if (m_sendRunning || m_sendThread.joinable()) return false;
  m_options = options;
  m_tunnel->configure(options);
  // Set before the thread starts, because the thread clears it at its end; set afterwards, it
  // could overwrite the clear of a job that failed at once. The lambda holds its own copy of the
  // host, so the caller's string may go.
  m_sendRunning = true;
  m_sendThread = std::thread([this, job = ConnectJob{host, port, kind}] { runConnectJob(job); });
  wake();
  return true;
}

// The first nonzero reason stays: close(3) and then close(1) leaves 3. A reason of 0 shuts the
// channel but records nothing, so the transport still counts as open; runConnectJob uses that
// between two paths.
int32_t NetConnectionTransport::close(int32_t reason) {
  {
    RankedScope hold(m_lock);
    if (m_closed == 0) m_closed = reason;
  }
  // A tunnel's reads end now; its session is closed by the send thread
  // (closeTunnel), so no other thread ever waits on the tunnel's server.
  if (tunnelled()) {
    m_tunnel->stop();
  } else {
    m_socket->close();
  }
  m_peer->close();
  wake();
  return 0;
}

bool NetConnectionTransport::isTransportOpen() { return closedReason() == 0; }

int32_t NetConnectionTransport::closedReason() {
  RankedScope hold(m_lock);
  return m_closed;
}

// Names the path in use, not the URL's scheme: an rtmps URL on a direct TLS socket or through
// CONNECT reports "rtmp", and only the tunnel reports "rtmps".
const char* NetConnectionTransport::protocolName() {
  if (m_peer->connected()) return "rtmfp";
  switch (m_pathKind) {
    case kPathHttpTunnel:
      return "rtmpt";
    case kPathHttpsTunnel:
      return "rtmps";
    default:
      return "rtmp";
  }
}

// The send thread sleeps either in sendLoop on the event or inside the peer's run(), so both are
// woken.
void NetConnectionTransport::wake() {
  platform::signalPlatformEvent(&m_wakeEvent);
  m_peer->wake();
}

// The flag goes up before the wake. The other way round, the send loop could wake, find no request
// and go back to sleep with the poll unsent.
void NetConnectionTransport::requestPoll() {
  {
    RankedScope hold(m_stateLock);
    m_pollRequested = true;
  }
  wake();
}

bool NetConnectionTransport::consumeWake() { return !platform::waitPlatformEvent(&m_wakeEvent, 0); }

// This lock covers the calls that use the connection under m_lock, such as postTransportStatus.
// route() reads the pointer under m_receiveLock, so whoever goes on to destroy the connection must
// keep a dispatch out through that lock, taken before this one by rank.
void NetConnectionTransport::detachConnection() {
  RankedScope hold(m_lock);
  m_connection = nullptr;
}

// Takes ownership of both messages and frees the pair it replaces; either may be null. Passing a
// pointer that is already held would leave it dangling.
void NetConnectionTransport::setConnectCommands(TCMessage* viaProxy, TCMessage* direct) {
  RankedScope hold(m_lock);
  delete m_connectViaProxy;
  delete m_connectDirect;
  m_connectViaProxy = viaProxy;
  m_connectDirect = direct;
}

// Exactly one of the two commands goes to the connection and the other is freed. Both members end
// null, so a second call has nothing left to pass on or free. The discovered proxy must be
// recorded before this runs, as it decides the choice.
void NetConnectionTransport::handOverConnectCommand() {
  RankedScope hold(m_lock);
  TCMessage* chosen = m_hasDiscoveredProxy ? m_connectViaProxy : m_connectDirect;
  delete (m_hasDiscoveredProxy ? m_connectDirect : m_connectViaProxy);
  m_connectViaProxy = m_connectDirect = nullptr;
  // The connection lives while it is attached, and it detaches only under
  // this lock.
  if (m_connection && chosen) {
    m_connection->setConnectHandoff(chosen);
  } else {
    delete chosen;
  }
}

// Leaves out untouched when no proxy was found, so check the result before reading it.
bool NetConnectionTransport::discoveredProxy(ProxyInfo& out) {
  RankedScope hold(m_lock);
  if (m_hasDiscoveredProxy) out = m_discoveredProxy;
  return m_hasDiscoveredProxy;
}

void NetConnectionTransport::postTransportStatus(std::string_view text) {
  if (text.empty()) return;
  RankedScope hold(m_lock);
  if (m_connection) m_connection->postStatusCode(text);
}

// A tunnel is left alone and a peer connection is told to adapt. A direct socket is closed only
// when its own local address is no longer among the device's addresses.
void NetConnectionTransport::onNetworkChange(NetworkDetector& detector) {
  postTransportStatus("NetConnection.Connect.NetworkChange");
  if (!isTransportOpen() || tunnelled()) return;
  if (m_peer->connected()) {
    m_peer->addressesChanged();
    return;
  }
  PlatformSocketAddress local;
  const bool hasLocal = m_socket->localAddress(local);
  IpAddress address;
  // Loopback and link-local addresses stay through any change of the
  // device's routable ones.
  if (hasLocal && address.fromSocketAddress(local) && (address.isLoopback() || address.isLinkLocal())) return;
  if (!detector.isLocalAddress(hasLocal ? &local : nullptr)) close(1);
}

// --- The connect job -------------------------------------------------------

void NetConnectionTransport::runConnectJob(ConnectJob job) {
  // The resolved port and job.port both travel on, since the fall-backs need to know whether the
  // URL named a port. For rtmp without one, port is 1935 while job.port stays -1.
  const int32_t port = job.port == -1 ? defaultPort(job.kind) : job.port;
  bool connected = false;
  bool onlyThroughProxy = false;
  // A zone of -1 turns discovery off. discoveryOnly bars the direct attempts just when discovery
  // finds nothing; a proxy that is found but cannot be reached still leads on to them.
  if (!isLocalHost(job.host) && m_options.discoveryZone != -1) {
    ProxyInfo found;
    if (m_proxies->discoverProxy(*this, m_options, &found)) {
      close(0);  // resets the path
      connected = tryConnect(found.host, found.port, job.kind, false, false);
      if (connected) {
        RankedScope hold(m_lock);
        m_discoveredProxy = found;
        m_hasDiscoveredProxy = true;
      }
    } else {
      onlyThroughProxy = m_options.discoveryOnly;
    }
  }
  // For rtmp without a port, where CONNECT is allowed, the order is: 1935 direct, 1935 through
  // CONNECT, 443, 80, and last the HTTP tunnel on 80. That last step is made here, as the table is
  // called with tunnelFallback false.
  if (!connected && !onlyThroughProxy) {
    connected = connectWithFallback(job.host, port, job.port, job.kind, false);
    if (!connected && job.kind == kKindRtmp && job.port == -1)
      connected = tryConnect(job.host, 80, kKindRtmpt, false, false);
  }
  // Also taken by a path that connected but was closed meanwhile, and by a finished RTMFP session,
  // whose tryConnect returns true with the close reason already set.
  if (!connected || !isTransportOpen()) {
    {
      RankedScope hold(m_lock);
      if (m_closed == 0) m_closed = 1;
    }
    closeTunnel();
    m_sendRunning = false;
    return;
  }
  // The command is in the connection's hands before either loop runs, so nothing received can be
  // dispatched ahead of it.
  handOverConnectCommand();
  // Raised before the thread starts, since receiveLoop lowers it and closeTunnel waits on it.
  m_receiveRunning = true;
  m_receiveThread = std::thread([this] { receiveLoop(); });
  platform::yieldThread();
  sendLoop();
  m_sendRunning = false;
}

// Tries the paths of one kind in order until one connects. The last two arguments of tryConnect
// choose a TLS socket and the CONNECT proxy. Once the transport is closed every further attempt
// fails at once, so a close during the table ends it quickly.
bool NetConnectionTransport::connectWithFallback(const std::string& host, int32_t port, int32_t urlPort,
                                                 int32_t kind, bool tunnelFallback) {
  const bool connectAllowed = m_options.connectAllowed();
  switch (kind) {
    case kKindRtmps:
      // A TLS socket only where CONNECT is allowed; otherwise the tunnel.
      if (tryConnect(host, port, kind, connectAllowed, false)) return true;
      if (connectAllowed && tryConnect(host, port, kind, true, true)) return true;
      // With tlsSocket false an rtmps attempt means the HTTPS tunnel, here the last resort after
      // the sockets.
      return m_options.proxyType == 3 && tryConnect(host, port, kind, false, false);
    case kKindRtmpt:
      // Plain RTMP through CONNECT is preferred to the tunnel, as it avoids polling; no direct
      // socket is tried for this kind.
      if (connectAllowed && tryConnect(host, port, kKindRtmp, false, true)) return true;
      return tryConnect(host, port, kKindRtmpt, false, false);
    case kKindRtmp:
      if (tryConnect(host, port, kind, false, false)) return true;
      if (connectAllowed && tryConnect(host, port, kind, false, true)) return true;
      // A port the URL names is binding; only a defaulted one may be swapped for 443 or 80. Port
      // 443 carries plain RTMP here, without TLS.
      if (urlPort != -1) return false;
      if (tryConnect(host, 443, kind, false, false) || tryConnect(host, 80, kind, false, false)) return true;
      return tunnelFallback && m_options.proxyType != 2 && tryConnect(host, 80, kKindRtmpt, false, false);
    default:
      if (tryConnect(host, port, kind, false, false)) return true;
      return connectAllowed && tryConnect(host, port, kind, false, true);
  }
}

// One attempt on the send thread. Besides connecting, it sets the path kind, the secure flag and
// the send capacity, which sending, receiving and close() go by afterwards.
bool NetConnectionTransport::tryConnect(const std::string& host, int32_t port, int32_t kind, bool tlsSocket,
                                        bool viaConnect) {
  {
    RankedScope hold(m_lock);
    if (m_closed != 0) return false;
  }
  // Drops what an earlier attempt left, so a failed tunnel cannot steer the next attempt's close()
  // or sends to the wrong channel.
  m_pathKind = kPathDirect;
  m_secure = false;
  const char* name = host.c_str();
  switch (kind) {
    case kKindRtmp:
      m_sendCapacity = kSocketSendCapacity;
      if (!viaConnect) return m_socket->open(name, port, m_options.combinePackets);
      // The proxy call opens the socket itself and closes it again if the proxy refuses, so the
      // path kind changes only after a 200 answer.
      if (!m_proxies->connectThroughHttpProxy(*this, name, port, false)) return false;
      m_pathKind = kPathConnectProxy;
      return true;
    case kKindRtmpt:
      m_sendCapacity = kTunnelSendCapacity;
      // Set ahead of the open, which may take a while: a close() from another thread picks its
      // target by the path and must stop the tunnel, not the socket. A failed open puts the direct
      // path back.
      m_pathKind = kPathHttpTunnel;
      if (m_tunnel->open(name, port, false)) return true;
      m_pathKind = kPathDirect;
      return false;
    case kKindRtmps: {
      if (!tlsSocket) {
        m_sendCapacity = kTunnelSendCapacity;
        m_pathKind = kPathHttpsTunnel;
        if (m_tunnel->open(name, port, true)) return true;
        m_pathKind = kPathDirect;
        return false;
      }
      m_sendCapacity = kSocketSendCapacity;
      // Through the CONNECT proxy, TLS starts on the connection the proxy
      // leads on; a CONNECT that fails before TLS posts nothing.
      if (viaConnect && !m_proxies->connectThroughHttpProxy(*this, name, port, true)) return false;
      // startSecure begins TLS on the socket CONNECT has already opened; openSecure makes the
      // connection as well.
      const int32_t status = viaConnect ? m_socket->startSecure(name)
                                        : m_socket->openSecure(name, port, m_options.combinePackets);
      if (status == kTlsSuccess) {
        if (viaConnect) m_pathKind = kPathConnectProxy;
        m_secure = true;
        return true;
      }
      // The next attempt uses the same socket, so it is closed before the failure is reported.
      // Each failed TLS attempt posts its own text, so a direct try and a CONNECT try can post
      // two.
      m_socket->close();
      postTransportStatus(tlsStatusText(status));
      return false;
    }
    case kKindRtmfp: {
      m_sendCapacity = kSocketSendCapacity;
      if (!m_peer->connect(name, port, m_options.uri)) return false;
      // A connection with a server sends the connect command first, on
      // its control channel.
      if (strcasecmp(m_options.uri.c_str(), "rtmfp:") != 0 && !closedReason()) handOverConnectCommand();
      // The interface's own loop runs on this thread; when it ends the
      // transport is closed and the RTMP threads never start.
      const int32_t result = m_peer->run();
      // A failed run takes back the connect command that may have been handed over.
      if (result == -1) {
        RankedScope hold(m_lock);
        if (m_connection) m_connection->setConnectHandoff(nullptr);
      }
      // The reason is set on success too. Returning true then stops the fall-back table, and the
      // recorded close keeps runConnectJob from starting the loops.
      RankedScope hold(m_lock);
      if (m_closed == 0) m_closed = 1;
      return result != -1;
    }
    default:
      return false;
  }
}

// --- Sending ---------------------------------------------------------------

int32_t NetConnectionTransport::bufferWrite(void* context, const uint8_t* bytes, int32_t length) {
  auto* self = static_cast<NetConnectionTransport*>(context);
  // Takes what fits and no more: with a capacity of 1000 and 990 filled, a request for 25 stores
  // 10 and returns 10. A full buffer or a negative length gives 0.
  const int32_t count = std::clamp(self->m_sendCapacity - self->m_sendFill, 0, std::max(length, 0));
  std::memcpy(self->m_sendBuffer + self->m_sendFill, bytes, size_t(count));
  self->m_sendFill += count;
  return count;
}

int32_t NetConnectionTransport::writeToChannel(const uint8_t* bytes, int32_t length) {
  return tunnelled() ? m_tunnel->send(bytes, length) : m_socket->send(bytes, length);
}

// The channel may take the bytes in pieces. The fill is reset only when all have gone; after a
// failure the rest stays, and sendPass closes the transport.
bool NetConnectionTransport::flushSendBuffer() {
  for (int32_t done = 0; done < m_sendFill;) {
    const int32_t count = writeToChannel(m_sendBuffer + done, m_sendFill - done);
    // A channel that takes nothing is as broken as one that fails.
    if (count <= 0) return false;
    done += count;
  }
  m_sendFill = 0;
  return true;
}

// Returns how long the loop may sleep: 0 for another pass at once, the burst time while the budget
// recovers, or forever when there is nothing to send and only a wake can change that.
int32_t NetConnectionTransport::sendPass() {
  const uint32_t time = now();
  const uint64_t rate = std::max<uint32_t>(m_writer.outWindow(), 1);
  // Unsigned, so the difference stays right when the millisecond clock wraps past zero.
  const uint32_t elapsed = time - m_lastSendTime;
  // After a longer gap the pass may send at least a twentieth of a second's worth. At 200000 bytes
  // a second that is 10000 bytes, while 40 ms elapsed would allow 8000; the larger figure becomes
  // the budget.
  if (elapsed > kBurstMilliseconds) m_carriedAllowance = int64_t(rate / 20);
  int64_t budget = std::max(int64_t(uint64_t(elapsed) * rate / 1000), m_carriedAllowance);
  // The pass fills and flushes the send buffer until its budget is used
  // up, so one late pass makes up for the time since the last flush.
  while (budget > 64) {
    bool writerHasMore = true;
    // The budget is tested after each write, so a pass can exceed it by what one writeChunks call
    // produced, never by more than the buffer holds.
    while (m_sendFill < m_sendCapacity) {
      int32_t progress = 0;
      // A message the writer returns is owned here: it is counted as outgoing and then freed.
      std::unique_ptr<TCMessage> written(m_writer.writeChunks(&progress));
      if (written) countMessage(1, *written);
      if (!progress) writerHasMore = false;
      if (!progress || m_sendFill > budget) break;
    }
    if (m_sendFill == 0) return platform::kWaitForever;
    budget -= m_sendFill;
    // The burst is spent as it is used: 10000 less a flush of 4000 leaves 6000 for later passes,
    // so it is not granted in full again.
    m_carriedAllowance = std::max<int64_t>(0, m_carriedAllowance - m_sendFill);
    // The pass's start time, so time spent in a slow flush counts towards the next budget.
    m_lastSendTime = time;
    if (!flushSendBuffer()) {
      close(1);
      return 0;
    }
    // The writer ran dry. With budget left, one more pass picks up anything queued meanwhile, and
    // if it finds nothing it sleeps until a wake.
    if (!writerHasMore) return budget > 64 ? 0 : int32_t(kBurstMilliseconds);
  }
  return int32_t(kBurstMilliseconds);
}

void NetConnectionTransport::sendLoop() {
  while (isTransportOpen()) {
    const int32_t wait = sendPass();
    if (tunnelled()) {
      bool poll;
      {
        // Read and cleared under one lock, so a request that arrives just after is kept for the
        // next round.
        RankedScope hold(m_stateLock);
        poll = m_pollRequested;
        m_pollRequested = false;
      }
      if (poll && !m_tunnel->sendIdle()) {
        close(1);
        m_tunnel->stop();
      }
    }
    // A close before this test skips the wait; a close after it signals the event and ends the
    // wait. Without the test a closed transport could sleep on.
    if (!isTransportOpen()) break;
    if (wait != 0) platform::waitPlatformEvent(&m_wakeEvent, wait);
    if (m_yieldRequested.exchange(false)) platform::yieldThread();
  }
  m_writer.reset();
  closeTunnel();
}

// Send thread only. The order matters: stop() ends the reads, the wait lets receiveLoop finish,
// and only then is the session closed. After a failed connect there is no receive thread and the
// wait passes straight through.
void NetConnectionTransport::closeTunnel() {
  if (!tunnelled()) return;
  m_tunnel->stop();
  // The receive thread reads from the tunnel: it stops first.
  while (m_receiveRunning) platform::sleepMilliseconds(20);
  m_tunnel->close();
}

// --- Receiving -------------------------------------------------------------

int32_t NetConnectionTransport::bufferRead(void* context, uint8_t* buffer, int32_t length,
                                           int32_t* moreFlag) {
  auto* self = static_cast<NetConnectionTransport*>(context);
  if (length < 0) return 0;
  // Never waits for the channel: it serves the block already received and gives 0 when that is
  // used up. With 100 bytes filled and 90 read, a request for 30 returns 10 and sets the more flag
  // to 0.
  const int32_t count = std::min(length, self->m_receiveFill - self->m_receivePosition);
  std::memcpy(buffer, self->m_receiveBuffer + self->m_receivePosition, size_t(count));
  self->m_receivePosition += count;
  if (moreFlag) *moreFlag = self->m_receivePosition < self->m_receiveFill;
  return count;
}

int32_t NetConnectionTransport::readFromChannel(uint8_t* buffer, int32_t length) {
  return tunnelled() ? m_tunnel->receive(buffer, length) : m_socket->receiveWaiting(buffer, length);
}

void NetConnectionTransport::receiveLoop() {
  for (;;) {
    const int32_t count = readFromChannel(m_receiveBuffer, kReceiveBufferSize);
    // A count of 0 does not end the loop; the empty block still goes through dispatch, which
    // checks for a close and a due acknowledgement. Only a negative count means the channel has
    // ended.
    if (count < 0 || !dispatchBlock(count)) break;
  }
  {
    RankedScope hold(m_lock);
    if (m_closed == 0) m_closed = 1;
  }
  wake();
  // The last step, because closeTunnel closes the tunnel as soon as it sees the flag down.
  m_receiveRunning = false;
}

// Feeds bytes that did not come from receiveLoop through the same dispatch, in blocks of at most
// the buffer's size. It fills the shared receive buffer before any lock is taken, so it must not
// run beside receiveLoop.
bool NetConnectionTransport::receiveBytes(const uint8_t* bytes, int32_t count) {
  for (int32_t done = 0; done < count;) {
    const int32_t block = std::min(count - done, kReceiveBufferSize);
    std::memcpy(m_receiveBuffer, bytes + done, size_t(block));
    done += block;
    if (!dispatchBlock(block)) return false;
  }
  return true;
}

bool NetConnectionTransport::dispatchBlock(int32_t count) {
  {
    // Held for the whole block, so teardown cannot pass a dispatch halfway. The nested m_lock has
    // the higher rank. Without a connection the block is dropped unread.
    RankedScope hold(m_receiveLock);
    m_receiveFill = count;
    bool attached;
    {
      RankedScope state(m_lock);
      attached = m_connection != nullptr;
    }
    if (attached) {
      m_receivePosition = 0;
      dispatchReceived();
    }
  }
  // Yields with the lock released, giving a thread that waits to detach the connection a chance to
  // take it.
  platform::yieldThread();
  return isTransportOpen() && !m_reader.error();
}

void NetConnectionTransport::dispatchReceived() {
  // Starts at 1 so the reader is asked at least once per block. A null message ends the block
  // early, even if the more flag is still set.
  int32_t more = 1;
  while (more && !m_reader.error()) {
    TCMessage* message = m_reader.readMessage(&more);
    if (!message) break;
    route(message);
  }
  m_reader.checkAcknowledgement(1);
}

// Receive thread, under receiveLock, so the connection stays attached.
void NetConnectionTransport::deliverPeerMessage(TCMessage* message) {
  // The same lock as dispatchBlock, so route() never runs twice at once and arrival numbers follow
  // the order of delivery.
  RankedScope hold(m_receiveLock);
  route(message);
}

// Takes ownership: every branch hands the message on or deletes it. It must run under
// m_receiveLock, as it reads m_connection without m_lock.
void NetConnectionTransport::route(TCMessage* message) {
  countMessage(0, *message);
  message->arrival = ++m_arrivals;
  TransportConnection* connection = m_connection;
  if (!connection) {
    delete message;
    return;
  }
  const uint8_t type = message->type();
  if (message->streamId() == 0) {
    // The connection takes commands and shared-object messages; nothing
    // else on stream 0 has a consumer, and its queue has no bound.
    const bool taken = type == kMessageCommandAmf0 || type == kMessageCommandAmf3 ||
                       type == kMessageSharedObjectAmf0 || type == kMessageSharedObjectAmf3;
    if (taken) {
      connection->connectionChannel().deliver(message);
    } else {
      delete message;
    }
    return;
  }
  const int kind = TCMessage::mediaKind(type);
  // Held to the end of the method, so the stream that is found cannot leave the list while it
  // takes the message.
  RankedScope streams(connection->streamListLock());
  TransportStream* stream = connection->findStream(message->streamId());
  if (!stream) {
    // Audio for no stream is lost; the rest waits for its stream's id.
    if (kind == 0) {
      delete message;
    } else {
      appendPending(message);
    }
    return;
  }
  // Counted before the hand-over, since the message belongs to someone else afterwards.
  stream->countMessageBytes(message->length(), type);
  const bool audio = type == kMessageAudio || type == kMessageAudioFlagged;
  const bool video = type == kMessageVideo || type == kMessageVideoFlagged;
  const bool data = type == kMessageDataAmf0 || type == kMessageDataAmf3 || type == kMessageDataFlagged;
  // With a buffer time set, audio, video and data all go through the playback buffer and keep
  // their common timing. Without one, audio is played directly and the other two are queued.
  if ((audio || video || data) && stream->hasBufferTime()) {
    stream->addToPlaybackBuffer(message);
  } else if (audio) {
    stream->playAudioMessage(message);
  } else if (video || data) {
    stream->queueIncoming(message, video);
  } else if (NetMessageChannel* channel = stream->channelForKind(kind)) {
    channel->deliver(message);
  } else {
    delete message;
  }
}

void NetConnectionTransport::appendPending(TCMessage* message) {
  RankedScope hold(m_lock);
  m_pendingBytes += message->length();
  TCMessageQueue::appendBounded(&m_pending, message, -1, 0);
  // Oldest first: with a limit of 100, held messages of 60 and 50 bytes make 110, so the 60 goes
  // and the 50 stays. A single message above the limit is removed as well, leaving the list empty.
  while (m_pendingBytes > kPendingBytesLimit && m_pending) {
    TCMessage* oldest = TCMessageQueue::popFirst(&m_pending, false);
    m_pendingBytes -= oldest->length();
    delete oldest;
  }
}

// Returns the oldest waiting message of the stream, now owned by the caller, or null; call it
// until null to drain the stream. Message stream ids have 24 bits, so 0x01000005 finds the
// messages of stream 5.
TCMessage* NetConnectionTransport::takePendingForStream(uint32_t streamId) {
  RankedScope hold(m_lock);
  for (TCMessage** link = &m_pending; *link; link = &(*link)->next) {
    TCMessage* message = *link;
    if (message->streamId() != (streamId & 0xFFFFFF)) continue;
    *link = message->next;
    message->next = nullptr;
    m_pendingBytes -= message->length();
    return message;
  }
  return nullptr;
}

int64_t NetConnectionTransport::pendingBytes() {
  RankedScope hold(m_lock);
  return m_pendingBytes;
}

// Runs inside readMessage, on the thread that dispatches. User control is handled here and the
// rest is offered to the writer; a code neither knows closes the transport.
bool NetConnectionTransport::onReaderEvent(void* context, int32_t code, void* argument, uint32_t value) {
  auto* self = static_cast<NetConnectionTransport*>(context);
  if (code == kChunkEventUserControl) {
    self->onUserControl(*static_cast<const TCMessage*>(argument));
    return true;
  }
  if (self->m_writer.handleEvent(code, argument, value)) {
    // The writer may now have an answer to send, and the send loop could be sleeping without a
    // time limit.
    self->wake();
    return true;
  }
  // With this code the argument is a message that the writer did not take, so it is freed here.
  if (code == kChunkEventAcknowledgementDue) delete static_cast<TCMessage*>(argument);
  self->close(1);
  return false;
}

void NetConnectionTransport::onUserControl(const TCMessage& message) {
  const uint32_t length = message.length();
  // Two bytes hold the event type, six add a stream id or ping time, ten add a value. Each length
  // is checked before its bytes are read, and a shorter message is ignored.
  if (length < 2) return;
  const uint8_t* payload = message.payload();
  const int32_t eventType = int16_t(uint16_t(payload[0] << 8 | payload[1]));
  if (eventType == kUserControlPingRequest) {
    if (length < 6) return;
    // Echoes the four bytes of the request: 00 06 12 34 56 78 is answered with 00 07 12 34 56 78.
    uint8_t answer[6] = {0,         uint8_t(kUserControlPingResponse), payload[2], payload[3], payload[4],
                         payload[5]};
    m_writer.sendUserControl(answer, sizeof answer);
    wake();
    return;
  }
  if (!isStreamEvent(eventType) || eventType == kUserControlNothing || length < 6) return;
  TransportConnection* connection = m_connection;  // attached: dispatch holds receiveLock
  if (!connection) return;
  if (eventType == kUserControlTruncateKeeping && !connection->survivesTransportLoss()) return;
  // Lets the stream tell a missing value from one that is 0, as both arrive as 0.
  const bool hasValue = length > 9;
  const uint32_t value = hasValue ? readBigEndian32(payload + 6) : 0;
  RankedScope streams(connection->streamListLock());
  if (TransportStream* stream = connection->findStream(readBigEndian32(payload + 2)))
    stream->onUserControlEvent(eventType, value, hasValue);
}

// --- Statistics and the closing list ---------------------------------------

void NetConnectionTransport::countMessage(int32_t direction, const TCMessage& message) {
  // The send thread counts direction 1 while the receiving side counts direction 0, so both reach
  // the same arrays.
  RankedScope hold(m_statisticsLock);
  const int32_t type = messageClass(message.type());
  m_statistics.messages[m_statistics.slot][direction][type] += 1;
  m_statistics.bytes[m_statistics.slot][direction][type] += message.length();
}

NetConnectionTransport::Statistics NetConnectionTransport::statistics() {
  RankedScope hold(m_statisticsLock);
  return m_statistics;
}

// Closes at once but leaves the joins to the reaping, so the caller does not wait for the threads.
// The list has no lock of its own: use it from one thread.
void ClosingTransportList::closeAndKeepTransport(std::unique_ptr<NetConnectionTransport> transport) {
  if (!transport) return;
  transport->close(1);
  m_transports.push_back(std::move(transport));
}

// Without wait this is a single sweep that removes what has already stopped; with wait it repeats
// until the list is empty.
void ClosingTransportList::reapClosingTransports(bool wait) {
  do {
    for (auto it = m_transports.begin(); it != m_transports.end();) {
      NetConnectionTransport& transport = **it;
      if (wait) {
        transport.wake();
        platform::yieldThread();
      }
      if (!transport.threadsStopped()) {
        // Closing again keeps the first reason but reaches a socket that a connect job opened just
        // after the earlier close.
        transport.close(1);
        ++it;
        continue;
      }
      // Destroys the transport, whose joins are short because its threads have stopped.
      it = m_transports.erase(it);
    }
    if (wait && !m_transports.empty()) platform::sleepMilliseconds(1);
  } while (wait && !m_transports.empty());
}

}  // namespace net
