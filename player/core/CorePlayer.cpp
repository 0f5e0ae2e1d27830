// The player object's life: construction in its fixed order, shutdown and
// the destructor, the memory-status callback and the heap-abort guard, the
// active-movie scope and the small operations. The tick is PlayerTick.cpp.
#include "player/core/CorePlayer.h"
#include "player/core/View.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <utility>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/roots/GCWeakRef.h"
#include "platform/threads/TimeServices.h"
#include "player/core/CrossDomainCache.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/core/SettingsManager.h"
#include "player/display/SObject.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/LevelNames.h"
#include "player/util/PlayerChecks.h"
#include "player/util/PlumoString.h"
#include "player/util/TextHelpers.h"
#include "player/security/SecurityContext.h"

using namespace player;

namespace player {

int32_t PlayerClock::milliseconds() { return platform::getTimerMilliseconds(); }
uint64_t PlayerClock::microseconds() { return platform::getMicroseconds(); }

}  // namespace player

namespace {

// The names the constructor interns, in the order it interns them, with the
// member each atom goes to: a slot of m_nameAtoms, or (kClipEvent + bit) a
// clip-event handler name. Slot 0 of m_nameAtoms is the undefined atom; the
// default object is made after the first three names.
constexpr int32_t kClipEvent = 100;
struct InternedName {
  const char* text;
  int32_t slot;
};
// clipEventIndex searches this table too. Slots 1 to 34 must stay below kNameAtomCount (35) and
// the clip-event offsets 0 to 25 below kClipEventCount (26), since internNames writes to the
// arrays unchecked.
constexpr InternedName kInternedNames[] = {
    {"$version", 26},
    {"prototype", 14},
    {"__proto__", 19},
    {"", 1},
    {"null", 2},
    {"undefined", 3},
    {"boolean", 4},
    {"string", 5},
    {"object", 6},
    {"movieclip", 7},
    {"function", 8},
    {"number", 9},
    {"false", 10},
    {"true", 11},
    {"callee", 12},
    {"caller", 13},
    {"this", 15},
    {"super", 16},
    {"Object", 17},
    {"constructor", 18},
    {"arguments", 20},
    {"__constructor__", 21},
    {"Function", 22},
    {"__resolve", 23},
    {"length", 24},
    {"scroll", 25},
    {"maxscroll", 31},
    {"_global", 27},
    {"_parent", 28},
    {"hitArea", 29},
    {"_root", 30},
    {"_listeners", 32},
    {"deleteStream", 33},
    {"closeStream", 34},
    {"onLoad", kClipEvent + 0},
    {"onEnterFrame", kClipEvent + 1},
    {"onUnload", kClipEvent + 2},
    {"onMouseMove", kClipEvent + 3},
    {"onMouseDown", kClipEvent + 4},
    {"onMouseUp", kClipEvent + 5},
    {"onKeyDown", kClipEvent + 6},
    {"onKeyUp", kClipEvent + 7},
    {"onData", kClipEvent + 8},
    {"onInitialize", kClipEvent + 9},
    {"onPress", kClipEvent + 10},
    {"onRelease", kClipEvent + 11},
    {"onReleaseOutside", kClipEvent + 12},
    {"onRollOver", kClipEvent + 13},
    {"onRollOut", kClipEvent + 14},
    {"onDragOver", kClipEvent + 15},
    {"onDragOut", kClipEvent + 16},
    {"", kClipEvent + 17},  // the key-press event has no handler
    {"onConstruct", kClipEvent + 18},
    {"onChanged", kClipEvent + 19},
    {"onScroller", kClipEvent + 20},
    {"onLoadStart", kClipEvent + 21},
    {"onLoadComplete", kClipEvent + 22},
    {"onLoadError", kClipEvent + 23},
    {"onLoadProgress", kClipEvent + 24},
    {"onLoadInit", kClipEvent + 25},
};
constexpr int32_t kNamesBeforeDefaultObject = 3;
// These must match the slots of "false" and "true" in the table above; internNames copies the
// boolean names from them.
constexpr int32_t kFalseSlot = 10, kTrueSlot = 11;

// The classic display properties, by index plus one.
constexpr const char* kPropertyNames[] = {
    "_x",          "_y",     "_xscale",      "_yscale",    "_currentframe", "_totalframes",  "_alpha",
    "_visible",    "_width", "_height",      "_rotation",  "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",   "_highquality", "_focusrect", "_soundbuftime", "_quality",      "_xmouse",
    "_ymouse",
};

// The copy comes from malloc, so it is released with free, as freeText does. Null stays null.
char* duplicateText(const char* text) { return text ? strdup(text) : nullptr; }

void freeText(char*& text) {
  free(text);
  text = nullptr;
}

}  // namespace

