// The player's load streams and script-stream transfers over the platform
// transfers.
#include "player/core/PlayerLoadStreams.h"
#include "player/core/OwnLoadStreams.h"

#include "player/url/PlatformTransfer.h"
#include "player/url/PlatformURLStream.h"
#include "platform/curl/HostURLConnection.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"

namespace player {

PlayerLoadStreams::PlayerLoadStreams(CorePlayer& player) : m_player(player), m_host(player) {}

PlayerLoadStreams::~PlayerLoadStreams() = default;

OwnLoadStreams::OwnLoadStreams(CorePlayer& player) : m_player(player) {}

OwnLoadStreams::~OwnLoadStreams() = default;

PlayerLoadStreams& OwnLoadStreams::get() {
  if (!m_streams) m_streams = std::make_unique<PlayerLoadStreams>(m_player);
  return *m_streams;
}

platform::curl::HostURLConnection& PlayerLoadStreams::connection() {
  if (!m_connection) m_connection = std::make_unique<platform::curl::HostURLConnection>();
  return *m_connection;
}

net::URLStream* PlayerLoadStreams::newLoadStream() {
  CorePlayer& player = m_player;
  ZVGlobals* globals = player.globals();
  ASyncManager* queue = globals ? globals->messageQueue() : nullptr;
  if (!queue) return nullptr;
  return new net::PlatformURLStream(player.gc, *queue, &player, m_host, newTransfer());
}

std::unique_ptr<net::URLTransfer> PlayerLoadStreams::newTransfer() {
  net::PlatformURLRoads roads;
  m_player.platform().fillApplicationRoads(roads);
  ZVGlobals* globals = m_player.globals();
  roads.files = globals ? globals->fileManager() : nullptr;
  roads.connection = &connection();
  return net::makePlatformTransfer(roads);
}

}  // namespace player
