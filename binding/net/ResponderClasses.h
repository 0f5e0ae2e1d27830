// ResponderClass and ResponderObject: the native half of plumo.net.Responder,
// the pair of script functions an asynchronous operation calls back with
// its result or its status, kept with the security context of the code
// that made the responder.
//
// Invariant: invoke never lets a callback's exception reach its caller: it
// is reported as an uncaught error of the creator's context and the
// delivery that called goes on. Main thread only.
#pragma once

#include "binding/core/PlayerClassClosure.h"

namespace player {
class SecurityContext;
}

namespace velmora {

class PlayerToplevel;

class ResponderClass final : public PlayerClassClosure {
 public:
  explicit ResponderClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class ResponderObject final : public PlayerScriptObject {
 public:
  ResponderObject(VTable* ivtable, ScriptObject* prototype);
  ~ResponderObject() override;

  // The native constructor: both functions stored as given.
  void ctor(ScriptObject* result, ScriptObject* status);

  // Calls the function (result() or status()) with the value and a null
  // receiver; false when it is null (nothing called) or when it threw.
  bool invoke(ScriptObject* function, Atom value);

  ScriptObject* result() const { return m_result; }
  ScriptObject* status() const { return m_status; }
  player::SecurityContext* creatorContext() const { return m_creatorContext; }

 private:
  ScriptObject* m_result = nullptr;  // counted
  ScriptObject* m_status = nullptr;  // counted
  player::SecurityContext* m_creatorContext = nullptr;
};

// The responder call: the function with the one value (receiver null); an
// exception it throws is reported as an uncaught error of the context on
// the top level and goes no further. Whether it was called.
bool callBackWithValue(PlayerToplevel* toplevel, player::SecurityContext* context, ScriptObject* function,
                       Atom value);

}  // namespace velmora
