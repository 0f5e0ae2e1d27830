// The player's connection list: connect, the service pass, the wake-up
// time and shutdown.
#include "net/media/connection/ConnectionList.h"

#include <algorithm>
#include <chrono>

#include "net/media/connection/ConnectionUrl.h"
#include "platform/threads/PlatformThread.h"
#include "player/util/TextHelpers.h"

namespace net {
namespace {

using player::startsWithIgnoreCase;

// None for a null pointer or a "file:" URL in any letter case, so the connect command carries no
// local path of the movie or page.
std::optional<std::string> unlessFileUrl(const char* url) {
  if (!url || startsWithIgnoreCase(url, "file:")) return std::nullopt;
  return std::string(url);
}

// A connection that has handed its transport over counts as not open, the same as one whose
// transport has closed.
bool transportOpen(NetConnection& connection) {
  return connection.transport() && connection.transport()->isTransportOpen();
}

// The loss of a transport, told the script once: closed when it was
// connected, else a failed connect.
void reportTransportLoss(NetConnection& connection) {
  if (!connection.scriptObject()) return;
  // Read before either notification, since both overwrite the object's connected state.
  if (connection.isConnected()) {
    connection.notifyClosed();
  } else {
    connection.notifyConnectResult(false);
  }
}

}  // namespace

ConnectionList::ConnectionList(ClosingTransportList& closing, Factory factory, ShutdownClock clock)
    : m_closing(closing), m_factory(std::move(factory)), m_clock(std::move(clock)) {
  // The default factory captures this, so the list must stay where it was built.
  if (!m_factory) m_factory = [this] { return std::make_unique<NetConnection>(m_closing); };
  // The two functions are filled in separately, so a caller may supply just one. Steady time keeps
  // the shutdown wait unaffected by changes of the wall clock.
  if (!m_clock.now) {
    m_clock.now = [] {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
  }
  if (!m_clock.sleep)
    m_clock.sleep = [](uint32_t milliseconds) { platform::sleepMilliseconds(milliseconds); };
}

// A connection still held here closes in its own destructor, which hands its transport to
// m_closing, so that list must still exist.
ConnectionList::~ConnectionList() = default;

NetConnection& ConnectionList::add(std::unique_ptr<NetConnection> connection) {
  m_connections.push_front(std::move(connection));
  return *m_connections.front();
}

void ConnectionList::remove(NetConnection* connection) {
  // Matched by pointer, not position: when a refused connect is reported, the handler may already
  // have put a newer connection in front.
  m_connections.remove_if(
      [&](const std::unique_ptr<NetConnection>& item) { return item.get() == connection; });
}

bool ConnectionList::contains(const NetConnection* connection) const {
  // Compares addresses without following them, so a pointer to a connection already deleted may be
  // asked about.
  return std::any_of(m_connections.begin(), m_connections.end(),
                     [&](const std::unique_ptr<NetConnection>& item) { return item.get() == connection; });
}

// The temporary connection never joins the list and is destroyed when this returns. It reports
// through sendStatus, not notifyConnectResult, so the object's connected state is not set here.
void ConnectionList::reportFailedConnect(ConnectionScriptObject& object) {
  std::unique_ptr<NetConnection> connection = m_factory();
  connection->bindScriptObject(&object);
  connection->sendStatus({"NetConnection.Connect.Failed", "error"});
}

bool ConnectionList::connect(ConnectionScriptObject& object, const ConnectRequest& request,
                             const ConnectContext& context) {
  if (!request.hasUrl) return false;
  if (NetConnection* old = object.boundConnection()) {
    // A connect from inside the old connection's own result is ignored.
    if (old->inStatusCallback()) return false;
    object.setUri(nullptr);
    if (old->scriptObject()) old->notifyClosed();
    // notifyClosed leaves a surviving connection bound to its object, so it is let go here. The
    // abandoned mark lets keepAfterService delete it even while it still has streams.
    if (old->survivesTransportLoss()) {
      old->setAbandoned(true);
      old->detachScriptObject();
    }
    if (old->transport()) old->transport()->close(1);
  }
  object.deletePpadInfo();
  object.setUri(&request.url);
  const bool serverless = request.nullUrl;
  if (!serverless && request.url.empty()) {
    reportFailedConnect(object);
    return false;
  }

  const int32_t kind = connectionProtocolKind(request.url);
  const bool barePeer = player::equalsIgnoreCase(request.url.c_str(), "rtmfp:");
  // A serverless request's text need not carry a media prefix and can yield the remoting kind too.
  // Flagged as remoting, it would be skipped by the service pass.
  const bool remoting = kind == NetConnectionTransport::kKindRemoting && !serverless;
  UrlResolution resolution;
  resolution.resolve(request.url.c_str(), nullptr, false);
  if (!serverless && !resolveConnectionUrl(resolution, context.movieUrl) && !barePeer) {
    reportFailedConnect(object);
    return false;
  }
  // A bare "rtmfp:" or a serverless request may resolve to no host; the text as given is then
  // passed on.
  const std::string host = resolution.m_host.hasText() ? resolution.m_host.textOrEmpty() : request.url;
  const std::string path = resolution.m_path.textOrEmpty();

  NetConnection& connection = add(m_factory());
  connection.bindScriptObject(&object);
  connection.setOwner(context.owner);
  connection.setHttpRemoting(remoting);
  connection.setServerless(serverless);
  // The connection is already listed, so a refusal has to take it out again. The script is told
  // first, because remove destroys the connection.
  auto refuse = [&] {
    connection.notifyConnectResult(false);
    remove(&connection);
    return false;
  };
  if (!serverless) {
    if (startsWithIgnoreCase(request.url.c_str(), "asfunction:")) return refuse();
    // A context without a URL check refuses the connect. The check is given the resolved URL, not
    // the script's text.
    if (!context.urlAccepted || !context.urlAccepted(resolution.m_url.textOrEmpty())) return refuse();
    // Neither kind sends a connect command here: a gateway gets its packets through startRemoting,
    // and a bare "rtmfp:" names no server.
    if (!remoting && !barePeer) {
      ConnectFields fields;
      fields.app = path;
      fields.playerVersion = context.playerVersion;
      fields.swfUrl = unlessFileUrl(context.movieUrl.m_url.c_str());
      // Kept as the script wrote it: "rtmp:/app" stays in that form although the resolution has
      // gained the movie's host.
      fields.tcUrl = request.url;
      fields.pageUrl = context.pageUrl ? unlessFileUrl(context.pageUrl->c_str()) : std::nullopt;
      connection.prepareConnectCommands(fields);
    }
  }
  // The options were read from the object before its "uri" became this
  // connect's URL, which is what the transport reads there (an RTMFP
  // connect tells a serverless "rtmfp:" by it).
  TransportOptions options = context.options;
  options.uri = request.url;
  if (!connection.openTransport(host, resolution.m_port, kind, options)) return refuse();
  // Bound only once the open succeeded, and before the serverless result is told: a connect from
  // that handler then finds this connection inside its status callback and is ignored.
  object.bindConnection(&connection);
  if (serverless) connection.notifyConnectResult(true);
  if (remoting) connection.startRemoting(resolution.m_url.textOrEmpty());
  connection.setUrl(request.url, resolution);
  return true;
}

void ConnectionList::onNetworkChange(NetworkDetector& detector) {
  for (const std::unique_ptr<NetConnection>& connection : m_connections)
    if (NetConnectionTransport* transport = connection->transport()) transport->onNetworkChange(detector);
}

// On true the iterator is unmoved and the caller advances it. On false it already points past the
// deleted connection, so advancing it again would skip one.
bool ConnectionList::keepAfterService(Iterator& it) {
  NetConnection& connection = **it;
  if (connection.isServerless()) {
    if (connection.hasStreams() || connection.scriptObject()) return true;
    it = m_connections.erase(it);
    return false;
  }
  if (connection.survivesTransportLoss()) {
    if (!transportOpen(connection)) {
      // A connection kept for its streams comes through here on every pass; the flag makes the
      // script hear of the loss once.
      if (!connection.failureReported()) {
        connection.setFailureReported(true);
        reportTransportLoss(connection);
        if (connection.transport()) connection.transport()->writer().reset();
      }
      // Tested after the report, so streams that the handler removed already count as gone.
      if (!connection.hasStreams() || connection.isAbandoned()) {
        it = m_connections.erase(it);
        return false;
      }
    }
    return true;
  }
  if (transportOpen(connection)) return true;
  // Unlinked before the script hears of it, so a handler that connects
  // again meets a list without the dead connection.
  std::unique_ptr<NetConnection> dead = std::move(*it);
  it = m_connections.erase(it);
  reportTransportLoss(*dead);
  return false;
}

bool ConnectionList::serviceConnections() {
  // A handler may lead back here. A nested pass could erase the very element the outer iterator
  // stands on, so it does nothing and answers false.
  if (m_passRunning) return false;
  m_passRunning = true;
  bool busy = false;
  for (Iterator it = m_connections.begin(); it != m_connections.end();) {
    NetConnection& connection = **it;
    // A remoting connection's packets go out with the player's frame step.
    if (connection.httpRemoting()) {
      ++it;
      continue;
    }
    // Messages and posted codes are delivered before the transport is tested, so what arrived
    // ahead of a loss still reaches the script.
    connection.processIncoming();
    connection.deliverPostedCodes();
    if (!keepAfterService(it)) continue;
    // The call stands left of the ||, so the video passes of this connection run even when an
    // earlier one already set busy.
    busy = connection.anyStreamBusy() || busy;
    ++it;
  }
  m_passRunning = false;
  return busy;
}

void ConnectionList::serviceCallQueues() {
  for (const std::unique_ptr<NetConnection>& connection : m_connections)
    if (connection->httpRemoting()) connection->sendHeadPacket(m_poster);
}

bool ConnectionList::deliverCallData(uintptr_t token, const uint8_t* bytes, int32_t count) {
  // Stops at the first connection that claims the token, so the bytes are appended once at most.
  for (const std::unique_ptr<NetConnection>& connection : m_connections)
    if (connection->appendCallData(token, bytes, count)) return true;
  return false;
}

bool ConnectionList::receiveCallResponse(uintptr_t token) {
  // A handler may connect again (a new connection joins at the front);
  // the one that had the packet is found first.
  for (const std::unique_ptr<NetConnection>& connection : m_connections)
    if (connection->finishCall(token)) return true;
  return false;
}

NetConnection* ConnectionList::connectionOfToken(uintptr_t token) const {
  for (const std::unique_ptr<NetConnection>& connection : m_connections)
    if (connection->hasCallToken(token)) return connection.get();
  return nullptr;
}

void ConnectionList::closeConnectionsOfOwner(uintptr_t owner) {
  // 0 stands for no owner; without this return it would match and close every connection that has
  // none.
  if (!owner) return;
  // A status handler may connect again: the new connection joins at the
  // front, so the walk (a list's positions stay valid) never meets it.
  for (const std::unique_ptr<NetConnection>& connection : m_connections) {
    if (connection->owner() != owner) continue;
    // Cleared before the close runs script, so a nested call for the same owner passes this
    // connection by.
    connection->setOwner(0);
    connection->closeFromScript(m_poster);
  }
}

double ConnectionList::earliestStreamWakeup() {
  double earliest = 4294967295.0;
  for (const std::unique_ptr<NetConnection>& connection : m_connections) {
    if (connection->httpRemoting()) continue;
    connection->forEachStream([&](TransportStream& stream) {
      // Paused streams do not count: with due times 1200 and 950, and a paused stream due at 100,
      // the result is 950.
      if (!stream.paused()) earliest = std::min(earliest, stream.nextMessageDue());
    });
  }
  return earliest;
}

void ConnectionList::closeAllConnections() {
  // Taken out of the member list first, so the service pass and the lookups find nothing while
  // shutdown waits.
  std::list<std::unique_ptr<NetConnection>> closing = std::move(m_connections);
  m_connections.clear();
  for (const std::unique_ptr<NetConnection>& connection : closing) {
    connection->deleteStreamsAndGroups();
    if (connection->transport()) connection->transport()->close(1);
  }
  // One limit shared by all: three connections give 9,000 ms in total, however the time falls
  // among them. An empty list returns below without sleeping.
  const uint64_t limit = uint64_t(closing.size()) * kShutdownWaitPerConnection;
  const uint64_t start = m_clock.now();
  for (;;) {
    // Erasing a connection destroys it, so it is done only once its transport's threads have
    // ended.
    closing.remove_if(
        [](const std::unique_ptr<NetConnection>& connection) { return connection->transportStopped(); });
    if (closing.empty()) return;
    m_clock.sleep(kShutdownSleep);
    if (m_clock.now() - start >= limit) break;
  }
  // Still running: kept, unserviced, until the list goes.
  m_leftAtShutdown.splice(m_leftAtShutdown.end(), closing);
}

}  // namespace net
