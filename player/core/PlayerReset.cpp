// The player's reset: everything the content started is closed and a fresh
// empty root movie waits at level 0 (openRootMovie loads a URL into it). The steps run in a fixed order, each
// through the service that owns the thing it closes; the player object,
// its windows and its collector stay. The focus, the file-reference
// manager and the security-context table of the old content go too.
//
// Invariant: the reset runs inside a core scope of its own (scopes nest),
// so an out-of-memory abort during it leaves every scope and runs nothing
// further; m_resetting is saved and restored, never simply cleared, so a
// nested reset leaves it set until the outer one ends.
#include "gc/collector/GC.h"
#include "gc/heap/HeapEntry.h"
#include "player/core/CorePlayer.h"
#include "player/core/SettingsManager.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/url/URLStream.h"
#include "player/url/UrlStreamSecurity.h"
#include "player/util/SavedFlag.h"

using namespace player;

void CorePlayer::resetPlayer() {
  if (m_runControl.isMemoryAborted()) {
    m_runControl.destroyAfterMemoryAbort();
    return;
  }
  gc::heapEnter([&] {
    gc::GCScope scope(m_gc);
    SavedFlag resetting(m_resetting, true);
    const bool closing = m_scriptRun.closing();

    m_debugger.onReset();
    {
      platform::CriticalSectionScope media(m_frameClock.mediaLock());
      m_intervals.clearAll();
    }
    m_classic.flushSharedObjects();
    m_classic.deleteSharedObjects();
    {
      platform::CriticalSectionScope media(m_frameClock.mediaLock());
      m_media.closeNetConnections();
    }
    m_settingsManager->releaseCache();
    // The focus of the old content: no object holds it, no change of it is
    // under way and the tab order reaches every level again.
    if (DisplayList* list = m_state.displayList; list && list->root()) {
      DisplayRoles* roles = list->root()->host();
      roles->setTabRestricted(false);
      roles->setFocusTarget(nullptr);
      roles->setFocusChangeState(-1);
    }
    m_media.destroyLocalConnections();
    m_fileDialogs.destroyFileReferenceManager();
    stopPlayback();
    m_runControl.stopAllSounds();
    m_requests.startPendingStreams(true);
    m_policyFileManager.clear();
    if (ASyncManager* queue = m_glob->messageQueue()) queue->closePlayerStreams(this);
    // The closed streams' variables loads end with them.
    m_requests.forgetVariablesLoads();
    if (!closing && m_state.displayList) m_displays.resetRootTransform(m_state.displayList);
    {
      SavedFlag removing(m_removingAll, true);
      forEachDisplayList([&](DisplayList* list) { m_displays.removeAllChildren(list); });
    }
    if (m_glob->createHeap && m_scriptCore.exists()) m_scriptCore.destroy();
    if (m_state.displayList) m_displays.resetListState(m_state.displayList);

    // The input targets and activation listeners of the old content: none
    // survives the reset.
    m_pointer.clearTargets();
    m_pointer.setContextMenuRecord(nullptr, nullptr);
    m_keys.recordKey(PlumoKey());
    m_listeners.clearAll();
    forEachDisplayList([&](DisplayList* list) { m_displays.clearListeners(list); });

    unloadAllLevels();
    m_state.rootStarted = false;
    if (!closing && m_state.displayList) {
      m_displays.updateStageLayout(m_state.displayList, 2);
      m_displays.bindStage(m_state.displayList, m_state.rootMovie);
    }
    m_media.resetConnectionIo();
    m_profile.stop();
    // The old content's contexts and domains leave the table (those still
    // held elsewhere live on detached); the new content makes its own.
    m_securityContexts.clearScriptRefs();
    m_securityContexts.detachAll();
    if (!closing && m_state.displayList) m_displays.attach(m_state.displayList, *this);
  });
}

void CorePlayer::unloadAllLevels() {
  m_movies.unloadAllLevels(m_state.rootMovie);
  m_debugger.onMovieReset();
  m_requests.forgetPendingLevels();
  m_state.rootMovie = nullptr;
  m_scriptRun.setActiveMovie(nullptr);
  m_scriptRun.setExecutingMovie(nullptr);
  m_timelines.clear();
  if (!m_scriptRun.closing()) {
    m_state.rootMovie = m_movies.createRootMovie(*this);
    m_scriptRun.setActiveMovie(m_state.rootMovie);
    m_scriptRun.setExecutingMovie(m_state.rootMovie);
  }
  m_currentWindow.set(nullptr);
}

// The quit request, acted on once: the host hears the quit command and the
// player resets. True while the request stands; while the script core
// shuts down only the flag is answered.
bool CorePlayer::checkQuitRequest() {
  if (m_scriptCore.exists() && m_scriptCore.shuttingDown()) return m_scriptRun.quitRequested();
  if (!m_scriptRun.quitRequested()) return false;
  if (m_quitCommandSent) return true;
  m_quitCommandSent = true;
  m_platform.handleFSCommand("FSCommand:quit", nullptr);
  resetPlayer();
  return m_scriptRun.quitRequested();
}

void CorePlayer::openRootMovie(const char* url) {
  net::UrlResolution location;
  location.resolve(url ? url : "", nullptr, false);
  m_frameClock.clearStageRect();
  if (!m_state.shuttingDown) m_displays.updateStageLayout(m_state.displayList, 2);
  resetPlayer();
  // A request is a root over its own fixed-allocator block: made with new.
  const std::unique_ptr<URLRequest> request(new URLRequest(m_requests));
  request->setUrl(location.m_url.textOrEmpty());
  request->setTarget("_level0");
  request->securityContext = m_securityContexts.getPlayerUIContext();
  net::StreamTarget level0;
  level0.kind = net::StreamTarget::kNumber;
  net::UrlStreamSecurity* security = new net::UrlStreamSecurity(m_gc, nullptr, 2);
  m_requests.openLoadStream(location, level0, *request, &security, nullptr);
  delete security;
}
