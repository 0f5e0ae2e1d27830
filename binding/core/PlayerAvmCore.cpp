/*
 * Builds and tears down the script core and gives the player a host through which to reach it. The
 * host makes the core on the first call of core(); most other host calls do nothing, or only their
 * player-side part, while there is none. The machine's virtual calls go to the operations object,
 * whose base versions here call back into the core, so a replacement can take over a single step.
 * Input and render events follow one path: find the script object, check that it can dispatch,
 * then hand it to the operations or the core.
 */
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerScriptCoreHost.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "gc/collector/GC.h"
#include "library/builtin/builtinAbc.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/geom/Vector3D.h"
#include "library/player/playerAbc/system/XmlDocument.h"
#include "player/util/LocaleIdParts.h"
#include "binding/core/PlayerApiVersions.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerProfiler.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerAvmDebugger.h"
#include "player/core/PlayerRequests.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/abc/MethodEnv.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The stack reserve above the boundary that a stack check keeps free: the
// core builds an overflow's error in it.
constexpr uintptr_t kStackReserve = AvmCore::kOverflowReserve;

// The classes whose instance traits leave the library's pool mark: the
// geometry records, the classic XML node and the bitmap data, whose
// instances the machine treats as any script's.
constexpr uint32_t kUnmarkedClasses[] = {p::cls::Matrix,    p::cls::Matrix3D, p::cls::Point,
                                         p::cls::Rectangle, p::cls::Vector3D, p::cls::XMLNode,
                                         p::cls::BitmapData};

}  // namespace

// An unfinished line stays in m_line between calls: writing "ab\ncd" traces "ab" and keeps "cd"
// until a later write brings a line feed. The count returned is the count given, whether or not a
// line was completed.
int32_t ConsoleOutputStream::write(const void* bytes, int32_t count) {
  const char* text = static_cast<const char*>(bytes);
  for (int32_t i = 0; i < count; ++i) {
    if (text[i] != '\n') {
      m_line += text[i];
      continue;
    }
    std::string line;
    // The swap empties m_line before trace runs, so a write made from inside trace starts a new
    // line instead of adding to this one.
    line.swap(m_line);
    m_player.trace(line.c_str());
  }
  return count;
}

Profiler* PlayerCoreOperations::createProfiler(PlayerAvmCore& core) {
  return new (core.gc()) PlayerProfiler(core);
}

player::ExternalCallbacks* PlayerCoreOperations::externalCallbacks(PlayerAvmCore& core) {
  return &core.parts().player.externalCallbacks();
}

Toplevel* PlayerCoreOperations::createToplevel(PlayerAvmCore& core, AbcEnv* abcEnv) {
  return new (core.gc()) PlayerToplevel(&core, abcEnv);
}

void PlayerCoreOperations::interrupt(PlayerAvmCore& core, MethodEnv* env, int32_t reason) {
  core.raiseScriptTimeout(env, reason);
}

void PlayerCoreOperations::stackOverflow(PlayerAvmCore& core, MethodEnv* env) {
  core.raiseStackOverflow(env);
}

String* PlayerCoreOperations::errorMessage(PlayerAvmCore&, int32_t) { return nullptr; }

void PlayerCoreOperations::startWatchdog(PlayerAvmCore& core) { core.watchdog().start(); }

void PlayerCoreOperations::stopWatchdog(PlayerAvmCore& core) { core.watchdog().stop(); }

void PlayerCoreOperations::attachStage(PlayerAvmCore&, ScriptObject*) {}

// The base grants nothing: whatever the capability, it raises the top level's security error with
// id 0 and the capability's name as the message.
void PlayerCoreOperations::checkPermission(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                           const char* capability) {
  throwErrorWithMessage(&core, toplevel->securityErrorClass(), 0, core.newStringFromLatin1(capability));
}

// Goes through constructNative, which sets the flag that checkNativeConstruction consumes; a
// direct constructWithSignature call would be refused by a guarded constructor.
ScriptObject* PlayerCoreOperations::constructPlayerObject(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                                          ClassClosure* classObject) {
  return core.constructNative(toplevel, classObject);
}

