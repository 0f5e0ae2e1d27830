// The SQL worker's message target; see SQLWorkTarget.h.
#include "binding/sql/SQLWorkTarget.h"

#include <sqlite3.h>

#include "base/Check.h"

namespace velmora {

SQLWorkTarget::SQLWorkTarget(player::ASyncManager& queue, player::ListedPlayer* listed, CorePlayer* player)
    : BackgroundWorkTarget(queue, listed), m_manager(*this, player) {
  // The worker and the main thread's natives (interrupt, pragmas, the
  // properties) share one engine connection: the engine must serialize.
  PLUMO_CHECK(sqlite3_threadsafe() == 1);
  attachManager(&m_manager);
  markWorkerStarted();
  m_manager.startWorker();
}

SQLWorkTarget::~SQLWorkTarget() = default;

void SQLWorkTarget::detachManager(platform::BackgroundWorkManager& manager) {
  BackgroundWorkTarget::detachManager(manager);
  close();
}

}  // namespace velmora
