// ConnectionList: the player's NetConnections, newest first, with the
// script's connect request, the per-tick service pass, the player's
// wake-up time and the shutdown that waits a bounded time for every
// transport to end.
//
// Invariants: only the service pass and shutdown delete a listed
// connection, so a script handler run by the pass may close its own
// connection or connect again (a new connection joins at the front;
// list positions stay valid). Shutdown waits at most 3,000 ms a
// connection, in 20 ms sleeps, on the main thread by design; what is
// still running then is kept, unserviced, until the list goes.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "net/media/connection/NetConnection.h"
#include "player/url/UrlResolution.h"

namespace net {

// The script's connect: the URL argument as the classic layer read it.
struct ConnectRequest {
  bool hasUrl = false;   // no argument: nothing happens
  bool nullUrl = false;  // null or undefined: a serverless connection
  std::string url;       // the argument as text
};

// What the player tells a connect about the movie that asks.
struct ConnectContext {
  UrlResolution movieUrl;  // the URL of the script object's security context
  std::string playerVersion;
  std::optional<std::string> pageUrl;
  // The player's URL check: true when the URL may be loaded.
  std::function<bool(const std::string& url)> urlAccepted;
  TransportOptions options;
  // The word of the movie that asks (0: none), kept as the connection's
  // owner.
  uintptr_t owner = 0;
};

// The milliseconds and the sleep that shutdown waits with.
struct ShutdownClock {
  std::function<uint64_t()> now;
  std::function<void(uint32_t milliseconds)> sleep;
};

class ConnectionList {
 public:
  static constexpr uint32_t kShutdownWaitPerConnection = 3000;
  static constexpr uint32_t kShutdownSleep = 20;
  using Factory = std::function<std::unique_ptr<NetConnection>()>;

  // The closing list outlives this list. Without a factory, connections
  // are plain classic NetConnections; without a clock, the steady clock.
  explicit ConnectionList(ClosingTransportList& closing, Factory factory = {}, ShutdownClock clock = {});
  ~ConnectionList();
  ConnectionList(const ConnectionList&) = delete;
  ConnectionList& operator=(const ConnectionList&) = delete;

  // The native connect on the object: true when the attempt started.
  bool connect(ConnectionScriptObject& object, const ConnectRequest& request, const ConnectContext& context);

  // One pass over every connection; true when a stream presented a frame.
  bool serviceConnections();
  // The frame step's remoting: each gateway connection's head packet is
  // posted through the poster (none: every post is refused).
  void setPoster(RemotingPoster* poster) { m_poster = poster; }
  RemotingPoster* poster() const { return m_poster; }
  void serviceCallQueues();
  // A reply's bytes and its end, for the packet whose request has the
  // token; false when no listed connection has it.
  bool deliverCallData(uintptr_t token, const uint8_t* bytes, int32_t count);
  bool receiveCallResponse(uintptr_t token);
  // The listed connection with a packet waiting on the token; null: none.
  NetConnection* connectionOfToken(uintptr_t token) const;
  // The script's close of every connection the owner made (its movie
  // goes).
  void closeConnectionsOfOwner(uintptr_t owner);

  // The device's network changed: every connection's transport is told
  // (NetConnectionTransport::onNetworkChange).
  void onNetworkChange(NetworkDetector& detector);

  // The earliest due time of an unpaused stream (4294967295.0: none).
  double earliestStreamWakeup();
  // Closes every transport and deletes the connections whose threads end
  // within the wait.
  void closeAllConnections();

  bool empty() const { return m_connections.empty(); }
  size_t leftAtShutdown() const { return m_leftAtShutdown.size(); }
  size_t size() const { return m_connections.size(); }
  bool contains(const NetConnection* connection) const;
  NetConnection* front() const { return m_connections.empty() ? nullptr : m_connections.front().get(); }

 private:
  using Iterator = std::list<std::unique_ptr<NetConnection>>::iterator;

  NetConnection& add(std::unique_ptr<NetConnection> connection);
  void remove(NetConnection* connection);
  // A temporary connection bound to the object reports the failed connect.
  void reportFailedConnect(ConnectionScriptObject& object);
  // Steps (d) to (f) of the pass; false when the connection was deleted.
  bool keepAfterService(Iterator& it);

  ClosingTransportList& m_closing;
  Factory m_factory;
  ShutdownClock m_clock;
  std::list<std::unique_ptr<NetConnection>> m_connections;
  std::list<std::unique_ptr<NetConnection>> m_leftAtShutdown;
  bool m_passRunning = false;
  RemotingPoster* m_poster = nullptr;
};

}  // namespace net
