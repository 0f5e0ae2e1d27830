// The services the player object calls but does not own: the clock, the
// movies and their timelines, the display lists, the interval timers, the
// sound mix, media connections, the network, the script core, the classic
// layer's names, the settings, the profiler and the render timing. Each is
// a small interface held by one player (CorePlayer::Seams); the base classes
// here are the null implementations, so a player without a service behaves
// as if the service had nothing to do. The subsystems that provide a
// service derive from its interface and hand it to the platform player.
//
// Invariant: every call happens on the player's main thread, inside the
// player's heap entry and collector scope, except PlayerClock, which any
// thread may read.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gc/containers/List.h"
#include "player/display/TimelineLists.h"
#include "player/url/MovieClipLoader.h"
#include "player/url/UrlResolution.h"
#include "render/geometry/Geometry.h"

class CorePlayer;

namespace gc {
class GCWeakRef;
class RCObject;
}  // namespace gc
namespace velmora {
class String;
}  // namespace velmora

namespace net {
class NetworkDetector;  // platform/sockets
}

namespace coreplayer {
class View;
class Window;
class WindowPlatform;  // player/window
}  // namespace coreplayer

namespace player {

class ScriptPlayer;         // a loaded movie
struct ScriptPlayerHandle;  // a counted handle that outlives its movie
class ActionContext;        // a running classic action block
class SecurityContext;
class DisplayList;
class SObject;
class StageView;
class ScriptThread;
class ScriptSoundObject;  // a sound load's script sound, known by identity
class URLStream;
class IntervalMgr;
class IntervalPlayer;
class PlayerRequests;
class PlayerScriptCore;
class PlayerSoundLists;
enum class LoaderKind;

// A classic name atom (the interned 16-bit string, tagged).
using NameAtom = uintptr_t;

// The player's clock: integer milliseconds of the monotonic timer and its
// microseconds.
class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  virtual int32_t milliseconds();
  virtual uint64_t microseconds();
};

// A block of action bytes and where it came from.
struct ActionBlock {
  uintptr_t address = 0;  // first byte of the block
  bool belongsToNoMovie = false;
  const void* owner = nullptr;  // the object that holds the block
};

// The byte range that a movie's loaded data covers.
struct MovieBytes {
  uintptr_t start = 0;
  uintptr_t length = 0;
};

// How far a timeline's load has come, in bytes.
struct LoadProgress {
  int64_t loaded = 0;
  int64_t total = 0;
};

// Loaded movies and the timelines that play them.
class PlayerMovies {
 public:
  virtual ~PlayerMovies() = default;
  // The root movie (level 0) with its stage character; null: none.
  virtual ScriptPlayer* createRootMovie(CorePlayer&) { return nullptr; }
  // Milliseconds per frame of a movie.
  virtual double frameInterval(const ScriptPlayer*) { return 0.0; }
  virtual int32_t movieVersion(const ScriptPlayer*) { return 0; }
  virtual bool isVersion8OrLater(const ScriptPlayer*) { return false; }
  // The movie's URL, or null.
  virtual const char* url(const ScriptPlayer*) { return nullptr; }
  virtual MovieBytes bytes(const ScriptPlayer*) { return {}; }
  virtual ScriptPlayer* nextLevel(const ScriptPlayer*) { return nullptr; }
  // The level number of a movie of the level list, and the security context
  // of its classic script object (null: none).
  virtual int32_t levelNumber(const ScriptPlayer*) { return 0; }
  virtual SecurityContext* movieScriptContext(const ScriptPlayer*) { return nullptr; }
  // The loaded movie asks for a security domain of its own.
  virtual bool asksOwnSecurityDomain(const ScriptPlayer*) { return false; }
  // The movie whose code the object belongs to, or null.
  virtual ScriptPlayer* movieOfOwner(const void*) { return nullptr; }
  // A handle with one more reference (null for a null movie), the handle's
  // movie (null once the movie is gone) and the release of one reference.
  virtual ScriptPlayerHandle* acquireHandle(ScriptPlayer*) { return nullptr; }
  virtual ScriptPlayer* handleMovie(ScriptPlayerHandle*) { return nullptr; }
  virtual void releaseHandle(ScriptPlayerHandle*) {}
  // Destroys every level movie and pending level movie of the player (one
  // still loading is only reset) after the root movie's; the player makes
  // the fresh root after.
  virtual void unloadAllLevels(ScriptPlayer* /*root*/) {}
  // The root movie's stage size in pixels (0 while its header is unknown),
  // its frame rate and whether it runs ActionScript 3.
  virtual int32_t stageWidth(const ScriptPlayer*) { return 0; }
  virtual int32_t stageHeight(const ScriptPlayer*) { return 0; }
  virtual double frameRate(const ScriptPlayer*) { return 0.0; }
  // Replaces the movie's frame rate and its frame interval in milliseconds.
  virtual void setFrameRate(ScriptPlayer*, double /*rate*/, double /*intervalMs*/) {}
  virtual bool usesActionScript3(const ScriptPlayer*) { return false; }
  // Hands a preloaded local movie's bytes to a new root movie of a new
  // window; false when the movie cannot be made.
  virtual bool preloadMovie(CorePlayer&, const char* /*url*/, const uint8_t* /*bytes*/, size_t /*length*/) {
    return false;
  }

