// The rule the verifier's pass applies to each reachable instruction: the
// operands it checks, how the stacks and registers change, the result
// types, what goes to the writer and which VerifyError it raises. Checks
// run in this order: the stack bounds first, then the operand checks of
// the instruction, except where a rule says otherwise.
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/verifier/CodeWriter.h"
#include "vm/abc/verifier/MethodVerifier.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/errors/ErrorFormat.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// The two ranges are the branches that compare two stack values. jump, iftrue and iffalse fall
// outside them and have their own cases in checkInstruction, as does lookupswitch.
bool isConditionalBranch(uint8_t op) {
  return (op >= OP_ifnlt && op <= OP_ifnge) || (op >= OP_ifeq && op <= OP_ifstrictne);
}

}  // namespace

// ---- names and bindings ----

void MethodVerifier::readMultiname(uint32_t index, Multiname& name, int32_t& n) {
  // Besides parsing the name, this sets n to the number of stack values the access takes: the
  // object, plus one for a runtime name and one for a runtime namespace, so 1 to 3. Instructions
  // that take no object from the stack use n - 1. The index is checked before the pool is asked to
  // parse it.
  checkPoolIndex(index, kMultinameIndex);
  m_pool->parseMultiname(index, name);
  n = 1 + (name.isRuntimeName() ? 1 : 0) + (name.isRuntimeNamespace() ? 1 : 0);
}

void MethodVerifier::checkRuntimeOperands(const Multiname& name) {
  // Above the object: the namespace, then the name on top.
  int32_t at = 0;
  // The depth counts from the top of the stack. With both parts at run time the name is at 0 and
  // the namespace at 1; with the namespace alone it is at 0.
  if (name.isRuntimeName()) {
    // A runtime name that is not qualified may have any type, which is what lets an integer index
    // reach the Vector handling in bindPropertyRead and bindPropertyWrite.
    if (name.isQualified()) requireOperandType(builtin(kBuiltinString), at);
    ++at;
  }
  if (name.isRuntimeNamespace()) requireOperandType(builtin(kBuiltinNamespace), at);
}

// Turns a multiname operand into a type or raises kUnknownClass, so callers get a non-null result.
// A parameterized name is resolved from the inside out by recursion: for a Vector of Vector of
// int, int is resolved first, then the inner Vector, then the outer one.
Traits* MethodVerifier::resolveTypeOperand(uint32_t index) {
  checkPoolIndex(index, kMultinameIndex);
  Multiname name;
  m_pool->parseMultiname(index, name);
  Traits* t = m_pool->getTraits(name, nullptr);
  if (t && name.isParameterizedType()) {
    const uint32_t parameterIndex = name.typeParameter();
    // A type parameter index of 0 is passed on as a null parameter, the form this file uses for
    // the untyped case.
    Traits* parameter = parameterIndex ? resolveTypeOperand(parameterIndex) : nullptr;
    // Vector is the one generic type accepted. A parameterized name over another type becomes null
    // and ends in the failure below.
    t = t == builtin(kBuiltinVector) ? m_pool->resolveParameterizedType(m_toplevel, t, parameter) : nullptr;
  }
  if (!t) fail(kUnknownClass, name.format(m_core));
  return t;
}

// The early-binding lookup. It yields kBindNone for an untyped object, a name with runtime parts,
// a name without text and an ambiguous match, and callers then use the generic instruction. It
// follows that a binding other than kBindNone implies n == 1, which the property rules below rely
// on when they count stack slots.
Binding MethodVerifier::findBinding(Traits* type, const Multiname& name) {
  if (!type || name.isRuntimeName() || name.isRuntimeNamespace() || !name.name()) return kBindNone;
  // Resolution comes before the bindings are read; bindingType and slotType keep the same order.
  type->resolveWithBases(m_toplevel);
  const Binding b = type->getTraitsBindings()->findBinding(name);
  return b == MultinameHashtable::kAmbiguousBinding ? kBindNone : b;
}

// Does not resolve the type itself, so it must be called after findBinding or bindingType has done
// so. Null means that no method is known for the id, and callers have to test for it.
MethodInfo* MethodVerifier::bindingMethod(Traits* type, uint32_t dispatchId) {
  TraitsBindings* tb = type->getTraitsBindings();
  return tb->ownsTables() && dispatchId < tb->methodCount ? tb->methodAt(dispatchId) : nullptr;
}

// Gives the type a read of the binding yields: the declared type of a slot, or the return type of
// a getter. Null stands for the untyped value and is also the answer for methods, setters without
// a getter and kBindNone.
Traits* MethodVerifier::bindingType(Traits* type, Binding b) {
  if (!type) return nullptr;
  type->resolveWithBases(m_toplevel);
  TraitsBindings* tb = type->getTraitsBindings();
  switch (bindingKind(b)) {
    case kBindVar:
    case kBindConst:
      return tb->ownsTables() && bindingId(b) < tb->slotCount ? tb->slotType(bindingId(b)) : nullptr;
    case kBindGet:
    case kBindGetSet:
      if (MethodInfo* getter = bindingMethod(type, bindingId(b)))
        return getter->getMethodSignature(m_toplevel)->returnTraits;
      return nullptr;
    default:
      return nullptr;
  }
}

// Takes a zero-based index while byte code numbers slots from 1, so the error adds 1 back. The sum
// is made in 64 bits, since index 0xFFFFFFFF would otherwise be reported as 0.
Traits* MethodVerifier::slotType(Traits* type, uint32_t index) {
  type->resolveWithBases(m_toplevel);
  TraitsBindings* tb = type->getTraitsBindings();
  const uint32_t count = tb->ownsTables() ? tb->slotCount : 0;
  if (index >= count)
    fail(kSlotIndexBeyondCount, decimal(int64_t(index) + 1), decimal(count), typeName(type));
  return tb->slotType(index);
}

// Counts the scopes captured from outside the method, without those the body pushes itself. A
// method without a declaring scope has 0, so a non-zero result also proves that declaringScope()
// may be dereferenced.
uint32_t MethodVerifier::outerScopeCount() const {
  const ScopeTypeChain* outer = m_method->declaringScope();
  return outer ? outer->size : 0;
}

MethodInfo* MethodVerifier::findDefiningScript(const Multiname& name) const {
  // The domain is asked first, so a script it knows by this name wins over a private definition of
  // the same name.
  if (m_pool->domain) {
    if (MethodInfo* found = m_pool->domain->getNamedScript(name)) return found;
  }
  // The block's private definitions hold 1 + the script's index.
  const uint32_t entry = m_pool->privateScripts.getByMultiname(name);
  // Because the entry is 1-based, 0 means no definition and an entry equal to the length is still
  // valid: entry 1 is script 0.
  return entry != MultinameHashtable::kAmbiguousBinding && entry &&
                 entry <= m_pool->privateScriptMethods.length()
             ? m_pool->privateScriptMethods[entry - 1]
             : nullptr;
}

// Takes a snapshot of the scopes pushed so far, bottom first, as input for ScopeTypeChain::create.
// Each entry is the type pointer with the with-scope flag joined into the same word.
std::vector<uintptr_t> MethodVerifier::scopeEntries() const {
  std::vector<uintptr_t> entries;
  for (int32_t i = 0; i < m_state->scopeDepth; ++i) {
    // The frame keeps the scope stack directly after the locals, so scope i is at m_localCount +
    // i.
    const FrameValue& v = m_state->value(m_localCount + uint32_t(i));
    entries.push_back(reinterpret_cast<uintptr_t>(v.type) | (v.isWith ? ScopeTypeChain::kWithScope : 0));
  }
  return entries;
}

