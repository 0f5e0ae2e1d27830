// CorePlayer: the player object, one per running movie environment, and the
// small records that live with it (the active-movie scope StrictModeManager
// and the collector callback GCInterface). It is made with the platform
// that holds it (PlayerPlatform.h), which it calls for what only the
// platform does; the tick (playTick and the steps it calls) drives it on
// the main thread.
//
// The player is a root of its collector over its own memory and an
// out-of-memory callback of the heap; it is made inside a heap entry. Invariants: ticks never nest;
// every scope a tick opens (heap entry, collector, message-queue suspension,
// m_inTick, held locks) is an RAII guard, so the out-of-memory abort that
// lands in the tick leaves them all; after that abort the player is deleted
// by the next entry (destroyAfterMemoryAbort) and touched by nothing after.
// The services it calls are the Seams it was built with; they must outlive
// the player, whose destructor still calls them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gc/collector/GCCallback.h"
#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "gc/heap/OOMCallback.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "platform/threads/PlatformThread.h"
#include "player/core/Capabilities.h"
#include "player/core/CurrentWindow.h"
#include "player/core/DisplayProperties.h"
#include "player/core/PlayerFileDialogs.h"
#include "player/core/FrameClock.h"
#include "player/core/ListenerLists.h"
#include "player/core/OwnLoadStreams.h"
#include "player/core/PlayerParts.h"
#include "player/core/GCSortedMap.h"
#include "player/core/PlatformMenus.h"
#include "player/core/KeyInput.h"
#include "player/core/PlumoKey.h"
#include "player/window/WindowPlatform.h"
#include "player/core/PlayerDebugger.h"
#include "player/util/NameAtom.h"
#include "player/core/PlayerClock.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerSoundMix.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerIntervals.h"
#include "player/core/PlayerMediaConnections.h"
#include "player/core/PlayerNetwork.h"
#include "player/core/TimelineFrames.h"
#include "player/core/PlayerScriptCore.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerSettings.h"
#include "player/core/PlayerProfiler.h"
#include "player/core/PlayerRender.h"
#include "player/core/PlayerDigests.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/core/PlayerSeams.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/PlayerSoundLists.h"
#include "player/core/PlayerState.h"
#include "player/core/SoundActivity.h"
#include "player/core/PointerInput.h"
#include "player/core/PlayerRequests.h"
#include "player/core/PlayerRunControl.h"
#include "player/core/RenderSettings.h"
#include "player/core/ExternalCallbacks.h"
#include "player/core/PolicyFileManager.h"
#include "player/core/ScriptRunState.h"
#include "player/core/StageCoordinates.h"
#include "player/core/StageSettings.h"
#include "player/display/DisplayRoles.h"
#include "player/display/TimelineLists.h"
#include "player/runtime/ListedPlayer.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContextTable.h"
#include "player/util/HashTable.h"
#include "player/util/PlumoString.h"
#include "player/util/VmUtilities.h"
#include "render/geometry/Geometry.h"

namespace gc {
class GC;
class GCWeakRef;
}  // namespace gc

namespace marigel {
class Marigel;
}

namespace velmora {
class String;
}

namespace net {
struct PlatformURLRoads;
class UrlResolution;
class UrlStreamSecurity;
struct StreamTarget;
}  // namespace net

namespace player {
class CrossDomainCache;
class PlayerLoadStreams;
struct URLStreamHostSeams;
class StageView;
class PlumoString;
class SettingsManager;
class ZVGlobals;
class SObject;
class SecurityContext;
class SecurityCallbackData;
class ScriptThread;
}  // namespace player

class CorePlayer;

// Makes one movie the player's active and executing movie for the length of
// a piece of work and puts the previous ones back at its end. The saved
// movies are held through counted handles, so a movie that dies meanwhile
// is noticed: the active movie then falls back to the root movie.
class StrictModeManager {
 public:
  StrictModeManager() = default;
  ~StrictModeManager() { leave(); }
  StrictModeManager(const StrictModeManager&) = delete;
  StrictModeManager& operator=(const StrictModeManager&) = delete;

