// Calls into compiled code: boxing and unboxing by type, argument areas,
// packers, result converters and the compiled entry thunks.
//
// Invariant: every value moves from its caller type to its callee type in
// one step (aotPackValue), so the area, the block and the atoms all agree; a
// stack double is replaced by an integer atom or a collected double before
// anything can keep it.
#include "vm/abc/aot/convention/AotCompiledCalls.h"

#include "gc/collector/GC.h"
#include "vm/abc/AbcParser.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Moves values between callers and compiled callees whose types differ. A call packs its values
// into a block, enters the compiled function and, when the returned type is not the expected one,
// passes the result through a converter. The general path reads the callee's signature and chooses
// the moves on each call; a call plan settles them once for a fixed signature and later converts
// only the marked values. Both paths convert through aotPackValue, with AtomHolder as the halfway
// form, so they give the callee the same words.
constexpr uint8_t kCodeBuiltin[16] = {
    kBuiltinAny,  // End (never boxed)
    kBuiltinObject,    kBuiltinClass,     kBuiltinFunction,   kBuiltinArray,        kBuiltinString,
    kBuiltinNumber,    kBuiltinInt,       kBuiltinUint,       kBuiltinBoolean,      kBuiltinAny,
    kBuiltinNamespace, kBuiltinVectorInt, kBuiltinVectorUint, kBuiltinVectorDouble, kBuiltinVectorObject,
};

// Null traits stand for the untyped type, whose values travel as atoms.
uint8_t builtinOf(const Traits* t) { return t ? t->builtinType : uint8_t(kBuiltinAny); }

AotWord pointerWord(const void* p) { return argumentSlotFromWord(reinterpret_cast<uintptr_t>(p)); }

// The atom points into the holder itself, so nothing is allocated, but it is valid only while this
// holder lives at this address. Whatever outlives the holder has to go through escape first.
Atom stackDouble(AtomHolder& holder, double value) {
  holder.number = value;
  holder.atom = reinterpret_cast<Atom>(&holder.number) | kDoubleType;
  return holder.atom;
}

// The atom of a one-word value of the builtin type, in the holder.
Atom boxByType(AtomHolder& holder, AotWord word, uint8_t type) {
  switch (type) {
    case kBuiltinAny:
      return holder.atom = Atom(argumentSlotToWord(word));
    case kBuiltinBoolean:
      return holder.atom = booleanAtom(argumentSlotToUint(word) != 0);
    case kBuiltinInt: {
      const int32_t v = argumentSlotToInt(word);
      // An int outside the range of integer atoms becomes a double in the holder, so no bits are
      // lost to the tag.
      return fitsIntAtom(v) ? holder.atom = makeIntAtom(v) : stackDouble(holder, double(v));
    }
    case kBuiltinUint: {
      const uint32_t v = argumentSlotToUint(word);
      // Compared as unsigned, before any cast: 4294967295 is above the limit and becomes the
      // double 4294967295.0, where a cast to int32_t first would have made it -1.
      return v <= uint32_t(kIntAtomMax) ? holder.atom = makeIntAtom(int32_t(v))
                                        : stackDouble(holder, double(v));
    }
    case kBuiltinNumber:
      return stackDouble(holder, argumentSlotToDouble(word));
    case kBuiltinString:
      return holder.atom = argumentSlotToWord(word) | kStringType;
    case kBuiltinNamespace:
      return holder.atom = argumentSlotToWord(word) | kNamespaceType;
    case kBuiltinVoid:
      return holder.atom = kUndefinedAtom;
    case kBuiltinObject: {
      // An Object word may be a tagged atom or a bare pointer, and the tag bits tell which. The
      // string atom 0x1002 (tag 2) is kept as it is, while a bare 0x1000 gets the object tag; a
      // word of 0 becomes the null object atom.
      const Atom w = argumentSlotToWord(word);
      return holder.atom = (w & kAtomTagMask) ? w : (w | kObjectType);
    }
    default:
      return holder.atom = argumentSlotToWord(word) | kObjectType;
  }
}

