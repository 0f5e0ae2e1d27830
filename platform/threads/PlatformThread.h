// Thread records, auto-reset events and the small thread routines.
//
// A PlatformThread is embedded in its owner. Its body runs inside a heap
// entry of its own thread, so an out-of-memory abort there releases the
// sections the body holds and ends the body; the thread then clears its
// running and stop flags and wakes a stopPlatformThread waiting for that.
// The body polls isPlatformThreadStopRequested.
//
// Invariants: stopRequested and running are read and written under the
// record's lock; a record is destroyed only after its thread has been
// joined, so no thread ever touches a freed record.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"
#include "platform/threads/WaitClock.h"

namespace platform {

using PlatformThreadEntry = void (*)(void* argument);

struct PlatformThread {
  uint32_t kind = 0;  // the owner's label; never read here
  bool stopRequested = false;
  PlatformCriticalSection lock;
  bool running = false;
  PlatformThreadEntry entry = nullptr;
  void* argument = nullptr;
  pthread_t handle{};
  uint32_t spare = 0;
  bool joinable = false;  // handle names a thread not yet joined
  // Broadcast, under the lock's mutex, when the thread clears running.
  MonotonicCondition finished;
};

void initPlatformThread(PlatformThread* record, uint32_t kind);
// 0, or the error of pthread_create. Priority 2 asked the phone for a
// real-time policy; here every priority runs the same.
int startPlatformThread(PlatformThread* record, PlatformThreadEntry entry, void* argument, int priority);
bool isPlatformThreadRunning(PlatformThread* record);
bool isPlatformThreadStopRequested(PlatformThread* record);
// Asks the body to stop; true when the thread finished within the timeout.
// Returns as soon as the thread has finished.
bool stopPlatformThread(PlatformThread* record, uint32_t timeoutMilliseconds);
// Stops with 2000 ms, then joins the thread (waiting for a body that does
// not poll as long as it runs), so the record may be freed afterwards.
void destroyPlatformThread(PlatformThread* record);

struct PlatformEvent {
  PlatformThread* owner = nullptr;  // may be null
  pthread_cond_t condition;
  pthread_mutex_t mutex;
  bool signalled = false;
  WaitClock* clock = nullptr;  // the clock of timed waits
};

constexpr int32_t kWaitForever = -1;

// A null clock is the monotonic one. Answers 0 (a failure aborts).
int initPlatformEvent(PlatformEvent* event, PlatformThread* owner, WaitClock* clock = nullptr);
void destroyPlatformEvent(PlatformEvent* event);
void signalPlatformEvent(PlatformEvent* event);
// Waits until signalled (clearing the signal) or for `milliseconds`
// (kWaitForever: no limit; other values are taken as unsigned). True only
// when the wait timed out.
bool waitPlatformEvent(PlatformEvent* event, int32_t milliseconds);
void resetPlatformEvent(PlatformEvent* event);

void sleepMilliseconds(uint32_t milliseconds);
void yieldThread();
// The processors online, at least 1.
int getProcessorCount();

}  // namespace platform