ScriptObject* PlayerCoreOperations::constructDisplayObject(PlayerAvmCore&, PlayerToplevel* toplevel,
                                                           ClassClosure* classObject) {
  return toplevel->constructWithSignature(classObject);
}

ScriptObject* PlayerCoreOperations::scriptObjectOf(PlayerAvmCore&, player::SObject* node) {
  return static_cast<ScriptObject*>(node->getScriptObject());
}

bool PlayerCoreOperations::isOnStage(PlayerAvmCore&, player::SObject* node) {
  return node->getDisplayList() != nullptr;
}

bool PlayerCoreOperations::playerStopped(PlayerAvmCore& core) { return core.parts().state.paused; }

std::string PlayerCoreOperations::preferredLanguages(PlayerAvmCore&) {
  const platform::LanguageSettings environment;
  player::PlumoString list;
  platform::preferredLanguagesList(list, environment);
  // The list's text may be null, and a std::string must not be built from a null pointer, so that
  // case becomes an empty string.
  return list.c_str() ? list.c_str() : "";
}

const char* const PlayerAvmCore::kSamplerLabels[26] = {
    "[swf]",
    "[update-screen]",
    "[render]",
    "[pre-render]",
    "[avm1]",
    "[abc-decode]",
    "[parse-query-string]",
    "[mouseEvent]",
    "[enter-frame]",
    "[tincan]",
    "[io]",
    "[focusEvent]",
    "[keyboardEvent]",
    "[textEvent]",
    "[openEvent]",
    "[progressEvent]",
    "[stageEvent]",
    "[fullScreenEvent]",
    "[enterFrameEvent]",
    "[activateEvent]",
    "[all-complete]",
    "[builtins]",
    "[playerlibrary.abc]",
    "[execute-queued]",
    "[connectEvent]",
    "[io]",
};

int32_t PlayerAvmCore::effectiveMovieVersion() const {
  return player::effectiveMovieVersion(m_parts.state, m_parts.movies, m_parts.classicNames);
}

// The watchdog runs on the operations' clock when they supply one, otherwise on m_timerClock. That
// member is declared before m_watchdog and is therefore already constructed when the watchdog
// receives it.
PlayerAvmCore::PlayerAvmCore(CorePlayer& player, bool debuggingEnabled, PlayerCoreOperations& operations)
    : AvmCore(player.collector()),
      m_player(player),
      m_parts(player.parts()),
      m_operations(operations),
      m_debuggingEnabled(debuggingEnabled),
      m_consoleStream(player),
      m_watchdog(*this, operations.watchdogClock() ? *operations.watchdogClock() : m_timerClock) {
  // The machine's settings of the platform globals.
  const player::AvmCoreInitialSettings& settings = player.globals()->avmSettings;
  setCacheSize({settings.cacheSizes.bindings, settings.cacheSizes.metadata, settings.cacheSizes.methods});
  verbose = settings.verbose_vb;
  gc()->setMinimumPages(768);

  internConstantStrings();
  setConsoleStream(&m_consoleStream);
  setApiInfo(kPlayerFirstApiVersion, kPlayerApiVersionCount, kPlayerVersionedUriCount, kPlayerVersionedUris,
             kPlayerApiCompatibilityMasks);
  applyStackLimit();

  namespace b = abc::builtin;
  initBuiltinPool({&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount},
                  settings.tracelevel);
  // The builtin pool must exist before its flag can be set, and the player library comes after
  // both because its domain is made over the builtin one.
  applyCompatibilityFlag(builtinPool());
  loadPlayerLibrary();
  clearPoolMarks();
  // Accessors such as stage() and waitingTimers() read m_objects without a null check, and the
  // queue accessors do the same with m_frames, so both records must be made before anything asks
  // for them.
  m_objects = new PlayerObjects(gc());
  m_frames = new FrameRecords(gc());
  m_operations.startWatchdog(*this);
  m_aliveMarker = gc()->alloc(1, 0);
}