// Only a player made with new may come here, and the reference is dead once the call returns.
void player::PlayerPlatform::destroyPlayer(CorePlayer& player) { delete &player; }

// A plain upcast, so a null player gives null.
player::PlayerSecurity* player::securityOf(CorePlayer* player) { return player; }
const player::PlayerSecurity* player::securityOf(const CorePlayer* player) { return player; }

// The root covers the player's own object, wherever it lives (the platform
// that holds it may be made around it).
CorePlayer::CorePlayer(PlayerPlatform& platform, ZVGlobals* globals, gc::GC* gc, const Seams& seams)
    : gc::GCRoot(gc, this, sizeof(CorePlayer)),
      player::PlayerSecurity(m_state, m_securityContexts, m_policyFileManager, globals, gc),
      m_platform(platform),
      m_clock(seams.clock ? *seams.clock : m_nullClock),
      m_movies(seams.movies ? *seams.movies : m_nullMovies),
      m_timelineFrames(seams.timelineFrames ? *seams.timelineFrames : m_nullTimelineFrames),
      m_displays(seams.displayLists ? *seams.displayLists : m_nullDisplays),
      m_intervals(seams.intervals ? *seams.intervals : m_nullIntervals),
      m_soundMix(seams.soundMix ? *seams.soundMix : m_nullSoundMix),
      m_media(seams.mediaConnections ? *seams.mediaConnections : m_nullMedia),
      m_network(seams.network ? *seams.network : m_nullNetwork),
      m_scriptCore(seams.scriptCore ? *seams.scriptCore : m_nullScriptCore),
      m_classic(seams.classicNames ? *seams.classicNames : m_nullClassic),
      m_settings(seams.settings ? *seams.settings : m_nullSettings),
      m_profiler(seams.profiler ? *seams.profiler : m_nullProfiler),
      m_render(seams.render ? *seams.render : m_nullRender),
      m_events(seams.scriptEvents ? *seams.scriptEvents : m_nullEvents),
      m_glob(globals),
      m_gc(gc),
      m_displayListManager(gc),
      m_timelines(gc),
      m_digests(seams.digests ? *seams.digests : m_nullDigests),
      m_menus(seams.menus ? *seams.menus : m_nullMenus),
      m_windows(seams.windows ? *seams.windows : m_nullWindows) {
  // Holds the globals for the player's life; the abort path below gives this hold back itself.
  m_glob->acquire();
  // The list and the manager pointer are set before construct(), which adds the list to the
  // manager and attaches it.
  m_state.displayList = m_displays.createDisplayList(*this);
  m_state.displayLists = &m_displayListManager;

  // Entered as a tick enters; the abort lands here only when the
  // construction is the thread's outermost heap entry.
  try {
    gc::heapEnter([&] { construct(); });
  } catch (const gc::HeapAbort&) {
    // The abort lands further out: nothing may keep this object.
    gc::heapRemoveOOMCallback(m_gc->heap(), this);
    // A constructor that throws never runs ~CorePlayer, so what construct() made with new is
    // deleted by hand. The pointers start as null, so an abort part-way deletes only what exists.
    // The abort may also come before addPlayer or createThread, so removePlayer and endThread must
    // bear a player not yet listed and a thread not yet made.
    m_glob->removePlayer(this);
    m_frameClock.endThread();
    delete m_gcInterface;
    delete m_propertyNames;
    deleteServices();
    // Last, because the services deleted above were built with the globals.
    m_glob->release();
    throw;
  }
}