  virtual int32_t currentFrame(ListedScriptThread*) { return 0; }
  // Recomputes the event-handler flags of the timeline's classic object.
  virtual void recomputeHandlerFlags(ListedScriptThread*) {}
  // A load whose listener waits for "onLoadInit": ready when the target
  // object is ready and nothing else is initialising or skipping it; the
  // call resolves the target and calls the listener.
  virtual bool loadInitReady(ListedScriptThread*) { return false; }
  virtual void callLoadInit(ListedScriptThread*) {}
  // A movie-clip loader's record, handed to the loaded movie when its load
  // completed: its "onLoadInit" waits in the player's list (the base drops
  // it).
  virtual void handLoaderToMovie(PlayerRequests&, ScriptPlayer*, std::unique_ptr<net::MovieClipLoader>) {}
  // The timeline's clip-event dispatch; true when it reported work.
  virtual bool dispatchClipEvent(ListedScriptThread*, uint32_t /*events*/) { return false; }
  // The security context of the timeline's classic script object; null
  // when it has no object or the object none.
  virtual SecurityContext* scriptObjectContext(ListedScriptThread*) { return nullptr; }
  // The display object of a timeline, or null.
  virtual SObject* timelineObject(ScriptThread*) { return nullptr; }
  // The depth recorded in a timeline, and its movie when it is that movie's
  // own (root) timeline, else null.
  virtual int32_t timelineDepth(ScriptThread*) { return 0; }
  virtual ScriptPlayer* rootTimelineMovie(ScriptThread*) { return nullptr; }