// Replaces a stack double in the holder by an atom that may be stored.
Atom escape(AvmCore* core, AtomHolder& holder) {
  // The holder keeps the new atom, so a second call returns it without boxing the number again.
  if (holder.holdsStackDouble()) holder.atom = core->doubleToAtom(holder.number);
  return holder.atom;
}

[[noreturn]] void throwCoercion(AvmCore* core, Toplevel* toplevel, Atom atom, Traits* traits) {
  throwVmError(core, toplevel, ErrorClass::kTypeError, kTypeCoercionFailed, core->formatAtom(atom),
               core->formatTraitsName(traits));
}

// Turns the holder's atom into the native word of the target type. The numeric and Boolean cases
// read a stack double in place and allocate nothing; the cases that hand the atom on, to the
// callee, to coerceIn or to an error, escape it first.
AotWord unboxByTraits(AvmCore* core, Toplevel* toplevel, AtomHolder& holder, Traits* traits) {
  const uint8_t type = builtinOf(traits);
  switch (type) {
    case kBuiltinAny:
      return argumentSlotFromWord(escape(core, holder));
    case kBuiltinObject: {
      const Atom a = escape(core, holder);
      // An Object word stays a tagged atom, unlike the words of class types, and undefined becomes
      // null here because only the untyped type keeps undefined.
      return argumentSlotFromWord(atomIsNullOrUndefined(a) ? kNullObjectAtom : a);
    }
    case kBuiltinBoolean:
      return atomToBoolean(holder.atom) ? 1 : 0;
    case kBuiltinInt:
      return argumentSlotFromInt(atomToInt32(holder.atom));
    case kBuiltinUint:
      return argumentSlotFromUint(atomToUint32(holder.atom));
    case kBuiltinNumber:
      return argumentSlotFromDouble(atomToNumber(holder.atom));
    case kBuiltinString:
      // Null and undefined give a null String pointer; atomToString is called only for other
      // values, so they do not arrive as the texts "null" and "undefined".
      return atomIsNullOrUndefined(holder.atom) ? 0 : pointerWord(atomToString(core, holder.atom));
    case kBuiltinNamespace:
      if (atomIsNamespace(holder.atom)) return pointerWord(atomPtr(holder.atom));
      if (atomIsNullOrUndefined(holder.atom)) return 0;
      // Does not return, so control cannot fall into the default case.
      throwCoercion(core, toplevel, escape(core, holder), traits);
    default:
      break;
  }
  const Atom a = escape(core, holder);
  // The null and void types each accept their one value as the word 0; any other value goes on to
  // coerceIn.
  if (type == kBuiltinNull && atomIsNull(a)) return 0;
  if (type == kBuiltinVoid && atomIsUndefined(a)) return 0;
  const Atom coerced = Toplevel::coerceIn(toplevel, a, traits);
  // Class-typed words are bare pointers, so the tag is removed, and both null and undefined become
  // 0.
  return atomIsNullOrUndefined(coerced) ? 0 : pointerWord(atomPtr(coerced));
}

// The one step from a caller's native form to a callee's (the value move of
// every packer, whether the caller type comes from a signature or the area).
AotWord aotPackValue(AvmCore* core, Toplevel* toplevel, AotWord in, uint8_t callerType, Traits* callee) {
  // Equal types pass unchanged; the others go through an atom in a local holder. The returned word
  // does not point into that holder, because unboxByTraits escapes any atom it passes on.
  const uint8_t calleeType = builtinOf(callee);
  // int and uint share their 32 bits, so int -1 read as uint is 4294967295, which is also what the
  // conversion modulo 2^32 gives.
  const bool wordInts = (callerType == kBuiltinInt || callerType == kBuiltinUint) &&
                        (calleeType == kBuiltinInt || calleeType == kBuiltinUint);
  // Object to Object is left out of the shortcut: the caller's word may be a bare pointer or
  // undefined, and only the trip through the holder gives the callee a tagged atom with undefined
  // turned into null.
  if ((callerType == calleeType && calleeType != kBuiltinObject) || wordInts) return in;
  AtomHolder holder;
  boxByType(holder, in, callerType);
  if (calleeType == kBuiltinNumber) return argumentSlotFromDouble(atomToNumber(holder.atom));
  return unboxByTraits(core, toplevel, holder, callee);
}

