// The player's end: the destructor and shutdown, which runs once however it
// is reached (the destructor skips it after the platform's own shutdown).
// The frame clock stops first (within 2000 ms); then the steps run in a
// fixed order, each through the service or part that owns what it closes,
// so the streams, connections and requests are gone before the script core
// whose objects they serve and before the host.
#include <cstdlib>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/core/SettingsManager.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"

using namespace player;

CorePlayer::~CorePlayer() {
  m_glob->removePlayer(this);
  if (gc::GCHeap* heap = m_gc->heap(); heap == gc::heapInstance()) gc::heapRemoveOOMCallback(heap, this);
  if (!m_state.shuttingDown) CorePlayer::shutdown();
  delete m_gcInterface;
  free(m_promptText);
  free(m_promptDetail);
  deleteServices();
  m_strictModeManager.leave();
  m_glob->release();
}

void CorePlayer::shutdown() {
  if (m_shutDown) return;
  m_shutDown = true;
  m_frameClock.endThread();
  gc::GCScope scope(m_gc);
  {
    platform::CriticalSectionScope media(m_frameClock.mediaLock());
    m_intervals.release();
  }
  setCurrentContext(nullptr);
  setCurrentContext2(nullptr);
  // The callbacks are roots of the collector and hold their functions.
  m_externalCallbacks.destroyExternalCallbacks();
  // The requests parked on policy files go with them, while their movies
  // and contexts are still there to release.
  m_policyFileManager.clear();
  m_securityContexts.clearScriptRefs();
  m_securityContexts.detachAll();
  m_profiler.release();
  m_profile.stop();
  m_debugger.onShutdown();
  m_settings.release();
  if (m_settingsManager) m_settingsManager->releaseCache();
  ASyncManager* queue = m_glob->messageQueue();
  // The request queue's and the script core's streams report to the
  // player's own stream host: they close, and go with removePlayer, before
  // the script core whose objects they serve and before the host.
  if (queue && m_ownLoadStreams.made()) queue->closePlayerStreams(this);
  if (queue) queue->removePlayer(this);
  {
    platform::CriticalSectionScope media(m_frameClock.mediaLock());
    m_media.closeAll();
  }
  m_network.processPendingUrlRequests(*this, true);
  if (queue) queue->reapClosedTargets(this);
  if (m_propertyNames) m_propertyNames->removeAll();
  m_movies.unloadAllLevels(m_state.rootMovie);
  forEachDisplayList([&](DisplayList* list) { m_displays.release(list); });
  m_state.displayLists->clear();
  m_state.displayLists = nullptr;
  m_state.displayList = nullptr;
  m_mouseDisplayList = nullptr;
  if (m_scriptCore.exists()) m_scriptCore.destroy();
  delete m_propertyNames;
  m_propertyNames = nullptr;
  m_timelines.clear();
  m_listeners.truncateAll();
  delete m_gcInterface;
  m_gcInterface = nullptr;
}