  // Levels and loads (the player's Levels.cpp and UrlRequests.cpp).
  // A new movie object of the kind, given to the player (null: no memory):
  // kRootMovie a plain movie for a level, kLevelMovie one marked as a
  // pending level movie, kDataLoad a plain movie for a data load, kClipMovie
  // the movie of a clip, the other kinds their loaders. destroyMovie is its
  // destroy operation.
  virtual ScriptPlayer* newMovie(PlayerRequests&, LoaderKind) { return nullptr; }
  virtual void destroyMovie(ScriptPlayer*) {}
  virtual bool hasContent(const ScriptPlayer*) { return false; }
  virtual void resetContent(ScriptPlayer*) {}
  // The level links (stored through the write barrier) and numbers.
  virtual void setNextLevel(ScriptPlayer*, ScriptPlayer* /*next*/) {}
  virtual void setLevelNumber(ScriptPlayer*, int32_t) {}
  // Attaches the movie's timeline to the window, its script object made.
  virtual void attachToWindow(ScriptPlayer*, coreplayer::Window*) {}
  virtual void setMovieScriptContext(ScriptPlayer*, SecurityContext*) {}
  // The URL records that the stream feeding a movie gives it: where the
  // movie is (after redirects), the URL it was asked by, and the base its
  // relative URLs resolve against.
  virtual void setMovieUrls(ScriptPlayer*, const net::UrlResolution& /*current*/,
                            const net::UrlResolution& /*requested*/, const net::UrlResolution& /*base*/) {}
  // What else that stream gives the movie: whether a cached file stood in
  // for the URL, and the stream's target id in the message queue.
  virtual void setStreamOrigin(ScriptPlayer*, bool /*loadedFromCache*/, int32_t /*streamTargetId*/) {}
  // A load's data target (an atom word, stored only when it differs), a
  // debug-information loader's owner handle, an application loader's last
  // data word.
  virtual void setDataTarget(ScriptPlayer*, uintptr_t /*atom*/) {}
  // The data target a load's movie recorded (0: none).
  virtual uintptr_t dataTarget(const ScriptPlayer*) { return 0; }
  // A sound load's script sound object, which hears its ID3 tags, its
  // stream and its end (null: none).
  virtual void setScriptSound(ScriptPlayer*, ScriptSoundObject*) {}
  virtual void setOwnerHandle(ScriptPlayer*, ScriptPlayerHandle*) {}
  virtual void setLoaderWord(ScriptPlayer*, uintptr_t) {}
  // The bytes of a stream for its movie: a chunk, the end of content that
  // is not a movie, the end of the stream.
  virtual void deliverContent(ScriptPlayer*, const uint8_t*, int32_t) {}
  virtual void contentDone(ScriptPlayer*) {}
  virtual void streamDone(ScriptPlayer*, bool /*success*/, int32_t /*callerVersion*/) {}
  // A movie not opened yet and without a requester takes the requester;
  // then it is marked opened.
  virtual void openMovie(ScriptPlayer*, ScriptPlayer* /*requester*/) {}
  // The total length the load was told (0: none yet) and the length its own
  // fields give; the expected length, total and flags from the stream.
  virtual int32_t bytesTotal(const ScriptPlayer*) { return 0; }
  virtual int32_t ownLength(const ScriptPlayer*) { return 0; }
  virtual void setExpectedLength(ScriptPlayer*, int32_t) {}
  virtual void setBytesTotal(ScriptPlayer*, int32_t) {}
  virtual void setRequestFlags(ScriptPlayer*, uint32_t) {}
  virtual void setSoundRecordWord(ScriptPlayer*, uintptr_t) {}
  virtual bool hasResponseHeaders(const ScriptPlayer*) { return false; }
  // The movie's content kind (1 a movie, 2 JPEG, 16 PNG, 32 GIF; 0 none)
  // and the load progress of a timeline as the classic loaders report it.
  virtual int32_t contentKind(const ScriptPlayer*) { return 0; }
  virtual LoadProgress loadProgress(ScriptThread*) { return {}; }
  virtual void setResponseHeaders(ScriptPlayer*, const char* /*copied*/) {}
};

// What a timeline's streaming sound stands at.
struct StreamSoundState {
  bool hasChannel = false;
  bool started = false;
  bool stopped = false;
  bool held = false;
  bool ended = false;
  bool streamingSoundLoad = false;  // the timeline's movie is a streaming sound load
  int32_t samplesPerFrame = 0;
  int32_t blockSamples = 0;  // samples per block of the stream head
  int32_t rateCode = 0;      // 0 to 3: 5.5, 11, 22, 44 kHz
};

struct StreamPosition {
  int32_t frame = 0;    // the stream frame the sound has reached
  int32_t delayMs = 0;  // until it reaches the next one
};

// A channel of the sound mix as the player's list of finished sounds holds
// it: the mixer's channel record derives from it. The link is the list's
// (guarded by the player's lock); the channel's count, its classic sound
// object and its script channel object stay the mixer's.
struct FinishedSound {
  FinishedSound* nextFinished = nullptr;
};

