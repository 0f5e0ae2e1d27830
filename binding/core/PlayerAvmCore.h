// PlayerAvmCore: the player's virtual-machine core, one per player, made the
// first time a timeline needs script. It loads the player library's block
// with its native-method and class tables over the builtin one, sets the
// machine's API versions to the player's, interns the player's constant
// strings, writes console output to the player's trace by lines, and keeps
// the player-wide script state that the class binding's natives share.
//
// Construction and teardown run in a fixed order (see the .cpp); the
// alive marker is made last and freed first, so anything that may outlive
// the core keeps a weak reference to it and does nothing once it reads
// null. The operations that reach past the binding (the top level, the
// watchdog, interrupts, stack overflow, error texts, the uncaught-error
// offer, attaching the stage) go through the PlayerCoreOperations the core
// is given; its base does the player's own work, and tests replace single
// operations.
//
// Invariants: made and torn down on the main thread inside the player's
// collector; tornDown() is false while the core lives and true from the
// first step of teardown on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gc/barriers/WriteBarrier.h"
#include "gc/containers/List.h"
#include "binding/core/CoreBackgroundJobs.h"
#include "binding/core/PlayerConstantStrings.h"
#include "binding/core/PlayerCoreOperations.h"
#include "binding/core/PlayerErrors.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/ScriptWatchdog.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/OutputStream.h"

class CorePlayer;

namespace net {
class UrlResolution;
}

namespace gc {
class GCWeakRef;
}

namespace player {
class DisplayList;
class SObject;
class ScriptPlayer;
class SecurityContext;
struct CharacterDefinition;
struct PlayerParts;
}  // namespace player

namespace velmora {

class AVM1MovieObject;
class DisplayScriptSeams;

// The core's console: collects bytes and hands each completed line (without
// its line feed) to the player's trace; nothing is written before a line
// feed, and a lone line feed writes an empty line.
class ConsoleOutputStream final : public OutputStream {
 public:
  explicit ConsoleOutputStream(CorePlayer& player) : m_player(player) {}
  int32_t write(const void* bytes, int32_t count) override;

 private:
  CorePlayer& m_player;
  std::string m_line;
};

// What the core needs of a timeline to give its movie a top level: the
// movie, its security context and that context's exact security domain
// (movies of one domain share one top level). The movie reader and the
// security model supply it.
class MovieScriptSite {
 public:
  virtual ~MovieScriptSite() = default;
  virtual player::ScriptPlayer* movie() = 0;
  virtual player::SecurityContext* securityContext() = 0;
  // The exact-match security domain, as a key.
  virtual const void* securityDomain() = 0;
  // False for the runtime's own domain and a domain that refuses a stage.
  virtual bool domainMayHaveStage() = 0;
  // The movie's URL as error reports name it.
  virtual std::string url() { return {}; }
  // The movie's root display node (the document class binds to its
  // character), or null.
  virtual player::SObject* rootNode() { return nullptr; }
};

// Makes a code context current for native code: links a record of it at
// the head of the core's method-frame chain, where the running code's
// context is looked up, and unlinks it on every exit.
class CodeContextScope {
 public:
  CodeContextScope(AvmCore* core, PlayerCodeContext* context);
  ~CodeContextScope();
  CodeContextScope(const CodeContextScope&) = delete;
  CodeContextScope& operator=(const CodeContextScope&) = delete;

 private:
  AvmCore* m_core;
  MethodFrameRecord m_record;
};

class PlayerAvmCore final : public AvmCore {
 public:
  // Made with new on the player's collector, inside its heap entry and
  // collector scope, while no other core of the collector exists.
  PlayerAvmCore(CorePlayer& player, bool debuggingEnabled, PlayerCoreOperations& operations);
  ~PlayerAvmCore() override;
  PlayerAvmCore(const PlayerAvmCore&) = delete;
  PlayerAvmCore& operator=(const PlayerAvmCore&) = delete;

  // The core of a script object's machine as a player core (every core of
  // the player's collector is one).
  static PlayerAvmCore* of(AvmCore* core) { return static_cast<PlayerAvmCore*>(core); }

  // The player's parts (PlayerParts.h): a binding file reaches the player
  // through them and the part headers it names, not the player's header.
  const player::PlayerParts& parts() const { return m_parts; }
  // The movie version whose rules apply now: the running classic action
  // context's, else the root movie's.
  int32_t effectiveMovieVersion() const;

