// The message target of one asynchronous SQL connection's worker: it owns
// the connection's BackgroundSQLWorkManager, carries its messages to the
// main thread through the player's message queue and delivers each back to
// it. The connection keeps only the target's id and finds it again through
// the queue, so a target that closed (idle close, removal of the player) is
// simply not found and the next operation makes a fresh one.
//
// Invariant: the target closes only on the main thread, when its manager
// shuts down; the worker reports its end as its last act, so the queue's
// reap, which deletes target and manager, never waits for work.
#pragma once

#include "platform/threads/BackgroundWorkManager.h"
#include "player/runtime/ASyncManager.h"
#include "services/sql/BackgroundSQLWorkManager.h"

namespace velmora {

class SQLWorkTarget final : public player::BackgroundWorkTarget, private platform::FileManagerFactory {
 public:
  // Registered with the queue, its worker started.
  SQLWorkTarget(player::ASyncManager& queue, player::ListedPlayer* listed, CorePlayer* player);
  ~SQLWorkTarget() override;

  services::sql::BackgroundSQLWorkManager& manager() { return m_manager; }
  void detachManager(platform::BackgroundWorkManager& manager) override;

 private:
  // SQL work uses no file manager.
  CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(CoreFileManager*) override {}

  class Manager final : public services::sql::BackgroundSQLWorkManager {
   public:
    Manager(SQLWorkTarget& target, CorePlayer* player)
        : BackgroundSQLWorkManager(player, target, target), m_target(target) {}
    ~Manager() override { stopWorker(); }

   protected:
    void workerExited() override { m_target.markWorkerFinished(); }

   private:
    SQLWorkTarget& m_target;
  };

  Manager m_manager;
};

}  // namespace velmora