// The signature record, resolved on first use.
MethodSignatureRecord* signatureOf(MethodEnv* env) {
  MethodInfo* method = env->method();
  // Resolution has to come before the record is read, since the parameter and return traits used
  // for every move come from it.
  if (!method->hasFlag(MethodInfo::RESOLVED)) method->resolveSignature(env->toplevel());
  return method->getMethodSignature(env->toplevel());
}

Traits* calleeTypeAt(const MethodSignatureRecord* ms, size_t index) {
  // Index 0 is the receiver and 1 to paramCount are the declared parameters. With paramCount 2,
  // indexes 0 to 2 have a type, and index 3 gives null, so an extra value is treated as untyped.
  return int64_t(index) <= ms->paramCount ? ms->paramTraits(int32_t(index)) : nullptr;
}

// Caller types read one at a time, from signature codes (word or string)
// or from the callee's own declared types (an area's values).
class CallerTypes {
 public:
  explicit CallerTypes(AotSignatureReader reader) : m_reader(reader) {}
  // argc leaves out the receiver, hence the one added: argc 2 stands for three values.
  CallerTypes(const MethodSignatureRecord* ms, int32_t argc) : m_ms(ms), m_left(size_t(argc) + 1) {}

  // The builtin type of the next value; false once the values are over.
  [[nodiscard]] bool next(uint8_t& type) {
    // A signature record selects the area form; without one the types come from the reader.
    if (m_ms) {
      if (m_left == 0) return false;
      --m_left;
      // Values past the declared parameters read as untyped. With argc 3 and two parameters the
      // types are the receiver's, the two parameters' and then kBuiltinAny, after which next
      // returns false.
      type = builtinOf(calleeTypeAt(m_ms, m_index++));
      return true;
    }
    const AotTypeCode code = m_reader.next();
    if (code == AotTypeCode::kEnd) return false;
    type = kCodeBuiltin[uint8_t(code)];
    return true;
  }

 private:
  // Only a placeholder in the area form, where next returns before it reaches the reader.
  AotSignatureReader m_reader{AotTypeSignature(0)};
  const MethodSignatureRecord* m_ms = nullptr;
  size_t m_left = 0;
  size_t m_index = 0;
};

// Takes the reader by value, so the caller's own reader is still at the first code afterwards. The
// receiver is counted too.
size_t countOf(AotSignatureReader reader) {
  size_t n = 0;
  while (reader.next() != AotTypeCode::kEnd) ++n;
  return n;
}

size_t areaSize(AotSignatureReader reader) { return argumentAreaBytes(uint32_t(countOf(reader))); }

// Converts each value to the callee's declared type at its position and extra values to atoms. The
// area needs room for every value of the signature, as areaSize computes it.
int32_t argsToArea(AotWord* area, AotSignatureReader reader, MethodEnv* env, const AotWord* values) {
  MethodSignatureRecord* ms = signatureOf(env);
  AvmCore* core = env->core();
  Toplevel* toplevel = env->toplevel();
  CallerTypes types(reader);
  size_t i = 0;
  for (uint8_t type; types.next(type); ++i)
    area[i] = aotPackValue(core, toplevel, values[i], type, calleeTypeAt(ms, i));
  // The result is an argc, without the receiver: three values written give 2.
  return int32_t(i) - 1;
}

// Boxes by the caller's types alone, without looking at the callee's parameters. The atoms are
// escaped and may be stored, and the returned count includes the receiver, unlike that of
// argsToArea.
size_t argsToAtoms(Atom* atoms, AotSignatureReader reader, MethodEnv* env, const AotWord* values) {
  AvmCore* core = env->core();
  size_t i = 0;
  for (AotTypeCode code = reader.next(); code != AotTypeCode::kEnd; code = reader.next(), ++i)
    atoms[i] = aotValueToAtom(core, values[i], code);
  return i;
}

