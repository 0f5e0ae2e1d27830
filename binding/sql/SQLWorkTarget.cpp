// The SQL worker's message target; see SQLWorkTarget.h.
#include "binding/sql/SQLWorkTarget.h"

namespace velmora {

SQLWorkTarget::SQLWorkTarget(player::ASyncManager& queue, player::ListedPlayer* listed, CorePlayer* player)
    : BackgroundWorkTarget(queue, listed), m_manager(*this, player) {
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