// Builds the parts in dependency order inside the heap entry the constructor opened. An
// out-of-memory abort may leave it at any allocation, so whatever is made here with new also needs
// its release in the constructor's catch block.
void CorePlayer::construct() {
  gc::GCScope scope(m_gc);
  // Registered before the first allocation below, so memoryStatus can arrive while the player is
  // still half built.
  gc::heapAddOOMCallback(m_gc->heap(), this);
  m_gcInterface = new GCInterface(m_gc, this);
  m_state.rootMovie = m_movies.createRootMovie(*this);
  // The display service may have given no list; the player then runs without one and nothing is
  // attached.
  if (m_state.displayList) {
    m_state.displayLists->add(m_state.displayList);
    m_displays.attach(m_state.displayList, *this);
  }
  m_settings.create(*this);
  // The policy-file manager borrows pointers to the player's own members and to the globals; it
  // must not use them after the player is gone.
  m_policyFileManager.m_pPlayer = this;
  m_policyFileManager.m_pRequests = &m_requests;
  m_policyFileManager.m_pClock = &m_frameClock;
  m_policyFileManager.m_pGlobals = m_glob;
  // Binds the variadic log member to a fixed signature: three texts are passed on each call, and
  // the bool widens to the int that must precede variable arguments.
  m_policyFileManager.m_logLine = [this](int32_t level, int32_t id, bool toFile, const char* first,
                                         const char* second, const char* third) {
    logPolicyFileMessage(level, id, toFile, first, second, third);
  };
  m_policyFileManager.m_gc = m_gc;
  // Made before the cache, which is handed this pointer.
  m_settingsManager = new SettingsManager(m_glob);
  m_crossDomainCache = new CrossDomainCache(
      CrossDomainCacheServices{m_glob->fileManager(), m_glob, m_settingsManager, &m_digests}, "AssetCache");
  // Every part exists now: the one record of them that the script core,
  // the binding and the classic layer reach the player through.
  m_parts.emplace(*this);
  // Case-sensitive, so "_x" is found and "_X" is not.
  m_propertyNames = new VarHashTable(16, VarHashTable::kCaseSensitive);
  m_profiler.start(m_clock.microseconds());
  m_profile.setPlayerStartTime(m_clock.microseconds());
  m_profile.attach(this);
  m_debugger.m_splayer = this;
  m_debugger.onConstruct();
  // With no code the executing movie becomes null and the root becomes the active movie. The scope
  // stays entered when construct() returns.
  m_strictModeManager.enterForCode(this, m_state.rootMovie, nullptr);
  // Needs the active movie set just above, because makeNameAtom interns under that movie's
  // version.
  internNames();
  // Stored as index plus one, so that 0 can mean "not found": "_x" is 1 and "_ymouse" is 22.
  for (size_t i = 0; i < std::size(kPropertyNames); ++i) m_propertyNames->insert(kPropertyNames[i], i + 1);
  m_intervals.create(*this);
  // The player is listed only once its parts and names exist, and the clock thread comes last for
  // the same reason.
  m_glob->addPlayer(this);
  m_frameClock.createThread();
}

void CorePlayer::movieSecurityContextSettled(ScriptPlayer* movie, SecurityContext* context) {
  if (movie == m_state.rootMovie && m_state.displayList)
    m_scriptCore.giveStageSecurityContext(m_state.displayList, context);
}

// Interns the table from top to bottom and files each atom by its slot. "onPress" has slot 110, so
// its atom goes to m_clipEventNames[10]; "this" has slot 15 and goes to m_nameAtoms[15].
void CorePlayer::internNames() {
  int32_t index = 0;
  for (const InternedName& name : kInternedNames) {
    // The counter is 0, 1 and 2 for the first three names, so the default object is made just
    // before the fourth is interned.
    if (index++ == kNamesBeforeDefaultObject) m_classic.makeDefaultObject();
    NameAtom atom = makeNameAtom(name.text);
    if (name.slot >= kClipEvent) {
      m_clipEventNames[name.slot - kClipEvent] = atom;
    } else {
      m_nameAtoms[name.slot] = atom;
    }
  }
  // A second copy of the two names, so that a truth value can serve as the index: 0 for "false", 1
  // for "true".
  m_booleanNames[0] = m_nameAtoms[kFalseSlot];
  m_booleanNames[1] = m_nameAtoms[kTrueSlot];
}

// Called from the constructor's abort path, where either service may still be null. The cache goes
// before the settings manager whose pointer it holds, and both pointers are cleared so that a
// later delete does nothing.
void CorePlayer::deleteServices() {
  m_fileDialogs.destroyFileReferenceManager();
  delete m_crossDomainCache;
  m_crossDomainCache = nullptr;
  delete m_settingsManager;
  m_settingsManager = nullptr;
}

void CorePlayer::trace(const char* text) {
  if (m_glob->traceOutput && m_glob->traceLog) {
    // Null text is logged as an empty line, while the debugger below receives the null itself. The
    // flush hands each line over at once, so it is not lost in the buffer if the process dies.
    fprintf(m_glob->traceLog, "%s", (std::string(text ? text : "") + "\n").c_str());
    fflush(m_glob->traceLog);
  }
  m_debugger.onTrace(text);
}

void CorePlayer::memoryStatus(gc::MemoryStatus oldStatus, gc::MemoryStatus newStatus) {
  memoryStatusChange(static_cast<int32_t>(oldStatus), static_cast<int32_t>(newStatus));
}