  bool debuggingEnabled() const { return m_debuggingEnabled; }
  bool tornDown() const { return m_tornDown; }
  std::string preferredLanguages() { return m_operations.preferredLanguages(*this); }
  PoolObject* playerPool() const { return m_playerPool; }
  // Constant string k of the player's list.
  String* constantString(uint32_t k) const { return m_constantStrings[k]; }
  // A weak reference to the marker that lives exactly as long as the core
  // is not torn down.
  gc::GCWeakRef* aliveMarker() const;

  // ---- error texts (the player's table, then the machine's) ----
  // "Error #" and the id; with a debugger followed by ": " and the text of
  // the player's table, or the machine's message for ids not in it.
  String* getErrorMessage(int32_t id);
  // The message of the id with its placeholders filled (PlayerErrors.h);
  // without a debugger the bare message, arguments ignored.
  String* formatErrorMessage(int32_t id, const PlayerErrorArguments& arguments);
  // Constructs errorClass with the filled message and the id and throws it.
  [[noreturn]] void throwPlayerError(ClassClosure* errorClass, int32_t id,
                                     const PlayerErrorArguments& arguments = {});
  // Asks the operations' permission check; throws what it throws.
  void checkPermission(PlayerToplevel* toplevel, const char* capability) {
    m_operations.checkPermission(*this, toplevel, capability);
  }
  // Asks the operations to map the URL relative to the base; a mapped URL
  // is parsed into out (true), else out stays as it was (false).
  bool resolveRuntimeUrl(const char* urlText, const char* baseText, net::UrlResolution& out);
  // What the operations record of the application (its id, its publisher's
  // id, its directory) as a string of the core, null where they record none.
  String* runtimeRecordText(PlayerCoreOperations::RuntimeRecord which);
  // One line of diagnostic text to the console (and the player's trace).
  void traceLine(std::string_view text);

  // ---- uncaught errors (UncaughtErrorReport.h) ----
  bool scriptAborted() const { return m_scriptAborted; }
  bool verifyErrorEscaped() const { return m_verifyErrorEscaped; }
  void setVerifyErrorEscaped() { m_verifyErrorEscaped = true; }
  int32_t& uncaughtErrorReportDepth() { return m_uncaughtErrorReportDepth; }
  PlayerCoreOperations& operations() const { return m_operations; }

  // The uncaught-error listeners registered, as the event dispatcher counts them.
  void addUncaughtErrorListener() { ++m_uncaughtErrorListenerCount; }
  void removeUncaughtErrorListener() { --m_uncaughtErrorListenerCount; }
  bool hasUncaughtErrorListeners() const { return m_uncaughtErrorListenerCount > 0; }

  // Sets the stack limit from the calling thread's stack: the current stack
  // position less the margin (not below the stack's lowest address), plus
  // 32,768 bytes of reserve.
  void applyStackLimit();
  // The margin below the current stack position: 524,288 bytes, four times
  // that in sanitizer builds, whose frames are larger. A host may change it
  // before calling applyStackLimit again.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  size_t stackMargin = size_t{524288} * 4;
#else
  size_t stackMargin = size_t{524288};
#endif

  // ---- script timeout and stack overflow ----
  ScriptWatchdog& watchdog() { return m_watchdog; }
  // Starts counting a period from now: one period is the player's script
  // time limit (a movie's script-limits tag sets it; 15,000 ms until then).
  void armTimeout();
  // The interrupt: reason 2, or any reason in the second period, raises the
  // terminal timeout (uncatchable, #1503); otherwise the second period
  // starts and the catchable ScriptTimeoutError #1502 is thrown. A
  // watchdog's interrupt while the sampler samples waits for a later one.
  void raiseScriptTimeout(MethodEnv* env, int32_t reason);
  // StackOverflowError #1023, built on the stack reserve; an overflow
  // while it is built returns.
  void raiseStackOverflow(MethodEnv* env);
  bool inSecondPeriod() const { return m_secondPeriod; }

