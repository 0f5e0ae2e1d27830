// PlayerCoreOperations: what a player's virtual-machine core
// (PlayerAvmCore.h) asks past the binding's core folder: its top levels,
// interrupts and stack overflow, error texts, the watchdog, the uncaught-
// error offer, the stage, and what the class packages above the core do
// for it. The base does the player's own work; binding/assembly's
// PlayerBindingOperations answers the abstract members with the packages'
// own, and tests replace single operations.
//
// Invariant: the operations a core is given outlive the core.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "binding/core/ScriptWatchdog.h"
#include "vm/core/values/Atom.h"

namespace net {
class SocketHost;
}

namespace player {
struct CharacterDefinition;
class ExternalCallbacks;
class ScriptPlayer;
class SecurityContext;
class SObject;
class SubtreeInsertionObserver;
}  // namespace player

namespace velmora {

class AbcEnv;
class CapabilitySource;
class ClassAliases;
class ClassClosure;
class DisplayScriptSeams;
class LoadingSecurity;
class MediaManager;
class MethodEnv;
class PlayerAvmCore;
class PlayerRequestHost;
class PlayerToplevel;
class Profiler;
class ScriptObject;
class SoundSeams;
class String;
class TextFontSeams;
class TextScriptSeams;
class Toplevel;

// The operations of the core that tests, and the parts of the player not
// built here, replace. The base makes a PlayerToplevel, raises the script
// timeout and the stack overflow of the core, keeps the error texts of the
// player's table, runs the watchdog thread and attaches nothing. What
// needs the class packages, which lie above the core, is abstract here:
// binding/assembly's PlayerBindingOperations answers it with the packages'
// own (the loaders' uncaught-error offer, the display seams, the portable
// media manager ...), and every core is given operations made from it.
class PlayerCoreOperations {
 public:
  virtual ~PlayerCoreOperations() = default;
  virtual Toplevel* createToplevel(PlayerAvmCore& core, AbcEnv* abcEnv);
  virtual void interrupt(PlayerAvmCore& core, MethodEnv* env, int32_t reason);
  virtual void stackOverflow(PlayerAvmCore& core, MethodEnv* env);
  // Null: the player's own text (PlayerAvmCore::getErrorMessage).
  virtual String* errorMessage(PlayerAvmCore& core, int32_t id);
  virtual void startWatchdog(PlayerAvmCore& core);
  // Signals the watchdog and waits for it to end.
  virtual void stopWatchdog(PlayerAvmCore& core);
  // The user's preferred languages joined by ";" ("fr-CA;en"), which the
  // locale services resolve against. The base reads the environment
  // (platform::preferredLanguagesList over the plain LanguageSettings); a
  // host with user defaults answers from them.
  virtual std::string preferredLanguages(PlayerAvmCore& core);
  // Offers an escaped error to the "uncaughtError" listeners; true while it
  // is still unhandled. The binding's runs the flow over the loaders and
  // loader infos of the movies involved (LoaderErrorLinks).
  virtual bool offerUncaughtError(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                  player::SecurityContext* securityContext, Atom value) = 0;
  // Attaches the new stage object to the player's display.
  virtual void attachStage(PlayerAvmCore& core, ScriptObject* stage);
  // Constructs a player-wide object's class natively (constructNative with
  // no arguments); the stage and application classes are given fakes
  // until their native sides exist.
  virtual ScriptObject* constructPlayerObject(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                              ClassClosure* classObject);
  // The watchdog's clock; null: the player's timer.
  virtual WatchdogClock* watchdogClock() { return nullptr; }
  // The profiler of a core made with debugging on (a collected object the
  // core deletes with itself), or null for none. The base makes the
  // player's (PlayerProfiler over the player's profiling state).
  virtual Profiler* createProfiler(PlayerAvmCore& core);
  // The seams of the request, capability and external-interface natives;
  // null: the player's own (PlayerRequestHost and CapabilitySource over the
  // player, the player's external callbacks).
  virtual PlayerRequestHost* requestHost(PlayerAvmCore&) { return nullptr; }
  virtual CapabilitySource* capabilitySource(PlayerAvmCore&) { return nullptr; }
  virtual player::ExternalCallbacks* externalCallbacks(PlayerAvmCore& core);
  // What the display classes ask of the classic layer, the movies and the
  // view (DisplaySeams.h); the binding's answers with its own.
  virtual DisplayScriptSeams& displaySeams(PlayerAvmCore& core) = 0;
  // The security questions of the loading classes (LoadingSecurity.h);
  // null: the player's own over its security contexts.
  virtual LoadingSecurity* loadingSecurity(PlayerAvmCore&) { return nullptr; }
  // What the text classes ask of the classic layer (TextScriptSeams.h);
  // null: the player's own classic names.
  virtual TextScriptSeams* textSeams(PlayerAvmCore&) { return nullptr; }
  // What the font natives ask of the host's device fonts (TextFontSeams.h);
  // null: no device fonts and no layout-core services.
  virtual TextFontSeams* textFonts(PlayerAvmCore&) { return nullptr; }
  // What the player's script sockets ask of it (clock, movie version, busy
  // flag); it outlives every socket of the player. Null: the player has no
  // sockets, and every script connect fails with "ioError".
  virtual net::SocketHost* socketHost(PlayerAvmCore&) { return nullptr; }
  // The sound mix that the sound classes play through (SoundSeams.h);
  // null: no sound output, every play refused.
  virtual SoundSeams* soundSeams(PlayerAvmCore&) { return nullptr; }
  // The media manager a CameraRoll class object owns (MediaManager.h); the
  // binding's makes the portable one, which supports no save and fails each.
  virtual std::unique_ptr<MediaManager> createMediaManager(PlayerAvmCore& core) = 0;