// Only the new status counts. Abort (3) marks the globals, asks the scripts to quit and calls the
// platform's hook; release (0) merely notes the request in m_freeMemoryPending, so nothing is
// freed inside the heap's callback. The other statuses change nothing.
void CorePlayer::memoryStatusChange(int32_t, int32_t newStatus) {
  switch (newStatus) {
    case 3:
      m_glob->outOfMemory = true;
      m_scriptRun.setQuitRequested(true);
      abortHook();
      break;
    case 0:
      m_freeMemoryPending = true;
      break;
    default:
      break;
  }
}

// Takes the version of the active movie, whereas the four makers below use the effective version
// and pass it on as a flag: true for version 5, false for version 6.
NameAtom CorePlayer::makeNameAtom(const char* text) {
  return m_classic.makeNameAtomForVersion(text, m_movies.movieVersion(m_scriptRun.activeMovie()));
}

NameAtom CorePlayer::internWideName(const char16_t* text) {
  return m_classic.internWideName(text, m_displayProperties.effectiveMovieVersion() <= 5);
}

NameAtom CorePlayer::stringNameAtom(const velmora::String* string) {
  return m_classic.stringNameAtom(string, m_displayProperties.effectiveMovieVersion() <= 5);
}

NameAtom CorePlayer::numberNameAtom(double value) {
  return m_classic.numberNameAtom(value, m_displayProperties.effectiveMovieVersion() <= 5);
}

NameAtom CorePlayer::indexNameAtom(int32_t n) {
  return m_classic.indexNameAtom(n, m_displayProperties.effectiveMovieVersion() <= 5);
}

int32_t CorePlayer::clipEventIndex(const char* name) const {
  if (!name || !*name) return -1;
  for (const InternedName& entry : kInternedNames) {
    // The empty text of bit 17 is skipped, so that index is never returned. "ONPRESS" matches
    // "onPress" and gives 110 - 100 = 10.
    if (entry.slot >= kClipEvent && *entry.text && strcasecmp(entry.text, name) == 0)
      return entry.slot - kClipEvent;
  }
  return -1;
}

void CorePlayer::assignInstanceName(SObject* object) {
  // The counter is raised before it is read, so the first generated number is 1.
  const NameAtom name = makeNameAtom(InstanceNameText(nextInstanceNumber()).text);
  object->setName(name);
  object->setFlags(kAutomaticName);
}

int32_t CorePlayer::levelOfName(NameAtom name, bool lenient) {
  return parseLevelNumber(m_classic.nameText(name), m_scriptRun.usesVersion7Rules(), lenient);
}

// Writes *out only when it returns 1. A refused level gives the same 0 as a missing one, so a
// caller can't tell them apart.
int32_t CorePlayer::findLevelObject(NameAtom name, uintptr_t* out) {
  const int32_t level = levelOfName(name, true);
  if (level < 0) return 2;
  // A missing current context counts as outside the application sandbox, so the high levels are
  // refused then too.
  if (level > kHighestOpenLevel &&
      !(m_state.currentContext && m_state.currentContext->isApplicationSandbox()))
    return 0;
  if (m_scriptRun.levelAccessRestricted(nullptr)) return 0;
  for (ScriptPlayer* movie = m_state.rootMovie; movie; movie = m_movies.nextLevel(movie)) {
    if (m_movies.levelNumber(movie) != level) continue;
    *out = m_classic.movieTimelineValue(movie);
    return 1;
  }
  return 0;
}

// Tries the active movie, then the movie of the code's owner, then the pending levels, and returns
// the first whose bytes hold the address. Null when none does, or when the code belongs to no
// movie.
ScriptPlayer* CorePlayer::findMovieContaining(const ActionBlock* code) const {
  if (!code || code->address == 0 || m_scriptRun.buildingGlobals() || code->belongsToNoMovie) return nullptr;
  auto holds = [&](ScriptPlayer* movie) {
    if (!movie) return false;
    MovieBytes bytes = m_movies.bytes(movie);
    // For bytes starting at 1000 with length 200, addresses 1001 to 1199 match; 1000 and 1200 do
    // not.
    return bytes.start < code->address && code->address < bytes.start + bytes.length;
  };
  if (ScriptPlayer* active = m_scriptRun.activeMovie(); holds(active)) return active;
  if (ScriptPlayer* owner = m_movies.movieOfOwner(code->owner); holds(owner)) return owner;
  for (ScriptPlayer* level = m_requests.pendingLevels(); level; level = m_movies.nextLevel(level)) {
    if (holds(level)) return level;
  }
  return nullptr;
}

int32_t CorePlayer::propertyIndex(const char* name) const {
  // Stays 0 when the lookup finds nothing or the table is not made yet.
  uintptr_t index = 0;
  if (m_propertyNames) m_propertyNames->lookup(name, &index);
  return static_cast<int32_t>(index);
}