  // ---- top levels per security domain ----
  // The top level in which the site's movie runs script, made with its
  // domain's application environment on the domain's first use; the stage
  // comes with the first movie whose domain may have one.
  PlayerToplevel* toplevelForMovie(MovieScriptSite& site);
  // The stage of the first movie that may have one, and the application
  // object beside it.
  void createFirstStage(PlayerToplevel* toplevel, PlayerCodeContext* codeContext);
  // A top level of its own for the movie's code under the context, over
  // the builtin block and a fresh environment of the player library (the
  // system domain's): what a security domain's first movie and a
  // script-made application domain without a parent run in. `made` is told
  // the top level and that environment before the library's scripts run.
  PlayerToplevel* makeDomainToplevel(player::ScriptPlayer* movie, player::SecurityContext* securityContext,
                                     const std::function<void(PlayerToplevel*, DomainEnv*)>& made);
  // The application-domain environment of a movie that ran script.
  DomainEnv* movieDomainEnv(player::ScriptPlayer* movie) const;
  bool initialisingPlayerLibrary() const { return m_initialisingPlayerLibrary; }
  // Sets initialisingPlayerLibrary for its life and clears it on every
  // exit, a failing preparation included.
  class PlayerLibraryInitialisation {
   public:
    explicit PlayerLibraryInitialisation(PlayerAvmCore& core) : m_core(core) {
      m_core.m_initialisingPlayerLibrary = true;
    }
    ~PlayerLibraryInitialisation() { m_core.m_initialisingPlayerLibrary = false; }
    PlayerLibraryInitialisation(const PlayerLibraryInitialisation&) = delete;
    PlayerLibraryInitialisation& operator=(const PlayerLibraryInitialisation&) = delete;

   private:
    PlayerAvmCore& m_core;
  };

  // ---- the player-wide objects ----
  // The runtime version and patch level the application object reports.
  static constexpr char kRuntimeVersion[] = "2.0.0.11380";
  static constexpr uint32_t kRuntimePatchLevel = 11380;
  ScriptObject* stage() const { return m_objects->stage; }
  ScriptObject* nativeApplication() const { return m_objects->nativeApplication; }
  ScriptObject* startupObject() const { return m_objects->startupObject; }
  String* runtimeVersion() const { return m_objects->runtimeVersion; }
  uint32_t runtimePatchLevel() const { return m_runtimePatchLevel; }
  // Each constructs its class natively with the code context current; a
  // class that cannot be resolved makes nothing.
  ScriptObject* createStage(PlayerToplevel* toplevel, PlayerCodeContext* codeContext);
  void createNativeApplication(PlayerToplevel* toplevel, String* runtimeVersion, uint32_t patchLevel);
  // Made on the first request with a top level; without one the current.
  ScriptObject* networkInfo(PlayerToplevel* toplevel);
  void createStartupObject(PlayerToplevel* toplevel, PlayerCodeContext* codeContext);

  // ---- movie code (PlayerAvmCoreMovies.cpp) ----
  // Parses a movie's byte-code block into its domain and installs its
  // scripts; with queueInitialiser the entry script's initialiser waits
  // for runPendingInitialisers. Errors are reported, and nothing of the
  // block is queued then.
  void handOffAbcBlock(const uint8_t* bytes, size_t length, MovieScriptSite& site, bool queueInitialiser);
  // Runs the waiting initialisers in order (each once, errors reported).
  void runPendingInitialisers();
  // One pair of a symbol-class tag: binds the named class to the
  // character, or with none to the root's character as the document
  // class. Errors (#2136, #2023, a missing class) are reported; no
  // binding is made then.
  void bindSymbolClass(MovieScriptSite& site, player::CharacterDefinition* character, const char* className);
  // The URL recorded for a movie that runs script ("" when unknown).
  std::string movieUrl(player::ScriptPlayer* movie) const;
  // The top level and security context of a movie that runs script.
  PlayerToplevel* movieToplevel(player::ScriptPlayer* movie) const;
  player::SecurityContext* movieSecurityContext(player::ScriptPlayer* movie) const;

  // ---- placed nodes and the queued-scripts pass (PlayerAvmCoreFrames.cpp) ----
  // The script object of a placed node, of its bound class or the default
  // class of its kind; null when none is made (errors reported). With
  // announce, "added" and, on stage, "addedToStage" follow.
  ScriptObject* createScriptObject(player::SObject* node, bool announce);
  void enqueueConstruction(player::SObject* node);
  void enqueueFrameScripts(player::SObject* node);
  // Constructs the queued nodes in tree order, broadcasts
  // "frameConstructed", runs the due frame scripts, broadcasts
  // "exitFrame" and completes the loaded roots. Off for good once a
  // VerifyError escaped. A pass asked for while one runs (a navigation
  // inside a frame script) is a further round of the running one, so
  // passes never nest.
  void executeQueuedScripts();
  uint32_t constructionQueueLength() const { return m_frames->constructionQueue.length(); }
  // Takes a node that is going out of the construction and frame-script
  // queues, so the next pass never reaches it.
  void forgetQueuedNode(player::SObject* node);
  // A terminal timeout escaped a frame script: the running pass ends (and
  // takes no further round).
  void endQueuedScriptsPass() { m_passEnded = true; }

