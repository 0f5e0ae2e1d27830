// The player's attachment points for a script debugger and a profiler: the
// byte sink DataRecorder, the inert PlayerDebugger that every part of the
// player notifies, and the Profiler that writes its records through a
// recorder.
//
// Invariants: the debugger is never connected and every notification answers
// at once with its fixed answer (no suspension, no connection, no deferred
// call). The player's DataRecorder keeps nothing, so its profiler's records
// reach no buffer and no file; a recorder that keeps bytes (a test's) sees
// the records exactly as they are written. The profiler's record writing and
// flushing run under its recursive lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/threads/PlatformCriticalSection.h"

class CorePlayer;

namespace player {

// A byte sink. This one keeps nothing: m_buffer stays null and m_count 0.
class DataRecorder {
 public:
  virtual ~DataRecorder() = default;
  virtual void create(int32_t /*capacity*/) {}
  virtual void writeByte(uint8_t) {}
  virtual void writeInt32(int32_t) {}
  virtual void writeInt64(int64_t) {}
  virtual void writeBytes(const void*, int32_t /*length*/) {}
  virtual void reset() {}
  const char* buffer() const { return m_buffer; }
  int32_t count() const { return m_count; }

 protected:
  char* m_buffer = nullptr;
  int32_t m_length = 0;
  int32_t m_count = 0;
};

// The debugger side of the player: never connected; the fixed answers are
// what the rest of the player relies on.
class PlayerDebugger {
 public:
  PlayerDebugger() = default;
  virtual ~PlayerDebugger() = default;
  PlayerDebugger(const PlayerDebugger&) = delete;
  PlayerDebugger& operator=(const PlayerDebugger&) = delete;

  bool isConnected() const { return false; }
  void send(const void*, int32_t) {}
  void onTrace(const char*) {}
  void onEnableDebuggerTag() {}
  void onStreamDone() {}
  void onRequestDebugInfo() {}
  int32_t onFirstFrame() { return 0; }
  int32_t onDebugInfoLoaded() { return 0; }
  int32_t onSetDebugId() { return 0; }
  void onMovieReset() {}
  int32_t onMovieGone() { return 0; }
  bool shouldDefer() const { return false; }
  int32_t onFrameCheck() { return 0; }
  void onQualityChange() {}
  int32_t onGlobalObject() { return 0; }
  int32_t onDisplayChange() { return 0; }
  void onReset() {}
  void onShutdown() {}
  int32_t onVmDebugger() { return 0; }
  void onNewObject(const void*) {}
  void onObjectGone(const void*) {}
  void onSharedObject() {}
  void onLoadNotice() {}
  template <class T>
  T* noteVariableStore(T* object) {
    return object;
  }
  int32_t onSetVariable() { return 0; }
  int32_t onDeleteVariable() { return 0; }
  void noteObjectChange(const void*) {}
  void onConstruct() {}

  DataRecorder dr;
  CorePlayer* m_splayer = nullptr;
  bool m_debuggerConnected = false;
  bool m_canRemoteDebug = false;
  bool m_attemptedDebuggerConnection = false;
  int32_t m_breakReason = 0;
  bool m_debuggingOn = false;
};

// The profiler's settings, as the platform globals give them.
struct ProfilerSettings {
  bool profilingWanted = false;
  bool fileOnlyScriptSections = false;
  bool frameProfiling = false;
  bool rendererProfiling = false;
  bool heapProfiling = false;
};

// The profiler's record writer. Times are microseconds; a record is a code
// byte followed by its fields, little-endian.
class Profiler {
 public:
  // The record codes that take a fixed set of fields.
  enum Code : uint8_t {
    kFrameDueCheck = 39,
    kFrameNotDue = 40,
    kFrameStepStart = 41,
    kFrameStepEnd = 42,
    kCallPair = 49,
    kScriptMark = 50,
    kTextBase = 50,
    kValueBase = 54,
    kSectionsOn = 59,
    kSectionsOff = 60,
    kStringBase = 60,
    kMovieBase = 64,
    kCurrentMovieBase = 68,
    kRenderStart = 75,
    kRenderEnd = 76,
    kScriptMarkA = 77,
    kScriptMarkB = 78,
    kScriptValue = 79,
    kReturnPair = 80,
  };

  // Writing into its own recorder, or into the one given.
  Profiler(const ProfilerSettings& settings, PlayerDebugger& debugger);
  Profiler(const ProfilerSettings& settings, DataRecorder& recorder, PlayerDebugger& debugger);
  ~Profiler();
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  void attach(CorePlayer* player);
  // Only a file delivery with file-only sections (or a debugger delivery
  // with socket-only sections) may switch; answers whether it was allowed.
  bool setScriptSections(bool on);
  void event(uint8_t code, uint64_t time);
  void frameEvent(uint8_t code, uint64_t time);
  // A value record: code 54 + n with the value in n bytes.
  void valueEvent(uint64_t time, uint32_t value);
  // The 59 or 60 record of the script-section switch.
  void sectionEvent(uint64_t time);
  // A record of the time and a 32-bit value.
  void integerEvent(uint8_t code, uint64_t time, int32_t value);
  // A text record: code 50 + n with the text's string index in n bytes.
  void textEvent(const char* text);
  // A record of two names (code 49, then a flush without force; or 80).
  void namePairEvent(uint8_t code, uint64_t time, const char* first, const char* second);
  // The movie record, once.
  void movieEvent(const char* name, const void* bytes, int32_t length);
  // The current movie changed: written only when the name differs.
  void currentMovieEvent(const char* name);
  // The index of an interned name, writing its record when it is new.
  uint32_t internName(const char* name);
  void flush(bool force);
  void stop();

  // The bytes of a value of 1 to 4 bytes: 1 below 256, 2 below 65536,
  // 3 below 16777216, else 4.
  static int32_t valueBytes(uint32_t value);

  void setPlayerStartTime(uint64_t microseconds) { mPlayerStartTimeMS = microseconds; }
  int32_t deliveryMode() const { return mProfilerDeliveryMode; }
  bool frameProfilingOn() const { return mFrameProfilingOn; }
  bool profileSwitch() const { return mProfileSwitch; }
  bool profilingDataWanted() const { return mProfilingDataWanted; }
  bool heapProfilingVelmoraOn() const { return mHeapProfilingVelmoraOn; }

 private:
  void writeValue(uint32_t value, int32_t bytes);
  void writeIndexed(uint8_t base, uint32_t index);

  // The settings marked unused are kept for the profiler's delivery, which reads them.
  bool mProfilingDataWanted;
  bool mProfileSwitch;
  bool mFrameProfilingOn;
  [[maybe_unused]] bool mRendererProfilingOn;
  bool mSentSWF = false;
  bool mHeapProfilingVelmoraOn;
  uint64_t mPlayerStartTimeMS = 0;
  uint64_t mProfilingTime = 0;
  DataRecorder mOwnRecorder;
  DataRecorder& pr;
  PlayerDebugger& m_debugger;
  std::string mProfilerCurrentMovie;
  bool mHasCurrentMovie = false;
  int32_t mProfilerDeliveryMode;
  bool mFileOnlyProfileASSections;
  bool mSocketOnlyProfileASSections = false;
  platform::PlatformCriticalSection prLock;
  CorePlayer* mPlayer = nullptr;
  std::unordered_map<std::string, uint32_t> stringTable;
  uint32_t stringTableIndex = 0;
};

}  // namespace player