int32_t CorePlayer::specialPropertyIndex(const char* name) const {
  if (!name || name[0] != '_') return -1;
  // An unknown name such as "_foo" looks up as 0 and so becomes -1, the same answer as for a name
  // without the underscore; "_x" gives 1 - 1 = 0.
  return propertyIndex(name) - 1;
}

bool CorePlayer::checkBitmapSize(int32_t width, int32_t height) const {
  return isBitmapSizeAllowed(m_displayProperties.effectiveMovieVersion(), width, height);
}

int32_t CorePlayer::maxBitmapWidth() const {
  // Version 9 gets 2880, version 10 gets 8192.
  return m_displayProperties.effectiveMovieVersion() >= 10 ? 8192 : 2880;
}
// Goes through the virtual width, so a platform that overrides only the width changes the height
// limit with it.
int32_t CorePlayer::maxBitmapHeight() const { return maxBitmapWidth(); }

// Keeps one prompt: a new one replaces a prompt still waiting. The texts are copied, so the caller
// may release its own after the call.
void CorePlayer::queueSecurityPrompt(const char* text, const char* detail, bool flag) {
  freeText(m_promptText);
  freeText(m_promptDetail);
  m_promptText = duplicateText(text);
  m_promptDetail = duplicateText(detail);
  m_promptFlag = flag;
  m_pendingSecurityPrompt = true;
}

void CorePlayer::GCInterface::beforeSweep() { m_player->m_classic.beforeSweep(); }
// The stamp differs after each sweep, so a reader that kept an earlier value can tell that a
// collection has finished since.
void CorePlayer::GCInterface::afterSweep() { ++m_player->m_state.collectionStamp; }
// Pins the classic layer's stack values until afterReap unpins them; the two calls must stay
// paired.
void CorePlayer::GCInterface::beforeReap() { m_player->m_classic.pinStackValues(true); }
void CorePlayer::GCInterface::afterReap() { m_player->m_classic.pinStackValues(false); }
void CorePlayer::GCInterface::beforeReapObject(void* object) {
  m_player->m_classic.releaseSharedObjectsOf(object);
}

// The active-movie scope.

void StrictModeManager::save() {
  // Handles are kept instead of raw pointers, because either movie may be destroyed before leave()
  // runs.
  PlayerMovies& movies = m_corePlayer->m_movies;
  m_saveActiveActionScriptPlayerHandle = movies.acquireHandle(m_corePlayer->m_scriptRun.activeMovie());
  m_saveExecutingActionScriptPlayerHandle = movies.acquireHandle(m_corePlayer->m_scriptRun.executingMovie());
  m_enteredFlag = true;
}

// Expects a scope that is not entered: save() overwrites the two handles without releasing earlier
// ones.
void StrictModeManager::enter(CorePlayer* player, ScriptPlayer* movie) {
  m_corePlayer = player;
  // Must precede the setters, or the new movie would be saved as the previous one.
  save();
  player->m_scriptRun.setActiveMovie(movie);
  player->m_scriptRun.setExecutingMovie(movie);
}

void StrictModeManager::enterForCode(CorePlayer* player, ScriptPlayer* movie, const ActionBlock* code) {
  if (m_enteredFlag) return;
  m_corePlayer = player;
  save();
  // Looked up before the active movie changes, since findMovieContaining asks the active movie
  // first and should see the previous one here.
  player->m_scriptRun.setExecutingMovie(player->findMovieContaining(code));
  player->m_scriptRun.setActiveMovie(movie);
}

void StrictModeManager::leave() {
  if (!m_enteredFlag) return;
  // Cleared first, so a nested or later call, the destructor's included, returns at once and no
  // handle is released twice.
  m_enteredFlag = false;
  CorePlayer* player = m_corePlayer;
  PlayerMovies& movies = player->m_movies;
  if (ScriptPlayerHandle* active = m_saveActiveActionScriptPlayerHandle) {
    ScriptPlayer* movie = movies.handleMovie(active);
    // A handle whose movie has died yields null, and the root movie then takes over as the active
    // one.
    player->m_scriptRun.setActiveMovie(movie ? movie : player->m_state.rootMovie);
    movies.releaseHandle(active);
    m_saveActiveActionScriptPlayerHandle = nullptr;
  }
  if (ScriptPlayerHandle* executing = m_saveExecutingActionScriptPlayerHandle) {
    // No fallback here: if the saved movie has died, the executing movie becomes null.
    player->m_scriptRun.setExecutingMovie(movies.handleMovie(executing));
    movies.releaseHandle(executing);
    m_saveExecutingActionScriptPlayerHandle = nullptr;
  }
}