AotResultConverter converterFor(Traits* returned, Traits* expected, AvmCore* core) {
  const uint8_t m = builtinOf(returned);
  const uint8_t r = builtinOf(expected);
  const bool ints = (m == kBuiltinInt || m == kBuiltinUint) && (r == kBuiltinInt || r == kBuiltinUint);
  // Null means that the result is handed back untouched: the traits are the same, both are 32-bit
  // integers, or the caller expects void. Traits are compared by pointer, so two different classes
  // still get a converter.
  if (returned == expected || ints || (expected && expected == core->builtinTraits().traits[kBuiltinVoid]))
    return nullptr;
  // Tested before the expected type because the returned word then holds a double, which has to be
  // read as one whatever it is converted to.
  if (m == kBuiltinNumber) return &aotConvertNumberResult;
  if (r == kBuiltinNumber) return &aotConvertWordResultToNumber;
  return &aotConvertWordResult;
}

// Packing: the values (caller types from `types`, count `count`, receiver
// first) into the callee's block, with the count rule, the defaults and the
// `arguments` or rest Array.
AotResultConverter pack(MethodEnv* env, Traits* expected, CallerTypes types, size_t count,
                        const AotWord* values, AotWord* block) {
  // Fills the block in the order environment, receiver, parameters, Array. For a callee with two
  // parameters, the second optional, and a count of 2 (receiver and one argument), the loop moves
  // both values, given is 1, and the default of parameter 2 fills the last word. The return value
  // is the converter to run on the result, or null.
  MethodSignatureRecord* ms = signatureOf(env);
  MethodInfo* method = env->method();
  AvmCore* core = env->core();
  Toplevel* toplevel = env->toplevel();
  const bool needArguments = method->hasFlag(MethodInfo::NEED_ARGUMENTS);
  const bool needArray = needArguments || method->hasFlag(MethodInfo::NEED_REST);

  // Atoms for the Array: [receiver, arguments...] for `arguments`, the
  // extra values (from index 1) for rest.
  AOT_SCRATCH_WORDS(listMemory, core->gc(), needArray ? count + 1 : 0);
  Atom* list = listMemory.atoms();
  uint32_t listed = 0;
  // The Array outlives the local holder, so each atom is escaped before it goes into the list.
  auto boxed = [&](size_t i, uint8_t t) {
    AtomHolder holder;
    boxByType(holder, values[i], t);
    return escape(core, holder);
  };

  block[0] = pointerWord(env);
  AotWord* out = block + 1;
  size_t index = 0;
  uint8_t type = kBuiltinAny;
  for (; index < count && types.next(type); ++index) {
    // The loop condition has already read this value's type, so the code below must use it before
    // it asks for the next one.
    if (int64_t(index) > ms->paramCount) break;  // `type` is the first extra value's
    // `arguments` receives the value as the caller passed it, before it is coerced to the
    // parameter's type. The receiver goes to list[0] and is not counted in listed.
    if (needArguments) list[index == 0 ? 0 : ++listed] = boxed(index, type);
    *out++ = aotPackValue(core, toplevel, values[index], type, calleeTypeAt(ms, index));
  }
  const int32_t given = int32_t(index) - 1;  // the arguments moved into parameters
  if (index < count) {
    // More values than parameters: `type` holds the first extra's type.
    if (!method->hasFlag(MethodInfo::kExtraArgsMask)) MethodInfo::checkArgumentCount(env, int32_t(count) - 1);
    // Extra values that no Array collects are not copied into the block.
    if (needArray) {
      do {
        // With one parameter, a rest Array and a count of 4, the loop above stops at index 2; the
        // values at 2 and 3 become list[1] and list[2], and listed is 2.
        list[++listed] = boxed(index, type);
      } while (++index < count && types.next(type));
    }
  }
  // given leaves out the receiver, as requiredCount does, so a call with the receiver alone
  // compares 0.
  if (given < ms->requiredCount()) MethodInfo::checkArgumentCount(env, given);
  // Defaults are stored as atoms, so they are packed from the untyped type. The first one missing
  // is parameter given + 1, and nothing is filled when all were passed.
  for (int32_t p = given + 1; p <= ms->paramCount; ++p)
    *out++ = aotPackValue(core, toplevel, argumentSlotFromWord(ms->defaultValue(p)), kBuiltinAny,
                          ms->paramTraits(p));
  if (needArray) {
    // createArguments gets the list from the receiver on, while createRest starts at list[1],
    // because list[0] is not set for a rest Array. In both cases the count covers the arguments
    // only.
    ArrayObject* array = needArguments ? env->createArguments(list, int32_t(listed))
                                       : env->createRest(list + 1, int32_t(listed));
    *out++ = pointerWord(array);
  }
  return converterFor(ms->returnTraits, expected, core);
}

