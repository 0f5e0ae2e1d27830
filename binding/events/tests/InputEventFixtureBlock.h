// The fixture block "inputeventfixtures" on a player core: loaded in a
// child domain of the player library's the first time one of its classes
// is asked for, its script run then; its pool and environments rooted
// until release.
#pragma once

#include <optional>

#include "gc/roots/GCRoot.h"
#include "library/player/testsupport/FixtureBlocks.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/tests/inputeventfixturesAbc.h"
#include "vm/core/names/Multiname.h"

namespace velmora::test {

class InputEventFixtureBlock {
 public:
  // The class of the package fx.inputevents by its local name.
  ClassClosure* classNamed(PlayerAvmCore* core, PlayerToplevel* top, DomainEnv* domainEnv,
                           const char* local) {
    if (!m_script) {
      m_keptRoot.emplace(core->gc(), m_kept, sizeof m_kept);
      namespace x = abc::inputeventfixtures;
      m_script = runFixtureBlock(core, &x::kDescriptor, x::kMethodCount, x::kClassCount, x::kNativeClasses,
                                 x::kNativeMethods, domainEnv, top, m_kept);
    }
    const Multiname n(core->internNamespace(core->newNamespace(core->internLatin1("fx.inputevents"))),
                      core->internLatin1(local));
    ScriptObject* global = m_script->global();
    return static_cast<ClassClosure*>(
        atomPtr(top->getPropertyByBinding(global->asAtom(), &n, global->vtable)));
  }
  // Inside the core, before it goes.
  void release() {
    m_keptRoot.reset();
    m_script = nullptr;
  }

 private:
  void* m_kept[3] = {};
  std::optional<gc::GCRoot> m_keptRoot;
  ScriptMethodEnv* m_script = nullptr;
};

}  // namespace velmora::test
