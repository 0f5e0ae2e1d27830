// The responder's two callbacks and their protected call (see the header).
#include "binding/net/ResponderClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {

ScriptObject* ResponderClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ResponderObject>(ivtable, ivtable, prototype);
}

ResponderObject::ResponderObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerCodeContext* running = top->currentCodeContext();
  m_creatorContext = running ? running->securityContext : nullptr;
}

ResponderObject::~ResponderObject() {
  gc::releaseRCPointer(&m_result);
  gc::releaseRCPointer(&m_status);
}

void ResponderObject::ctor(ScriptObject* result, ScriptObject* status) {
  gc::writeBarrierRC(&m_result, result);
  gc::writeBarrierRC(&m_status, status);
}

bool ResponderObject::invoke(ScriptObject* function, Atom value) {
  return callBackWithValue(static_cast<PlayerToplevel*>(toplevel()), m_creatorContext, function, value);
}

bool callBackWithValue(PlayerToplevel* toplevel, player::SecurityContext* context, ScriptObject* function,
                       Atom value) {
  if (!function) return false;
  bool called = false;
  runProtected(
      toplevel->core(),
      [&] {
        Atom argv[] = {kNullObjectAtom, value};
        function->call(1, argv);
        called = true;
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(PlayerAvmCore::of(toplevel->core()), exception, context, toplevel);
      });
  return called;
}

}  // namespace velmora