  void enter(CorePlayer* player, player::ScriptPlayer* movie);
  // As enter, but the executing movie is the one holding the code; nothing
  // when the scope is entered already.
  void enterForCode(CorePlayer* player, player::ScriptPlayer* movie, const player::ActionBlock* code);
  // Once; later calls do nothing.
  void leave();

  CorePlayer* m_corePlayer = nullptr;
  player::ScriptPlayerHandle* m_saveActiveActionScriptPlayerHandle = nullptr;
  player::ScriptPlayerHandle* m_saveExecutingActionScriptPlayerHandle = nullptr;
  bool m_enteredFlag = false;

 private:
  void save();
};

class CorePlayer : public gc::GCRoot,
                   public gc::OOMCallback,
                   public player::ListedPlayer,
                   public player::InstanceNaming,
                   public player::RequestsPlatform,
                   public player::PlayerSecurity {
 public:
  class GCInterface;

  using Seams = player::PlayerSeams;

  static constexpr double kNever = player::FrameClock::kNever;

  // The platform is made first and outlives the player.
  CorePlayer(player::PlayerPlatform& platform, player::ZVGlobals* globals, gc::GC* gc,
             const Seams& seams = Seams());
  ~CorePlayer() override;

  // The heap's memory status (0 release what you can, 1 normal, 2 soft
  // limit, 3 abort).
  void memoryStatus(gc::MemoryStatus oldStatus, gc::MemoryStatus newStatus) override;
  void memoryStatusChange(int32_t oldStatus, int32_t newStatus);

  // Pause and resume, a movie's stop and the out-of-memory abort's guard
  // and deletion (PlayerRunControl.h).
  player::PlayerRunControl& runControl() { return m_runControl; }

  // The tick and its steps.
  void playTick(bool timed);
  bool canPlayNow();
  bool checkQuitRequest() override;
  bool checkFrameDue(bool timed);
  bool playFrames();

  // The frame clock: the frame schedule, render timing, the adaptive rate,
  // quality and the clock thread (FrameClock.h).
  player::FrameClock& clock() { return m_frameClock; }
  const player::FrameClock& clock() const { return m_frameClock; }
  // The sound script code keeps busy: its users and supplied times.
  player::SoundActivity& soundActivity() { return m_soundActivity; }

  // Script trace output: the text and a line end to the globals' trace log
  // when trace output is on, then the debugger's notice.
  void trace(const char* text);
  // Before script calls and frame steps: nothing is ever suspended.
  bool isDebuggerSuspended() const { return false; }
  player::PlayerDebugger& debugger() { return m_debugger; }
  player::Profiler& profiler() { return m_profile; }

  // Sends clip events to every timeline, newest first. While input is
  // restricted, timelines without a privileged context miss the mouse and
  // key events. With refresh and work reported: the debugger hook, one
  // step, and the screens when a view refresh is pending.
  void broadcastClipEvent(uint32_t events, bool refresh);
  void requestViewRefresh() { m_viewRefreshPending = true; }
  // The colour correction, the redraw-region outlines, the render right
  // after the current event and the drawing of a list's view
  // (RenderSettings.h).
  player::RenderSettings& renderSettings() { return m_renderSettings; }
  player::PlayerIntervals& intervals() { return m_intervals; }
  player::PlayerClassicNames& classicNames() { return m_classic; }
  bool viewRefreshPending() const { return m_viewRefreshPending; }
  void setInputRestricted(bool restricted) { m_inputRestricted = restricted; }
  // The clock moves only when its driver ticks it (a headless run): each
  // tick's message pass first awaits the queue's workers' hand-overs and
  // holds back what a worker posts while it runs, so their events come after
  // the same ticks on any machine.
  void setAwaitsWorkers(bool awaits) { m_awaitsWorkers = awaits; }
  // While input is restricted, content whose context is missing or not
  // privileged hears no pointer or key input.
  bool inputRefusedTo(player::SecurityContext* context) const;

  // The movie-version rules are DisplayProperties' (the version 8 question)
  // and ScriptRunState's (the version-7 rules of the active movie).

  // Classic names, interned once per player so that they compare by
  // identity (the classic layer's table behind the seam): C text as the
  // active movie reads it; 16-bit text, script strings, numbers and
  // integers under the effective version's rules.
  player::NameAtom makeNameAtom(const char* text) override;
  player::NameAtom internWideName(const char16_t* text);
  player::NameAtom stringNameAtom(const velmora::String* string);
  player::NameAtom numberNameAtom(double value);
  player::NameAtom indexNameAtom(int32_t n);
  uint32_t nextInstanceNumber() override { return static_cast<uint32_t>(++m_instanceCounter); }
  // Names an object placed without a name "instance" and the next number,
  // flagged as generated.
  void assignInstanceName(player::SObject* object);
  // The level of a "_level" or "_plumo" name (negative: none), exact under
  // the version-7 rules.
  int32_t levelOfName(player::NameAtom name, bool lenient);
  // The main timeline's value of the named level into *out: 1 found, 0 no
  // such level or refused (levels above 0x7efffffc outside the application
  // sandbox, restricted level access), 2 no level name.
  int32_t findLevelObject(player::NameAtom name, uintptr_t* out);
  // The security contexts, the security words, the embedding's settings
  // and the URL resolution for a requester are PlayerSecurity's
  // (player/security).
  player::PlayerMovies& movies() const { return m_movies; }
  player::PlayerScriptCore& scriptCore() const { return m_scriptCore; }
  player::PlayerMediaConnections& mediaConnections() const { return m_media; }
  // The quit request, the script flags the classic variable store
  // reads and sets, and the active and executing movies (ScriptRunState.h).
  player::ScriptRunState& scriptRun() { return m_scriptRun; }

  // The movie whose loaded bytes hold a code block (both ends excluded).
  player::ScriptPlayer* findMovieContaining(const player::ActionBlock* code) const;
  // The classic display property's index plus one; 0 for other names.
  int32_t propertyIndex(const char* name) const;
  // For a name beginning with "_", its index in the property-name table
  // ("_x" 0 to "_ymouse" 21); -1 for every other name.
  int32_t specialPropertyIndex(const char* name) const;

  // Coordinates between a display object's space and the stage (twips), or
  // the device with toDevice / fromDevice (StageCoordinates.h). The part
  // that answers them also holds the version rules and the classic display
  // properties (DisplayProperties.h).
  player::DisplayProperties& displayProperties() { return m_displayProperties; }

  // --- pointer input and dragging (PointerInput.h) ---
  player::PointerInput& pointer() { return m_pointer; }
  const player::PointerInput& pointer() const { return m_pointer; }
  using TouchPointState = player::PointerInput::TouchPointState;

  // --- levels, URL streams and requests (PlayerRequests.h) ---
  player::PlayerRequests& requests() { return m_requests; }
  const player::PlayerRequests& requests() const { return m_requests; }
  // The URL into level 0 after a reset of the player.
  void openRootMovie(const char* url);
  // The player's own stream roads, made on the first stream of the request
  // queue or of the script core; the script streams take their host and
  // transfers from it, whatever maker the queue uses.
  player::OwnLoadStreams& ownLoadStreamsPart() { return m_ownLoadStreams; }
  // The one record of the player's parts, made once the player is
  // constructed; the script core, the binding and the classic layer reach
  // the player through it.
  const player::PlayerParts& parts() const { return *m_parts; }
  // What a URL stream host of this player reads and calls of it.
  player::URLStreamHostSeams urlStreamHostSeams();
  // The platform that holds the player.
  player::PlayerPlatform& platform() { return m_platform; }
  // --- event lists, sound completion, playback and display properties
  // (EventLists.cpp, DisplayProperties.cpp) ---
  // The weak lists of the objects with an "activate" or "deactivate"
  // listener (ListenerLists.h).
  using ListenerRefs = player::ListenerLists::Refs;
  player::ListenerLists& listeners() { return m_listeners; }
  // The application became active, or will resign the active state: the
  // listeners get "activate" or "deactivate"; deactivation saves the tab
  // focus of the current window and clears its focus. A core entry.
  virtual void setApplicationActive(bool active);
  // The display list of the current window (base: the one a new window
  // shows, the main one).
  // The stream timelines and the finished sounds (PlayerSoundLists.h).
  player::PlayerSoundLists& soundLists() { return m_soundLists; }
  // "onSoundComplete" and "soundComplete" for every finished sound, the last
  // pushed first.
  void deliverSoundCompletions();
  // The frame clock starts and the frame times begin now; false when the
  // clock could not start. Once playing, true at once.
  bool startPlayback();
  // The profiler service itself, for the parts that keep it.
  player::PlayerProfiler& profilerService() { return m_profiler; }
  // System.useCodePage: classic text of the movies is taken in the
  // system's code page, not UTF-8.
  player::SPOINT lastMousePosition() const { return m_lastMousePos; }
  // The mouse state the view's input keeps (PlayerViewInput): the button
  // byte, the button state (-1 outside the stage, 1 at a point on it), and
  // the last position with the list it was on.
  bool mouseButtonDown() const { return m_mouseButtonDown; }
  void setMouseButtonDown(bool down) { m_mouseButtonDown = down; }
  int32_t buttonState() const { return m_mouseState; }
  void setButtonState(int32_t state) { m_mouseState = state; }
  void setLastMousePosition(player::SPOINT point, player::DisplayList* list) {
    m_lastMousePos = point;
    m_mouseDisplayList = list;
  }
  // The root timeline starts playing: it joins the play order.
  void startRoot() {
    m_state.rootStarted = true;
    m_timelines.add(&m_rootTimeline);
  }

  // ---- keys ----
  // The last key record, the keyboard questions and the paste in progress
  // (KeyInput.h).
  player::KeyInput& keys() { return m_keys; }

  // ---- the stage's window settings, the mouse and multitouch
  // (StageSettings.cpp) ----
  // The display lists' service: each list's stage view and its layout.
  player::PlayerDisplayLists& displays() { return m_displays; }
  // The root movie's frame rate. Setting it stops the frame timing,
  // replaces the root movie's rate and interval (ms) and starts it again.
  // The full-screen settings, the mouse, the cursor, the input mode and the
  // gestures (StageSettings.h).
  player::StageSettings& stage() { return m_stage; }
  const player::StageSettings& stage() const { return m_stage; }

  // ---- menus ----
  // The factory of the platform menus and items.
  player::PlayerMenus& menus() { return m_menus; }
  // The platform's screens, windows, keep-awake switch and exit.
  coreplayer::WindowPlatform& windows() { return m_windows; }

  void adjustDecoderCount(bool opening) { m_openDecoderCount += opening ? 1 : -1; }

  // Virtual operations with their base answers, in the platform player's
  // order; the platform supplies the pure ones.
  // The current window and the list a new window shows (CurrentWindow.h).
  player::CurrentWindow& currentWindow() { return m_currentWindow; }
  virtual void idleTimerHook() {}
  // Closes the player down (once; its destructor runs it when nothing did).
  void shutdown();
  // Called after an out-of-memory abort.
  virtual void abortHook() {}
  // The host's start-up variables for the root movie, and their release.
  virtual const char* startupVariablesText() { return nullptr; }
  virtual void releaseStartupVariablesText(const char*) {}
  // The frame clock's requests and notices, the requests that leave the
  // player, the root movie's frame size, the host commands and the device's
  // capabilities are the platform's.
  virtual void queueSecurityPrompt(const char* text, const char* detail, bool flag);
  virtual int32_t setTextInputArea(const player::SRECT&, const player::SRECT&) { return 0; }
  // Called once per played frame.
  virtual void frameHook() {}
  // The player's own texts by id (the policy-file log's prefixes); the
  // empty text for an id it has none for.
  virtual const char* localizedString(int32_t id);
  virtual bool checkBitmapSize(int32_t width, int32_t height) const;
  virtual int32_t maxBitmapWidth() const;
  virtual int32_t maxBitmapHeight() const;

  // --- file references and their dialogs (PlayerFileDialogs.h) ---
  player::PlayerFileDialogs& fileDialogs() { return m_fileDialogs; }

  // Read by the platform and tests.
  player::ZVGlobals* globals() const { return m_glob; }
  // The player's critical section (interval creation runs under it).
  platform::PlatformCriticalSection& playerLock() { return m_lock; }
  player::ScriptPlayer* rootPlayer() const { return m_state.rootMovie; }
  player::DisplayList* displayList() const { return m_state.displayList; }
  // The facts the parts read (PlayerState.h), for those that hold no part
  // of their own.
  const player::PlayerState& state() const { return m_state; }
  bool inTick() const { return m_inTick; }
  player::NameAtom nameAtom(int32_t slot) const { return m_nameAtoms[slot]; }
  player::NameAtom clipEventName(int32_t bit) const { return m_clipEventNames[bit]; }
  std::span<const player::NameAtom> clipEventNames() const { return m_clipEventNames; }

  // --- the player's services (SettingsManager.h, CrossDomainCache.h,
  // Capabilities.h, PlayerReset.cpp, PlayerOperations.cpp) ---
  player::CrossDomainCache& crossDomainCache() { return *m_crossDomainCache; }
  // The callbacks scripts registered for the host, and the outbound calls.
  player::ExternalCallbacks& externalCallbacks() { return m_externalCallbacks; }
  // The movie loader's step once a movie's security context is settled:
  // for the root movie, the stage's script object receives the context.
  void movieSecurityContextSettled(player::ScriptPlayer* movie, player::SecurityContext* context);
  // Closes everything the content started and leaves a fresh empty root
  // movie at level 0 (a level-0 load or unload, the quit request, the
  // platform closing the player). Nests: m_resetting stays set until the
  // outermost reset ends.
  void resetPlayer() override;
  bool resetting() const override { return m_resetting; }
  bool removingAll() const { return m_removingAll; }
  // Every level movie and pending level movie destroyed; unless shutting
  // down or quitting, a fresh root movie attached and made active.
  void unloadAllLevels();
  // Stops the frame clock and the sounds (the statistics line first when
  // diagnostic category 0 is on) while playing; always clears the counters.
  void stopPlayback();
  void writePlaybackStatistics();
  player::PlaybackStatistics playbackStatistics() const;
  // The capabilities: the flags, the record in property order and the
  // server string (Capabilities.h).
  player::PlayerCapabilities& capabilities() { return m_capabilities; }
  // The resolved URL against the navigation prefixes of the context's sandbox kind.
  bool mayNavigateTo(const char* url, player::SecurityContext* context, bool secondTable) override;
  // Whether a movie of another site may use local shared objects.
  bool allowsForeignLocalStorage();
  // The index (0 to 25) of a clip-event handler name in any case; -1: none.
  int32_t clipEventIndex(const char* name) const;
  // Printf-formatted into diagnostic category 4.
  void logDiagnosticMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A policy-file log line: the kind's localized prefix (kinds 0, 2, 3),
  // the message's localized format with the arguments, to the console
  // (kind not 0, with the globals' policy-file log on) and to
  // "policyfiles.txt" when toFile is not 0 (an int: it comes before the
  // variable arguments).
  void logPolicyFileMessage(int32_t kind, int32_t messageId, int32_t toFile, ...);
  // The local movies to preload, and their loading (only local trusted paths).
  void setPreloadSwfs(std::vector<std::string> paths) { m_preloadSwfs = std::move(paths); }
  void runPreloadSwfs();
  bool preloadingSwfs() const { return m_preloadingSwfs; }
  // The decision object's answer on local storage for a movie of another site.
  virtual bool foreignStorageDecision(player::SecurityContext*) { return false; }
  // The view's platform queries; the base answers as a player without a view.
  virtual int32_t firstViewQuery(int32_t, int32_t) { return 1; }
  virtual int32_t secondViewQuery(int32_t, int32_t) { return 0; }

  static constexpr int32_t kNameAtomCount = 35;
  // Levels above this one are the application sandbox's.
  static constexpr int32_t kHighestOpenLevel = 0x7efffffc;
  static constexpr int32_t kClipEventCount = 26;

 protected:
  friend class StrictModeManager;

  player::PlayerPlatform& m_platform;

  // What the parts read of the player (PlayerState.h): the player and the
  // platform player write it, and the frame clock sets playing.
  player::PlayerState m_state;

  // The services, never null.
  player::PlayerClock& m_clock;
  player::PlayerMovies& m_movies;
  player::TimelineFrames& m_timelineFrames;
  player::PlayerDisplayLists& m_displays;
  player::PlayerIntervals& m_intervals;
  player::PlayerSoundMix& m_soundMix;
  player::PlayerMediaConnections& m_media;
  player::PlayerNetwork& m_network;
  player::PlayerScriptCore& m_scriptCore;
  player::PlayerClassicNames& m_classic;
  player::PlayerSettings& m_settings;
  player::PlayerProfiler& m_profiler;
  player::PlayerRender& m_render;
  player::PlayerScriptEvents& m_events;

  player::PlayerDebugger m_debugger;
  player::Profiler m_profile{player::ProfilerSettings{}, m_debugger};

  player::ZVGlobals* m_glob;
  gc::GC* m_gc;
  player::CurrentWindow m_currentWindow{m_state, m_displays, m_scriptCore};
  // The display lists' nodes are collected: the manager lives inside the
  // player, whose memory is a root, and the state's displayLists points at
  // it.
  player::DisplayListManager m_displayListManager;
  platform::PlatformCriticalSection m_lock;

  uint16_t m_callDepth = 0;
  int32_t m_mouseState = -1;
  player::SPOINT m_lastMousePos{0, 0};
  player::DisplayList* m_mouseDisplayList = nullptr;
  bool m_mouseButtonDown = false;
  // Mouse, touch and gesture input and the drags.
  player::PointerInput m_pointer{
      player::PointerInputSeams{m_clock, m_movies, m_classic, m_scriptCore, m_events}, m_state,
      m_displayProperties, m_lastMousePos, m_gc};
  // The active and executing movies, the quit request and the script flags.
  player::ScriptRunState m_scriptRun{m_movies, m_state};

  // The table of contexts and domains (PlayerSecurity's).
  player::SecurityContextTable m_securityContexts{m_glob, m_gc, this, &m_movies};

  // The frame schedule, render timing and the clock thread.
  player::FrameClock m_frameClock{
      player::FrameClockSeams{m_clock, m_movies, m_displays, m_intervals, m_media, m_scriptCore, m_profiler},
      m_state,
      m_platform,
      m_glob,
      m_gc,
      m_debugger};
  bool m_inTick = false;

  bool m_pendingSettingsRequest = false;
  bool m_pendingSecurityPrompt = false;
  char* m_promptText = nullptr;
  char* m_promptDetail = nullptr;
  bool m_promptFlag = false;

  // Event lists, finished sounds and playback (EventLists.cpp).
  player::ListenerLists m_listeners{m_gc, m_events};
  player::PlayerSoundLists m_soundLists{m_lock};

  player::VarHashTable* m_propertyNames = nullptr;
  bool m_shutDown = false;  // shutdown ran
  bool m_quitCommandSent = false;
  bool m_inputRestricted = false;
  bool m_viewRefreshPending = false;
  bool m_awaitsWorkers = false;
  StrictModeManager m_strictModeManager;
  player::NameAtom m_nameAtoms[kNameAtomCount] = {};
  player::NameAtom m_booleanNames[2] = {};
  player::NameAtom m_clipEventNames[kClipEventCount] = {};
  int32_t m_instanceCounter = 0;
  GCInterface* m_gcInterface = nullptr;
  player::NewScriptThreadList m_timelines;
  // The root's place in the play order, added when the root starts.
  player::ListedScriptThread m_rootTimeline;

  // The stage's window settings, the mouse and multitouch.
  player::StageSettings m_stage{m_platform};
  player::SoundActivity m_soundActivity;
  // The colour correction, the redraw-region outlines and the update
  // request; the last key and the paste in progress.
  player::RenderSettings m_renderSettings{m_platform, m_stage, m_displays, m_state, m_currentWindow};
  player::KeyInput m_keys;
  player::PlayerRunControl m_runControl{
      player::PlayerRunControlSeams{m_frameClock, m_soundMix, m_movies, m_intervals, m_listeners, m_media},
      m_state, m_glob, m_platform, *this};
  uint32_t m_openDecoderCount = 0;
  bool m_freeMemoryPending = false;

  // The player's services (see their block above).
  player::CrossDomainCache* m_crossDomainCache = nullptr;
  std::optional<player::PlayerParts> m_parts;
  player::PolicyFileManager m_policyFileManager;
  player::ExternalCallbacks m_externalCallbacks{this};
  player::PlayerDigests& m_digests;
  player::PlayerMenus& m_menus;
  coreplayer::WindowPlatform& m_windows;
  player::PlayerCapabilities m_capabilities{m_glob, m_platform};
  bool m_resetting = false;
  bool m_removingAll = false;
  std::vector<std::string> m_preloadSwfs;
  bool m_preloadingSwfs = false;

  // Levels, URL streams and requests, and the player's own stream roads.
  player::PlayerRequests m_requests{
      player::PlayerRequestsSeams{m_movies, m_displays, m_media, m_classic, m_profiler, *this, m_scriptRun,
                                  m_platform, m_ownLoadStreams, m_currentWindow},
      m_state,
      *this,
      m_debugger,
      m_glob,
      m_gc,
      this};
  player::OwnLoadStreams m_ownLoadStreams{*this};

 private:
  void construct();
  void deleteServices();
  void internNames();
  // What the requests ask of the player (RequestsPlatform, PlayerOperations.cpp).
  player::NameAtom versionVariableName() const override;
  int32_t classifyRequestUrl(const char* url, player::SecurityContext* requester, int32_t kind) override;
  bool mayRunScriptingUrl(player::SecurityContext* requester) override;
  void checkDataLoadSecurity(player::SecurityContext* receiving, const char* targetUrl, const char* url,
                             std::unique_ptr<player::SecurityCallbackAttachment> waiting,
                             std::function<void(player::SecurityCallbackData*, bool)> completion) override;
  void runInContext(player::SecurityContext* context, const std::function<void()>& work) override;
  void stepTimelines();
  void callLoadInits();
  void afterFrames();
  void recheckMouse();
  // Every display list of the player, in the manager's order.
  template <class Fn>
  void forEachDisplayList(Fn&& fn);

  // The file-reference manager and the dialogs.
  player::PlayerFileDialogs m_fileDialogs{[this] { return m_platform.makeFileReferenceManager(); }};
  // The version rules, coordinates and classic display properties.
  player::DisplayProperties m_displayProperties{
      player::DisplayPropertiesSeams{m_movies, m_classic, m_frameClock, m_lastMousePos, m_scriptRun},
      m_state};

  // The null services that stand in for the seams not given.
  player::PlayerClock m_nullClock;
  player::PlayerMovies m_nullMovies;
  player::TimelineFrames m_nullTimelineFrames;
  player::PlayerDisplayLists m_nullDisplays;
  player::PlayerIntervals m_nullIntervals;
  player::PlayerSoundMix m_nullSoundMix;
  player::PlayerMediaConnections m_nullMedia;
  player::PlayerNetwork m_nullNetwork;
  player::PlayerScriptCore m_nullScriptCore;
  player::PlayerClassicNames m_nullClassic;
  player::PlayerSettings m_nullSettings;
  player::PlayerProfiler m_nullProfiler;
  player::PlayerRender m_nullRender;
  player::PlayerScriptEvents m_nullEvents;
  player::PlayerDigests m_nullDigests;
  player::PlayerMenus m_nullMenus;
  coreplayer::WindowPlatform m_nullWindows;
};

// Runs the debugger's frame checkpoint when it ends, from movie version 6.
class DebuggerCheckpointScope {
 public:
  explicit DebuggerCheckpointScope(CorePlayer* player) : m_player(player) {}
  ~DebuggerCheckpointScope() {
    if (m_player->displayProperties().effectiveMovieVersion() >= 6)
      m_player->profilerService().debuggerCheckpoint(0);
  }
  DebuggerCheckpointScope(const DebuggerCheckpointScope&) = delete;
  DebuggerCheckpointScope& operator=(const DebuggerCheckpointScope&) = delete;

 private:
  CorePlayer* m_player;
};

// The player's collector callback: it keeps the classic layer's tables in
// step with sweeps and reaps and counts the sweeps.
class CorePlayer::GCInterface : public gc::GCCallback {
 public:
  GCInterface(gc::GC* collector, CorePlayer* player) : gc::GCCallback(collector), m_player(player) {}
  void beforeSweep() override;
  void afterSweep() override;
  void beforeReap() override;
  void afterReap() override;
  void beforeReapObject(void* object) override;

 private:
  CorePlayer* m_player;
};

template <class Fn>
inline void CorePlayer::forEachDisplayList(Fn&& fn) {
  m_state.forEachDisplayList(fn);
}