// The sound mix and the channels of streaming sound. The pass over
// finished channels may run on any thread that runs a mixer operation.
class PlayerSoundMix {
 public:
  virtual ~PlayerSoundMix() = default;
  virtual bool exists() { return false; }
  virtual bool outputOpen() { return false; }
  virtual void serviceChannels() {}
  virtual void serviceBuffer() {}
  virtual StreamSoundState streamState(ListedScriptThread*) { return {}; }
  virtual StreamPosition streamPosition(ListedScriptThread*) { return {}; }
  // The pass over finished channels: every finished channel with a classic
  // sound object or a script channel object goes to its own player
  // (PlayerSoundLists::pushFinishedSound) with the reference the list then
  // holds.
  virtual void passFinishedChannels(PlayerSoundLists&) {}
  // The channel's classic sound object while its handle still resolves
  // (0: none, or collected).
  virtual uintptr_t classicSoundObject(FinishedSound*) { return 0; }
  // The channel's script channel object (none: null), and the release of
  // the channel's counted reference to it, which clears the field.
  virtual gc::RCObject* scriptChannelObject(FinishedSound*) { return nullptr; }
  virtual void releaseScriptChannelObject(FinishedSound*) {}
  // Drops the list's reference; the channel is deleted when none is left.
  virtual void releaseChannel(FinishedSound*) {}
  // Resumes the player's channels after a pause.
  virtual void resumeChannels() {}
  // Stops every sound of the player, and the streaming sound of every timeline.
  virtual void stopPlayerSounds() {}
  // Marks every sound that the movie started stopped (a loaded movie's
  // content is stopped).
  virtual void stopMovieSounds(ScriptPlayer*) {}
};

// The display lists' services that the tick and the teardown use.
class PlayerDisplayLists {
 public:
  virtual ~PlayerDisplayLists() = default;
  // The main display list (null: none) and its attachment to the player.
  virtual DisplayList* createDisplayList(CorePlayer&) { return nullptr; }
  virtual void attach(DisplayList*, CorePlayer&) {}
  virtual void release(DisplayList*) {}
  // The list's view (null: none), which draws the list's pending dirty
  // regions when the player renders a frame.
  virtual coreplayer::View* view(DisplayList*) { return nullptr; }
  // The stage operations of the list's host view (StageView.h); null: none.
  virtual StageView* stageView(DisplayList*) { return nullptr; }
  virtual bool windowSkips(DisplayList*) { return false; }
  virtual int32_t buttonFocusState(DisplayList*) { return 0; }
  virtual void purgeCaches(DisplayList*) {}
  // The view takes a stage rectangle (and its 2880 limit), and the stage
  // layout update that a quality or stage change asks for.
  virtual bool viewTakesStageRect(DisplayList*) { return false; }
  virtual void updateStageLayout(DisplayList*, int32_t /*reason*/) {}
  // The view's button states at the pointer, before the player's re-check
  // of a still mouse sends the over and out events.
  virtual void recheckButtonStates(DisplayList*, SPOINT) {}
  // The reset's steps: the root's rotation 0 and scales 100; every child of
  // the root removed and destroyed, innermost first; the list's own state
  // back at its initial values; its per-window listener lists emptied; the
  // stage bound to the (new) root movie.
  virtual void resetRootTransform(DisplayList*) {}
  virtual void removeAllChildren(DisplayList*) {}
  virtual void resetListState(DisplayList*) {}
  virtual void clearListeners(DisplayList*) {}
  virtual void bindStage(DisplayList*, ScriptPlayer*) {}
  // The stage is drawn again as a whole (a colour-correction change).
  virtual void invalidateStage(DisplayList*) {}
  // The classic removal of a timeline's object at its depth. With the
  // placeholder flag a sprite character 65532 (kind 6, flag 1, the old
  // character's bounds) is placed from the old object's placement (matrix,
  // colour transform or identity, ratio, string name, clip depth, blend
  // mode, from version 9 cache-as-bitmap and a copy of the filters) and
  // recorded as the removed object's replacement; without it the object
  // leaves its list, given to the removal with passObject.
  virtual void removeClip(ScriptThread*, SObject*, bool /*placeholder*/, bool /*passObject*/) {}
  // A movie loaded into a clip takes the place of the clip's object: a
  // sprite character 65533 (kind 97, flag 1, the old bounds) for the movie,
  // placed at the old depth from the old object's placement (its clip
  // actions and lock-root flag too), the old object removed as replaced.
  // False when the movie got no display object.
  virtual bool placeLoadedMovie(ScriptThread*, SObject*, ScriptPlayer*) { return false; }
};