  // ---- frame broadcasts ----
  // The frame events a display object may listen for on its display list.
  enum FrameEvent : uint32_t { kEnterFrame, kFrameConstructed, kExitFrame, kFrameEventCount };
  // The frame event of an interned type, or kFrameEventCount.
  uint32_t frameEventOf(Atom type);
  // Registers or withdraws an object for a frame event of a display list
  // (null: the player's main list); at most once each.
  void addFrameListener(player::DisplayList* list, uint32_t event, ScriptObject* object);
  void removeFrameListener(player::DisplayList* list, uint32_t event, ScriptObject* object);
  // The list goes (a further window's): its registrations move to the main
  // list's, where objects off every stage are registered.
  void forgetFrameListeners(player::DisplayList* list);
  // Delivers the event at target to a copy of the list's registrations.
  void broadcastEnterFrame(player::DisplayList* list);
  void broadcastFrameConstructed(player::DisplayList* list);
  void broadcastExitFrame(player::DisplayList* list);
  // "render" to each live registered object on stage whose security
  // context may reach one of the invalidating contexts both ways; a
  // broadcast started inside another does nothing.
  void broadcastRender(player::DisplayList* list,
                       std::span<player::SecurityContext* const> invalidatingContexts);
  // The render event to the Stage object's own "render" listeners when it
  // stands for no node of the main list (the root node holds the document),
  // so no record of broadcastRender names it; after broadcastRender.
  void broadcastStageRender(player::DisplayList* list);
  // "activate" or "deactivate" to the player's registered objects.
  void broadcastActivation(bool active);
  // The full event flow of a plain event to the target.
  void dispatchStageEvent(ScriptObject* target, const char* type);
  void dispatchResize(ScriptObject* stage) { dispatchStageEvent(stage, "resize"); }
  void dispatchWindowActivation(ScriptObject* window, bool active) {
    dispatchStageEvent(window, active ? "activate" : "deactivate");
  }
  // Only with a debugger: the object hears "allComplete" (weakly held).
  void addAllCompleteListener(ScriptObject* object);
  void broadcastAllComplete(ScriptObject* loader);
  // The display list a frame broadcast walks, null between broadcasts.
  player::DisplayList* currentBroadcaster() const { return m_currentBroadcaster; }

  // ---- timers ----
  // Timers whose start the interval manager refused; the frame step offers
  // them again (offerWaitingTimers, TimerClasses.h).
  gc::PointerList<gc::GCWeakRef*>& waitingTimers() { return m_objects->waitingTimers; }
  // The player's background shader jobs: the shader classes make them on
  // first use (ShaderJobHost::of); shut down with the core, and the frame
  // loop's poll finishes them.
  std::unique_ptr<CoreBackgroundJobs>& shaderJobs() { return m_shaderJobs; }
  CoreBackgroundJobs* shaderJobsIfMade() const { return m_shaderJobs.get(); }
  void addWaitingTimer(ScriptObject* timer);

  // ---- native construction ----
  // Constructs the class by signature (PlayerToplevel::constructWithSignature)
  // with the native-construction flag set, so that exactly one guarded
  // constructor admits it; the flag is clear again on every exit.
  template <class... Args>
  ScriptObject* constructNative(PlayerToplevel* toplevel, ClassClosure* classObject, Args... args) {
    NativeConstruction allowed(*this);
    return toplevel->constructWithSignature(classObject, args...);
  }
  template <SignatureLetters Letters, class... Args>
  ScriptObject* constructNative(PlayerToplevel* toplevel, ClassClosure* classObject, Args... args) {
    NativeConstruction allowed(*this);
    return toplevel->template constructWithSignature<Letters>(classObject, args...);
  }
  // The first step of the constructor of a class that scripts may not
  // instantiate: clears the flag when it is set (a construction nested in
  // the admitted one is guarded again), else ArgumentError #2012 naming the
  // class.
  void checkNativeConstruction(Toplevel* toplevel, Traits* instanceTraits);
  bool nativeConstructionAllowed() const { return m_nativeConstructionAllowed; }

