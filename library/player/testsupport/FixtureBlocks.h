// Loading a fixture block (a byte-code block of test classes made by
// plumo_abc_block over the builtin and player blocks, with C++ bodies of the
// test's own) on a core that has the player library: the block parsed with
// its native tables in a child domain of the library's, its script prepared
// on the given top level and its initializer run.
#pragma once

#include <cstdint>

#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"

namespace velmora::test {

// The pool, the domain env and the script env made, each stored into
// kept[0..2] before the next step, so a caller that roots kept keeps them
// alive; the script env is returned. Errors of the initializer pass on.
// The arguments are the generated header's kDescriptor, kMethodCount,
// kClassCount, kNativeClasses and kNativeMethods.
inline ScriptMethodEnv* runFixtureBlock(AvmCore* core, const AotAbcDescriptor* descriptor,
                                        uint32_t methodCount, uint32_t classCount,
                                        const AotNativeClassEntry* classes,
                                        const AotNativeMethodEntry* methods, DomainEnv* parent,
                                        Toplevel* toplevel, void* (&kept)[3]) {
  gc::GC* gc = core->gc();
  AotBinding binding = aotBindingMake(core, descriptor, methodCount, classCount);
  aotBindingFillClasses(binding, classes);
  aotBindingFillMethods(binding, methods);
  auto* domain = new (gc) Domain(core, parent->domain);
  PoolObject* pool = aotBindingParseStored(binding, domain);
  aotBindingRelease(binding);
  kept[0] = pool;
  auto* env = new (gc) DomainEnv(core, domain, parent);
  kept[1] = env;
  ScriptMethodEnv* script = preparePool(core, pool, env, toplevel, nullptr);
  kept[2] = script;
  ScriptObject* global = script->global() ? script->global() : script->initGlobal();
  Atom argv[1] = {global->asAtom()};
  script->method()->invoker()(script, 0, argv);
  return script;
}

}  // namespace velmora::test