// Expects argc arguments on top of the stack with the receiver just below them, and coerces them
// in place to the callee's signature. A wrong count raises an error here; bindPropertyCall
// therefore tests the count itself before calling, because there a mismatch must fall back to the
// generic call.
void MethodVerifier::coerceCallArguments(MethodInfo* callee, int32_t argc, bool skipReceiver) {
  MethodSignatureRecord* ms = callee->getMethodSignature(m_toplevel);
  const bool extra =
      callee->hasFlag(MethodInfo::NEED_ARGUMENTS | MethodInfo::NEED_REST | MethodInfo::IGNORE_EXTRA_ARGS);
  // Too many arguments are accepted just when the callee has one of the flags above. Too few are
  // refused in either case.
  if ((argc > ms->paramCount && !extra) || argc < ms->requiredCount())
    fail(kArgumentCountMismatch, methodName(callee), decimal(ms->paramCount), decimal(argc));
  for (int32_t i = argc; i >= 1; --i) {
    // Argument i is argc - i slots below the top. With two arguments, number 2 is at depth 0,
    // number 1 at depth 1 and the receiver at depth 2.
    const uint32_t slot = stackIndex(argc - i);
    if (i <= ms->paramCount) {
      coerceSlot(slot, ms->paramTraits(i));
    } else {
      // Arguments beyond the declared parameters have no type to be coerced to, so they are marked
      // as untyped.
      m_state->value(slot).type = nullptr;
    }
  }
  if (!skipReceiver) coerceSlot(stackIndex(argc), ms->paramTraits(0));
}

// Returns the base type of the class that declares the method and makes sure the receiver slot has
// that type. A method without declaring traits, or one whose type has no base, cannot use the
// super instructions and fails.
Traits* MethodVerifier::superclassOfReceiver(uint32_t frameIndex) {
  Traits* declaring = m_method->declaringTraits();
  Traits* base = declaring ? declaring->base : nullptr;
  if (!base) fail(kIllegalSuperExpression, methodName(m_method));
  FrameValue& v = m_state->value(frameIndex);
  if (!isAssignable(v.type, base)) {
    // The coercion is emitted while the frame still shows the old type; the slot takes the new
    // type afterwards.
    m_writer->emitCoercion(m_state.get(), frameIndex, base);
    v.type = base;
  }
  return base;
}

// The global object is the outermost scope: entry 0 of the captured chain if there is one,
// otherwise the first scope this body pushed. With neither there is nothing to push and the rule
// fails.
void MethodVerifier::pushGlobalScope() {
  const ScopeTypeChain* outer = m_method->declaringScope();
  if (outer && outer->size > 0) {
    push(outer->typeAt(0), true);
  } else if (m_state->scopeDepth > 0) {
    const FrameValue scope0 = m_state->value(m_localCount);
    push(scope0.type, scope0.notNull);
  } else {
    fail(kScopeObjectIndexOutOfBounds, decimal(0));
  }
}

// Requires a typed object that allows early binding, then looks up the declared type of the slot.
// Slot numbers start at 1. Slot 0 wraps to the largest index in the subtraction and is refused by
// the bound in slotType.
void MethodVerifier::checkSlotAccess(Traits* type, uint32_t slotNumber, Traits** declared) {
  if (!type || !TraitsBindings::allowsEarlyBinding(type)) fail(kIllegalEarlyBinding, typeName(type));
  *declared = slotType(type, slotNumber - 1);
}

// ---- multi-step rules ----

void MethodVerifier::bindPropertyRead(const Multiname& name, int32_t n, uint32_t index, const uint8_t* pc) {
  // The object is the deepest of the n operands. From its type the read becomes a getslot, a
  // getproperty with a known result type, or a fully generic getproperty. Each way then replaces
  // the n operands with one value that may be null.
  Traits* objectType = stackValue(n - 1).type;
  const Binding b = findBinding(objectType, name);
  Traits* propType = bindingType(objectType, b);
  const BindingKind kind = bindingKind(b);
  if (kind == kBindVar || kind == kBindConst) {
    // Bindings number slots from 0 and getslot from 1, so binding id 0 is written as getslot 1.
    m_writer->emitOpWithOperand(m_state.get(), pc, OP_getslot, bindingId(b) + 1, propType);
  } else {
    if (kind == kBindGet || kind == kBindGetSet) {
      // A getter is a call with no arguments, so just the receiver, here on top of the stack, is
      // coerced.
      if (MethodInfo* getter = bindingMethod(objectType, bindingId(b))) coerceCallArguments(getter, 0, false);
    } else if (!propType && objectType && !name.isAttribute() && name.isRuntimeName()) {
      Traits* indexType = stackValue(0).type;
      // The element type of a numeric Vector is known only when the index is int or uint. With
      // another index type the name could mean something else, so the result stays untyped.
      const bool intIndex =
          indexType && (indexType == builtin(kBuiltinInt) || indexType == builtin(kBuiltinUint));
      if (intIndex) {
        if (objectType == builtin(kBuiltinVectorInt)) propType = builtin(kBuiltinInt);
        if (objectType == builtin(kBuiltinVectorUint)) propType = builtin(kBuiltinUint);
        if (objectType == builtin(kBuiltinVectorDouble)) propType = builtin(kBuiltinNumber);
      }
    }
    m_writer->emitOpWithTwoOperands(m_state.get(), pc, OP_getproperty, index, uint32_t(n), propType);
  }
  pop(n);
  push(propType, false);
}

void MethodVerifier::bindPropertyWrite(uint8_t opcode, const Multiname& name, int32_t n, uint32_t index,
                                       const uint8_t* pc) {
  // The value to store is on top, the n name operands are below it and the object is the deepest
  // of them, so it sits at depth n and n + 1 values are popped at the end.
  const uint32_t objectSlot = stackIndex(n);
  Traits* objectType = m_state->value(objectSlot).type;
  Traits* declarer = nullptr;
  Binding b = findBinding(objectType, name);
  if (opcode == OP_initproperty && objectType && b != kBindNone)
    m_toplevel->lookupBindingAndDeclarer(objectType, &name, &declarer);
  const BindingKind kind = bindingKind(b);
  // A constant may be written as a slot in one place: by initproperty, inside the init method of
  // the very type that declares it. A subclass that inherits the constant has another init method,
  // so its write stays under its original opcode.
  const bool initializing =
      kind == kBindConst && opcode == OP_initproperty && declarer && declarer->init == m_method;
  if (kind == kBindVar || initializing) {
    Traits* slot = bindingType(objectType, b);
    coerceSlot(stackIndex(0), slot);
    // The second operand is the frame index of the object, not the operand count the property
    // instructions carry.
    m_writer->emitOpWithTwoOperands(m_state.get(), pc, OP_setslot, bindingId(b) + 1, objectSlot, slot);
  } else if (kind == kBindSet || kind == kBindGetSet) {
    // An accessor pair occupies two neighbouring dispatch ids, the getter at the binding's id and
    // the setter right after it. A binding with id 6 has its setter at 7.
    MethodInfo* setter = bindingMethod(objectType, bindingId(b) + 1);
    Traits* result = nullptr;
    if (setter) {
      // The value is the single argument and the object is the receiver. This fits the layout
      // because a bound name has n == 1.
      coerceCallArguments(setter, 1, false);
      result = setter->getMethodSignature(m_toplevel)->returnTraits;
    }
    m_writer->emitOpWithTwoOperands(m_state.get(), pc, opcode, index, uint32_t(n), result);
  } else {
    if (objectType && !name.isAttribute() && name.isRuntimeName()) {
      // The runtime name lies directly below the value, hence depth 1 here where the read uses
      // depth 0.
      Traits* indexType = stackValue(1).type;
      const bool intIndex =
          indexType && (indexType == builtin(kBuiltinInt) || indexType == builtin(kBuiltinUint));
      Traits* element = objectType == builtin(kBuiltinVectorInt)      ? builtin(kBuiltinInt)
                        : objectType == builtin(kBuiltinVectorUint)   ? builtin(kBuiltinUint)
                        : objectType == builtin(kBuiltinVectorDouble) ? builtin(kBuiltinNumber)
                                                                      : nullptr;
      // With a known element type the value is converted before the store, so a Number written to
      // a Vector of int is an int by the time the instruction is emitted.
      if (intIndex && element) coerceSlot(stackIndex(0), element);
    }
    m_writer->emitOpWithTwoOperands(m_state.get(), pc, opcode, index, uint32_t(n),
                                    bindingType(objectType, b));
  }
  pop(n + 1);
}

