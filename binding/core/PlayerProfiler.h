// PlayerProfiler: the machine's profiling hook of a player core. It turns
// the machine's ten profiling events into time-stamped records for the
// player's profiling data writer (player::Profiler of player/core), whose
// record format it does not know: ProfilingDataWriter is the seam, and
// PlayerProfilingDataWriter its player side.
//
// Invariants: the three settings bytes are copied from the player's
// profiling state once, at construction, and never follow it. The text
// message (1) and the script-section switch (3) always reach the writer;
// every other timed record is dropped when the player wants no profiling
// data or the core's sampler exists and is enabled; the value, method and
// mark records (2, 4 to 6) and the data (7) are dropped while the player
// library's scripts are initialised for a new top level.
#pragma once

#include <cstdint>
#include <string>

#include "vm/core/debug/Profiler.h"

namespace player {
class PlayerClock;
class Profiler;
}  // namespace player

namespace velmora {

class PlayerAvmCore;

// One forwarded event: its number in the profiler's slot order (1 to 10),
// the time stamp (0 for the untimed text and data), the integer, and the
// texts (the message or data; a method's class and name).
struct ProfileRecord {
  enum Event : uint8_t {
    kText = 1,
    kValue,
    kSwitch,
    kMethodEntry,
    kMark,
    kMethodExit,
    kData,
    kBegin,
    kEnd,
    kCount,
  };
  Event event = kText;
  uint64_t time = 0;
  int32_t value = 0;
  std::string first;
  std::string second;
};

class ProfilingDataWriter {
 public:
  virtual ~ProfilingDataWriter() = default;
  virtual void write(const ProfileRecord& record) = 0;
};

// The player's writer: each record as its player::Profiler record.
class PlayerProfilingDataWriter final : public ProfilingDataWriter {
 public:
  explicit PlayerProfilingDataWriter(player::Profiler& profiler) : m_profiler(profiler) {}
  void write(const ProfileRecord& record) override;

 private:
  player::Profiler& m_profiler;
};

// The player's profiling state as the profiler copies it.
struct ProfilingSettings {
  bool dataWanted = false;
  bool heapProfilingVelmoraOn = false;
  bool profileSwitch = false;
};

class PlayerProfiler final : public Profiler {
 public:
  // Over the player of the core: its profiling state, its writer and its clock.
  explicit PlayerProfiler(PlayerAvmCore& core);
  // Over the writer and the clock given (the tests').
  PlayerProfiler(PlayerAvmCore& core, const ProfilingSettings& settings, ProfilingDataWriter& writer,
                 player::PlayerClock& clock);

  const ProfilingSettings& settings() const { return m_settings; }

  void textMessage(String* text) override;
  void valueEvent(int32_t value) override;
  void profilingSwitch(int32_t state) override;
  void methodEntry(MethodInfo* method) override;
  void markEvent() override;
  void methodExit(MethodInfo* method) override;
  void dataEvent(const char* data) override;
  void beginEvent() override;
  void endEvent() override;
  void countEvent(int32_t count) override;
  // The player wants profiling data.
  bool enabled() const override { return m_settings.dataWanted; }

 private:
  // Whether a guarded timed record may go: profiling data wanted and no
  // enabled sampler; with duringLibrary false, also not while the player
  // library initialises.
  bool recording(bool duringLibrary) const;
  bool initialisingLibrary() const;
  void writeTimed(ProfileRecord::Event event, int32_t value = 0);
  // The record of a method: its declaring traits' name as a multiname and
  // its own name (for an entry, a nameless method is "<anonymous>").
  void writeMethod(ProfileRecord::Event event, MethodInfo* method);

  PlayerAvmCore& m_core;
  ProfilingSettings m_settings;
  PlayerProfilingDataWriter m_playerWriter;
  ProfilingDataWriter& m_writer;
  player::PlayerClock& m_clock;
};

}  // namespace velmora
