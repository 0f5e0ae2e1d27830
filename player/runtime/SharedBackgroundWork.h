// SharedBackgroundWork: the one background worker of a platform globals
// record, which the asynchronous file operations share. The message target
// owns its BackgroundWorkManager: the globals make both for a player on
// first use and start the worker at once; a manager that shuts down (idle
// close, or the removal of its player) closes its target, which the queue
// reaps once the worker has ended, manager and all. The next request makes
// a fresh pair.
//
// Invariants: the target is closed only on the main thread, by the
// manager's shutdown; the worker reports its end as its last act on the
// manager, so the reap that deletes the manager never waits for items.
#pragma once

#include "platform/threads/BackgroundWorkManager.h"
#include "player/runtime/ASyncManager.h"

namespace player {

class SharedBackgroundWork final : public BackgroundWorkTarget {
 public:
  // Registered with the queue; the manager's worker is not started yet.
  SharedBackgroundWork(ASyncManager& queue, ListedPlayer* listed, CorePlayer* player,
                       platform::FileManagerFactory& files);
  ~SharedBackgroundWork() override;

  platform::BackgroundWorkManager& manager() { return m_manager; }
  // The manager forgets this target: the target closes (main thread).
  void detachManager(platform::BackgroundWorkManager& manager) override;

 private:
  class Manager final : public platform::BackgroundWorkManager {
   public:
    Manager(SharedBackgroundWork& target, CorePlayer* player, platform::FileManagerFactory& files)
        : BackgroundWorkManager(player, target, files), m_target(target) {}
    ~Manager() override { stopWorker(); }

   protected:
    void workerExited() override { m_target.markWorkerFinished(); }

   private:
    SharedBackgroundWork& m_target;
  };

  Manager m_manager;
};

}  // namespace player