// Handles a call of a class object with one argument, such as int(x), as a conversion. The stack
// holds the receiver and then the argument. True means that the code was written and the stack
// adjusted; false means that nothing was touched and the caller must emit the call.
bool MethodVerifier::bindSlotCall(uint8_t opcode, Traits* declared, const uint8_t* pc) {
  const BuiltinTraits& bt = m_core->builtinTraits();
  struct Conversion {
    Traits* classSide;
    uint8_t opcode;
    uint32_t result;
  };
  const Conversion conversions[] = {{bt.intClass, OP_convert_i, kBuiltinInt},
                                    {bt.uintClass, OP_convert_u, kBuiltinUint},
                                    {bt.numberClass, OP_convert_d, kBuiltinNumber},
                                    {bt.booleanClass, OP_convert_b, kBuiltinBoolean},
                                    {bt.stringClass, OP_convert_s, kBuiltinString}};
  FrameValue& argument = stackValue(0);
  bool handled = false;
  for (const Conversion& c : conversions) {
    if (!declared || declared != c.classSide) continue;
    m_writer->emitOp(m_state.get(), pc, c.opcode, builtin(c.result));
    // Written right after the conversion, because the next writer call receives the same frame
    // state and has to see the converted type.
    argument = FrameValue{builtin(c.result), true};
    handled = true;
    break;
  }
  // Other classes qualify if their type derives directly from Class, has no native creator and
  // knows its instance type. The call then becomes a coerce to that type, passed as the type with
  // operand 0.
  if (!handled && declared && declared->base == builtin(kBuiltinClass) && !declared->nativeClassCreator &&
      declared->itraits) {
    m_writer->emitOpWithOperand(m_state.get(), pc, OP_coerce, 0, declared->itraits);
    argument.type = declared->itraits;
    handled = true;
  }
  if (!handled) return false;
  if (opcode == OP_callpropvoid) {
    // For a call whose result is dropped, the converted argument and the receiver are popped one
    // after the other.
    m_writer->emitOp(m_state.get(), pc, OP_pop, nullptr);
    m_writer->emitOp(m_state.get(), pc, OP_pop, nullptr);
    pop(2);
    return true;
  }
  // Copied before the two values are popped, because argument refers to a frame slot that the
  // following push may overwrite.
  const FrameValue converted = argument;
  m_writer->emitDropSecond(m_state.get(), pc);
  pop(2);
  push(converted.type, converted.notNull);
  return true;
}

// Looks for a faster variant of a bound method under the same name with an underscore in front, so
// "abs" is looked up as "_abs". If there is none, or the arguments do not fit it, the binding
// passed in comes back unchanged.
Binding MethodVerifier::findSpecialization(Traits* type, const Multiname& name, Binding b, uint32_t argc,
                                           bool numericOnly) {
  String* text = name.name() ? name.name() : m_core->internLatin1("null");
  Multiname special = name;
  special.setName(m_core->internString(String::concat(m_core->internLatin1("_"), text)));
  const Binding found = findBinding(type, special);
  MethodInfo* method = bindingKind(found) == kBindMethod ? bindingMethod(type, bindingId(found)) : nullptr;
  if (!method) return b;
  MethodSignatureRecord* ms = method->getMethodSignature(m_toplevel);
  const int64_t count = argc;
  // With numericOnly the argument count must equal the parameter count; otherwise optional
  // parameters may be left out.
  if (numericOnly ? count != ms->paramCount : (count < ms->requiredCount() || count > ms->paramCount))
    return b;
  for (uint32_t i = 1; i <= argc; ++i) {
    Traits* actual = stackValue(int32_t(argc - i)).type;
    // With numericOnly any mix of numeric types will do, and the caller coerces them later.
    // Without it each argument must already have exactly the parameter's type, so choosing the
    // variant adds no conversion.
    if (numericOnly ? !isNumeric(actual) : actual != ms->paramTraits(int32_t(i))) return b;
  }
  return found;
}

void MethodVerifier::bindPropertyCall(uint8_t opcode, const Multiname& name, int32_t n, uint32_t index,
                                      uint32_t argc, const uint8_t* pc) {
  // The receiver lies below the arguments and the runtime parts of the name. With two arguments
  // and a plain name that is depth 2 + 1 - 1 = 2.
  Traits* receiverType = stackValue(int32_t(argc) + n - 1).type;
  Binding b = findBinding(receiverType, name);
  // Specializations are tried for two receivers: String values, by exact argument types, and the
  // Math class object, by numeric arguments.
  if (bindingKind(b) == kBindMethod && receiverType == builtin(kBuiltinString))
    b = findSpecialization(receiverType, name, b, argc, false);
  if (bindingKind(b) == kBindMethod && receiverType && receiverType == m_core->builtinTraits().mathClass)
    b = findSpecialization(receiverType, name, b, argc, true);
  const BindingKind kind = bindingKind(b);
  const bool isVoid = opcode == OP_callpropvoid;
  if (kind == kBindMethod) {
    if (MethodInfo* callee = bindingMethod(receiverType, bindingId(b))) {
      MethodSignatureRecord* ms = callee->getMethodSignature(m_toplevel);
      const bool extra =
          callee->hasFlag(MethodInfo::NEED_ARGUMENTS | MethodInfo::NEED_REST | MethodInfo::IGNORE_EXTRA_ARGS);
      // The same count test as in coerceCallArguments, made here first so that a mismatch leads to
      // the generic call below and not to a VerifyError.
      if ((int64_t(argc) <= ms->paramCount || extra) && int64_t(argc) >= ms->requiredCount()) {
        coerceCallArguments(callee, int32_t(argc), false);
        Traits* result = ms->returnTraits;
        // An interface call keeps its opcode and goes through emitMethodCall with the method's id.
        // For other receivers the id is used directly in a callmethod.
        if (receiverType->isInterface()) {
          m_writer->emitMethodCall(m_state.get(), pc, opcode, bindingId(b), argc, result);
        } else {
          m_writer->emitOpWithTwoOperands(m_state.get(), pc, OP_callmethod, bindingId(b), argc, result);
          // callmethod leaves a result, so the void form needs an explicit pop. The interface path
          // keeps callpropvoid as its opcode and emits none.
          if (isVoid) m_writer->emitOp(m_state.get(), pc, OP_pop, nullptr);
        }
        // Arguments and receiver are all there is to remove, since a bound name has no runtime
        // parts on the stack.
        pop(int32_t(argc) + 1);
        push(result, false);
        if (isVoid) pop(1);
        return;
      }
    }
  }
  // A variable or constant that holds a class can turn the call into a conversion, but just for
  // one argument and a name without runtime parts.
  if ((kind == kBindVar || kind == kBindConst) && argc == 1 && n == 1 &&
      bindSlotCall(opcode, bindingType(receiverType, b), pc))
    return;
  // The generic call: the original opcode and multiname index are kept and the result is untyped.
  m_writer->emitOpWithTwoOperands(m_state.get(), pc, opcode, index, argc, nullptr);
  pop(int32_t(argc) + n);
  push(nullptr, false);
  if (isVoid) pop(1);
}

