// PlayerProfiler: the seam over the profiler's frame records, the action
// manager and the debugger's hooks.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstdint>

namespace player {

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

}  // namespace player
