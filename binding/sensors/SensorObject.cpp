// The sensor objects' listener counts, their update timers on the player's
// interval manager and the delivery of one newer reading per tick.
#include "binding/sensors/SensorObject.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "player/core/PlayerIntervals.h"
#include "player/runtime/VirtualGlobals.h"
#include "player/runtime/ZVGlobals.h"
#include "binding/core/PlayerErrorIds.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {
namespace {

// Whole milliseconds as an unsigned 32-bit count: truncated toward zero,
// NaN and negatives 0, 2^32 and above the largest count.
uint32_t wholeMilliseconds(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967296.0) return UINT32_MAX;
  return static_cast<uint32_t>(std::trunc(value));
}

// Newer than the last delivered reading: later as a float, and not in the
// same whole millisecond. A time of 2^32 ms or more (a location's, counted
// from 2001) always stores as the largest count, so it compares as a float
// alone and each later fix is newer again.
bool isNewer(double timestamp, uint32_t last) {
  if (!(timestamp > double(last))) return false;
  return timestamp >= 4294967296.0 || wholeMilliseconds(timestamp) != last;
}

}  // namespace

// ---- the timer ----

SensorUpdateInterval::~SensorUpdateInterval() {
  if (m_sensor) m_sensor->timerGone(this);
}

void SensorUpdateInterval::fire() {
  if (SensorObject* sensor = m_sensor) {
    AvmCore* core = sensor->core();
    if (!PlayerAvmCore::of(core)->tornDown())
      runProtectedEntry(
          core, [&] { sensor->update(); },
          [&](Exception* exception) {
            reportUncaughtScriptError(PlayerAvmCore::of(core), exception, sensor->creationSecurityContext(),
                                      static_cast<PlayerToplevel*>(sensor->toplevel()));
          });
  }
  reschedule();
}

// ---- the object ----

SensorObject::SensorObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {}

SensorObject::~SensorObject() {
  stopUpdates();
  if (player::SensorEventSource* source = m_source) {
    m_source = nullptr;
    source->removeListener(this);
  }
}

player::VirtualGlobals* SensorObject::virtualGlobals() {
  player::ZVGlobals* globals = PlayerAvmCore::of(core())->parts().globals;
  return globals ? globals->virtualGlobals() : nullptr;
}

bool SensorObject::isStatusType(String* type) const { return type && type->equalsLatin1("status"); }

bool SensorObject::addEventListener(String* type, Atom listener, bool useCapture, int32_t priority,
                                    bool useWeakReference) {
  if (!EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference))
    return false;
  const bool status = isStatusType(type);
  const bool firstUpdate = !status && m_updateListeners == 0 && type && type->equalsLatin1("update");
  player::SensorEventSource* source = m_source ? m_source : eventSource();
  if (source && m_statusListeners == 0 && m_updateListeners == 0) {
    source->addListener(this);
    m_source = source;
  }
  ++(status ? m_statusListeners : m_updateListeners);
  if (firstUpdate) startUpdates();
  return true;
}

bool SensorObject::removeEventListener(String* type, Atom listener, bool useCapture) {
  if (!EventDispatcherObject::removeEventListener(type, listener, useCapture)) return false;
  if (!m_source) return true;
  const bool status = isStatusType(type);
  const bool lastUpdate = !status && m_updateListeners == 1 && type && type->equalsLatin1("update");
  --(status ? m_statusListeners : m_updateListeners);
  if (lastUpdate) stopUpdates();
  if (m_statusListeners == 0 && m_updateListeners == 0) {
    player::SensorEventSource* source = m_source;
    m_source = nullptr;
    source->removeListener(this);  // may delete the source
  }
  return true;
}

AotBool SensorObject::muted() {
  player::SensorEventSource* source = m_source ? m_source : eventSource();
  return !source || source->isMuted();
}

void SensorObject::setRequestedUpdateInterval(double interval) {
  if (interval < 0)
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidArgumentValue,
                                  core()->internLatin1("interval"));
  player::VirtualGlobals* globals = virtualGlobals();
  const uint32_t smallest = globals ? globals->minimumSensorInterval() : 0;
  m_requestedInterval = std::max(wholeMilliseconds(interval), smallest);
  stopUpdates();
  if (m_updateListeners != 0) startUpdates();
  if (m_source) m_source->updateInterval();
}

// A refused timer (the manager's 32 are taken) is deleted by the manager
// at once, so the object then has none and no update arrives.
void SensorObject::startUpdates() {
  stopUpdates();
  PlayerAvmCore& avm = *PlayerAvmCore::of(core());
  player::IntervalMgr* manager = avm.parts().intervals.intervalManager();
  player::IntervalPlayer* clock = avm.parts().intervals.intervalPlayer();
  if (!manager || !clock) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* timer = new SensorUpdateInterval(clock, double(m_requestedInterval), top->currentScriptPlayer(),
                                         top->currentSecurityContext(), this);
  m_updateTimer = timer;
  double id = 0;
  platform::CriticalSectionScope lock(avm.parts().lock);
  manager->addInterval(timer, &id);
}

void SensorObject::stopUpdates() {
  SensorUpdateInterval* timer = m_updateTimer;
  if (!timer) return;
  timer->detachSensor();
  timer->dead = 1;
  m_updateTimer = nullptr;
}

// A reading is delivered once: its time, in whole milliseconds, becomes the
// last one delivered and is written back, so the next tick sees nothing
// newer until the platform writes a new reading.
void SensorObject::update() {
  if (!m_source) return;
  player::SensorEventInfo* info = m_source->eventInfo();
  if (!info) return;
  if (!isNewer(info->timestamp, m_lastReadingTime)) return;
  if (m_source->isMuted() || m_updateListeners == 0) return;
  m_lastReadingTime = wholeMilliseconds(info->timestamp);
  {
    std::optional<CodeContextScope> scope;
    if (PlayerCodeContext* context = creationCodeContext()) scope.emplace(core(), context);
    dispatchReading(*info);
  }
  // The dispatch may have removed the last listener and with it the source.
  if (m_source && m_source->eventInfo() == info) info->timestamp = double(m_lastReadingTime);
}

void SensorObject::dispatchStatus(bool muted) {
  dispatchStatusEvent(core()->internLatin1("status"), false, false, statusCode(muted), "status");
}

}  // namespace velmora
