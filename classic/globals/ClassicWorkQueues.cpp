// The work-queue role of a one-movie player. See ClassicWorkQueues.h.
#include "classic/globals/ClassicWorkQueues.h"

#include "player/display/ActionList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContextTable.h"

namespace classic {

void ClassicWorkQueues::makeMainList(gc::GC* collector) {
  m_mainList = new (collector) player::ActionList();
  // The root covers the address of the member, not the list, so the collector reads whatever
  // pointer m_mainList holds when a collection runs.
  m_mainListRoot = std::make_unique<gc::GCRoot>(collector, &m_mainList, sizeof m_mainList);
}

bool ClassicWorkQueues::makeMovieContext(player::SecurityContextTable& contexts, gc::GC* collector,
                                         player::ScriptPlayer* movie) {
  const char* url = movie && movie->url.m_url.c_str() ? movie->url.m_url.c_str() : "file:///";
  player::SecurityContextTable::ContextRequest request;
  // A movie whose version is 0 is treated like a missing movie, and both ask for version 10.
  request.version = movie && movie->version ? movie->version : 10;
  request.isAS3 = movie && movie->isActionScript3;
  request.movie = movie;
  // Local content whose FileAttributes ask for the network gets the local
  // sandbox that may use it.
  const bool localWithNetwork = movie && movie->url.m_protocol == net::kProtocolFile &&
                                (movie->fileAttributes & player::kUseNetworkAttribute);
  request.sandboxRequest = localWithNetwork ? player::kLocalWithNetwork : player::kLocalWithoutNetwork;
  player::SecurityContext* context = contexts.getContext(url, request);
  // A refused request leaves the earlier m_context and its root as they were.
  if (!context) return false;
  m_context = context;
  // The root watches the member's slot, so a second call only changes the pointer and the first
  // root goes on covering the new context.
  if (!m_contextRoot) m_contextRoot = std::make_unique<gc::GCRoot>(collector, &m_context, sizeof m_context);
  return true;
}

void ClassicWorkQueues::drop() {
  m_mainListRoot.reset();
  m_mainList = nullptr;
  m_contextRoot.reset();
  m_context = nullptr;
}

}  // namespace classic
