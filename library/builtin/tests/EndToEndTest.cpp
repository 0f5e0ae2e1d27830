// The fixture block "endtoend" run on a core with the builtin block and no
// player: parsed over the builtin domain, its script run, and its run()
// called by name through the virtual machine.
#include "library/builtin/builtinAbc.h"
#include "library/builtin/tests/endtoendAbc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gc/roots/GCRoot.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::test {
namespace {

namespace b = abc::builtin;
namespace e = abc::endtoend;

using EndToEndTest = AbcTest;

TEST_F(EndToEndTest, FixtureBlockRunsWithClassesClosuresExceptionsXmlAndDate) {
  core->errorsAsText = true;
  Toplevel* top = nullptr;
  void* kept[3] = {};
  // The root covers all three slots while they are still null. Each object is stored there once it
  // exists, so a later allocation that triggers a collection still finds it.
  gc::GCRoot root(gc, kept, sizeof kept);
  std::string result;
  const std::string error = thrown([&] {
    // The builtin block comes first and its main script runs before the fixture is touched, since
    // the fixture's domain is built over the builtin one and its run() uses Array, XML and Date.
    core->initBuiltinPool(
        {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount});
    ScriptMethodEnv* main = preparePool(core, core->builtinPool(), nullptr, top, nullptr);
    Atom mainArgv[1] = {main->global()->asAtom()};
    // The argument count leaves out the receiver: 0 here with one element in the array, and 1 for
    // run below with two.
    main->method()->invoker()(main, 0, mainArgv);
    kept[0] = top;

    AotBinding binding = aotBindingMake(core, &e::kDescriptor, e::kMethodCount, e::kClassCount);
    aotBindingFillClasses(binding, e::kNativeClasses);
    aotBindingFillMethods(binding, e::kNativeMethods);
    Domain* domain = new (gc) Domain(core, core->builtinDomain());
    PoolObject* pool = aotBindingParseStored(binding, domain);
    // Released only after parsing, which still reads the classes and methods filled in above.
    aotBindingRelease(binding);
    kept[1] = pool;
    auto* domainEnv = new (gc) DomainEnv(core, domain, main->abcEnv()->domainEnv);
    kept[2] = domainEnv;
    ScriptMethodEnv* script = preparePool(core, pool, domainEnv, top, nullptr);
    // The global object may already exist after preparePool; it is created only if it does not.
    ScriptObject* global = script->global() ? script->global() : script->initGlobal();
    Atom argv[1] = {global->asAtom()};
    script->method()->invoker()(script, 0, argv);

    // run(when) by name, 2000-06-15 10:20:30.400 UTC.
    const Multiname run(core->internNamespace(core->newNamespace(core->internLatin1("fx.endtoend"))),
                        core->internLatin1("run"));
    Atom runArgv[2] = {global->asAtom(), core->doubleToAtom(961064430400.0)};
    VTable* vtable = aotReceiverVTable(script, global->asAtom());
    result = text(atomToString(core, top->callPropertyByBinding(global->asAtom(), &run, 1, runArgv, vtable,
                                                                top->lookupBinding(vtable->traits, &run))));
  });
  EXPECT_EQ(error, "") << console.out;
  // The tally is 2 + 3, the closure gives 2 * 21, and 1005 is the errorID caught for an Array
  // length of -1. The year is read before and after fullYearUTC is set to 2001.
  EXPECT_EQ(result, "tally=5 closure=42 error=1005 items=2 year=2000->2001");
}

}  // namespace
}  // namespace velmora::test