class PlayerIntervals {
 public:
  virtual ~PlayerIntervals() = default;
  virtual void create(CorePlayer&) {}
  virtual void release() {}
  // Frees every interval, the manager staying.
  virtual void clearAll() {}
  virtual void doShortIntervals() {}
  virtual void doIntervals() {}
  // When the short intervals next need a tick (4294967295.0: never), and
  // whether their wake-ups are clamped to one 60 Hz frame after the tick.
  virtual double nextWakeup() { return 4294967295.0; }
  virtual bool clampsWakeups() { return false; }
  // Kills the intervals a movie owns (it is unloaded).
  virtual void removeOwner(ScriptPlayer*) {}
  // The manager the script Timer schedules in and the clock its intervals
  // read; none without an interval service.
  virtual IntervalMgr* intervalManager() { return nullptr; }
  virtual IntervalPlayer* intervalPlayer() { return nullptr; }
};

// Media connections, local connections and file references.
class PlayerMediaConnections {
 public:
  virtual ~PlayerMediaConnections() = default;
  virtual void serviceTransports() {}
  virtual bool hasConnections() { return false; }
  // The earliest time a connection needs service (4294967295.0: none).
  virtual double nextServiceTime() { return 4294967295.0; }
  // The local-connection manager exists and its primary list is not empty.
  virtual bool hasPrimaryLocalConnections() { return false; }
  // True when the windows should be redrawn at once.
  virtual bool serviceConnections() { return false; }
  virtual void serviceLocalConnections() {}
  virtual void serviceFileReferences() {}
  virtual void serviceCallQueues() {}
  virtual void closeAll() {}
  // The reset's steps: NetConnections closed and deleted (their network
  // work ended first); the local-connection and file-reference managers
  // destroyed; the connection I/O manager reset.
  virtual void closeNetConnections() {}
  virtual void destroyLocalConnections() {}
  virtual void resetConnectionIo() {}
  // A chunk of a remote call's answer, for the connection whose outstanding
  // calls include the target object (an atom word); false: none has it.
  virtual bool deliverCallData(uintptr_t /*targetObject*/, const uint8_t*, int32_t) { return false; }
  // The answer of a finished stream, for the first connection that accepts
  // its target object; false: none did.
  virtual bool receiveCallResponse(uintptr_t /*targetObject*/, URLStream&) { return false; }
  // A remote call's stream failed: the connection with the call pending
  // reports "NetConnection.Call.Failed" (level "error") with the
  // description and the call's "uri" when that is a string.
  virtual void reportCallFailed(uintptr_t /*targetObject*/, const char* /*description*/) {}
  // A remote call's load was refused across domains: the connection with
  // the call pending gives a call with a script responder the security
  // error event 2048 with the requester's and the target's texts, and
  // otherwise reports "NetConnection.Call.Prohibited" (level "error").
  virtual void reportCallProhibited(uintptr_t /*targetObject*/, const char* /*requester*/,
                                    const char* /*target*/) {}
  // The connection whose remote call the target object is reports the
  // status (level and code); false when none of the player's connections
  // has it.
  virtual bool reportConnectionStatus(uintptr_t /*targetObject*/, const char* /*level*/,
                                      const char* /*code*/) {
    return false;
  }
  // Closes the NetConnections a movie owns (it is unloaded).
  virtual void closeMovieConnections(ScriptPlayer*) {}
  // The device's network changed: each connection with a transport hears
  // it, the detector answering whether its local address is still one of
  // the device's.
  virtual void networkChanged(net::NetworkDetector&) {}
};

// Sockets, URL streams and requests, policy files.
class PlayerNetwork {
 public:
  virtual ~PlayerNetwork() = default;
  virtual bool hasSockets() { return false; }
  virtual void serviceSockets() {}
  virtual void startPendingStreams() {}
  // Drains the player's request queue once (discard: drops it unserved).
  virtual void processPendingUrlRequests(CorePlayer& player, bool discard);
  virtual void servicePolicyFiles() {}
};

// What one frame step of the timelines reads of the player: its movies,
// its script core and its requests (the private level movies they made).
struct TimelineFrameStep {
  PlayerMovies& movies;
  PlayerScriptCore& scripts;
  PlayerRequests& requests;
};

// The play of the frames of the player's listed timelines: the tick asks
// for one frame step of each (SpriteTimelines plays the assembled player's).
class TimelineFrames {
 public:
  virtual ~TimelineFrames() = default;
  virtual void playFrame(const TimelineFrameStep&, ListedScriptThread*) {}
};