  // ---- display objects (PlayerAvmCoreDisplay.cpp) ----
  // The timeline-placed node whose script object is being constructed, not
  // counted; the DisplayObject constructor adopts it and clears the slot.
  player::SObject* nodeAwaitingScriptObject() const { return m_nodeAwaitingScriptObject; }
  void setNodeAwaitingScriptObject(player::SObject* node) { m_nodeAwaitingScriptObject = node; }
  // The first of the live AVM1Movie objects (each links to the next); the
  // list counts none of them.
  AVM1MovieObject*& classicMovieList() { return m_classicMovies; }
  // A new node for a display object that script created, placed under the
  // parent (none: on no list). Without a top level the object's own;
  // without a character the sprite symbol linked to the object's class (or
  // to its nearest linked base), else the running movie's script sprite (id 65530, kind
  // 6, made on first use). A sprite's timeline is sought to its first frame
  // and skips its next step (with its descendants' from version 10 on), and
  // is stopped unless the object is a MovieClip. Null when no character can
  // be had; SecurityError #2000 when a movie is needed and no code runs.
  player::SObject* createSObject(ScriptObject* displayObject, player::CharacterDefinition* character,
                                 player::SObject* parent, PlayerToplevel* toplevel);
  DisplayScriptSeams& displaySeams() { return m_operations.displaySeams(*this); }
  // The IME operations' re-entry marks, one for the core's every view:
  // an insertText, a confirmComposition is running.
  bool imeInsertingText = false;
  bool imeConfirmingComposition = false;

  // ---- virtual operations of the machine ----
  Debugger* createDebugger(int32_t traceLevel) override;
  Profiler* createProfiler() override;
  Sampler* createSampler() override;
  Toplevel* createToplevel(AbcEnv* abcEnv) override;
  uint32_t defaultApiVersion() override;
  void interrupt(MethodEnv* env, int32_t reason) override;
  void stackOverflow(MethodEnv* env) override;
  String* formatErrorMessage(int32_t id) override;
  int32_t messageLanguage() override;

  // The sampler's labels, registered in this order ("[io]" twice).
  static const char* const kSamplerLabels[26];

 private:
  // Sets the native-construction flag for its life.
  class NativeConstruction {
   public:
    explicit NativeConstruction(PlayerAvmCore& core) : m_core(core) {
      m_core.m_nativeConstructionAllowed = true;
    }
    ~NativeConstruction() { m_core.m_nativeConstructionAllowed = false; }
    NativeConstruction(const NativeConstruction&) = delete;
    NativeConstruction& operator=(const NativeConstruction&) = delete;

   private:
    PlayerAvmCore& m_core;
  };

  // One security domain's script objects, and the objects the core makes
  // once: rooted native records, since the core is not a collected object.
  struct DomainScripts final : gc::GCRoot {
    explicit DomainScripts(gc::GC* gc) : GCRoot(gc) {}
    PlayerToplevel* toplevel = nullptr;
    DomainEnv* applicationEnv = nullptr;
    DomainEnv* libraryEnv = nullptr;
  };
  // The objects are held by counted references: the root keeps them from
  // marking, and the counts keep them from the zero-count table's reap,
  // which pins only what the stacks name.
  struct PlayerObjects final : gc::GCRoot {
    explicit PlayerObjects(gc::GC* gc) : GCRoot(gc), waitingTimers(gc) {}
    ~PlayerObjects() override;
    template <typename T>
    static void hold(T*& slot, T* object) {
      gc::rcSlotAssignPlain(&slot, object);
    }
    ScriptObject* stage = nullptr;
    ScriptObject* nativeApplication = nullptr;
    ScriptObject* networkInfo = nullptr;
    ScriptObject* startupObject = nullptr;
    String* runtimeVersion = nullptr;
    gc::PointerList<gc::GCWeakRef*> waitingTimers;
  };

  void internConstantStrings();
  // The top level for a thrown error when no environment gives one.
  PlayerToplevel* toplevelOf(MethodEnv* env) const;
  [[noreturn]] void throwTerminalTimeout(PlayerToplevel* toplevel, bool fromReasonTwo);
  // Teardown: every domain's top level and environment let go.
  void releaseDomainScripts();
  void loadPlayerLibrary();
  void clearPoolMarks();
  // The pool's compatibility flag by the root movie's version: 10 sets
  // it, 9 clears it, any other version leaves it as it is.
  void applyCompatibilityFlag(PoolObject* pool) const;