// Enters the callee's compiled function with a block packed by packBlock.
template <class Packer>
AotWord enterPacked(MethodEnv* env, Traits* expected, Packer packBlock) {
  const AotMethodEntry* entry = aotCompiledEntry(env->method());
  // aotNoBodyStub raises VerifyError and does not return, so entry is not null below.
  if (!entry) aotNoBodyStub(env);
  // aotBlockSize gives bytes and the scratch area is counted in words, hence the division.
  AOT_SCRATCH_WORDS(block, env->core()->gc(), aotBlockSize(env->method()) / kArgumentSlotBytes);
  // Packing may run coercions that throw; the callee has not been entered by then, and the scratch
  // words are released as the scope unwinds.
  const AotResultConverter convert = packBlock(block.data());
  const AotWord result = aotEnterCompiled(*entry, block.data());
  return convert ? convert(result, expected, env) : result;
}

}  // namespace

bool AtomHolder::holdsStackDouble() const {
  // The tag alone is not enough, since a collected double carries the same one. Only the address
  // tells the holder's own number, so a copied holder would no longer recognise its double.
  return atomIsDouble(atom) && atomPtr(atom) == static_cast<const void*>(&number);
}

// The atom returned may point into the holder, so it must not be stored or used after the holder
// is gone.
Atom boxNativeValue(AtomHolder& holder, AotWord word, Traits* traits) {
  return boxByType(holder, word, builtinOf(traits));
}

// May replace a stack double in the holder by a storable atom, so the holder's atom can differ
// after the call.
AotWord unboxNativeValue(AtomHolder& holder, Toplevel* toplevel, Traits* traits) {
  return unboxByTraits(toplevel->core(), toplevel, holder, traits);
}

// True for the types whose native word is a bare object pointer, such as Array, Function and the
// vectors. Object is not among them because its word is a tagged atom.
bool aotIsClassType(uint8_t type) {
  switch (type) {
    case kBuiltinAny:
    case kBuiltinObject:
    case kBuiltinBoolean:
    case kBuiltinInt:
    case kBuiltinUint:
    case kBuiltinNumber:
    case kBuiltinString:
    case kBuiltinNamespace:
    case kBuiltinNull:
    case kBuiltinVoid:
      return false;
    default:
      return true;
  }
}

// The mask keeps the index inside the 16 entries of the table.
uint8_t aotBuiltinTypeOfCode(AotTypeCode code) { return kCodeBuiltin[uint8_t(code) & 0xF]; }

Atom aotValueToAtom(AvmCore* core, AotWord word, AotTypeCode code) {
  // A Number goes straight to doubleToAtom, which gives the atom that boxing and escaping would
  // give.
  if (code == AotTypeCode::kNumber) return core->doubleToAtom(argumentSlotToDouble(word));
  AtomHolder holder;
  boxByType(holder, word, aotBuiltinTypeOfCode(code));
  return escape(core, holder);
}

// The plain functions read type codes from one word and the LongSig ones from a string of codes;
// the receiver's code comes first in both and is counted.
size_t aotSignatureCount(AotTypeSignature sig) { return aotSignatureWordCount(sig); }
size_t aotSignatureCountLongSig(const uint8_t* sig) { return countOf(AotSignatureReader(sig)); }

size_t aotAreaSize(AotTypeSignature sig, MethodEnv*) { return areaSize(AotSignatureReader(sig)); }
size_t aotAreaSizeLongSig(const uint8_t* sig, MethodEnv*) { return areaSize(AotSignatureReader(sig)); }

