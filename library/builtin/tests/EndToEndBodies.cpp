// The hand-written bodies of the fixture block "endtoend": a method that
// keeps a total in its instance slot, a closure that doubles, and run(),
// which makes a Tally, calls the closure, catches the RangeError of a bad
// Array length, counts the items of an XML value and moves a Date's year.
// Invariant: every call goes through the support routines compiled code
// uses (property calls and constructs by name, direct slot access, the try
// helper), as a compiler would emit them.
#include "library/builtin/tests/endtoendAbc.h"

#include <string>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::abc::endtoend {

namespace {

using builtin::getProperty;
using C = AotTypeCode;

// new name(value) for a class of the builtin block, found among the
// domain's definitions.
template <class T>
Atom constructNamed(MethodEnv* env, uint32_t name, T value) {
  const Atom owner = builtin::findDefinition(env, name);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, T>();
  return aotConstructPropertyAtom(env, name, kSig, aotValues<kSig>(owner, value).data());
}

std::string textOf(AvmCore* core, Atom value) { return Utf8StringCopy(atomToString(core, value)).c_str(); }

}  // namespace

int32_t Methods::Tally_add(MethodEnv* env, ScriptObject* self, int32_t n) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t total = atomToInt32(self->getSlotAtom(slot::Tally_total - 1)) + n;
  builtin::storeSlot(self, slot::Tally_total, makeIntAtom(total));
  return total;
}

int32_t Methods::script0_closure_doubler(MethodEnv* env, Atom, int32_t n) {
  AOT_METHOD_FRAME(env);
  return 2 * n;
}

String* Methods::run(MethodEnv* env, ScriptObject* self, double when) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  std::string out;

  // The local scope stack of compiled code starts with the receiver (the
  // global object of a script function). The script's own class is looked
  // up by name from it, then its method is called twice by name.
  const Atom scopes[] = {self->asAtom()};
  const Atom tally = builtin::findStrict(env, mn::Tally, scopes);
  constexpr AotTypeSignature kNew = aotSignatureOf<Atom>();
  auto* t = aotConstructProperty(env, mn::Tally, kNew, aotValues<kNew>(tally).data());
  constexpr AotTypeSignature kAdd = aotSignatureOf<ScriptObject*, int32_t>();
  aotCallPropertyInt(env, mn::Tally_add, t, kAdd, aotValues<kAdd>(t, 2).data());
  out += "tally=" +
         std::to_string(aotCallPropertyInt(env, mn::Tally_add, t, kAdd, aotValues<kAdd>(t, 3).data()));

  // A closure over the script's scope, called as a function value.
  FunctionObject* doubler = builtin::closureOver(env, scopes, method::script0_closure_doubler);
  constexpr AotTypeSignature kCall = aotSignatureOf<Atom, int32_t>();
  out += " closure=" +
         textOf(core, aotCallValue(env, doubler, kCall, aotValues<kCall>(kNullObjectAtom, 21).data()));

  // An exception from the builtin library, caught.
  aotTryCatch(
      env, nullptr, [&] { constructNamed(env, mn::Array, -1); },
      [&](Atom e) { out += " error=" + textOf(core, getProperty(env, mn::errorID, e)); });

  // XML: the children of an element, counted by the list's own method.
  const Atom x = constructNamed(env, mn::XML, builtin::blockString(env, str::items));
  constexpr AotTypeSignature kOne = aotSignatureOf<Atom>();
  const Atom items = aotCallPropertyAtomOnAtom(env, mn::as3Children, x, kOne, aotValues<kOne>(x).data());
  out += " items=" + textOf(core, aotCallPropertyAtomOnAtom(env, mn::as3Length, items, kOne,
                                                            aotValues<kOne>(items).data()));

  // Date: the year before and after its UTC accessor is assigned.
  const Atom d = constructNamed(env, mn::Date, when);
  const auto year = [&] {
    return textOf(core,
                  aotCallPropertyAtomOnAtom(env, mn::as3GetUTCFullYear, d, kOne, aotValues<kOne>(d).data()));
  };
  out += " year=" + year();
  aotSetPropertyAtomOnAtom(env, mn::fullYearUTC, d, makeIntAtom(2001));
  out += "->" + year();
  return core->newStringFromLatin1(out);
}

}  // namespace velmora::abc::endtoend