PlayerAvmCore::~PlayerAvmCore() {
  // Class objects are released while the alive marker, the watchdog and the domain records are all
  // still in place.
  m_operations.releaseClassObjects(*this);
  gc::GC::freeObject(m_aliveMarker);
  m_aliveMarker = nullptr;
  m_operations.stopWatchdog(*this);
  // The watchdog is also stopped directly, so it ends here even if replaced operations do nothing
  // in stopWatchdog.
  m_watchdog.stop();
  m_tornDown = true;
  m_shaderJobs.reset();
  releaseDomainScripts();
  // m_consoleStream is a member and is destroyed before the AvmCore base, so the base must not be
  // left holding a pointer to it.
  setConsoleStream(nullptr);
  for (String*& s : m_constantStrings) s = nullptr;
}

gc::GCWeakRef* PlayerAvmCore::aliveMarker() const {
  return m_aliveMarker ? gc::GC::getWeakRef(m_aliveMarker) : nullptr;
}

void PlayerAvmCore::internConstantStrings() {
  // The names lie back to back, each ended by a zero byte, and an empty name ends the list. For
  // "ab", "cd" the pointer moves 3 bytes at a time and stops at the empty name; the count also
  // bounds the walk, so the array cannot be overrun. A string's position here is its index in
  // constantString().
  const char* name = kPlayerConstantNames;
  for (uint32_t k = 0; *name && k < kPlayerConstantStringCount; ++k) {
    m_constantStrings[k] = internConstantCString(name);
    name += std::strlen(name) + 1;
  }
}

void PlayerAvmCore::applyCompatibilityFlag(PoolObject* pool) const {
  const int32_t version = m_parts.displayProperties.rootMovieVersion();
  if (version == 10) pool->compatibilityFlag = true;
  if (version == 9) pool->compatibilityFlag = false;
}

void PlayerAvmCore::loadPlayerLibrary() {
  // The entry lasts until the function returns, so samples taken during the whole load are filed
  // under this label. Without a sampler the entry has no name.
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[playerlibrary.abc]") : nullptr);
  auto* domain = new (gc()) Domain(this, builtinDomain());
  AotBinding binding = aotBindingMake(this, &p::kDescriptor, p::kMethodCount, p::kClassCount);
  aotBindingFillClasses(binding, p::kNativeClasses);
  // Both native tables go into the binding before the stored block is parsed with it. The binding
  // is released afterwards, and only the resulting pool is kept.
  aotBindingFillMethods(binding, p::kNativeMethods);
  m_playerPool = aotBindingParseStored(binding, domain);
  aotBindingRelease(binding);
}

// Reads m_playerPool, so it has to follow loadPlayerLibrary. A class without instance traits is
// skipped.
void PlayerAvmCore::clearPoolMarks() {
  for (uint32_t id : kUnmarkedClasses) {
    if (Traits* itraits = m_playerPool->classes[id]->itraits) itraits->clearFlag(Traits::kPoolFlag);
  }
}

void PlayerAvmCore::addWaitingTimer(ScriptObject* timer) {
  gc::PointerList<gc::GCWeakRef*>& waiting = m_objects->waitingTimers;
  gc::GCWeakRef* ref = gc::GC::getWeakRef(timer);
  for (uint32_t i = 0; i < waiting.length(); ++i) {
    // A timer is listed at most once. The test compares weak references, so it relies on
    // getWeakRef giving the same reference each time for one object.
    if (waiting[i] == ref) return;
  }
  waiting.add(ref);
}

void PlayerAvmCore::applyStackLimit() {
  // The address of a local variable stands for the current stack position, since the stack grows
  // downwards towards lowest.
  char probe;
  const uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
  const uintptr_t lowest = threadStackLimit(0);
  // Comparing before subtracting keeps the unsigned difference from wrapping and the boundary on
  // the stack. With lowest 0x100000 and margin 0x80000, a position of 0x900000 gives 0x880000,
  // while 0x140000 is too close and gives 0x100000. The reserve of 0x8000 is then added, making
  // the limits 0x888000 and 0x108000.
  const uintptr_t boundary = here > lowest + stackMargin ? here - stackMargin : lowest;
  setStackLimit(boundary + kStackReserve);
}