// The virtual machine's player core: the frame's script work and the
// input's script events (the view's input reaches them here).
class PlayerScriptCore {
 public:
  virtual ~PlayerScriptCore() = default;
  virtual bool exists() { return false; }
  virtual bool shuttingDown() { return false; }
  virtual bool hasSampler() { return false; }
  virtual void enterSampleFrame(const char* /*label*/) {}
  virtual void leaveSampleFrame() {}
  virtual void dispatchEnterFrame(DisplayList*) {}
  virtual void executeQueuedScripts() {}
  // The frame's timelines: the movie's script has run (its document's
  // object can be made), a node waits for its script object, a node's
  // frame script is offered to the queued-scripts pass.
  virtual bool movieHasScripts(ScriptPlayer*) { return false; }
  virtual void enqueueConstruction(SObject*) {}
  virtual void enqueueFrameScripts(SObject*) {}
  // Finishes the background jobs whose results are ready (the shader
  // jobs), on the main thread, once per frame pass.
  virtual void serviceBackgroundJobs() {}
  // The stage's "render" event for the list's pending requests (the list
  // has at least one); the requests are taken.
  virtual void dispatchRenderEvents(DisplayList&) {}
  // The root movie's security context, settled: the stage's script object
  // on the list (if any) takes it.
  virtual void giveStageSecurityContext(DisplayList*, SecurityContext*) {}
  // A node the program destroys: the script object bound to it, which
  // script may still hold, lets go of it.
  virtual void forgetNode(SObject*) {}
  // The notices of a hold of the whole player and of its release.
  virtual void suspend() {}
  virtual void resume() {}
  virtual void destroy() {}

  // ---- the input's script events ----
  // A KeyboardEvent "keyDown" (cancelable) or "keyUp" to the script object
  // of the list's focus object, else the stage's, as the user's action;
  // the update a listener asked for is drawn on the list after it.
  // *prevented tells whether a listener prevented its default. Whether it
  // went out.
  virtual bool dispatchKeyboardEvent(DisplayList*, bool /*down*/, int32_t /*keyCode*/, int32_t /*charCode*/,
                                     uint32_t /*keyLocation*/, bool* /*prevented*/) {
    return false;
  }
  // The node's script object inserts one character (the input method's
  // insertText, with its "textInput" event); whether it has one.
  virtual bool dispatchTextEvent(SObject*, int32_t /*character*/) { return false; }
  // A cancelable "textInput" event with the text to the node's script
  // object; whether it was prevented (false without one).
  virtual bool dispatchTextInput(SObject*, std::string_view /*utf8*/) { return false; }
  // The stage's "orientationChanging" (cancelable) or "orientationChange"
  // with the orientation names before and after; whether a listener
  // prevented a cancelable one.
  virtual bool dispatchStageOrientation(bool /*changing*/, const char* /*before*/, const char* /*after*/) {
    return false;
  }
};