int32_t aotArgsToArea(AotWord* area, AotTypeSignature sig, MethodEnv* env, const AotWord* values) {
  return argsToArea(area, AotSignatureReader(sig), env, values);
}
int32_t aotArgsToAreaLongSig(AotWord* area, const uint8_t* sig, MethodEnv* env, const AotWord* values) {
  return argsToArea(area, AotSignatureReader(sig), env, values);
}

size_t aotArgsToAtoms(Atom* atoms, AotTypeSignature sig, MethodEnv* env, const AotWord* values) {
  return argsToAtoms(atoms, AotSignatureReader(sig), env, values);
}
size_t aotArgsToAtomsLongSig(Atom* atoms, const uint8_t* sig, MethodEnv* env, const AotWord* values) {
  return argsToAtoms(atoms, AotSignatureReader(sig), env, values);
}

size_t aotBlockSize(MethodInfo* method) {
  MethodSignatureRecord* ms = method->getMethodSignature();
  const bool array = method->hasFlag(MethodInfo::NEED_ARGUMENTS | MethodInfo::NEED_REST);
  // The 2 stands for the environment word and the receiver. Two parameters and a rest Array make 2
  // + 2 + 1 = 5 words.
  return argumentAreaBytes(uint32_t(2 + ms->paramCount + (array ? 1 : 0)));
}

// One of the three converters that converterFor chooses from. It reads the word as a double, so it
// fits only callees that return Number.
AotWord aotConvertNumberResult(AotWord result, Traits* expected, MethodEnv* env) {
  AtomHolder holder;
  stackDouble(holder, argumentSlotToDouble(result));
  return unboxByTraits(env->core(), env->toplevel(), holder, expected);
}

AotWord aotConvertWordResult(AotWord result, Traits* expected, MethodEnv* env) {
  AtomHolder holder;
  // A converter is given only the expected type, so the returned type is read from the callee's
  // signature again.
  boxByType(holder, result, builtinOf(signatureOf(env)->returnTraits));
  return unboxByTraits(env->core(), env->toplevel(), holder, expected);
}

AotWord aotConvertWordResultToNumber(AotWord result, Traits*, MethodEnv* env) {
  AtomHolder holder;
  boxByType(holder, result, builtinOf(signatureOf(env)->returnTraits));
  // Reads a stack double directly, so an int or uint result becomes a Number without an
  // allocation.
  return argumentSlotFromDouble(atomToNumber(holder.atom));
}

AotResultConverter aotPackFromArea(MethodEnv* env, Traits* expected, int32_t argc, const AotWord* area,
                                   AotWord* block) {
  // The area's values were already converted to the callee's declared types, so those serve as the
  // caller types as well, and argc gets one added for the receiver.
  return pack(env, expected, CallerTypes(signatureOf(env), argc), size_t(argc) + 1, area, block);
}

AotResultConverter aotPackFromSig(MethodEnv* env, Traits* expected, AotTypeSignature sig,
                                  const AotWord* values, AotWord* block) {
  // The signature supplies the types and, through a separate reader, the number of values.
  return pack(env, expected, CallerTypes(AotSignatureReader(sig)), aotSignatureCount(sig), values, block);
}

AotResultConverter aotPackFromLongSig(MethodEnv* env, Traits* expected, const uint8_t* sig,
                                      const AotWord* values, AotWord* block) {
  return pack(env, expected, CallerTypes(AotSignatureReader(sig)), aotSignatureCountLongSig(sig), values,
              block);
}

// Returns null unless the method is flagged as compiled and its pool's descriptor has a function
// under its number. An entry for the no-body stub can pass these tests, so callers that skip
// aotEnterCompiled have to test for it themselves.
const AotMethodEntry* aotCompiledEntry(const MethodInfo* method) {
  if (!method->hasFlag(MethodInfo::COMPILED)) return nullptr;
  const AotAbcDescriptor* descriptor = method->pool()->descriptor;
  const int32_t id = method->methodId();
  if (!descriptor || id < 0 || !descriptor->methodTable.isCompiled(uint32_t(id))) return nullptr;
  const AotMethodEntry* entry = &descriptor->methodTable.entries[id];
  // The method's handler has to be the table's function still; a method bound to another handler
  // is not entered through this entry.
  return entry->function == method->handler() && entry->adapter ? entry : nullptr;
}

