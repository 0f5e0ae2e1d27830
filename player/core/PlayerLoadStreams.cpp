// The player's load streams and script-stream transfers over the platform
// transfers.
#include "player/core/PlayerLoadStreams.h"

#include "player/url/PlatformTransfer.h"
#include "player/url/PlatformURLStream.h"
#include "platform/curl/HostURLConnection.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/PlayerRequests.h"
#include "player/runtime/ZVGlobals.h"

namespace player {

// Makes load streams and the transfers under them: newLoadStream wraps a fresh transfer from
// newTransfer, which joins the application's own settings with the file manager and one connection
// shared by all transfers made here.
PlayerLoadStreams::PlayerLoadStreams(const URLStreamHostSeams& seams, PlayerPlatform& application, gc::GC* gc,
                                     ListedPlayer* owner)
    : m_application(application), m_globals(seams.globals), m_gc(gc), m_owner(owner), m_host(seams) {}

PlayerLoadStreams::~PlayerLoadStreams() = default;

// Made on first use and kept, so later calls return the same object.
platform::curl::HostURLConnection& PlayerLoadStreams::connection() {
  if (!m_connection) m_connection = std::make_unique<platform::curl::HostURLConnection>();
  return *m_connection;
}

net::URLStream* PlayerLoadStreams::newLoadStream() {
  // Without globals or a message queue the answer is null, before any transfer or connection is
  // made.
  ASyncManager* queue = m_globals ? m_globals->messageQueue() : nullptr;
  if (!queue) return nullptr;
  return new net::PlatformURLStream(m_gc, *queue, m_owner, m_host, newTransfer());
}

std::unique_ptr<net::URLTransfer> PlayerLoadStreams::newTransfer() {
  net::PlatformURLRoads roads;
  m_application.fillApplicationRoads(roads);
  // Set after the application has filled the roads, so these two values replace anything it put
  // there. The connection is passed as a plain pointer and stays owned by this object.
  roads.files = m_globals ? m_globals->fileManager() : nullptr;
  roads.connection = &connection();
  return net::makePlatformTransfer(roads);
}

}  // namespace player
