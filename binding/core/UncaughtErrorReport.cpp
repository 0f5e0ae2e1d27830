// The uncaught-error report, its depth guard and its console text.
#include "binding/core/UncaughtErrorReport.h"

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The value's own top level, for an object.
Toplevel* toplevelOfValue(Atom value) {
  if (!atomIsObject(value) || atomIsNull(value)) return nullptr;
  return static_cast<ScriptObject*>(atomPtr(value))->vtable->toplevel();
}

bool isScriptTimeout(Atom value) {
  auto* toplevel = static_cast<PlayerToplevel*>(toplevelOfValue(value));
  return toplevel && toplevel->isInstanceOfClassId(value, p::cls::ScriptTimeoutError);
}

// Compares the exact instance traits, so an instance of a subclass of VerifyError does not count.
// Values that are not objects have no top level and give false.
bool isVerifyError(Atom value) {
  Toplevel* toplevel = toplevelOfValue(value);
  ClassClosure* verifyError = toplevel ? toplevel->verifyErrorClass() : nullptr;
  if (!verifyError) return false;
  return static_cast<ScriptObject*>(atomPtr(value))->traits() == verifyError->traits()->itraits;
}

void writeReport(PlayerAvmCore* core, Exception* exception) {
  const bool debugging = core->debugger() != nullptr;
  // The mark counts only while a debugger is attached; without one the value is printed
  // regardless.
  if (debugging && (exception->flags() & Exception::kSeenByDebugger)) return;
  PrintWriter& console = core->console();
  console.writeString(atomToString(core, exception->value())).writeChar('\n');
  if (!debugging || !exception->stackTrace()) return;
  // A throw outside any script frame has an empty trace: no line for it.
  String* trace = stackTraceFormat(exception->stackTrace(), core);
  if (trace && trace->length() > 0) console.writeString(trace).writeChar('\n');
}

}  // namespace

void reportUncaughtScriptError(PlayerAvmCore* core, Exception* exception,
                               player::SecurityContext* securityContext, PlayerToplevel* toplevel) {
  int32_t& depth = core->uncaughtErrorReportDepth();
  // The counter lives on the core, so a report started by a listener or by printing finds 1 here
  // and returns before the guard, leaving the count unchanged.
  if (depth >= 1) return;
  // The destructor restores the count on every return below, so it goes from 0 to 1 and back to 0.
  struct Depth {
    int32_t& depth;
    explicit Depth(int32_t& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } reporting(depth);
  if (!exception) return;
  const Atom value = exception->value();
  if (core->scriptAborted() && isScriptTimeout(value)) return;
  if (toplevel && securityContext && core->hasUncaughtErrorListeners()) {
    // Starts true so that an error thrown while offering, which the empty handler drops, still
    // lets the original value reach the console.
    bool unhandled = true;
    runProtectedEntry(
        core,
        [&] { unhandled = core->operations().offerUncaughtError(*core, toplevel, securityContext, value); },
        [](Exception*) {});
    // A handled error ends here: it is not printed, and a handled VerifyError does not set the
    // escaped mark.
    if (!unhandled) return;
  }
  if (isVerifyError(value)) core->setVerifyErrorEscaped();
  // Converting the value to text can itself throw, hence a protected entry of its own. The
  // conversion comes before the first write, so a failure there prints nothing.
  runProtectedEntry(
      core, [&] { writeReport(core, exception); }, [](Exception*) {});
}

}  // namespace velmora