// The classic layer: interned names, the action lists and the objects that
// the collector callback keeps.
class PlayerClassicNames {
 public:
  virtual ~PlayerClassicNames() = default;
  // Name atoms (0: none): of C text as a movie of the version reads it (the
  // system code page below 6, else UTF-8); of 16-bit text, a script string,
  // a number's classic text or an integer's decimal text, interned under the
  // old rules (version 5 or less) when oldRules.
  virtual NameAtom makeNameAtomForVersion(const char* /*text*/, int32_t /*version*/) { return 0; }
  virtual NameAtom internWideName(const char16_t* /*text*/, bool /*oldRules*/) { return 0; }
  virtual NameAtom stringNameAtom(const velmora::String* /*string*/, bool /*oldRules*/) { return 0; }
  virtual NameAtom numberNameAtom(double /*value*/, bool /*oldRules*/) { return 0; }
  virtual NameAtom indexNameAtom(int32_t /*n*/, bool /*oldRules*/) { return 0; }
  // The 16-bit text of a name, null for none; valid while the name lives.
  virtual const char16_t* nameText(NameAtom) { return nullptr; }
  // The same text copied into out, keeping nothing (a name read in passing
  // goes with its nodes); false for none.
  virtual bool copyNameText(NameAtom, std::u16string* /*out*/) { return false; }
  // The classic value (an atom word) of a movie's main timeline; 2 (undefined): none.
  virtual uintptr_t movieTimelineValue(ScriptPlayer*) { return 2; }
  // Makes the timeline's classic object when it has none.
  virtual void makeTimelineObject(ScriptThread*) {}
  virtual void makeDefaultObject() {}
  // The movie version byte of a running action block, 0 when unknown.
  virtual int32_t actionContextVersion(ActionContext*) { return 0; }
  // Moves the second deferred-action list in front of the first.
  virtual void moveDeferredActions() {}
  // Runs the deferred classic calls and interval completions queued so far
  // (none while the classic calls are held).
  virtual void runDeferredCalls() {}
  virtual void flushSharedObjects() {}
  // Deletes every shared object of the player (after a flush).
  virtual void deleteSharedObjects() {}
  virtual void flushBoundTextFields() {}
  // The collector's events: the shared objects drop their dead nodes (the
  // name tables drop unmarked strings on their own); the values on the
  // classic stacks are pinned across a reap.
  virtual void beforeSweep() {}
  virtual void pinStackValues(bool /*pin*/) {}
  virtual void releaseSharedObjectsOf(void* /*object*/) {}
  // The classic target path of a timeline written with the separator ('.'
  // or '/'); false when it has none.
  virtual bool targetPath(ScriptThread*, char /*separator*/, std::string* /*out*/) { return false; }
  // Sets a variable of a movie's main timeline object to a text.
  virtual void setMovieVariable(ScriptPlayer*, NameAtom /*name*/, const char* /*text*/) {}
  // The movie of the timeline that a classic value (an atom word) names, or null.
  virtual ScriptPlayer* atomMovie(uintptr_t) { return nullptr; }
  // Calls a classic object's event handler with no arguments; true when a
  // handler ran (its result then waits on the classic stack), and the drop
  // of that result (the top slot popped and cleared to undefined).
  virtual bool callEventHandler(uintptr_t /*object*/, const char* /*name*/) { return false; }
  virtual void dropHandlerResult() {}
};

class PlayerSettings {
 public:
  virtual ~PlayerSettings() = default;
  virtual void create(CorePlayer&) {}
  virtual void release() {}
  virtual void frameCheck() {}
};

// The profiler's frame records and the action manager.
class PlayerProfiler {
 public:
  virtual ~PlayerProfiler() = default;
  virtual void start(uint64_t /*microseconds*/) {}
  virtual bool frameProfilingOn() { return false; }
  virtual void writeRecord(int32_t /*kind*/, uint64_t /*microseconds*/) {}
  virtual bool actionsBusy() { return false; }
  virtual void release() {}
  // Runs after input events that made work, before the player's step.
  virtual void debuggerHook() {}
  // The debugger's checkpoint (0 after the frame check, 1 after an event
  // handler ran).
  virtual void debuggerCheckpoint(int32_t /*reason*/) {}
};

// The renderer's caches that the tick looks after.
class PlayerRender {
 public:
  virtual ~PlayerRender() = default;
  virtual void countBitmapCacheFrame() {}
  virtual void purgeBitmapCache() {}
  // The glyph renderer's clock and the purge of entries unused since cutoff.
  virtual void purgeGlyphCaches(int32_t /*now*/, int32_t /*cutoff*/) {}
};

// Digests that the player's caches check files with, made by the crypto
// layer above the player; the base makes none.
class PlayerDigests {
 public:
  virtual ~PlayerDigests() = default;
  // The SHA-256 of the bytes into digest; false when it cannot be made.
  virtual bool sha256(const void* /*bytes*/, size_t /*count*/, uint8_t (&/*digest*/)[32]) { return false; }
};

// One touch of the screen as the platform view reports it.
struct TouchEventInfo {
  float x = 0, y = 0;          // stage coordinates, twips
  float sizeX = 0, sizeY = 0;  // the contact's size
  float pressure = 0;
  int32_t touchPointId = 0;
  uint8_t phase = 0;    // bit 0 begin, bit 1 end; 0 a move, 3 a begin and an end
  uint8_t primary = 0;  // 1 for the touch that is also the mouse
};
inline constexpr uint8_t kTouchBegin = 0x1, kTouchEnd = 0x2;

