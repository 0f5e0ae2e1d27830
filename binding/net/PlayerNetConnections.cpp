// The player's NetConnection service and the remoting poster over its
// request queue (see PlayerNetConnections.h).
#include "binding/net/PlayerNetConnections.h"

#include <utility>

#include "classic/values/ScriptObject.h"
#include "net/media/transport/RtmfpPeer.h"
#include "net/media/transport/RtmptTunnel.h"
#include "player/core/PlayerRequests.h"
#include "player/core/UrlRequests.h"

namespace velmora {

// Carries remoting calls over the player's request queue and brings their answers back to the
// right NetConnection. post creates a loader object for each call and returns its atom's data as
// the token. The queue's answers come back with that token, which m_connections uses to find the
// call. The loader stays in m_loaders until the answer, a failure or a shutdown releases it, so
// each path that ends a call must release its token.
RequestQueuePoster::RequestQueuePoster(player::PlayerRequests& requests,
                                       classic::ClassicPlayerServices& services)
    : m_requests(requests), m_services(services) {}

RequestQueuePoster::~RequestQueuePoster() { releaseAll(); }

uintptr_t RequestQueuePoster::post(const std::string& url, const std::vector<uint8_t>& body,
                                   player::SecurityContext* requester) {
  // A result of 0 means nothing was posted and there is no token to release.
  if (!requester || body.empty()) return 0;
  classic::ScriptObject* loader = classic::newScriptObject(m_services, 0);
  if (!loader) return 0;
  classic::ScriptAtom held;
  classic::ScriptAtom::setObject(held, loader, m_services);
  loader->setKind(kLoaderKind);
  loader->setSecurityContext(requester);
  // The token is the loader's own atom data, so the loader has to stay held while the call is
  // pending for the value to keep naming this call.
  const uintptr_t token = held.m_data;
  auto* request = new player::URLRequest(m_requests);
  request->setUrl(url.c_str());
  request->setPostData(body.data(), int32_t(body.size()));
  request->flags = kRemotingRequestKind;
  request->targetObject = token;
  request->securityContext = requester;
  // The queue destroys a request it refuses.
  if (!m_requests.queueUrlRequest(request)) {
    // The request is already destroyed at this point and must not be touched; only the loader is
    // let go.
    classic::ScriptAtom::setUndefined(held);
    return 0;
  }
  // Entered only after the queue has accepted the request, so a refused post leaves no entry
  // behind.
  m_loaders.emplace(token, std::make_unique<Loader>(m_services.gc(), held));
  return token;
}

void RequestQueuePoster::release(uintptr_t token) {
  const auto found = m_loaders.find(token);
  if (found == m_loaders.end()) return;
  // The entry leaves the map before its atom is cleared, so a second release of the same token
  // finds nothing and returns.
  std::unique_ptr<Loader> loader = std::move(found->second);
  m_loaders.erase(found);
  classic::ScriptAtom::setUndefined(loader->atom);
}

// Each release erases its entry, which would invalidate a running iterator, so the first entry is
// looked up afresh every time.
void RequestQueuePoster::releaseAll() {
  while (!m_loaders.empty()) release(m_loaders.begin()->first);
}

PlayerNetConnections::PlayerNetConnections() = default;

PlayerNetConnections::~PlayerNetConnections() = default;

// The tunnel and peer move into the connection with its environment, while m_closing is shared by
// the connections made here.
std::unique_ptr<net::NetConnection> PlayerNetConnections::makeConnection() {
  net::TransportEnvironment environment;
  environment.proxies = m_proxies;
  // Each transport has a tunnel of its own (rtmpt, and rtmps without a
  // TLS socket).
  environment.ownedTunnel = std::make_unique<net::RtmptTunnel>(m_httpProxies);
  // And its own RTMFP peer, for an "rtmfp:" URL.
  environment.ownedPeer = std::make_unique<net::RtmfpPeer>(m_rtmfpSettings);
  return std::make_unique<net::NetConnection>(m_closing, std::move(environment));
}

// Kept in both places because m_connections posts through it, while this class releases the
// tokens.
void PlayerNetConnections::setPoster(RequestQueuePoster* poster) {
  m_poster = poster;
  m_connections.setPoster(poster);
}

void PlayerNetConnections::serviceTransports() { m_closing.reapClosingTransports(false); }

void PlayerNetConnections::destroyLocalConnections() {
  if (m_local) m_local->destroy();
  FileReferenceConnections::destroyLocalConnections();
}

// Connections are closed first, so that transports they hand to m_closing can be reaped in the
// same call. Loaders still waiting for an answer are released last.
void PlayerNetConnections::closeNetConnections() {
  m_connections.closeAllConnections();
  m_closing.reapClosingTransports(false);
  if (m_poster) m_poster->releaseAll();
}

bool PlayerNetConnections::deliverCallData(uintptr_t token, const uint8_t* bytes, int32_t count) {
  return m_connections.deliverCallData(token, bytes, count);
}

// The token is released whether or not a connection claimed the response, since the request is
// over either way.
bool PlayerNetConnections::receiveCallResponse(uintptr_t token, player::URLStream&) {
  const bool found = m_connections.receiveCallResponse(token);
  if (m_poster) m_poster->release(token);
  return found;
}

bool PlayerNetConnections::reportCallStatus(uintptr_t token, const char* level, const char* code,
                                            const char* description) {
  // Looked up before dropCall, which would otherwise remove the link from token to connection.
  net::NetConnection* connection = m_connections.connectionOfToken(token);
  if (m_poster) m_poster->release(token);
  if (!connection) return false;
  // The call is dropped before the status is reported, so it is no longer pending when the
  // connection's handler runs.
  connection->dropCall(token);
  // The connection's URL is the call's "uri".
  connection->reportStatus(level, code, description ? description : "", connection->url());
  return true;
}

void PlayerNetConnections::reportCallFailed(uintptr_t token, const char* description) {
  reportCallStatus(token, "error", "NetConnection.Call.Failed", description);
}

// A script connection's call with a script Responder hears the refusal as
// a security error; any other call (a classic connection's always) as the
// connection's status.
void PlayerNetConnections::reportCallProhibited(uintptr_t token, const char* requester, const char* target) {
  net::NetConnection* connection = m_connections.connectionOfToken(token);
  if (connection &&
      connection->reportCallProhibited(token, requester ? requester : "", target ? target : "")) {
    // The connection has told the Responder itself, so only the loader remains to be released. The
    // other path leaves the release to reportCallStatus.
    if (m_poster) m_poster->release(token);
    return;
  }
  reportCallStatus(token, "error", "NetConnection.Call.Prohibited", nullptr);
}

// Answers false when no connection owns the token, though the token is released even then.
bool PlayerNetConnections::reportConnectionStatus(uintptr_t token, const char* level, const char* code) {
  return reportCallStatus(token, level ? level : "", code ? code : "", nullptr);
}

void PlayerNetConnections::closeMovieConnections(player::ScriptPlayer* movie) {
  if (movie) m_connections.closeConnectionsOfOwner(ownerOf(movie));
}

}  // namespace velmora
