// PlayerLoadStreams: the player's own roads for URL streams. It makes the
// streams its request queue loads through (movies into levels and clips,
// variables loads, policy files): platform URL streams on the globals'
// message queue. The script core's streams (URLStream, Loader, sendToURL)
// take the same stream host and the same libcurl connection for their
// network transfers, so a player holds one host and one connection, made
// on the first stream of either kind.
//
// Invariant: the player holds it for its whole life and closes its streams
// (the message queue's targets) before it goes, so no stream outlives the
// host and the connection it reports through; the script core's going
// (a reset, the shutdown) leaves both in place for the streams still
// being reaped.
#pragma once

#include <memory>

#include "player/core/PlayerURLStreamHost.h"
#include "player/core/UrlRequests.h"

namespace gc {
class GC;
}

namespace net {
class URLTransfer;
}

namespace platform::curl {
class HostURLConnection;
}

namespace player {

class ListedPlayer;
class PlayerPlatform;

class PlayerLoadStreams : public LoadStreamFactory {
 public:
  // The streams run in the collector for their owner (the player's
  // identity on the message queue); the application's roads come from the
  // platform that holds the player (PlayerPlatform::fillApplicationRoads).
  PlayerLoadStreams(const URLStreamHostSeams& seams, PlayerPlatform& application, gc::GC* gc,
                    ListedPlayer* owner);
  ~PlayerLoadStreams() override;
  PlayerLoadStreams(const PlayerLoadStreams&) = delete;
  PlayerLoadStreams& operator=(const PlayerLoadStreams&) = delete;

  // Null without a message queue to run on.
  net::URLStream* newLoadStream() override;

  // The host every stream of the player reports to.
  PlayerURLStreamHost& host() { return m_host; }
  // A transfer of its own for one stream, which chooses its road as it
  // starts: the embedded movie, the application's and the storage folder's
  // files and file URLs through the globals' file manager, every other URL
  // over the shared connection.
  std::unique_ptr<net::URLTransfer> newTransfer();
  // The one libcurl connection of the player's network transfers (file
  // uploads send on it too), made on first use.
  platform::curl::HostURLConnection& connection();

 private:
  PlayerPlatform& m_application;
  ZVGlobals* m_globals;
  gc::GC* m_gc;
  ListedPlayer* m_owner;
  PlayerURLStreamHost m_host;
  std::unique_ptr<platform::curl::HostURLConnection> m_connection;
};

}  // namespace player