// The touch's stage point truncated to whole twips (NaN: 0, held in range).
inline SPOINT touchStagePoint(const TouchEventInfo& touch) {
  auto truncated = [](float value) -> int32_t {
    if (!(value == value)) return 0;
    const double t = std::trunc(double(value));
    return t <= double(INT32_MIN) ? INT32_MIN : t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
  };
  return {truncated(touch.x), truncated(touch.y)};
}

// One record of a gesture as the stage view reports it.
struct GestureInfo {
  const char* type = nullptr;  // "gestureZoom", "gesturePan", "gestureRotate", ...
  uint8_t phase = 0;           // the phase bits the event classes name
  SPOINT location{0, 0};       // stage coordinates, twips
  uint8_t hasTransform = 0;    // the scale, offset and rotation values are given
  float scaleX = 1.0f, scaleY = 1.0f;
  float offsetX = 0, offsetY = 0;
  float rotation = 0;
  uint8_t continuation = 0;  // 0 for the first record of a gesture
};

// A display object and its ancestors, outermost last, held weakly: dead
// elements read as null and are skipped by whoever walks the chain.
using RollChain = gc::PointerList<gc::GCWeakRef*>;

// The script side of pointer input and of the player's plain events: the
// event classes' dispatch of mouse, touch, gesture and plain events to
// script objects, and the questions the dispatch asks of them. Each dispatch sets *dispatched when
// the event went out and answers the event's defaultPrevented flag. The
// base sends nothing and knows no object on the stage.
class PlayerScriptEvents {
 public:
  virtual ~PlayerScriptEvents() = default;
  virtual bool dispatchMouseEventTo(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                    bool /*cancelable*/, double /*stageX*/, double /*stageY*/,
                                    gc::RCObject* /*related*/, int32_t /*delta*/, int32_t /*clickCount*/,
                                    bool* /*dispatched*/) {
    return false;
  }
  virtual bool dispatchTouchEventTo(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                    bool /*cancelable*/, const TouchEventInfo&, gc::RCObject* /*related*/,
                                    bool* /*dispatched*/) {
    return false;
  }
  virtual bool dispatchGestureEventTo(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                      bool /*cancelable*/, const GestureInfo&, bool* /*dispatched*/) {
    return false;
  }
  // Appends the roll chain of a display object's script object to out.
  virtual void collectRollChain(gc::RCObject* /*object*/, RollChain& /*out*/) {}
  virtual bool isDisplayObjectOnStage(gc::RCObject* /*object*/) { return false; }
  virtual bool doubleClickEnabled(gc::RCObject* /*object*/) { return false; }
  // An event of the plain Event class ("activate", "deactivate",
  // "soundComplete") to a script object.
  virtual void dispatchSimpleEvent(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                   bool /*cancelable*/) {}
  // The movie of a display object's script object; null for any other object.
  virtual ScriptPlayer* displayObjectMovie(gc::RCObject* /*object*/) { return nullptr; }
};

class PlayerMenus;  // PlatformMenus.h

// The services of one player; a null member stands for the null service.
struct PlayerSeams {
  PlayerClock* clock = nullptr;
  PlayerMovies* movies = nullptr;
  PlayerDisplayLists* displayLists = nullptr;
  PlayerIntervals* intervals = nullptr;
  PlayerSoundMix* soundMix = nullptr;
  PlayerMediaConnections* mediaConnections = nullptr;
  PlayerNetwork* network = nullptr;
  PlayerScriptCore* scriptCore = nullptr;
  PlayerClassicNames* classicNames = nullptr;
  PlayerSettings* settings = nullptr;
  PlayerProfiler* profiler = nullptr;
  PlayerRender* render = nullptr;
  PlayerScriptEvents* scriptEvents = nullptr;
  PlayerDigests* digests = nullptr;
  PlayerMenus* menus = nullptr;
  coreplayer::WindowPlatform* windows = nullptr;
  TimelineFrames* timelineFrames = nullptr;
};

}  // namespace player