Debugger* PlayerAvmCore::createDebugger(int32_t) {
  if (!m_debuggingEnabled) return nullptr;
  return PlayerAvmDebugger::create(this, m_player.debugger());
}

Profiler* PlayerAvmCore::createProfiler() {
  if (!m_debuggingEnabled) return nullptr;
  return m_operations.createProfiler(*this);
}

Sampler* PlayerAvmCore::createSampler() {
  Sampler* sampler = AvmCore::createSampler();
  const player::ZVGlobals& globals = *m_player.globals();
  // The switches must be set before the labels are offered, because labels given to a sampler that
  // is still off would be lost.
  sampler->setEnabled(globals.samplingEnabled, globals.samplerAutoStart);
  // A disabled sampler registers nothing; a label offered twice counts once.
  for (const char* label : kSamplerLabels) sampler->addFakeFrameName(label);
  return sampler;
}

Toplevel* PlayerAvmCore::createToplevel(AbcEnv* abcEnv) { return m_operations.createToplevel(*this, abcEnv); }

// The flag is used up by the first guarded constructor that runs, so an allowance never covers a
// second object. On refusal the multiname is built only to print the class with its namespace.
void PlayerAvmCore::checkNativeConstruction(Toplevel* toplevel, Traits* instanceTraits) {
  if (m_nativeConstructionAllowed) {
    m_nativeConstructionAllowed = false;
    return;
  }
  const Multiname name(instanceTraits->ns(), instanceTraits->name());
  toplevel->throwArgumentErrorString(kCannotInstantiateError, name.format(this));
}

uint32_t PlayerAvmCore::defaultApiVersion() {
  return playerDefaultApiVersion(m_parts.displayProperties.apiVersionSetting(),
                                 m_parts.displayProperties.rootMovieVersion());
}

// With the base operations this comes straight back to raiseScriptTimeout; stackOverflow below
// makes the same round trip to raiseStackOverflow.
void PlayerAvmCore::interrupt(MethodEnv* env, int32_t reason) { m_operations.interrupt(*this, env, reason); }

void PlayerAvmCore::stackOverflow(MethodEnv* env) { m_operations.stackOverflow(*this, env); }

int32_t PlayerAvmCore::messageLanguage() {
  // The platform's language code against the one table's ("en"): equal or
  // not, index 0.
  if (m_messageLanguage < 0) m_messageLanguage = 0;
  return m_messageLanguage;
}

PlayerScriptCoreHost::PlayerScriptCoreHost(CorePlayer& player, PlayerCoreOperations& operations)
    : m_player(player), m_operations(operations) {}

PlayerScriptCoreHost::~PlayerScriptCoreHost() { destroy(); }

PlayerAvmCore& PlayerScriptCoreHost::core() {
  if (!m_core) {
    m_core = new PlayerAvmCore(m_player, true, m_operations);
    // Descriptors registered before the core existed, or while an earlier core was alive, are
    // replayed in their original order.
    for (const AotAbcDescriptor* descriptor : m_stubDescriptors) m_core->addStubDescriptor(descriptor);
  }
  return *m_core;
}

// Replaces the whole set: the host's list and the core's are both emptied before the new
// descriptor is added. A null descriptor therefore just leaves the set empty.
void PlayerScriptCoreHost::setStubDescriptor(const AotAbcDescriptor* descriptor) {
  m_stubDescriptors.clear();
  if (m_core) m_core->setStubDescriptor(nullptr);
  addStubDescriptor(descriptor);
}

void PlayerScriptCoreHost::addStubDescriptor(const AotAbcDescriptor* descriptor) {
  if (!descriptor) return;
  // Kept here even when a core already has it, because core() can make another core after
  // destroy() and needs the list again.
  m_stubDescriptors.push_back(descriptor);
  if (m_core) m_core->addStubDescriptor(descriptor);
}