  // ---- what the display classes give the queued-scripts pass ----
  // Constructs a placed node's class with no arguments (its constructor
  // adopts PlayerAvmCore::nodeAwaitingScriptObject).
  virtual ScriptObject* constructDisplayObject(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                               ClassClosure* classObject);
  // The node's script object, or null.
  virtual ScriptObject* scriptObjectOf(PlayerAvmCore& core, player::SObject* node);
  // Whether the node is on a stage (the base: it belongs to a display list).
  virtual bool isOnStage(PlayerAvmCore& core, player::SObject* node);
  // Whether the timeline object registered a frame script for its current
  // frame; and running it, then the jump it asked for (errors reported there).
  // The binding's asks the display object's frame-script operations.
  virtual bool hasFrameScript(PlayerAvmCore& core, ScriptObject* object) = 0;
  virtual void runFrameScript(PlayerAvmCore& core, ScriptObject* object) = 0;
  // A movie's root got its script object, and, after the pass, each root
  // that did. The base does nothing: a Loader takes its content and
  // completes from its content movie's own reports (LoaderObject); the
  // binding's tells the LoaderInfo of a root that no Loader shows.
  virtual void rootConstructed(PlayerAvmCore&, player::SObject* /*root*/) {}
  virtual void completeLoadedRoot(PlayerAvmCore&, player::SObject* /*root*/) {}
  // The debugger holds the player: the base answers the player's paused
  // flag, the one stop of the player that this platform has.
  virtual bool playerStopped(PlayerAvmCore& core);
  // The application runtime's permission check: returns when the running
  // code has the capability ("httpAll", "screen"...), else throws. The base
  // grants nothing: it throws a SecurityError whose message is the
  // capability, as the runtime does for content outside its sandbox.
  virtual void checkPermission(PlayerAvmCore& core, PlayerToplevel* toplevel, const char* capability);
  // What the application runtime's security manager records of the
  // application: its id, its publisher's id and the native path of its
  // directory (UTF-8), and the text of its descriptor as an XML document;
  // none where it records nothing. The base records nothing.
  enum class RuntimeRecord { kApplicationId, kPublisherId, kApplicationDirectory, kApplicationDescriptor };
  virtual std::optional<std::string> runtimeRecord(PlayerAvmCore&, RuntimeRecord) { return std::nullopt; }
  // The application runtime's URL mapping: the URL (UTF-8) relative to the
  // base mapped to the URL it stands for, or none when the runtime does not
  // map it. The base maps nothing.
  virtual std::optional<std::string> mapRuntimeUrl(PlayerAvmCore&, const char* /*url*/,
                                                   const char* /*base*/) {
    return std::nullopt;
  }