ArgumentSlot aotCompiledThunk(MethodEnv* env, int32_t argc, ArgumentSlot* area) {
  // Expecting the callee's own return type makes converterFor return null, so the result comes
  // back in its native form.
  Traits* expected = signatureOf(env)->returnTraits;
  return enterPacked(env, expected,
                     [&](AotWord* block) { return aotPackFromArea(env, expected, argc, area, block); });
}

ArgumentSlot aotActivationInitThunk(MethodEnv* env, int32_t, ArgumentSlot* area) {
  using Initializer = Atom (*)(MethodEnv*, ScriptObject*);
  // The receiver arrives as an atom, and clearing the three tag bits leaves the object's address.
  // The initializer is called directly with it, without a block or any packing.
  auto* activation = reinterpret_cast<ScriptObject*>(argumentSlotToWord(area[0]) & ~uintptr_t(7));
  return argumentSlotFromWord(reinterpret_cast<Initializer>(env->method()->handler())(env, activation));
}

ArgumentSlot aotCompiledThunkNumber(MethodEnv* env, int32_t argc, ArgumentSlot* area) {
  // The caller reads the result as a double, so Number is expected whatever the method declares,
  // and another return type is converted.
  Traits* expected = env->core()->builtinTraits().traits[kBuiltinNumber];
  return enterPacked(env, expected,
                     [&](AotWord* block) { return aotPackFromArea(env, expected, argc, area, block); });
}

// Packs and converts afresh on each call, so it also handles the callees for which aotMakeCallPlan
// returns false. values starts with the receiver.
AotWord aotCallCompiled(MethodEnv* env, Traits* expected, AotTypeSignature sig, const AotWord* values) {
  return enterPacked(env, expected,
                     [&](AotWord* block) { return aotPackFromSig(env, expected, sig, values, block); });
}

AotWord aotCallCompiledLongSig(MethodEnv* env, Traits* expected, const uint8_t* sig, const AotWord* values) {
  return enterPacked(env, expected,
                     [&](AotWord* block) { return aotPackFromLongSig(env, expected, sig, values, block); });
}

bool aotMakeCallPlan(MethodEnv* env, Traits* expected, AotTypeSignature sig, bool receiverOfCallee,
                     AotCallPlan& plan) {
  const AotMethodEntry* entry = aotCompiledEntry(env->method());
  MethodInfo* method = env->method();
  // `arguments` and rest callees need an Array built for each call, and a plan has no step for
  // that.
  if (!entry || aotIsNoBody(*entry) || method->hasFlag(MethodInfo::NEED_ARGUMENTS | MethodInfo::NEED_REST))
    return false;
  MethodSignatureRecord* ms = signatureOf(env);
  const size_t count = aotSignatureCount(sig);
  // The count has to match exactly, so a planned call needs neither defaults nor an argument-count
  // error: two parameters take three codes, the receiver's included.
  if (int64_t(count) != int64_t(ms->paramCount) + 1) return false;
  plan = {*entry,
          converterFor(ms->returnTraits, expected, env->core()),
          expected,
          env->core(),
          uint32_t(count),
          0,
          false};
  AotSignatureReader reader(sig);
  for (uint32_t i = 0; i < count; ++i) {
    const AotTypeCode code = reader.next();
    const uint8_t callerType = kCodeBuiltin[uint8_t(code)];
    const uint8_t calleeType = builtinOf(ms->paramTraits(int32_t(i)));
    const bool wordInts = (callerType == kBuiltinInt || callerType == kBuiltinUint) &&
                          (calleeType == kBuiltinInt || calleeType == kBuiltinUint);
    // What aotPackValue passes unchanged; and an object receiver found through
    // its own VTable, which its coercion to the declaring class returns as
    // it is.
    const bool same = (callerType == calleeType && calleeType != kBuiltinObject) || wordInts;
    // The exemption holds only for the first value, on the caller's word that it is the callee's
    // receiver, and only for a class type. A receiver declared as Object still moves, as its word
    // has to become a tagged atom.
    const bool receiver =
        i == 0 && receiverOfCallee && code == AotTypeCode::kObject && aotIsClassType(calleeType);
    // Bit i marks value i for conversion. For an exempt receiver, an int passed to a uint and a
    // Number passed to an int, only index 2 needs work, so moves is 4.
    if (!same && !receiver) plan.moves |= 1u << i;
  }
  // A plain plan needs no conversion on the way in or out.
  plan.plain = plan.moves == 0 && plan.convert == nullptr;
  return true;
}

