// A core with the real builtin block (its main script run) and the player
// block parsed over it in a domain of its own, every script prepared and
// none run: the first lookup of a name runs its script, as in a player.
// Names are given as package and local name; errors a lookup raises come
// back as their text. A test may bind natives to its own rows.
#pragma once

#include "library/builtin/builtinAbc.h"
#include "library/player/playerAbc.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {

class PlayerBlockTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    core->errorsAsText = true;
    m_root.emplace(gc, m_kept, sizeof m_kept);
    namespace b = abc::builtin;
    namespace p = abc::player;
    ASSERT_EQ(thrown([&] {
                core->initBuiltinPool(
                    {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount});
                ScriptMethodEnv* builtinMain = preparePool(core, core->builtinPool(), nullptr, top, nullptr);
                Atom argv[1] = {builtinMain->global()->asAtom()};
                builtinMain->method()->invoker()(builtinMain, 0, argv);
                m_kept[0] = top;
                AotBinding binding = aotBindingMake(core, &p::kDescriptor, p::kMethodCount, p::kClassCount);
                aotBindingFillClasses(binding, p::kNativeClasses);
                aotBindingFillMethods(binding, nativeMethodRows);
                auto* domain = new (gc) Domain(core, core->builtinDomain());
                pool = aotBindingParseStored(binding, domain);
                aotBindingRelease(binding);
                m_kept[1] = pool;
                domainEnv = new (gc) DomainEnv(core, domain, builtinMain->abcEnv()->domainEnv);
                m_kept[2] = domainEnv;
                main = preparePool(core, pool, domainEnv, top, nullptr);
                m_kept[3] = main;
              }),
              "")
        << console.out;
  }

  void TearDown() override {
    m_root.reset();
    AbcTest::TearDown();
  }

  Multiname name(const char* package, const char* local) {
    return Multiname(core->internNamespace(core->newNamespace(core->internLatin1(package))),
                     core->internLatin1(local));
  }
  // The script environment that defines the name (null when none does).
  ScriptMethodEnv* scriptOf(const char* package, const char* local) {
    return domainEnv->findDefinition(name(package, local));
  }
  // Whether the script defining the name has run (its global object exists).
  bool hasRun(const char* package, const char* local) {
    ScriptMethodEnv* s = scriptOf(package, local);
    return s && s->global();
  }
  // The global definition lookup of the name from the block's main script;
  // "" or the text of the error it raised.
  std::string lookUp(const char* package, const char* local, ScriptObject** global = nullptr) {
    return thrown([&] {
      const Atom found = findGlobalDefinition(main, name(package, local));
      if (global) *global = static_cast<ScriptObject*>(atomPtr(found));
    });
  }
  // The value of the name on its defining script's global object, after
  // the lookup.
  Atom definition(const char* package, const char* local) {
    ScriptObject* global = nullptr;
    if (!lookUp(package, local, &global).empty() || !global) return kUndefinedAtom;
    const Multiname n = name(package, local);
    return top->getPropertyByBinding(global->asAtom(), &n, global->vtable);
  }
  ClassClosure* classNamed(const char* package, const char* local) {
    const Atom value = definition(package, local);
    return atomIsObject(value) && !atomIsNull(value) ? static_cast<ClassClosure*>(atomPtr(value)) : nullptr;
  }
  // Property operations by public name; a throw is a test failure.
  Atom guarded(const std::function<Atom()>& f) {
    Atom result = kUndefinedAtom;
    const std::string error = thrown([&] { result = f(); });
    EXPECT_EQ(error, "");
    return result;
  }
  Atom get(Atom object, const char* local) {
    const Multiname n = name("", local);
    return guarded([&] { return top->getPropertyByBinding(object, &n, aotReceiverVTable(main, object)); });
  }
  void set(Atom object, const char* local, Atom value) {
    const Multiname n = name("", local);
    guarded([&] {
      top->setProperty(object, &n, value, aotReceiverVTable(main, object));
      return kUndefinedAtom;
    });
  }
  Atom call(Atom object, const char* local, std::vector<Atom> args = {}) {
    const Multiname n = name("", local);
    std::vector<Atom> argv{object};
    argv.insert(argv.end(), args.begin(), args.end());
    return guarded([&] {
      VTable* vtable = aotReceiverVTable(main, object);
      return top->callPropertyByBinding(object, &n, int32_t(args.size()), argv.data(), vtable,
                                        top->lookupBinding(vtable->traits, &n));
    });
  }
  // new C(args...), or "" and the text of what it threw through error.
  Atom construct(ClassClosure* c, std::vector<Atom> args = {}, std::string* error = nullptr) {
    std::vector<Atom> argv{kUndefinedAtom};
    argv.insert(argv.end(), args.begin(), args.end());
    Atom result = kUndefinedAtom;
    const std::string e = thrown([&] { result = c->construct(int32_t(args.size()), argv.data()); });
    if (error) *error = e;
    else EXPECT_EQ(e, "");
    return result;
  }
  // The package-qualified name of class number n of the block.
  std::string qualifiedName(uint32_t number) {
    Traits* t = pool->classes[number]->itraits;
    const std::string package = text(t->ns()->uri());
    return (package.empty() ? "" : package + ".") + text(t->name());
  }
  Atom str(const char* s) { return core->internLatin1(s)->asAtom(); }
  std::string textOf(Atom value) { return text(atomToString(core, value)); }

  // The native-method rows the block is bound with: the generated table,
  // unless a test binds some natives to handlers of its own.
  const AotNativeMethodEntry* nativeMethodRows = abc::player::kNativeMethods;
  Toplevel* top = nullptr;
  PoolObject* pool = nullptr;
  DomainEnv* domainEnv = nullptr;
  ScriptMethodEnv* main = nullptr;

 private:
  void* m_kept[4] = {};
  std::optional<gc::GCRoot> m_root;
};

}  // namespace velmora::test