  CorePlayer& m_player;
  const player::PlayerParts& m_parts;
  PlayerCoreOperations& m_operations;
  bool m_debuggingEnabled;
  bool m_tornDown = false;
  bool m_nativeConstructionAllowed = false;
  player::SObject* m_nodeAwaitingScriptObject = nullptr;
  AVM1MovieObject* m_classicMovies = nullptr;
  int32_t m_messageLanguage = -1;
  int32_t m_uncaughtErrorListenerCount = 0;
  PoolObject* m_playerPool = nullptr;
  void* m_aliveMarker = nullptr;
  ConsoleOutputStream m_consoleStream;
  String* m_constantStrings[kPlayerConstantStringCount] = {};

  bool m_scriptAborted = false;
  bool m_verifyErrorEscaped = false;
  bool m_secondPeriod = false;
  bool m_initialisingPlayerLibrary = false;
  int32_t m_uncaughtErrorReportDepth = 0;
  uint32_t m_runtimePatchLevel = 0;
  PlayerTimerClock m_timerClock;
  ScriptWatchdog m_watchdog;

  // What the core records of a movie that ran script.
  struct MovieRecord {
    PlayerToplevel* toplevel = nullptr;  // reachable through the domain's record
    player::SecurityContext* securityContext = nullptr;
    std::string url;
  };
  // The queues of the pass, the waiting initialisers, the frame
  // registrations of each display list and the "allComplete" listeners.
  struct FrameRecords final : gc::GCRoot {
    explicit FrameRecords(gc::GC* gc)
        : GCRoot(gc),
          constructionQueue(gc),
          frameScriptQueue(gc),
          initialiserContexts(gc),
          initialiserScripts(gc),
          allCompleteListeners(gc) {}
    gc::PointerList<player::SObject*> constructionQueue;
    gc::PointerList<player::SObject*> frameScriptQueue;
    gc::PointerList<PlayerCodeContext*> initialiserContexts;
    gc::PointerList<ScriptMethodEnv*> initialiserScripts;
    gc::PointerList<gc::GCWeakRef*> allCompleteListeners;
  };
  struct FrameListeners final : gc::GCRoot {
    explicit FrameListeners(gc::GC* gc)
        : GCRoot(gc),
          lists{gc::PointerList<gc::GCWeakRef*>(gc), gc::PointerList<gc::GCWeakRef*>(gc),
                gc::PointerList<gc::GCWeakRef*>(gc)} {}
    gc::PointerList<gc::GCWeakRef*> lists[kFrameEventCount];
  };

  player::DisplayList* frameListOwner(player::DisplayList* list) const;
  void broadcastFrameEvent(player::DisplayList* list, uint32_t event, const char* label);
  // Delivers a plain at-target event of the type to the object (the
  // target given, else the object); errors reported.
  void dispatchBroadcastEvent(ScriptObject* object, String* type, ScriptObject* target = nullptr);
  void processQueue(gc::PointerList<player::SObject*>& queue, int32_t mode,
                    gc::PointerList<player::SObject*>& loadedRoots);
  void constructQueuedNode(player::SObject* node, gc::PointerList<player::SObject*>& loadedRoots);
  void constructPending(gc::PointerList<player::SObject*>& loadedRoots);
  player::ScriptPlayer* nodeMovie(player::SObject* node) const;
  void appendToQueue(gc::PointerList<player::SObject*>& queue, player::SObject* node);

  // Rooted records: the objects of each security domain and the
  // player-wide objects.
  std::unordered_map<const void*, DomainScripts*> m_domains;
  std::unordered_map<player::ScriptPlayer*, DomainEnv*> m_movieEnvs;
  PlayerObjects* m_objects = nullptr;
  std::unique_ptr<CoreBackgroundJobs> m_shaderJobs;
  std::unordered_map<player::ScriptPlayer*, MovieRecord> m_movies;
  FrameRecords* m_frames = nullptr;
  std::unordered_map<player::DisplayList*, FrameListeners*> m_frameListeners;
  player::DisplayList* m_currentBroadcaster = nullptr;
  bool m_renderBroadcasting = false;
  // Set when a terminal timeout escaped a construction: the pass ends.
  bool m_passEnded = false;
  // A pass runs; another was asked for meanwhile.
  bool m_passRunning = false;
  bool m_passAgain = false;
};

}  // namespace velmora