void aotMovePlannedValues(MethodEnv* env, const AotCallPlan& plan, AotTypeSignature sig,
                          const AotWord* values, AotWord* block) {
  MethodSignatureRecord* ms = signatureOf(env);
  AvmCore* core = env->core();
  Toplevel* toplevel = env->toplevel();
  AotSignatureReader reader(sig);
  for (uint32_t i = 0; i < plan.count; ++i) {
    // The reader has to advance for unmarked values too, or the later codes would be matched with
    // the wrong values.
    const uint8_t callerType = kCodeBuiltin[uint8_t(reader.next())];
    if (plan.moves & (1u << i))
      block[1 + i] = aotPackValue(core, toplevel, values[i], callerType, ms->paramTraits(int32_t(i)));
  }
}

AotWord aotCallPlannedWithMoves(MethodEnv* env, const AotCallPlan& plan, AotTypeSignature sig,
                                const AotWord* values) {
  // One word for the environment and one for each code that a signature word can hold, so the
  // block is a plain local array and needs no scratch memory.
  AotWord block[kAotSignatureWordCodes + 1];
  block[0] = argumentSlotFromWord(reinterpret_cast<uintptr_t>(env));
  aotCopyPlannedValues(block, plan.count, values);
  // Follows the copy because it writes only the marked words, which have to end up holding the
  // converted values.
  if (plan.moves) aotMovePlannedValues(env, plan, sig, values, block);
  // Converter, expected type and entry are copied out of the plan before the call, so nothing is
  // read through the reference once the callee has run.
  const AotResultConverter convert = plan.convert;
  Traits* const expected = plan.expected;
  const AotMethodEntry entry = plan.entry;
  // aotEnterCompiled's entry without its no-body test, which the plan made.
  aotStackCheckWith(plan.core, env);
  const AotWord result = entry.adapter(entry.function, block);
  return convert ? convert(result, expected, env) : result;
}

MethodEntry aotCompiledThunkFor(const AotMethodEntry* entry) {
  // The no-body stub raises the method's VerifyError on the plain form; an
  // entry without an adapter has no C++ type to read.
  if (!entry->adapter || aotIsNoBody(*entry)) return &aotCompiledThunk;
  // The choice follows the result kind of the C++ function that the adapter was made from.
  return aotAdapterResultKind(entry->adapter) == AotNativeKind::kNumber ? &aotCompiledThunkNumber
                                                                        : &aotCompiledThunk;
}

AotScratchWords::AotScratchWords(gc::GC* gc, size_t count, AotWord* stack) : m_words(stack) {
  // With words supplied by the caller nothing is allocated, and m_gc is left unset, which tells
  // the destructor that there is nothing to free.
  if (stack) return;
  gc::StackMemoryMarker marker{};
  m_words = static_cast<AotWord*>(gc->allocStackMemory(count * kArgumentSlotBytes, &marker));
  m_gc = gc;
  // The marker's top is the position the destructor gives back to freeStackMemory. This is stack
  // memory, so scratch areas have to end in the reverse order of their making, as nested scopes
  // do.
  m_top = marker.top;
}

AotScratchWords::~AotScratchWords() {
  // Runs during an unwind as well, so a coercion that throws while packing does not leave the
  // words allocated.
  if (m_gc) m_gc->freeStackMemory(m_top);
}

}  // namespace velmora