void MethodVerifier::bindNameLookup(uint8_t opcode, const Multiname& name, int32_t n, uint32_t index,
                                    const uint8_t* pc) {
  // Searches for the object that holds a name from the inside out: the scopes this body pushed,
  // the captured scopes, then the scripts. The first typed scope with a binding is pushed
  // directly. No object is on the stack beforehand, so n - 1 counts just the runtime parts.
  Traits* object = builtin(kBuiltinObject);
  const int32_t runtimeParts = n - 1;
  auto generic = [&] {
    m_writer->emitOpWithOperand(m_state.get(), pc, opcode, index, object);
    pop(runtimeParts);
    push(object, true);
  };
  // Attributes, runtime parts, a missing name and an empty namespace set cannot be matched against
  // the types, so the search is left to the original instruction.
  if (name.isAttribute() || runtimeParts > 0 || !name.name() || name.namespaceCount() == 0) {
    checkRuntimeOperands(name);
    return generic();
  }
  const ScopeTypeChain* outer = m_method->declaringScope();
  const uint32_t outerCount = outerScopeCount();
  // Without captured scopes, local scope 0 is the global scope. It is left out here because the
  // script lookup below deals with globals.
  for (int32_t i = m_state->scopeDepth - 1; i >= (outerCount == 0 ? 1 : 0); --i) {
    const FrameValue& scope = m_state->value(m_localCount + uint32_t(i));
    if (scope.type && findBinding(scope.type, name) != kBindNone) {
      // A copy, because scope refers into the frame that push changes.
      const FrameValue found = scope;
      m_writer->emitOpWithOperand(m_state.get(), pc, OP_getscopeobject, uint32_t(i), found.type);
      return push(found.type, true);
    }
    // A with scope may hold properties its type does not declare. Searching further out could skip
    // the right object, so the search stops at the first with scope that has no matching binding.
    if (scope.isWith) return generic();
  }
  // Runs from the innermost captured scope down to 1 and leaves out 0, the global scope. With
  // three captured scopes it looks at 2 and then 1.
  for (uint32_t i = outerCount; i-- > 1;) {
    Traits* t = outer->typeAt(i);
    if (t && findBinding(t, name) != kBindNone) {
      m_writer->emitOpWithOperand(m_state.get(), pc, OP_getouterscope, i, t);
      return push(t, true);
    }
    if (outer->isWithAt(i)) return generic();
  }
  MethodInfo* script = findDefiningScript(name);
  // No scope and no known script declares the name, so what remains is a search at run time among
  // the globals. The opcode records whether the lookup was findproperty or the strict form.
  if (!script) {
    m_writer->emitOpWithOperand(m_state.get(), pc,
                                opcode == OP_findproperty ? OP_findpropglobal : OP_findpropglobalstrict,
                                index, object);
    return push(object, true);
  }
  Traits* global = script->declaringTraits();
  // A script that refers to its own definition needs no finddef: its global object is already in
  // scope, as local scope 0 or as captured scope 0.
  if (script == m_method) {
    if (outerCount == 0) {
      m_writer->emitOp(m_state.get(), pc, OP_getglobalscope, global);
    } else {
      m_writer->emitOpWithOperand(m_state.get(), pc, OP_getouterscope, 0, global);
    }
  } else {
    m_writer->emitOpWithOperand(m_state.get(), pc, OP_finddef, index, global);
  }
  push(global, true);
}

// Creates the function's type from the body's method and from the scopes at this point, which are
// placed on top of this method's own captured chain. Code inside the function can then bind names
// against them.
void MethodVerifier::newFunction(uint32_t index, const uint8_t* pc, const Instruction& ins) {
  if (index >= m_pool->methods.length())
    fail(kMethodIndexBeyondCount, decimal(index), decimal(m_pool->methods.length()));
  MethodInfo* body = m_pool->methods[index];
  const std::vector<uintptr_t> entries = scopeEntries();
  ScopeTypeChain* list =
      ScopeTypeChain::create(m_core->gc(), builtin(kBuiltinFunction), m_method->declaringScope(),
                             entries.data(), uint32_t(entries.size()), nullptr, nullptr);
  Traits* functionType = body->makeFunctionMethod(m_toplevel, list);
  emit(ins, pc, functionType);
  push(functionType, true);
}

// Builds the scope chains for both halves of the class. The class side captures the current
// scopes, and the instance side extends that chain with no further entries. The base class object
// is taken from the stack and the new class object takes its place.
void MethodVerifier::newClass(uint32_t index, const uint8_t* pc, const Instruction& ins) {
  if (index >= m_pool->classes.length())
    fail(kClassIndexBeyondCount, decimal(index), decimal(m_pool->classes.length()));
  Traits* classType = m_pool->classes[index];
  Traits* instanceType = classType ? classType->itraits : nullptr;
  if (!instanceType) fail(kCorruptByteCode);
  if (m_state->scopeDepth >= 1) {
    Traits* inner = m_state->value(m_localCount + uint32_t(m_state->scopeDepth - 1)).type;
    // The innermost scope pushed here must be the class object of the base. For B extends A, the
    // top scope's instance type has to be A, which is B's base. An untyped scope fails as well.
    if (!inner || inner->itraits != instanceType->base) fail(kCorruptByteCode);
  }
  gc::GC* gc = m_core->gc();
  const std::vector<uintptr_t> entries = scopeEntries();
  ScopeTypeChain* classScope =
      ScopeTypeChain::create(gc, classType, m_method->declaringScope(), entries.data(),
                             uint32_t(entries.size()), nullptr, classType);
  ScopeTypeChain* instanceScope =
      ScopeTypeChain::create(gc, instanceType, classScope, nullptr, 0, classType, instanceType);
  classType->resolveWithBases(m_toplevel);
  instanceType->resolveWithBases(m_toplevel);
  // A class that already runs keeps the scopes it was made with.
  if (!classType->declaringScope) gc::GC::writeBarrier(gc, classType, &classType->declaringScope, classScope);
  // The instance type is tested on its own, so each side keeps a scope it already has. The store
  // goes through the write barrier because it puts one collected object into a field of another.
  if (!instanceType->declaringScope)
    gc::GC::writeBarrier(gc, instanceType, &instanceType->declaringScope, instanceScope);
  // Follows both scope chains: the base class object on top of the stack is coerced to Class
  // before the instruction is written.
  coerceSlot(stackIndex(0), builtin(kBuiltinClass));
  emit(ins, pc, classType);
  pop(1);
  push(classType, true);
}

// Passes an instruction on with its own opcode, choosing the writer call by operand count. It does
// not change the frame, so rules call it while the operands are still on the stack and push or pop
// afterwards.
void MethodVerifier::emit(const Instruction& ins, const uint8_t* pc, Traits* type) {
  const int8_t operands = opcodeInfo[ins.opcode].operandCount;
  const bool branch = ins.opcode >= OP_ifnlt && ins.opcode <= OP_lookupswitch;
  // Tested before the counts, since a branch keeps its operand in offset and not in first. For
  // lookupswitch this passes the default offset.
  if (branch) return m_writer->emitOpWithOperand(m_state.get(), pc, ins.opcode, uint32_t(ins.offset), type);
  if (operands <= 0) return m_writer->emitOp(m_state.get(), pc, ins.opcode, type);
  // The sign is extended before the operand is widened: byte 0xFF is passed as 0xFFFFFFFF, which
  // is -1 as an int.
  if (ins.opcode == OP_pushbyte)
    return m_writer->emitOpWithOperand(m_state.get(), pc, ins.opcode, uint32_t(int8_t(ins.byte)), type);
  if (operands == 1) return m_writer->emitOpWithOperand(m_state.get(), pc, ins.opcode, ins.first, type);
  m_writer->emitOpWithTwoOperands(m_state.get(), pc, ins.opcode, ins.first, ins.second, type);
}

// ---- the rule table ----

