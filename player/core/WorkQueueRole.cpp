// The work-queue role of a one-movie player. See WorkQueueRole.h.
#include "player/core/WorkQueueRole.h"

#include "player/display/ActionList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContextTable.h"

namespace player {

void WorkQueueRole::makeMainList(gc::GC* collector) {
  m_mainList = new (collector) ActionList();
  // The root spans the pointer field itself, so it covers whatever list the field holds at the
  // time, and it must not outlive this object.
  m_mainListRoot = std::make_unique<gc::GCRoot>(collector, &m_mainList, sizeof m_mainList);
}

bool WorkQueueRole::makeMovieContext(SecurityContextTable& contexts, gc::GC* collector, ScriptPlayer* movie) {
  return takeMovieContext(collector, findMovieContext(contexts, movie));
}

SecurityContext* WorkQueueRole::findMovieContext(SecurityContextTable& contexts, ScriptPlayer* movie) {
  // A missing movie and a null URL string both fall back to the bare local URL; an empty but
  // non-null string is passed on as it is.
  const char* url = movie && movie->url.m_url.c_str() ? movie->url.m_url.c_str() : "file:///";
  SecurityContextTable::ContextRequest request;
  // Version 0 counts as unset: a movie with 0 asks as 10, one with 8 as 8.
  request.version = movie && movie->version ? movie->version : 10;
  request.isAS3 = movie && movie->isActionScript3;
  request.movie = movie;
  // Local content whose FileAttributes ask for the network gets the local
  // sandbox that may use it.
  const bool localWithNetwork =
      movie && movie->url.m_protocol == net::kProtocolFile && (movie->fileAttributes & kUseNetworkAttribute);
  request.sandboxRequest = localWithNetwork ? kLocalWithNetwork : kLocalWithoutNetwork;
  return contexts.getContext(url, request);
}

bool WorkQueueRole::takeMovieContext(gc::GC* collector, SecurityContext* context) {
  if (!context) return false;
  m_context = context;
  // Made once: the root covers the field, so a later context stored there is rooted without a new
  // one. After drop the next call makes it again.
  if (!m_contextRoot) m_contextRoot = std::make_unique<gc::GCRoot>(collector, &m_context, sizeof m_context);
  return true;
}

void WorkQueueRole::drop() {
  m_mainListRoot.reset();
  m_mainList = nullptr;
  m_contextRoot.reset();
  m_context = nullptr;
}

}  // namespace player
