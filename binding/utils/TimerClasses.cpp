// Timer and TimerEvent natives (see the header). The delay is held at the
// signed 32-bit limit, then converted by the machine's ToInt32, so a
// fraction truncates toward zero (2.9 runs as 2 ms) and no C++ cast meets
// an out-of-range Number.
#include "binding/utils/TimerClasses.h"

#include <optional>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "player/core/PlayerIntervals.h"
#include "player/core/PlayerParts.h"
#include "player/core/RenderSettings.h"

namespace velmora {

namespace p = abc::player;

// ---- the interval ----

VelmoraInterval::~VelmoraInterval() {
  if (m_timer) m_timer->intervalGone(this);
}

void VelmoraInterval::fire() {
  if (delay > 0 && createdPass == m_manager->passCount()) return;
  if (TimerObject* timer = m_timer) {
    ScriptObject* closure = timer->closure();
    PlayerAvmCore* core = PlayerAvmCore::of(timer->core());
    if (closure && !core->tornDown()) {
      runProtectedEntry(
          core,
          [&] {
            auto* context = static_cast<PlayerCodeContext*>(closure->functionCodeContext());
            std::optional<CodeContextScope> scope;
            if (context) scope.emplace(core, context);
            // The closure is the timer's bound tick, which ignores the receiver.
            Atom argv[1] = {timer->toplevel()->global()->asAtom()};
            closure->call(0, argv);
          },
          [&](Exception* exception) {
            reportUncaughtScriptError(core, exception, timer->creationSecurityContext(),
                                      static_cast<PlayerToplevel*>(timer->toplevel()));
          });
    }
  }
  reschedule();
}

void VelmoraInterval::ownerRemoved() {
  TimerObject* timer = m_timer;
  if (!timer) return;
  AvmCore* core = timer->core();
  runProtectedEntry(
      core,
      [&] {
        Namespace* internal = core->internNamespace(
            core->newNamespace(core->internLatin1("plumo.utils"), kPackageInternalNamespace));
        const Multiname name(internal, core->internLatin1("clearArrayEntry"));
        const Atom member = timer->toplevel()->getPropertyByBinding(timer->asAtom(), &name, timer->vtable);
        if (!atomIsObject(member) || atomIsNull(member)) return;
        Atom argv[1] = {timer->asAtom()};
        static_cast<ScriptObject*>(atomPtr(member))->call(0, argv);
      },
      [](Exception*) {});
}

// ---- the timer ----

TimerObject::~TimerObject() {
  if (m_interval) {
    m_interval->detachTimer();
    m_interval->dead = 1;
  }
  m_interval = nullptr;
  m_waiting = false;
  gc::releaseRCPointer(&m_closure);
  m_closure = nullptr;
}

void TimerObject::start(double delay, ScriptObject* closure) {
  if (running()) return;
  gc::writeBarrierRC(&m_closure, closure);
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The movie of the running code owns the interval: it is cancelled when
  // that movie goes away.
  m_owner = top->currentScriptPlayer();
  // Held at the signed 32-bit limit first: ToInt32 alone would wrap a long
  // delay (3e9 ms) to a negative one that fires on every pass.
  m_delay = delay >= 2147483647.0 ? INT32_MAX : doubleToInt32(delay);
  if (schedule()) return;
  m_waiting = true;
  PlayerAvmCore::of(core())->addWaitingTimer(this);
}

bool TimerObject::schedule() {
  PlayerAvmCore& avm = *PlayerAvmCore::of(core());
  player::IntervalMgr* manager = avm.parts().intervals.intervalManager();
  player::IntervalPlayer* clock = avm.parts().intervals.intervalPlayer();
  if (!manager || !clock) return false;
  auto* interval = new VelmoraInterval(manager, clock, double(m_delay), m_owner, m_securityContext, this);
  m_interval = interval;
  double cookie = 0;
  bool added = false;
  {
    platform::CriticalSectionScope lock(avm.parts().lock);
    // A refused interval is deleted at once; its destructor clears m_interval.
    added = manager->addInterval(interval, &cookie);
  }
  return added;
}

bool TimerObject::offerAgain() {
  if (!m_waiting) return true;
  if (!schedule()) return false;
  m_waiting = false;
  return true;
}

void TimerObject::stop() {
  m_waiting = false;
  if (!m_interval) return;
  m_interval->dead = 1;
  m_interval->detachTimer();
  m_interval = nullptr;
}

void TimerObject::timerDispatch() {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  dispatchSimpleEvent(p::cls::TimerEvent, core()->internLatin1("timer"), false, false);
  // A timer is no display object: the player's main display list renders.
  playerCore->parts().render.renderAfterEventIfRequested(nullptr);
}

ScriptObject* TimerClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  player::SecurityContext* context = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
  return ScriptObject::createSized<TimerObject>(ivtable, ivtable, prototype, context);
}

// ---- the event ----

void TimerEventObject::updateAfterEvent() {
  PlayerAvmCore::of(core())->parts().render.requestUpdateAfterEvent();
}

ScriptObject* TimerEventClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TimerEventObject>(ivtable, ivtable, prototype);
}

// ---- waiting starts ----

void offerWaitingTimers(PlayerAvmCore& core) {
  gc::PointerList<gc::GCWeakRef*>& waiting = core.waitingTimers();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < waiting.length(); ++i) {
    gc::GCWeakRef* ref = waiting[i];
    auto* timer = static_cast<TimerObject*>(ref ? ref->get() : nullptr);
    if (!timer || timer->offerAgain()) continue;
    waiting.set(kept++, ref);
  }
  waiting.truncate(kept);
}

void releaseTimerIntervals(PlayerAvmCore& core) {
  player::IntervalMgr* manager = core.parts().intervals.intervalManager();
  if (!manager) return;
  manager->intervals().forEachValue(
      [](uintptr_t value, void*) {
        auto* interval =
            dynamic_cast<VelmoraInterval*>(reinterpret_cast<player::IntervalMgr::Interval*>(value));
        if (!interval) return;
        if (TimerObject* timer = interval->timer()) timer->intervalGone(interval);
        interval->detachTimer();
        interval->dead = 1;
      },
      nullptr);
}

}  // namespace velmora