void MethodVerifier::checkInstruction(const Instruction& ins, const uint8_t* pc) {
  const uint8_t op = ins.opcode;
  // The offset of the following instruction, from which branch targets are measured. lookupswitch
  // uses its own start instead.
  const int64_t next = int64_t(ins.next - m_codeStart);
  // A null type means an untyped value throughout this file.
  Traits* const tAny = nullptr;
  Traits* const tInt = builtin(kBuiltinInt);
  Traits* const tUint = builtin(kBuiltinUint);
  Traits* const tNumber = builtin(kBuiltinNumber);
  Traits* const tBoolean = builtin(kBuiltinBoolean);
  Traits* const tString = builtin(kBuiltinString);
  Traits* const tObject = builtin(kBuiltinObject);
  FrameState& s = *m_state;
  // Unary operators: one value in, the result in its place.
  auto unary = [&](Traits* coerceTo, Traits* result, bool keepNotNull, bool notNull) {
    // The operand is coerced, then the instruction is written, and only then does the slot take
    // the result type, so the writer sees the operand as it was. keepNotNull carries the operand's
    // null state over to the result; otherwise notNull decides.
    checkStackBounds(1, 1);
    if (coerceTo) coerceSlot(stackIndex(0), coerceTo);
    emit(ins, pc, result);
    FrameValue& v = stackValue(0);
    v = FrameValue{result, keepNotNull ? v.notNull : notNull};
  };
  auto binary = [&](Traits* coerceTo, Traits* result, bool notNull) {
    checkStackBounds(2, 1);
    // The deeper operand, the left-hand side, is coerced before the one on top. A null coerceTo
    // leaves both as they are.
    if (coerceTo) coerceSlot(stackIndex(1), coerceTo), coerceSlot(stackIndex(0), coerceTo);
    emit(ins, pc, result);
    pop(2);
    push(result, notNull);
  };
  auto pushConstant = [&](uint32_t count, Traits* type) {
    checkStackBounds(0, 1);
    // Entry 0 of a constant table is not a usable constant here, so valid indices run from 1 to
    // count - 1.
    if (ins.first == 0 || ins.first >= count) fail(kPoolIndexOutOfRange, decimal(ins.first), decimal(count));
    emit(ins, pc, type);
    push(type, true);
  };
  auto multinameRule = [&](int32_t extraBelow, int32_t pushCount, Multiname& name, int32_t& n,
                           bool noAttribute) {
    // The name comes before the stack bounds because the number of operands depends on it.
    // extraBelow adds the values beyond the name's own n: the arguments of a call or the value of
    // a store.
    readMultiname(ins.first, name, n);
    // The calls, constructprop and the super accesses refuse attribute names. getproperty,
    // setproperty, initproperty, deleteproperty and getdescendants accept them.
    if (noAttribute && name.isAttribute())
      fail(kIllegalOpcodeNameCombination, decimal(op), name.format(m_core));
    checkStackBounds(int64_t(n) + extraBelow, pushCount);
    checkRuntimeOperands(name);
  };
  Multiname name;
  int32_t n = 1;

  switch (op) {
    case OP_nop:
    case OP_label:
    case OP_debug:
    case OP_debugline:
      return emit(ins, pc);
    case OP_debugfile:
      checkPoolIndex(ins.first, kStringIndex);
      return emit(ins, pc);
    case OP_dxns:
      // The method has to be flagged for setting the default XML namespace. This is tested before
      // the string index.
      if (!m_method->hasFlag(MethodInfo::SET_DXNS))
        fail(kDefaultXmlNamespaceNotAllowed, methodName(m_method));
      checkPoolIndex(ins.first, kStringIndex);
      return emit(ins, pc);
    case OP_dxnslate:
      checkStackBounds(1, 0);
      if (!m_method->hasFlag(MethodInfo::SET_DXNS))
        fail(kDefaultXmlNamespaceNotAllowed, methodName(m_method));
      emit(ins, pc);
      return pop(1);
    case OP_throw:
      checkStackBounds(1, 0);
      emit(ins, pc);
      pop(1);
      // Tells the verifier that control does not run on into the next instruction. The jumps
      // without a condition and the returns set it too.
      m_blockEnd = true;
      return;
    case OP_kill:
      // Called for its check of the register number; the returned value is not needed.
      localAt(ins.first);
      emit(ins, pc);
      s.value(ins.first) = FrameValue{};
      return;
    case OP_jump:
      emit(ins, pc);
      mergeIntoTarget(next + ins.offset);
      m_blockEnd = true;
      return;
    case OP_iftrue:
    case OP_iffalse:
      checkStackBounds(1, 0);
      coerceSlot(stackIndex(0), tBoolean);
      emit(ins, pc);
      // The condition is popped before the merge, so the target receives the stack as it is after
      // the branch.
      pop(1);
      return mergeIntoTarget(next + ins.offset);
    case OP_lookupswitch: {
      checkStackBounds(1, 0);
      requireOperandType(tInt, 0);
      emit(ins, pc);
      pop(1);
      // Switch offsets count from the opcode byte of the lookupswitch, not from the instruction
      // after it.
      const int64_t start = int64_t(pc - m_codeStart);
      mergeIntoTarget(start + ins.offset);
      // The table has one more entry than the case count, so a count of 2 merges three targets
      // besides the default. The 64-bit counter lets the loop end even for a count of 0xFFFFFFFF.
      // ins must come from a successful decode, since the table is read without a further bound.
      for (uint64_t k = 0; k <= ins.second; ++k) mergeIntoTarget(start + readS24(ins.cases + 3 * k));
      m_blockEnd = true;
      return;
    }
    case OP_pushwith:
    case OP_pushscope: {
      checkStackBounds(1, 0);
      if (uint32_t(s.scopeDepth) + 1 > m_maxScope) fail(kScopeStackOverflow);
      const FrameValue v = stackValue(0);
      const ScopeTypeChain* list = m_method->declaringScope();
      // The captured chain may list more types than it has captured scopes. These are demands on
      // the scopes the body pushes itself: with size 2, fullSize 3 and nothing pushed yet, the
      // value must be assignable to typeAt(2).
      if (op == OP_pushscope && list && list->fullSize > list->size + uint32_t(s.scopeDepth)) {
        Traits* required = list->typeAt(list->size + uint32_t(s.scopeDepth));
        if (!v.type || !isAssignable(v.type, required))
          fail(kIllegalOperandType, typeName(v.type), typeName(required));
      }
      const uint32_t entry = m_localCount + uint32_t(s.scopeDepth);
      m_writer->emitOpWithOperand(m_state.get(), pc, op, entry, v.type);
      const bool with = op == OP_pushwith;
      // The entry is marked as not null whatever the operand's state was, and it remembers whether
      // it is a with scope.
      s.value(entry) = FrameValue{v.type, true, with, false};
      // withBase holds the index of the lowest with scope, so a nested one leaves it alone.
      if (with && s.withBase < 0) s.withBase = s.scopeDepth;
      ++s.scopeDepth;
      return pop(1);
    }
    case OP_popscope:
      if (s.scopeDepth < 1) fail(kScopeStackUnderflow);
      emit(ins, pc);
      --s.scopeDepth;
      // Clears the mark when the scope just removed was the lowest with scope: with withBase 1 and
      // the depth going from 2 to 1, it becomes -1. A value of -1 stays as it is.
      if (s.withBase >= s.scopeDepth) s.withBase = -1;
      return;
    case OP_nextname:
    case OP_nextvalue:
    case OP_hasnext:
      checkStackBounds(2, 1);
      // The index is on top and must already be int; the object below it may have any type.
      requireOperandType(tInt, 0);
      emit(ins, pc);
      pop(2);
      return push(op == OP_hasnext ? tInt : tAny, false);
    case OP_hasnext2: {
      checkStackBounds(0, 1);
      localAt(ins.first);
      FrameValue& index = localAt(ins.second);
      // Both registers are checked to exist before they are compared. They must differ because one
      // holds the object and the other the int index.
      if (ins.first == ins.second) fail(kHasNextSameRegisters);
      if (index.type != tInt) fail(kIllegalOperandType, typeName(index.type), typeName(tInt));
      emit(ins, pc);
      // The instruction can put another object into this register while it walks the prototype
      // chain, so the type known so far no longer holds.
      s.value(ins.first) = FrameValue{};
      return push(tBoolean, false);
    }
    case OP_pushnull:
    case OP_pushundefined:
    case OP_pushbyte:
    case OP_pushshort:
    case OP_pushtrue:
    case OP_pushfalse:
    case OP_pushnan: {
      checkStackBounds(0, 1);
      // The comparison with OP_pushshort relies on the numbering of the opcodes. It is reached
      // after pushnull and pushundefined have been dealt with, so it separates pushbyte and
      // pushshort from the rest.
      Traits* type = op == OP_pushnull        ? builtin(kBuiltinNull)
                     : op == OP_pushundefined ? builtin(kBuiltinVoid)
                     : op <= OP_pushshort     ? tInt
                     : op == OP_pushnan       ? tNumber
                                              : tBoolean;
      emit(ins, pc, type);
      return push(type, op != OP_pushnull && op != OP_pushundefined);
    }
    case OP_pushstring:
      return pushConstant(m_pool->stringCount, tString);
    case OP_pushint:
      return pushConstant(m_pool->intCount, tInt);
    case OP_pushuint:
      return pushConstant(m_pool->uintCount, tUint);
    case OP_pushdouble:
      return pushConstant(m_pool->doubleCount, tNumber);
    case OP_pushnamespace:
      pushConstant(m_pool->nsCount, builtin(kBuiltinNamespace));
      // pushConstant marks its value as not null, but a namespace entry of the pool can be null,
      // so the flag is corrected from the entry itself.
      stackValue(0).notNull = m_pool->cpoolNs[ins.first] != nullptr;
      return;
    case OP_pop:
      checkStackBounds(1, 0);
      emit(ins, pc);
      return pop(1);
    case OP_dup: {
      checkStackBounds(1, 2);
      const FrameValue top = stackValue(0);
      emit(ins, pc);
      return push(top.type, top.notNull);
    }
    case OP_swap: {
      checkStackBounds(2, 2);
      emit(ins, pc);
      // Swapped after the instruction is written, so the writer sees the original order.
      std::swap(stackValue(0), stackValue(1));
      return;
    }
    case OP_getlocal:
    case OP_getlocal0:
    case OP_getlocal1:
    case OP_getlocal2:
    case OP_getlocal3: {
      checkStackBounds(0, 1);
      // The short forms carry the register in the opcode: getlocal2 minus getlocal0 gives 2. The
      // four opcodes must stay consecutive, and the same holds for setlocal.
      const FrameValue v = localAt(op == OP_getlocal ? ins.first : uint32_t(op - OP_getlocal0));
      emit(ins, pc);
      return push(v.type, v.notNull);
    }
    case OP_setlocal:
    case OP_setlocal0:
    case OP_setlocal1:
    case OP_setlocal2:
    case OP_setlocal3: {
      checkStackBounds(1, 0);
      FrameValue& reg = localAt(op == OP_setlocal ? ins.first : uint32_t(op - OP_setlocal0));
      emit(ins, pc);
      const FrameValue top = stackValue(0);
      // The register takes just the type and the null state of the value.
      reg = FrameValue{top.type, top.notNull};
      return pop(1);
    }
    case OP_inclocal:
    case OP_declocal:
    case OP_inclocal_i:
    case OP_declocal_i:
      localAt(ins.first);
      // The register is converted in place before the instruction is written, to Number for the
      // plain forms and to int for the _i forms.
      coerceSlot(ins.first, op == OP_inclocal || op == OP_declocal ? tNumber : tInt);
      return emit(ins, pc);
    case OP_li8:
    case OP_li16: {
      const uint8_t extension = op == OP_li8 ? OP_sxi8 : OP_sxi16;
      // A load followed directly by the matching sign extension is written as one extending load,
      // so li8 before sxi8 becomes lix8. The test against m_codeEnd keeps the look-ahead inside
      // the code.
      if (ins.next < m_codeEnd && *ins.next == extension) {
        checkStackBounds(1, 1);
        coerceSlot(stackIndex(0), tInt);
        m_writer->emitOp(m_state.get(), pc, op == OP_li8 ? OP_lix8 : OP_lix16, tInt);
        stackValue(0) = FrameValue{tInt, false};
        return;
      }
      return unary(tInt, tInt, false, false);
    }
    case OP_li32:
      return unary(tInt, tInt, false, false);
    case OP_lf32:
    case OP_lf64:
      return unary(tInt, tNumber, false, false);
    case OP_si8:
    case OP_si16:
    case OP_si32:
    case OP_sf32:
    case OP_sf64:
      checkStackBounds(2, 0);
      // A store has the value below and the address on top. The comparison relies on sf32 and sf64
      // being numbered after the integer stores.
      coerceSlot(stackIndex(1), op >= OP_sf32 ? tNumber : tInt);
      coerceSlot(stackIndex(0), tInt);
      emit(ins, pc);
      return pop(2);
    case OP_newfunction:
      checkStackBounds(0, 1);
      return newFunction(ins.first, pc, ins);
    case OP_call:
      // Besides the arguments there are the function and its receiver, so a call with three
      // arguments takes five values. The sum is made in 64 bits so that a huge count cannot wrap.
      checkStackBounds(int64_t(ins.first) + 2, 1);
      emit(ins, pc);
      pop(int32_t(ins.first) + 2);
      return push(tAny, false);
    case OP_construct: {
      checkStackBounds(int64_t(ins.first) + 1, 1);
      Traits* ctor = stackValue(int32_t(ins.first)).type;
      // The result type is known if the constructor's type is a class with instance traits.
      // Otherwise the result is untyped, though still marked as not null.
      Traits* instance = ctor && ctor->itraits ? ctor->itraits : nullptr;
      emit(ins, pc, instance);
      pop(int32_t(ins.first) + 1);
      return push(instance, true);
    }
    case OP_callmethod: {
      checkStackBounds(int64_t(ins.second) + 1, 1);
      // No path accepts this instruction in a method body; a typed receiver and an untyped one
      // merely give different errors. The verifier writes callmethod itself, from
      // bindPropertyCall, after it has bound the call.
      if (ins.first == 0) fail(kDispatchIdZero);
      Traits* receiver = stackValue(int32_t(ins.second)).type;
      if (receiver) fail(kIllegalEarlyBinding, typeName(receiver));
      fail(kCorruptByteCode);
    }
    case OP_callstatic: {
      // The method index is checked against the pool and then against the environment before the
      // stack is looked at.
      if (ins.first >= m_pool->methods.length())
        fail(kMethodIndexBeyondCount, decimal(ins.first), decimal(m_pool->methods.length()));
      if (!m_abcEnv || ins.first >= m_abcEnv->methodCount() || !m_abcEnv->methodAt(ins.first))
        fail(kCorruptByteCode);
      checkStackBounds(int64_t(ins.second) + 1, 1);
      MethodInfo* callee = m_pool->methods[ins.first];
      MethodSignatureRecord* ms = callee->getMethodSignature(m_toplevel);
      // A method without a receiver type has not been bound to a type, so there is nothing to
      // coerce the receiver to.
      if (!ms->receiverType()) fail(kUnboundFunctionCall, methodName(callee), methodName(m_method));
      coerceCallArguments(callee, int32_t(ins.second), false);
      m_writer->emitOpWithTwoOperands(m_state.get(), pc, op, ins.first, ins.second, ms->returnTraits);
      pop(int32_t(ins.second) + 1);
      return push(ms->returnTraits, false);
    }
    case OP_callsuper:
    case OP_callsupervoid: {
      multinameRule(int32_t(ins.second), 1, name, n, true);
      // The receiver is below the arguments and the runtime name parts, and it must fit the base
      // of the declaring class. The method is then looked up in that base.
      Traits* base = superclassOfReceiver(stackIndex(int32_t(ins.second) + n - 1));
      const Binding b = findBinding(base, name);
      Traits* result = nullptr;
      if (bindingKind(b) == kBindMethod) {
        MethodInfo* callee = bindingMethod(base, bindingId(b));
        if (!callee) fail(kCorruptByteCode);
        result = callee->getMethodSignature(m_toplevel)->returnTraits;
      }
      // The writer gets the base type here, not the result type, since the base is where the call
      // starts its lookup. getsuper and setsuper do the same.
      m_writer->emitOpWithTwoOperands(m_state.get(), pc, op, ins.first, ins.second, base);
      pop(int32_t(ins.second) + n);
      push(result, false);
      if (op == OP_callsupervoid) pop(1);
      return;
    }
    case OP_getsuper: {
      multinameRule(0, 1, name, n, true);
      Traits* base = superclassOfReceiver(stackIndex(n - 1));
      m_writer->emitOpWithTwoOperands(m_state.get(), pc, op, ins.first, uint32_t(n), base);
      Traits* result = bindingType(base, findBinding(base, name));
      pop(n);
      return push(result, false);
    }
    case OP_setsuper: {
      multinameRule(1, 0, name, n, true);
      // The value to store is on top, so the receiver is one slot deeper than for getsuper.
      Traits* base = superclassOfReceiver(stackIndex(n));
      m_writer->emitOpWithTwoOperands(m_state.get(), pc, op, ins.first, uint32_t(n) + 1, base);
      return pop(n + 1);
    }
    case OP_callproperty:
    case OP_callproplex:
    case OP_callpropvoid:
      multinameRule(int32_t(ins.second), 1, name, n, true);
      return bindPropertyCall(op, name, n, ins.first, ins.second, pc);
    case OP_constructprop: {
      multinameRule(int32_t(ins.second), 1, name, n, true);
      Traits* receiver = stackValue(int32_t(ins.second) + n - 1).type;
      Traits* classType = bindingType(receiver, findBinding(receiver, name));
      m_writer->emitOpWithTwoOperands(m_state.get(), pc, op, ins.first, ins.second, classType);
      pop(int32_t(ins.second) + n);
      // A property known to hold a class gives its instance type, and the new object is not null.
      // In other cases nothing is known about the result.
      if (classType && classType->itraits) return push(classType->itraits, true);
      return push(tAny, false);
    }
    case OP_constructsuper: {
      checkStackBounds(int64_t(ins.first) + 1, 0);
      Traits* base = superclassOfReceiver(stackIndex(int32_t(ins.first)));
      // A base without an init method has no signature to check, so the arguments are then left as
      // they are.
      if (base->init) coerceCallArguments(base->init, int32_t(ins.first), false);
      m_writer->emitOpWithTwoOperands(m_state.get(), pc, op, 0, ins.first, base);
      return pop(int32_t(ins.first) + 1);
    }
    case OP_returnvoid:
      emit(ins, pc);
      m_blockEnd = true;
      return;
    case OP_returnvalue:
      checkStackBounds(1, 0);
      // The value is converted to the declared return type before the instruction is written.
      coerceSlot(stackIndex(0), m_signature->returnTraits);
      emit(ins, pc);
      pop(1);
      m_blockEnd = true;
      return;
    case OP_sxi1:
    case OP_sxi8:
    case OP_sxi16:
      return unary(tInt, tInt, false, false);
    case OP_applytype:
      checkStackBounds(int64_t(ins.first) + 1, 1);
      emit(ins, pc);
      pop(int32_t(ins.first) + 1);
      return push(tAny, true);
    case OP_newobject:
      checkStackBounds(int64_t(ins.first) * 2, 1);
      // Names and values alternate with the value on top, so the names are at odd depths: for two
      // pairs, 1 and 3. Each name must be a String, while the values may have any type.
      for (uint32_t k = 0; k < ins.first; ++k) requireOperandType(tString, int32_t(2 * k + 1));
      emit(ins, pc, tObject);
      pop(int32_t(ins.first) * 2);
      return push(tObject, true);
    case OP_newarray:
      checkStackBounds(ins.first, 1);
      emit(ins, pc, builtin(kBuiltinArray));
      pop(int32_t(ins.first));
      return push(builtin(kBuiltinArray), true);
    case OP_newactivation: {
      checkStackBounds(0, 1);
      if (!m_method->hasFlag(MethodInfo::NEED_ACTIVATION)) fail(kActivationWithoutFlag);
      // The activation type is resolved here, on use, after the flag has shown that the method has
      // one.
      Traits* activation = m_method->resolveActivationTraits(m_toplevel);
      emit(ins, pc, activation);
      return push(activation, true);
    }
    case OP_newclass:
      checkStackBounds(1, 1);
      return newClass(ins.first, pc, ins);
    case OP_getdescendants:
      multinameRule(0, 1, name, n, false);
      emit(ins, pc);
      pop(n);
      return push(tAny, false);
    case OP_newcatch:
      checkStackBounds(0, 1);
      if (ins.first >= m_handlers.size()) fail(kActivationWithoutFlag);
      emit(ins, pc, m_handlers[ins.first].catchScopeType);
      return push(m_handlers[ins.first].catchScopeType, true);
    case OP_findpropstrict:
    case OP_findproperty: {
      readMultiname(ins.first, name, n);
      // No object is on the stack, so just the runtime name parts are demanded. The lookup also
      // needs at least one scope, captured or pushed, which the next test ensures.
      checkStackBounds(n - 1, 1);
      if (outerScopeCount() + uint32_t(s.scopeDepth) == 0) fail(kFindPropertyWithoutScope);
      return bindNameLookup(op, name, n, ins.first, pc);
    }
    case OP_finddef: {
      readMultiname(ins.first, name, n);
      checkStackBounds(0, 1);
      // finddef accepts just a plain name with one known namespace. Attributes, runtime parts and
      // namespace sets are refused.
      const bool plain =
          !name.isAttribute() && n == 1 && name.name() && !name.isNamespaceSet() && name.namespaceOrNull();
      if (!plain) fail(kIllegalOpcodeNameCombination, decimal(op), name.format(m_core));
      MethodInfo* script = findDefiningScript(name);
      // When no defining script is known the instruction still passes, with Object as the type of
      // the result.
      Traits* global = script && script->declaringTraits() ? script->declaringTraits() : tObject;
      m_writer->emitOpWithOperand(m_state.get(), pc, op, ins.first, global);
      return push(global, true);
    }
    case OP_getlex:
      readMultiname(ins.first, name, n);
      checkStackBounds(0, 1);
      if (outerScopeCount() + uint32_t(s.scopeDepth) == 0) fail(kFindPropertyWithoutScope);
      if (n > 1) fail(kIllegalOpcodeNameCombination, decimal(op), name.format(m_core));
      // getlex is split into its two halves: the lookup pushes the object that holds the name, and
      // the read replaces it with the property. Runtime parts were refused above, so the read
      // takes just that one operand.
      bindNameLookup(OP_findpropstrict, name, n, ins.first, pc);
      return bindPropertyRead(name, 1, ins.first, pc);
    case OP_setproperty:
    case OP_initproperty:
      multinameRule(1, 0, name, n, false);
      return bindPropertyWrite(op, name, n, ins.first, pc);
    case OP_getproperty:
      multinameRule(0, 1, name, n, false);
      return bindPropertyRead(name, n, ins.first, pc);
    case OP_deleteproperty:
      multinameRule(0, 1, name, n, false);
      emit(ins, pc, tBoolean);
      pop(n);
      return push(tBoolean, false);
    case OP_getglobalscope:
      checkStackBounds(0, 1);
      emit(ins, pc);
      return pushGlobalScope();
    case OP_getscopeobject: {
      checkStackBounds(0, 1);
      if (ins.first >= uint32_t(s.scopeDepth)) fail(kScopeObjectIndexOutOfBounds, decimal(ins.first));
      const FrameValue scope = s.value(m_localCount + ins.first);
      emit(ins, pc, scope.type);
      return push(scope.type, scope.notNull);
    }
    case OP_getouterscope: {
      checkStackBounds(0, 1);
      const uint32_t outer = outerScopeCount();
      // A method with no captured scopes and an index past the captured ones raise different
      // errors.
      if (outer < 1) fail(kScopeObjectIndexOutOfBounds, decimal(0));
      if (ins.first >= outer) fail(kCorruptByteCode);
      Traits* type = m_method->declaringScope()->typeAt(ins.first);
      emit(ins, pc, type);
      return push(type, true);
    }
    case OP_getslot: {
      checkStackBounds(1, 1);
      Traits* declared = nullptr;
      checkSlotAccess(stackValue(0).type, ins.first, &declared);
      emit(ins, pc, declared);
      stackValue(0) = FrameValue{declared, false};
      return;
    }
    case OP_setslot: {
      checkStackBounds(2, 0);
      Traits* declared = nullptr;
      checkSlotAccess(stackValue(1).type, ins.first, &declared);
      coerceSlot(stackIndex(0), declared);
      emit(ins, pc, declared);
      return pop(2);
    }
    case OP_getglobalslot: {
      checkStackBounds(0, 1);
      // The global object is pushed for the time being, so that its type can be checked like the
      // object of a getslot. The slot's value then takes its place.
      pushGlobalScope();
      Traits* declared = nullptr;
      checkSlotAccess(stackValue(0).type, ins.first, &declared);
      emit(ins, pc, declared);
      stackValue(0) = FrameValue{declared, false};
      return;
    }
    case OP_setglobalslot: {
      checkStackBounds(1, 0);
      const ScopeTypeChain* outer = m_method->declaringScope();
      if (s.scopeDepth == 0 && outerScopeCount() == 0) fail(kGlobalSlotWithoutGlobalScope);
      // The same choice of global as in pushGlobalScope, but without a push, because the value to
      // store is on top of the stack.
      Traits* global = outerScopeCount() ? outer->typeAt(0) : s.value(m_localCount).type;
      Traits* declared = nullptr;
      checkSlotAccess(global, ins.first, &declared);
      coerceSlot(stackIndex(0), declared);
      emit(ins, pc, declared);
      return pop(1);
    }
    case OP_convert_s:
    case OP_esc_xelem:
    case OP_esc_xattr:
    case OP_typeof:
      // These four give a String that is not null whatever the operand was.
      return unary(nullptr, tString, false, true);
    case OP_convert_i:
    case OP_coerce_i:
      // The conversions request no coercion beforehand, because the instruction itself converts.
      // They carry the operand's null state over.
      return unary(nullptr, tInt, true, false);
    case OP_convert_u:
    case OP_coerce_u:
      return unary(nullptr, tUint, true, false);
    case OP_convert_d:
    case OP_coerce_d:
      return unary(nullptr, tNumber, true, false);
    case OP_convert_b:
    case OP_coerce_b:
      return unary(nullptr, tBoolean, true, false);
    case OP_coerce_s:
      return unary(nullptr, tString, true, false);
    case OP_coerce_o:
      return unary(nullptr, tObject, true, false);
    case OP_coerce_a:
      return unary(nullptr, tAny, true, false);
    case OP_convert_o:
    case OP_checkfilter:
      checkStackBounds(1, 1);
      return emit(ins, pc);
    case OP_coerce: {
      Traits* type = resolveTypeOperand(ins.first);
      return unary(nullptr, type, true, false);
    }
    case OP_astype: {
      Traits* type = resolveTypeOperand(ins.first);
      checkStackBounds(1, 1);
      FrameValue& v = stackValue(0);
      // If the value already has the type in the same machine form, the test cannot change it, so
      // no instruction is written and the frame stays as it is.
      if (isAssignable(v.type, type) && machineCompatible(v.type, type)) return;
      emit(ins, pc, type);
      // A failed astype yields null, which a machine type such as int cannot hold, so the result
      // is then typed as Object.
      v = FrameValue{isMachineType(type) ? tObject : type, false};
      return;
    }
    case OP_astypelate: {
      checkStackBounds(2, 1);
      // The class is on top and the value below it. Its instance type, where known, is the result
      // type, with the same step to Object for machine types.
      Traits* classType = stackValue(0).type;
      Traits* result = classType && classType->itraits ? classType->itraits : nullptr;
      if (result && isMachineType(result)) result = tObject;
      emit(ins, pc, result);
      pop(2);
      return push(result, false);
    }
    case OP_istype:
      // Called for its error alone: an unknown type is refused, and the type itself does not
      // affect the Boolean result.
      resolveTypeOperand(ins.first);
      return unary(nullptr, tBoolean, false, false);
    case OP_equals:
    case OP_strictequals:
    case OP_instanceof:
    case OP_istypelate:
    case OP_in:
      return binary(nullptr, tBoolean, false);
    case OP_lessthan:
    case OP_lessequals:
    case OP_greaterthan:
    case OP_greaterequals: {
      checkStackBounds(2, 1);
      const FrameValue lhs = stackValue(1), rhs = stackValue(0);
      // If one side is numeric and the other has a known type that is not, the other is converted
      // to Number. An int compared with a String converts the String, while an int compared with
      // an untyped value leaves both alone.
      if (isNumeric(lhs.type) && rhs.type && !isNumeric(rhs.type)) coerceSlot(stackIndex(0), tNumber);
      if (isNumeric(rhs.type) && lhs.type && !isNumeric(lhs.type)) coerceSlot(stackIndex(1), tNumber);
      emit(ins, pc, tBoolean);
      pop(2);
      return push(tBoolean, false);
    }
    case OP_not:
      return unary(tBoolean, tBoolean, false, false);
    case OP_negate:
    case OP_increment:
    case OP_decrement:
      return unary(tNumber, tNumber, true, false);
    case OP_increment_i:
    case OP_decrement_i:
    case OP_negate_i:
    case OP_bitnot:
      return unary(tInt, tInt, true, false);
    case OP_add: {
      checkStackBounds(2, 1);
      const FrameValue lhs = stackValue(1), rhs = stackValue(0);
      // A String on either side decides the result just when it cannot be null. A String that may
      // be null falls through to the Object case below.
      if ((lhs.type == tString && lhs.notNull) || (rhs.type == tString && rhs.notNull)) {
        emit(ins, pc, tString);
        pop(2);
        return push(tString, true);
      }
      // Two numeric operands give Number even if both are int, as the sum may not fit an int.
      if (isNumeric(lhs.type) && isNumeric(rhs.type)) {
        emit(ins, pc, tNumber);
        pop(2);
        return push(tNumber, false);
      }
      emit(ins, pc, tObject);
      pop(2);
      return push(tObject, true);
    }
    case OP_subtract:
    case OP_multiply:
    case OP_divide:
    case OP_modulo:
      return binary(tNumber, tNumber, false);
    case OP_lshift:
    case OP_rshift:
    case OP_bitand:
    case OP_bitor:
    case OP_bitxor:
    case OP_add_i:
    case OP_subtract_i:
    case OP_multiply_i:
      return binary(tInt, tInt, false);
    case OP_urshift:
      // The operands are taken as int, but an unsigned shift yields uint.
      return binary(tInt, tUint, false);
    case OP_abs_jump:
      // Every body of this system lies inside its pool's block, where the
      // instruction is never allowed.
      fail(kIllegalOpcodeInMethod, methodName(m_method), decimal(op), decimal(pc - m_codeStart));
    default:
      break;
  }
  if (isConditionalBranch(op)) {
    // These branches compare two values of any type, so no coercion is made. The values are popped
    // before the merge, and the next instruction is still reached when the branch is not taken.
    checkStackBounds(2, 0);
    emit(ins, pc);
    pop(2);
    return mergeIntoTarget(next + ins.offset);
  }
  // 0x01, lix8, lix16, findpropglobalstrict, findpropglobal, 0xF2 and
  // timestamp have operands but no rule: they pass unchecked.
}

}  // namespace velmora
