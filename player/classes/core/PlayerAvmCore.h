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
// null. The operations later parts of the binding supply (the top level,
// the watchdog, interrupts, stack overflow, the error texts) go through the
// PlayerCoreOperations the core is given; the base answers as the plain
// machine does.
//
// Invariants: made and torn down on the main thread inside the player's
// collector; tornDown() is false while the core lives and true from the
// first step of teardown on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/classes/core/PlayerConstantStrings.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/core/PlayerServices.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/OutputStream.h"

class CorePlayer;

namespace gc {
class GCWeakRef;
}

namespace velmora {

class CallStackEntry;
class PlayerAvmCore;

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

// The operations of the core that the watchdog and error parts of the
// binding fill. The base makes a PlayerToplevel, ignores interrupts, raises
// error 1023 on a stack overflow, keeps the machine's error texts and binds
// the player library with its generated native tables.
class PlayerCoreOperations {
 public:
  virtual ~PlayerCoreOperations() = default;
  virtual Toplevel* createToplevel(PlayerAvmCore& core, AbcEnv* abcEnv);
  virtual void interrupt(PlayerAvmCore& core, MethodEnv* env);
  virtual void stackOverflow(PlayerAvmCore& core, MethodEnv* env);
  // Null: the machine's own text.
  virtual String* errorMessage(PlayerAvmCore& core, int32_t id);
  virtual void startWatchdog(PlayerAvmCore& core);
  // Signals the watchdog and waits for it to end.
  virtual void stopWatchdog(PlayerAvmCore& core);
  // The native-method and native-class rows the player library is bound
  // with (each table ending in its end row). Native types that live above
  // this binding (the byte array's) come as rows laid over the generated
  // tables by the layer that provides the operations.
  virtual const AotNativeMethodEntry* playerNativeMethods();
  virtual const AotNativeClassEntry* playerNativeClasses();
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

  CorePlayer& player() const { return m_player; }
  bool debuggingEnabled() const { return m_debuggingEnabled; }
  bool tornDown() const { return m_tornDown; }
  PoolObject* playerPool() const { return m_playerPool; }
  // Constant string k of the player's list.
  String* constantString(uint32_t k) const { return m_constantStrings[k]; }
  // A weak reference to the marker that lives exactly as long as the core
  // is not torn down.
  gc::GCWeakRef* aliveMarker() const;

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

  // ---- virtual operations of the machine ----
  Debugger* createDebugger(int32_t traceLevel) override;
  Profiler* createProfiler() override;
  Sampler* createSampler() override;
  Toplevel* createToplevel(AbcEnv* abcEnv) override;
  uint32_t defaultApiVersion() override;
  void interrupt(MethodEnv* env) override;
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

  void internConstantStrings();
  void loadPlayerLibrary();
  void clearPoolMarks();

  CorePlayer& m_player;
  PlayerCoreOperations& m_operations;
  bool m_debuggingEnabled;
  bool m_tornDown = false;
  bool m_nativeConstructionAllowed = false;
  int32_t m_messageLanguage = -1;
  int32_t m_uncaughtErrorListenerCount = 0;
  PoolObject* m_playerPool = nullptr;
  void* m_aliveMarker = nullptr;
  ConsoleOutputStream m_consoleStream;
  String* m_constantStrings[kPlayerConstantStringCount] = {};
};

// The player's script core as its services see it: makes the machine's core
// on first need (debugging on, as a timeline asks for it), brackets sampled
// work with call-stack entries of the registered labels, and tears the core
// down with the player.
class PlayerScriptCoreHost final : public player::PlayerScriptCore {
 public:
  PlayerScriptCoreHost(CorePlayer& player, PlayerCoreOperations& operations);
  ~PlayerScriptCoreHost() override;

  // The core, made now when there is none.
  PlayerAvmCore& core();
  PlayerAvmCore* existingCore() const { return m_core; }

  bool exists() override { return m_core != nullptr; }
  bool shuttingDown() override { return m_core && m_core->tornDown(); }
  bool hasSampler() override { return m_core && m_core->sampler(); }
  void enterSampleFrame(const char* label) override;
  void leaveSampleFrame() override;
  void destroy() override;

 private:
  CorePlayer& m_player;
  PlayerCoreOperations& m_operations;
  PlayerAvmCore* m_core = nullptr;
  std::vector<std::unique_ptr<CallStackEntry>> m_sampleFrames;
};

}  // namespace velmora
