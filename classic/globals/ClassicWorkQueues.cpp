// The work-queue role of a one-movie player. See ClassicWorkQueues.h.
#include "classic/globals/ClassicWorkQueues.h"

#include "player/display/ActionList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContextTable.h"

namespace classic {

void ClassicWorkQueues::makeMainList(gc::GC* collector) {
  m_mainList = new (collector) player::ActionList();
  m_mainListRoot = std::make_unique<gc::GCRoot>(collector, &m_mainList, sizeof m_mainList);
}

void ClassicWorkQueues::makeMovieContext(player::SecurityContextTable& contexts, gc::GC* collector,
                                         player::ScriptPlayer* movie) {
  const char* url = movie && movie->url.m_url.c_str() ? movie->url.m_url.c_str() : "file:///";
  player::SecurityContextTable::ContextRequest request;
  request.version = movie && movie->version ? movie->version : 10;
  request.isAS3 = movie && movie->isActionScript3;
  request.movie = movie;
  m_context = contexts.getContext(url, request);
  m_contextRoot = std::make_unique<gc::GCRoot>(collector, &m_context, sizeof m_context);
}

void ClassicWorkQueues::drop() {
  m_mainListRoot.reset();
  m_mainList = nullptr;
  m_contextRoot.reset();
  m_context = nullptr;
}

}  // namespace classic