// A frame is pushed even without a core or sampler, only with a null name, so that each
// leaveSampleFrame removes the frame of its own enterSampleFrame. Holding entries by pointer keeps
// their addresses fixed when the vector grows.
void PlayerScriptCoreHost::enterSampleFrame(const char* label) {
  String* name = m_core && m_core->sampler() ? m_core->sampler()->lookupFakeFrameName(label) : nullptr;
  m_sampleFrames.push_back(std::make_unique<CallStackEntry>(m_core, name));
}

void PlayerScriptCoreHost::leaveSampleFrame() {
  // The stack can be empty here, since destroy() drops open frames whose leave call is still to
  // come.
  if (!m_sampleFrames.empty()) m_sampleFrames.pop_back();
}

void PlayerScriptCoreHost::dispatchEnterFrame(player::DisplayList* list) {
  // The observer is installed even while there is no core, so insertions into the list are
  // reported from then on.
  if (list) list->setInsertionObserver(&m_operations.insertionObserver());
  if (m_core) m_core->broadcastEnterFrame(list);
}

void PlayerScriptCoreHost::giveStageSecurityContext(player::DisplayList* list,
                                                    player::SecurityContext* context) {
  if (!list) return;
  list->setInsertionObserver(&m_operations.insertionObserver());
  m_operations.giveNodeSecurityContext(list->root(), context);
}

// The node leaves the core's queues before its script object is unbound. The unbinding goes
// through the operations and happens without a core as well.
void PlayerScriptCoreHost::forgetNode(player::SObject* node) {
  if (m_core) m_core->forgetQueuedNode(node);
  m_operations.unbindNodeObject(node);
}

void PlayerScriptCoreHost::forgetDisplayList(player::DisplayList* list) {
  if (m_core) m_core->forgetFrameListeners(list);
}

void PlayerScriptCoreHost::serviceBackgroundJobs() {
  // Uses shaderJobsIfMade so that polling never creates the job runner; with no core or no jobs
  // nothing happens.
  if (CoreBackgroundJobs* jobs = m_core ? m_core->shaderJobsIfMade() : nullptr) jobs->poll();
}

void PlayerScriptCoreHost::suspend() {
  if (m_core) m_core->watchdog().suspendTimeout();
}

void PlayerScriptCoreHost::resume() {
  if (m_core) m_core->watchdog().resumeTimeout();
}

void PlayerScriptCoreHost::executeQueuedScripts() {
  if (!m_core) return;
  // A Timer refused for want of a slot gets one as soon as one is free.
  m_operations.offerWaitingTimers(*m_core);
  m_core->executeQueuedScripts();
}

bool PlayerScriptCoreHost::movieHasScripts(player::ScriptPlayer* movie) {
  return m_core && m_core->movieToplevel(movie);
}

void PlayerScriptCoreHost::enqueueConstruction(player::SObject* node) {
  if (m_core) m_core->enqueueConstruction(node);
}

void PlayerScriptCoreHost::enqueueFrameScripts(player::SObject* node) {
  if (m_core) m_core->enqueueFrameScripts(node);
}

// The sample frames were made with the core's pointer, so they must go before it. Calling this
// twice is harmless, as the destructor does after an explicit destroy(), because deleting null has
// no effect.
void PlayerScriptCoreHost::destroy() {
  m_sampleFrames.clear();
  delete m_core;
  m_core = nullptr;
}

// ---- the input's script events ----
// The events' classes lie above the core, so each dispatch goes through the
// core's operations; what is the player's (the focus, the user's-action
// scope, the update after the event) is done here.
namespace {

// The node's script object; null without a core, a node or an object.
ScriptObject* nodeScriptObject(PlayerAvmCore* core, PlayerCoreOperations& operations, player::SObject* node) {
  // The node's object is tested first, so scriptObjectOf is asked only about nodes that have one.
  // Callers also rely on a null core giving null: past their check of the result, m_core can be
  // used.
  return core && node && node->getScriptObject() ? operations.scriptObjectOf(*core, node) : nullptr;
}

}  // namespace

