// The globals' shared background worker and its message target; see
// SharedBackgroundWork.h.
#include "player/runtime/SharedBackgroundWork.h"

namespace player {

SharedBackgroundWork::SharedBackgroundWork(ASyncManager& queue, ListedPlayer* listed, CorePlayer* player,
                                           platform::FileManagerFactory& files)
    : BackgroundWorkTarget(queue, listed), m_manager(*this, player, files) {
  attachManager(&m_manager);
}

// The reap deletes the target only after the worker reported its end; the
// manager's destructor joins what is left of the thread.
SharedBackgroundWork::~SharedBackgroundWork() = default;

void SharedBackgroundWork::detachManager(platform::BackgroundWorkManager& manager) {
  BackgroundWorkTarget::detachManager(manager);
  close();
}

}  // namespace player
