// The core's interrupt and stack-overflow operations: the script timeout
// in two periods (a catchable ScriptTimeoutError #1502, then the
// uncatchable #1503 one period later, or at once for reason 2) and the
// StackOverflowError #1023.
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "player/core/CorePlayer.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The interrupt reason that ends script at once.
constexpr int32_t kTerminalReason = 2;
// The watchdog's reason.
constexpr int32_t kWatchdogReason = 1;

}  // namespace

PlayerToplevel* PlayerAvmCore::toplevelOf(MethodEnv* env) const {
  if (env && env->toplevel()) return static_cast<PlayerToplevel*>(env->toplevel());
  for (const auto& entry : m_domains) {
    if (entry.second->toplevel) return entry.second->toplevel;
  }
  return nullptr;
}

void PlayerAvmCore::armTimeout() { m_watchdog.arm(m_parts.scriptRun.scriptTimeout()); }

void PlayerAvmCore::raiseScriptTimeout(MethodEnv* env, int32_t reason) {
  // The sampler's state is the main thread's, so its test is made here: the
  // watchdog raises again while the script stays overdue.
  if (reason == kWatchdogReason && sampler() && sampler()->sampling()) return;
  m_watchdog.disarmTimeout();
  PlayerToplevel* toplevel = toplevelOf(env);
  if (reason == kTerminalReason || m_secondPeriod) throwTerminalTimeout(toplevel, reason == kTerminalReason);
  m_secondPeriod = true;
  armTimeout();
  ClassClosure* timeoutClass = toplevel ? toplevel->getClassById(p::cls::ScriptTimeoutError) : nullptr;
  if (!timeoutClass) throwVmError(this, toplevel, ErrorClass::kError, kScriptTimeout);
  throwPlayerError(timeoutClass, kScriptTimeout);
}

void PlayerAvmCore::throwTerminalTimeout(PlayerToplevel* toplevel, bool fromReasonTwo) {
  if (fromReasonTwo) m_scriptAborted = true;
  String* text = getErrorMessage(kScriptTerminated);
  ClassClosure* timeoutClass = toplevel ? toplevel->getClassById(p::cls::ScriptTimeoutError) : nullptr;
  Atom value = text->asAtom();
  if (timeoutClass) {
    Atom argv[2] = {kNullObjectAtom, text->asAtom()};
    value = timeoutClass->construct(1, argv);
  }
  Exception* record = newExceptionRecord(this, value);
  record->setFlags(record->flags() | Exception::kUncatchable);
  throwException(this, record);
}

// Called by the core inside its overflow reserve, which also keeps a
// second overflow from reaching here while this one's error is built.
void PlayerAvmCore::raiseStackOverflow(MethodEnv* env) {
  PlayerToplevel* toplevel = toplevelOf(env);
  String* text = getErrorMessage(kStackOverflow);
  ClassClosure* overflowClass = toplevel ? toplevel->getClassById(p::cls::StackOverflowError) : nullptr;
  if (!overflowClass) throwVmError(this, toplevel, ErrorClass::kError, kStackOverflow);
  Atom argv[2] = {kNullObjectAtom, text->asAtom()};
  throwException(this, newExceptionRecord(this, overflowClass->construct(1, argv)));
}

}  // namespace velmora