  // ---- what the class packages do for the core and its host ----
  // The observer that a display list tells of its insertions: the render
  // listeners that the inserted subtree's dispatchers kept while they were
  // on no list register with the list (PendingRenderInsertions).
  virtual player::SubtreeInsertionObserver& insertionObserver() = 0;
  // The node's display object, if any, takes the security context (the
  // stage's, given by the movie that gets it).
  virtual void giveNodeSecurityContext(player::SObject* node, player::SecurityContext* context) = 0;
  // The display object bound to the node lets it go: the node is leaving.
  virtual void unbindNodeObject(player::SObject* node) = 0;
  // The Timers whose start was refused get a slot when one is free.
  virtual void offerWaitingTimers(PlayerAvmCore& core) = 0;
  // The first step of the core's teardown: the Timers' intervals end and
  // the classic movies' list is unlinked (objects collected after the core
  // unlink from nothing).
  virtual void releaseClassObjects(PlayerAvmCore& core) = 0;
  // The movie's character of the id, made with the kind on first use
  // (DisplayScriptSeams::scriptCharacter of displaySeams).
  virtual player::CharacterDefinition* scriptCharacter(PlayerAvmCore& core, player::ScriptPlayer* movie,
                                                       uint16_t id, int32_t kind) = 0;
  // Whether the display object was made as a MovieClip (its timeline keeps
  // playing when script makes it).
  virtual bool isMovieClipInstance(ScriptObject* displayObject) = 0;
  // The event dispatcher's side of the placed nodes' announcements and the
  // broadcasts; each object is an EventDispatcher of the binding. A plain
  // Event of the type through the full flow (true: not prevented); one at
  // the target to its own listeners (the target given, else the object);
  // whether it listens for the type; its render listeners kept off a list
  // registered (the node: the subtree's, null: its own); the security
  // context of the code that made it; its render node.
  virtual bool dispatchSimpleEvent(ScriptObject* dispatcher, String* type, bool bubbles, bool cancelable) = 0;
  virtual void dispatchBroadcastEvent(ScriptObject* dispatcher, String* type, ScriptObject* target) = 0;
  virtual bool hasEventListener(ScriptObject* dispatcher, String* type) = 0;
  virtual void registerPendingRenderListeners(ScriptObject* dispatcher, player::SObject* node) = 0;
  virtual player::SecurityContext* creationSecurityContext(ScriptObject* dispatcher) = 0;
  // The node under which the dispatcher's render listeners are registered
  // with its display list, or null.
  virtual player::SObject* renderNode(ScriptObject* dispatcher) = 0;
  // The input's events (PlayerScriptCoreHost's): whether an object (a
  // node's script object, the stage) is one of the binding's dispatchers;
  // then a KeyboardEvent (bubbling; *dispatched: whether it went out), a
  // TextEvent with the text (bubbling, cancelable) and a
  // StageOrientationEvent (not bubbling) to a dispatcher, each returning
  // whether a listener prevented its default; and an InteractiveObject's
  // insertText (false: the object is none).
  virtual bool isEventDispatcher(ScriptObject* object) = 0;
  virtual bool dispatchKeyboardEvent(ScriptObject* dispatcher, String* type, bool cancelable,
                                     uint32_t charCode, uint32_t keyCode, uint32_t keyLocation,
                                     bool* dispatched) = 0;
  virtual bool dispatchTextEvent(ScriptObject* dispatcher, String* type, String* text) = 0;
  virtual bool dispatchStageOrientationEvent(ScriptObject* dispatcher, String* type, bool cancelable,
                                             String* before, String* after) = 0;
  virtual bool insertText(ScriptObject* object, std::u16string_view text) = 0;
  // A top level's class aliases (ClassAliases.h), made on its first need.
  virtual ClassAliases* createClassAliases(PlayerAvmCore& core) = 0;
  // A Bitmap object's bitmap data as a value (null without one), any other
  // value as it is; and whether a BitmapData object holds pixels.
  virtual Atom bitmapDataOf(Atom value) = 0;
  virtual bool bitmapDataHasContent(ScriptObject* bitmapData) = 0;
};

}  // namespace velmora
