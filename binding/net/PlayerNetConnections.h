// PlayerNetConnections: the player's media-connection service with its
// NetConnections: the tick's reaping of closing transports and the
// connections' service pass, the frame step's remoting posts, the answers
// of remoting requests coming back by their token, the reset's and the
// shutdown's bounded close, and the close of a movie's connections when
// it goes. RequestQueuePoster carries a remoting packet's body through the
// player's URL request queue.
//
// Invariants: main thread only, inside the player's heap entry. The
// closing transports outlive the connection list that hands them over. A
// loader the poster made is held until its call ends (answered, failed or
// refused) or the connections close, and let go inside the heap entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "binding/net/FileReferenceManager.h"
#include "classic/values/ScriptAtom.h"
#include "gc/roots/GCRoot.h"
#include "net/media/connection/ConnectionList.h"
#include "net/media/local/LocalConnectionManagers.h"
#include "net/p2p/player/RTMFPSettings.h"

namespace classic {
class ClassicPlayerServices;
}
namespace player {
class PlayerRequests;
}
namespace net {
class SystemProxySettings;
}

namespace velmora {

// Posts as requests of the player's queue: kind 0x282 (an AMF body, so the
// request goes out as an "application/x-amf" post), the target object a
// new classic loader object of kind 24 in the requester's context, whose
// word is the request's token.
class RequestQueuePoster final : public net::RemotingPoster {
 public:
  static constexpr uint32_t kRemotingRequestKind = 0x282;
  static constexpr uint8_t kLoaderKind = 24;

  // The player's request queue takes the requests.
  RequestQueuePoster(player::PlayerRequests& requests, classic::ClassicPlayerServices& services);
  ~RequestQueuePoster() override;
  RequestQueuePoster(const RequestQueuePoster&) = delete;
  RequestQueuePoster& operator=(const RequestQueuePoster&) = delete;

  // 0 without a requester, or when the queue refuses the request.
  uintptr_t post(const std::string& url, const std::vector<uint8_t>& body,
                 player::SecurityContext* requester) override;
  // The token's call ended: its loader is let go.
  void release(uintptr_t token);
  void releaseAll();
  size_t loaderCount() const { return m_loaders.size(); }

 private:
  player::PlayerRequests& m_requests;
  classic::ClassicPlayerServices& m_services;
  // A loader's atom, owning its object, where the collector sees it.
  struct Loader {
    Loader(gc::GC* gc, const classic::ScriptAtom& held) : atom(held), root(gc, &atom, sizeof atom) {}
    classic::ScriptAtom atom;
    gc::GCRoot root;
  };
  std::unordered_map<uintptr_t, std::unique_ptr<Loader>> m_loaders;
};

class PlayerNetConnections : public FileReferenceConnections {
 public:
  PlayerNetConnections();
  ~PlayerNetConnections() override;
  PlayerNetConnections(const PlayerNetConnections&) = delete;
  PlayerNetConnections& operator=(const PlayerNetConnections&) = delete;

  net::ConnectionList& connections() { return m_connections; }
  // The poster of the remoting packets (null: every post is refused).
  void setPoster(RequestQueuePoster* poster);
  // The network paths of every transport made from now on: the CONNECT
  // procedure over the system's proxy settings (null: no proxy is found)
  // and the settings the HTTP tunnel's requests may go through (null:
  // none). They outlive this object's connections and closing transports.
  void setNetworkPaths(net::ProxyPaths* proxies, net::SystemProxySettings* httpProxies) {
    m_proxies = proxies;
    m_httpProxies = httpProxies;
  }
  // The RTMFP settings of every transport made from now on (the relay
  // server, the player's version text, the handshake key).
  void setRtmfpSettings(net::RTMFPSettings settings) { m_rtmfpSettings = std::move(settings); }
  RequestQueuePoster* poster() const { return m_poster; }
  // The player's local-connection managers, which the tick polls and the
  // reset destroys (null: none); they outlive this object's use of them.
  void setLocalConnections(net::LocalConnectionManagers* managers) { m_local = managers; }

  // --- player::PlayerMediaConnections ---
  void serviceTransports() override;
  bool hasConnections() override { return !m_connections.empty(); }
  double nextServiceTime() override { return m_connections.earliestStreamWakeup(); }
  bool serviceConnections() override { return m_connections.serviceConnections(); }
  void serviceCallQueues() override { m_connections.serviceCallQueues(); }
  void closeAll() override { closeNetConnections(); }
  void closeNetConnections() override;
  bool deliverCallData(uintptr_t token, const uint8_t* bytes, int32_t count) override;
  bool receiveCallResponse(uintptr_t token, player::URLStream& stream) override;
  void reportCallFailed(uintptr_t token, const char* description) override;
  void reportCallProhibited(uintptr_t token, const char* requester, const char* target) override;
  bool reportConnectionStatus(uintptr_t token, const char* level, const char* code) override;
  void closeMovieConnections(player::ScriptPlayer* movie) override;
  void networkChanged(net::NetworkDetector& detector) override { m_connections.onNetworkChange(detector); }
  bool hasPrimaryLocalConnections() override { return m_local && m_local->hasPrimaryConnections(); }
  void serviceLocalConnections() override {
    if (m_local) m_local->poll();
  }
  void destroyLocalConnections() override;

  // The owner word of a movie's connections.
  static uintptr_t ownerOf(const player::ScriptPlayer* movie) { return reinterpret_cast<uintptr_t>(movie); }

 private:
  // The remoting call of the token ended with a status of the connection.
  bool reportCallStatus(uintptr_t token, const char* level, const char* code, const char* description);

  // A classic connection on the transport environment the player gives.
  std::unique_ptr<net::NetConnection> makeConnection();

  net::ProxyPaths* m_proxies = nullptr;
  net::SystemProxySettings* m_httpProxies = nullptr;
  net::RTMFPSettings m_rtmfpSettings;
  net::ClosingTransportList m_closing;
  net::ConnectionList m_connections{m_closing, [this] { return makeConnection(); }};
  RequestQueuePoster* m_poster = nullptr;
  net::LocalConnectionManagers* m_local = nullptr;
};

}  // namespace velmora