// The focused object receives the key, or the stage when nothing with a script object has the
// focus. On an early return *prevented is left untouched, so the caller must initialise it. The
// result says whether the event was dispatched, not whether it was cancelled.
bool PlayerScriptCoreHost::dispatchKeyboardEvent(player::DisplayList* list, bool down, int32_t keyCode,
                                                 int32_t charCode, uint32_t keyLocation, bool* prevented) {
  if (!m_core || !list) return false;
  ScriptObject* target = nodeScriptObject(m_core, m_operations, list->focusObject());
  if (!target) target = m_core->stage();
  if (!target || !m_operations.isEventDispatcher(target)) return false;
  bool dispatched = false;
  // A key is the user's action while it is dispatched.
  const player::SavedFlag userEvent = m_player.requests().userEventScope(true);
  const bool cancelled =
      m_operations.dispatchKeyboardEvent(target, m_core->internLatin1(down ? "keyDown" : "keyUp"), down,
                                         uint32_t(charCode), uint32_t(keyCode), keyLocation, &dispatched);
  if (prevented) *prevented = cancelled;
  m_player.renderSettings().renderAfterEventIfRequested(list);
  return dispatched;
}

bool PlayerScriptCoreHost::dispatchTextEvent(player::SObject* target, int32_t character) {
  ScriptObject* object = nodeScriptObject(m_core, m_operations, target);
  // One UTF-16 unit is inserted, so the code must lie in 1 to 0xFFFF: 65 inserts "A", while
  // 0x1F600 would need two units and is refused.
  if (!object || character <= 0 || character > 0xFFFF) return false;
  const char16_t unit = char16_t(character);
  return m_operations.insertText(object, std::u16string_view(&unit, 1));
}

bool PlayerScriptCoreHost::dispatchTextInput(player::SObject* target, std::string_view utf8) {
  ScriptObject* object = nodeScriptObject(m_core, m_operations, target);
  if (!object || !m_operations.isEventDispatcher(object)) return false;
  return m_operations.dispatchTextEvent(object, m_core->internLatin1("textInput"),
                                        m_core->newStringFromUtf8WithLength(utf8));
}

void PlayerScriptCoreHost::dispatchRenderEvents(player::DisplayList& list) {
  const uint32_t count = list.renderRequestCount();
  if (count == 0) return;
  // The contexts stay reachable through this list while listeners run.
  gc::PointerList<player::SecurityContext*> held(m_player.collector());
  std::vector<player::SecurityContext*> requests;
  for (uint32_t i = 0; i < count; ++i) {
    held.add(list.renderRequest(i));
    requests.push_back(list.renderRequest(i));
  }
  // Cleared after copying but before any listener runs, so a request made by a listener lands in
  // the emptied list and waits for the next dispatch. Without a core the requests are simply
  // dropped.
  list.clearRenderRequests();
  if (m_core) {
    m_core->broadcastRender(&list, requests);
    m_core->broadcastStageRender(&list);
  }
}

bool PlayerScriptCoreHost::dispatchStageOrientation(bool changing, const char* before, const char* after) {
  ScriptObject* stage = m_core ? m_core->stage() : nullptr;
  if (!stage || !m_operations.isEventDispatcher(stage)) return false;
  const bool prevented = m_operations.dispatchStageOrientationEvent(
      stage, m_core->internLatin1(changing ? "orientationChanging" : "orientationChange"), changing,
      m_core->internLatin1(before), m_core->internLatin1(after));
  // Only the event sent before the change can stop it: a cancelled "orientationChange" still
  // returns false.
  return changing && prevented;
}

void PlayerScriptCoreHost::dispatchStageResize() {
  ScriptObject* stage = m_core ? m_core->stage() : nullptr;
  if (stage && m_operations.isEventDispatcher(stage)) m_core->dispatchResize(stage);
}

}  // namespace velmora
