// The verifier's pass over a method body: set-up, the walk over the
// instructions with its branch targets and exception edges, the merge of
// frames, the handler table, the failure path with its verbose re-run and
// the trace. The per-opcode rules are in VerifierRules.cpp.
#include "vm/abc/verifier/MethodVerifier.h"

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/verifier/CodeWriter.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorFormat.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Exception tables with more entries than this are refused before any
// memory is taken for them.
constexpr uint32_t kMaxHandlerCount = 214748365;

// The pool's verbose bit that traces verification.
constexpr uint32_t kVerboseVerify = 4;

// A frame of more values than this (each field of the body header is a u30)
// is refused as corrupt rather than allocated.
constexpr uint64_t kMaxFrameSize = 1u << 20;

}  // namespace

MethodVerifier::MethodVerifier(MethodInfo* method, Toplevel* toplevel, AbcEnv* abcEnv, bool secondTry)
    : m_core(method->pool()->core),
      m_pool(method->pool()),
      m_toplevel(toplevel),
      m_abcEnv(abcEnv),
      m_method(method),
      m_signature(nullptr),
      m_secondTry(secondTry) {
  // The re-run in fail is skipped for a null body, so this raises directly and never builds a
  // second verifier for the same bodiless method.
  if (!method->body()) fail(kMethodNotImplemented, formatMethodName(m_core, method));
  // Without a declaring type there is nothing to verify against yet; the
  // error says so on every try, so no verbose run precedes it.
  if (!method->declaringTraits())
    throwVmError(m_core, toplevel, ErrorClass::kVerifyError, kMethodNotYetReferenced);
  m_signature = method->getMethodSignature(toplevel);
  m_verbose = m_pool->verbose & kVerboseVerify;
  m_localCount = uint32_t(m_signature->localCount);
  m_maxScope = uint32_t(m_signature->scopeDepth);
  m_maxStack = uint32_t(m_signature->maxStack);
  // The sum is taken in 64 bits: three 32-bit counts could wrap to a small number, and the frame
  // array would then be shorter than the indexes used on it.
  if (uint64_t(m_localCount) + m_maxScope + m_maxStack > kMaxFrameSize)
    throwVmError(m_core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
  m_stackBase = m_localCount + m_maxScope;
  m_frameSize = m_stackBase + m_maxStack;
  const uint8_t* p = method->body();
  const uint8_t* blockEnd = m_pool->bytes() + m_pool->length();
  uint32_t field = 0;
  // Five variable-length numbers open the body. Each pass overwrites field, so the first four are
  // only stepped over (the limits came from the signature) and the fifth, the code length,
  // remains.
  for (int i = 0; i < 5; ++i) {
    if (!readU32vChecked(p, blockEnd, field))
      throwVmError(m_core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
  }
  m_codeLength = field;
  m_codeStart = p;
  // Compared with the bytes left rather than by forming p + m_codeLength first, which could point
  // outside the block.
  if (m_codeLength > uint32_t(blockEnd - p))
    throwVmError(m_core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
  m_codeEnd = p + m_codeLength;
}

// The map does not free its values, so the states still in it are deleted here: targets never
// entered and those enterTarget kept for backward branches. Forward targets were deleted and taken
// out on entry.
MethodVerifier::~MethodVerifier() {
  if (!m_states) return;
  for (uint32_t i = 0; i < m_states->size(); ++i) delete m_states->valueAt(i);
}

// ---- failure ----

void MethodVerifier::fail(int32_t id, String* arg1, String* arg2, String* arg3) {
  // A quiet pass re-runs verbosely first, so the console shows the trace
  // that leads to the failure; that run raises the same error.
  if (!m_verbose && !m_secondTry && m_method->body()) {
    // Recursion ends after one level: secondTry covers a failure in the constructor, and
    // m_verbose, set before run, covers the pass itself, where run clears m_secondTry again. The
    // bare writer keeps the re-run from sending anything to the caller's writer.
    MethodVerifier traced(m_method, m_toplevel, m_abcEnv, true);
    traced.m_verbose = true;
    CodeWriter bare;
    traced.run(&bare);
  }
  throwVmError(m_core, m_toplevel, ErrorClass::kVerifyError, id, arg1, arg2, arg3);
}

// ---- types ----

Traits* MethodVerifier::builtin(uint32_t code) const { return m_core->builtinTraits().traits[code]; }

// True only for the built-in traits themselves: the code selects the candidate and the pointer
// comparison confirms it. The untyped null is not a machine type here, so callers test for it
// separately.
bool MethodVerifier::isMachineType(const Traits* t) const {
  if (!t) return false;
  switch (t->builtinType) {
    case kBuiltinObject:
    case kBuiltinVoid:
    case kBuiltinInt:
    case kBuiltinUint:
    case kBuiltinBoolean:
    case kBuiltinNumber:
      return t == builtin(t->builtinType);
    default:
      return false;
  }
}

bool MethodVerifier::isNumeric(const Traits* t) const {
  return t && (t == builtin(kBuiltinInt) || t == builtin(kBuiltinUint) || t == builtin(kBuiltinNumber));
}

// Tells whether two types can share one representation without a conversion. Untyped, Object and
// void form one group, and all types that are not machine types form another; int, uint, Number
// and Boolean each match only themselves. So int with Number is false, and so is a class with
// Object, although the class derives from it.
bool MethodVerifier::machineCompatible(const Traits* a, const Traits* b) const {
  if (a == b) return true;
  auto untypedKind = [&](const Traits* t) {
    return !t || t == builtin(kBuiltinObject) || t == builtin(kBuiltinVoid);
  };
  if (untypedKind(a) && untypedKind(b)) return true;
  return a && b && !isMachineType(a) && !isMachineType(b);
}

// Follows the base chain only. Anything fits an untyped target, but an untyped source fits no
// typed one, because the loop has nothing to walk.
bool MethodVerifier::isAssignable(const Traits* from, const Traits* to) {
  if (!to || from == to) return true;
  for (const Traits* t = from; t; t = t->base) {
    if (t == to) return true;
  }
  return false;
}

String* MethodVerifier::typeName(Traits* t) const { return m_core->formatTraitsName(t); }

// Values outside the int range, such as 4294967295, go through a double so that they are not
// printed as negative numbers.
String* MethodVerifier::decimal(int64_t value) const {
  if (value >= INT32_MIN && value <= INT32_MAX) return m_core->intToString(int32_t(value));
  return m_core->formatAtom(m_core->doubleToAtom(double(value)));
}

String* MethodVerifier::methodName(MethodInfo* method) const { return formatMethodName(m_core, method); }

// Finds the type a register or stack value has after two paths meet. Incompatible types raise an
// error; the null type gives way to any type that is not a machine type; otherwise the nearest
// type on b's base chain that is also on a's is taken. Two subclasses of one class thus merge to
// that class.
Traits* MethodVerifier::commonBaseType(Traits* a, Traits* b) {
  // After the swap a is null only if both are, so an untyped side always ends up in b, where the
  // search loop does nothing and leaves the result untyped.
  if (!a) std::swap(a, b);
  if (!machineCompatible(a, b)) fail(kIrreconcilableTypes, typeName(a), typeName(b));
  Traits* nullType = builtin(kBuiltinNull);
  if (a && a == nullType && b && !isMachineType(b)) return b;
  if (b && b == nullType && a && !isMachineType(a)) return a;
  Traits* result = nullptr;
  for (Traits* t = b; t && !result; t = t->base) {
    for (Traits* u = a; u; u = u->base) {
      if (u == t) {
        result = t;
        break;
      }
    }
  }
  // The shared base can be a machine type even when neither input is one. Two classes that meet
  // only at Object pass the first check and are refused here.
  if (!machineCompatible(a, result) || !machineCompatible(b, result))
    fail(kIrreconcilableTypes, typeName(a), typeName(b));
  return result;
}

// ---- frame operations ----

int32_t MethodVerifier::checkStackBounds(int64_t popCount, int64_t pushCount) {
  // Only computes the new depth; m_state is unchanged. With a depth of 2 and a maximum of 3,
  // popping 1 and pushing 2 gives 3 and passes, while popping 3 underflows. The 64-bit arithmetic
  // keeps large operand counts from wrapping.
  const int64_t depth = m_state->stackDepth;
  if (depth < popCount) fail(kStackUnderflow);
  if (depth - popCount + pushCount > int64_t(m_maxStack)) fail(kStackOverflow);
  return int32_t(depth - popCount + pushCount);
}

FrameValue& MethodVerifier::localAt(uint32_t reg) {
  // The unsigned comparison also refuses a negative register number that was converted on the way
  // in.
  if (reg >= m_localCount) fail(kInvalidRegister, decimal(reg));
  return m_state->value(reg);
}

void MethodVerifier::checkPoolIndex(uint32_t index, PoolKind kind) {
  const uint32_t count = kind == kStringIndex ? m_pool->stringCount : m_pool->multinameOffsets.length();
  // Entry 0 is refused as well, so an operand for which 0 has a meaning must be tested before this
  // call, as readHandlerTable does with the name index.
  if (index == 0 || index >= count) fail(kPoolIndexOutOfRange, decimal(index), decimal(count));
}

void MethodVerifier::requireOperandType(Traits* type, int32_t n) {
  Traits* actual = stackValue(n).type;
  if (actual != type) fail(kIllegalOperandType, typeName(actual), typeName(type));
}

// Makes no bounds check. Room must have been proved with checkStackBounds, or the write lands past
// the end of the frame array.
void MethodVerifier::push(Traits* type, bool notNull) {
  FrameValue& v = m_state->value(m_stackBase + uint32_t(m_state->stackDepth++));
  v = FrameValue{type, notNull, false, false};
}

void MethodVerifier::coerceSlot(uint32_t index, Traits* type) {
  FrameValue& v = m_state->value(index);
  // The coercion is emitted before the slot's type is replaced, so the writer still finds the old
  // type in the state.
  if (v.type != type && (!isAssignable(v.type, type) || !machineCompatible(v.type, type)))
    m_writer->emitCoercion(m_state.get(), index, type);
  v.type = type;
}

// Creates a state for any offset asked for, even one where no instruction starts. Such a state is
// never entered, and the comparison of the two target counters at the end of run then rejects the
// method.
FrameState* MethodVerifier::frameStateAt(int64_t offset) {
  if (!m_states) m_states = std::make_unique<FrameStateMap>();
  const int32_t i = m_states->find(offset);
  if (i >= 0) return m_states->valueAt(uint32_t(i));
  auto* state = new FrameState(m_frameSize, uint32_t(offset));
  m_states->put(offset, state);
  ++m_targetsCreated;
  return state;
}

// Joins the current frame into the target's. The first edge to arrive copies the whole frame;
// later ones must agree in both depths and are merged value by value. The current frame is only
// read.
void MethodVerifier::mergeIntoTarget(int64_t targetOffset) {
  FrameState* target = frameStateAt(targetOffset);
  FrameState& current = *m_state;
  if (!target->initialized) {
    target->copyFrom(current);
    target->initialized = true;
    // A later backward edge may bring a value that can be null, and by then the code at the target
    // has been checked. Dropping the not-null facts up front means that code never relied on them.
    if (target->targetOfBackwardBranch) {
      for (uint32_t i = 0; i < m_frameSize; ++i) target->value(i).notNull = false;
    }
    return;
  }
  if (current.stackDepth != target->stackDepth)
    fail(kStackDepthUnbalanced, decimal(current.stackDepth), decimal(target->stackDepth));
  if (current.scopeDepth != target->scopeDepth)
    fail(kScopeDepthUnbalanced, decimal(current.scopeDepth), decimal(target->scopeDepth));
  // An edge to the current offset counts as backward too. On fall-through, enterTarget calls this
  // while m_state still has an earlier instruction's offset, so that edge is treated as forward.
  const bool backward = targetOffset <= int64_t(current.offset);
  auto mergeValue = [&](uint32_t i) {
    FrameValue& tv = target->value(i);
    const FrameValue& cv = current.value(i);
    // A register that markKills cleared in the target stays untyped, whatever types later edges
    // carry.
    if (tv.killed || cv.killed) return;
    if (tv.isWith != cv.isWith) fail(kIrreconcilableTypes, typeName(tv.type), typeName(cv.type));
    Traits* merged = tv.type == cv.type ? tv.type : commonBaseType(tv.type, cv.type);
    const bool notNull = tv.notNull && cv.notNull;
    // Code after a backward target was checked with the types recorded there, so such an edge may
    // not change them. If the target holds a base class and the edge brings a subclass, the merge
    // is the base and passes; the other way round it fails.
    if (backward && (merged != tv.type || (!isNumeric(merged) && notNull != tv.notNull)))
      fail(kIrreconcilableTypes, typeName(tv.type), typeName(merged));
    tv.type = merged;
    tv.notNull = notNull;
    tv.isWith = cv.isWith;
  };
  // Registers and live scope entries are adjacent, but unused scope slots separate them from the
  // stack. With 3 registers, a scope maximum of 4 and a scope depth of 2, slots 0 to 4 are merged
  // here and the stack starts at 7.
  for (uint32_t i = 0; i < m_localCount + uint32_t(current.scopeDepth); ++i) mergeValue(i);
  for (uint32_t i = 0; i < uint32_t(current.stackDepth); ++i) mergeValue(m_stackBase + i);
}

// ---- the handler table ----

void MethodVerifier::readHandlerTable() {
  // The table directly follows the code, so its reads are bounded by the end of the pool's block
  // and not by m_codeEnd.
  const uint8_t* p = m_codeEnd;
  const uint8_t* end = m_pool->bytes() + m_pool->length();
  auto read = [&] {
    uint32_t v = 0;
    if (!readU32vChecked(p, end, v)) fail(kCorruptByteCode);
    return v;
  };
  m_handlers.clear();
  const uint32_t count = read();
  if (count == 0) return;
  if (count > kMaxHandlerCount) fail(kInvalidHandlerRange);
  for (uint32_t i = 0; i < count; ++i) {
    ExceptionHandler h{};
    h.from = read();
    h.to = read();
    h.target = read();
    const uint32_t typeIndex = read();
    // Every block here is of version 46.16, whose entries carry var_name.
    const uint32_t nameIndex = read();
    // Type index 0 means the handler catches anything, which a null catchType stands for from here
    // on.
    h.catchType = typeIndex ? resolveTypeOperand(typeIndex) : nullptr;
    h.catchScopeType = builtin(kBuiltinObject);
    Multiname varName;
    if (nameIndex) {
      checkPoolIndex(nameIndex, kMultinameIndex);
      m_pool->parseMultiname(nameIndex, varName);
      const uint8_t* typePos = typeIndex ? m_pool->multinamePosition(typeIndex) : nullptr;
      Namespace* ns = varName.isNamespaceSet() ? nullptr : varName.namespaceOrNull();
      h.catchScopeType = Traits::newCatchScopeTraits(m_toplevel, m_pool, typePos, varName.name(), ns);
    }
    // Printed before the range check below, so the trace also shows the entry that gets refused.
    if (m_verbose) {
      PrintWriter& out = m_core->console();
      out.writeCString("            exception[").writeInt(int32_t(i)).writeCString("] from=");
      out.writeInt(int32_t(h.from)).writeCString(" to=").writeInt(int32_t(h.to));
      out.writeCString(" target=").writeInt(int32_t(h.target)).writeCString(" type=");
      out.writeString(typeName(h.catchType)).writeCString(" name=");
      if (nameIndex) {
        out.writeString(varName.format(m_core));
      } else {
        out.writeCString("(none)");
      }
      out.writeChar('\n');
    }
    // Offsets must run from <= to <= target, so a handler never lies before its try range. A
    // target equal to the code length gets through here, but no instruction starts there, and the
    // target count at the end of run rejects it.
    if (h.from > h.to || h.to > h.target || h.target > m_codeLength) fail(kInvalidHandlerRange);
    // The flag makes the first merge drop the not-null facts and makes enterTarget keep the state
    // in the map after entry. Creating the state here also means that the walk has to meet an
    // instruction at this offset.
    frameStateAt(h.target)->targetOfBackwardBranch = true;
    m_handlers.push_back(h);
  }
}

// Decodes the try range separately, ahead of the main walk, and marks each register that a kill
// clears as untyped in the handler's frame. The exception may come before or after the kill, so no
// type can be promised there.
void MethodVerifier::markKills(const ExceptionHandler& h) {
  FrameState* target = frameStateAt(h.target);
  const uint8_t* pc = m_codeStart + h.from;
  const uint8_t* to = m_codeStart + h.to;
  Instruction ins;
  while (pc < to && decodeInstruction(pc, m_codeEnd, ins)) {
    if (ins.opcode == OP_kill) {
      if (ins.first >= m_localCount) fail(kInvalidRegister, decimal(ins.first));
      target->value(ins.first) = FrameValue{nullptr, false, false, true};
    }
    pc = ins.next;
  }
}

// Merges the frame as it is before the instruction takes effect into each handler covering it.
// Both ends of the range count: with from 4 and to 9, an instruction at 9 is still covered.
void MethodVerifier::takeCatchEdges(const Instruction& ins, uint32_t offset) {
  for (const ExceptionHandler& h : m_handlers) {
    if (offset < h.from || offset > h.to) continue;
    m_state->insideTry = true;
    // The edge at the start of the range is taken even if that instruction cannot throw, so the
    // handler gets a frame although nothing in the range may throw.
    if (opcodeInfo[ins.opcode].canThrow || offset == h.from) {
      // The catch edge: scopes gone, the thrown value alone on the stack.
      if (m_maxStack < 1) fail(kStackOverflow);
      // The current frame is borrowed to describe the handler's entry and then put back. The
      // lowest stack slot is saved along with the depths because the untyped thrown value
      // overwrites it.
      const int32_t stackDepth = m_state->stackDepth, scopeDepth = m_state->scopeDepth;
      const FrameValue lowest = m_state->value(m_stackBase);
      m_state->scopeDepth = 0;
      m_state->stackDepth = 1;
      m_state->value(m_stackBase) = FrameValue{};
      mergeIntoTarget(h.target);
      m_state->stackDepth = stackDepth;
      m_state->scopeDepth = scopeDepth;
      m_state->value(m_stackBase) = lowest;
    }
    // Must follow the merge above: the first merge copies the entire frame into the target and
    // would erase the killed marks.
    if (offset == h.from) markKills(h);
  }
}

// ---- the pass ----

void MethodVerifier::enterTarget(int32_t index) {
  // The index stays valid through the merge below, since frameStateAt finds the existing entry and
  // inserts nothing.
  FrameState* target = m_states->valueAt(uint32_t(index));
  // Falling through is one more edge into the target. After a block end there is none, so the
  // recorded frame is used alone; if no edge has reached the target yet, the current frame is
  // still merged to give it a starting state.
  if (!(m_blockEnd && target->initialized)) mergeIntoTarget(target->offset);
  if (m_verbose) m_core->console().writeChar('B').writeInt(int32_t(target->offset)).writeCString(":\n");
  m_state->copyFrom(*target);
  // The marks belong to the handler's recorded state. Left in the working frame, they would make
  // mergeIntoTarget skip these registers on every later edge.
  for (uint32_t i = 0; i < m_frameSize; ++i) m_state->value(i).killed = false;
  m_state->offset = target->offset;
  m_writer->beginBlock(m_state.get());
  m_state->targetOfBackwardBranch = false;
  m_blockEnd = false;
  ++m_targetsEntered;
  // No later instruction can branch forward to a position already passed.
  if (!target->targetOfBackwardBranch) delete m_states->removeAt(index);
}

void MethodVerifier::checkOperandLimits(const Instruction& ins) {
  if (ins.opcode == OP_pushshort) return;
  // Branches, lookupswitch and pushbyte carry a signed first operand; a short backward jump, read
  // as unsigned, would exceed the limit.
  const bool firstIsU30 = ins.opcode != OP_abs_jump &&
                          !(ins.opcode >= OP_ifnlt && ins.opcode <= OP_lookupswitch) &&
                          ins.opcode != OP_pushbyte;
  if ((firstIsU30 && ins.first >= kU30Limit) || ins.second >= kU30Limit) fail(kCorruptByteCode);
}

void MethodVerifier::run(CodeWriter* given) {
  PseudoFrame sampled(m_core, "[verify]");
  PrintWriter& out = m_core->console();
  if (m_verbose) out.writeCString("verify ").writeString(m_method->getMethodName()).writeChar('\n');
  // From here on m_verbose alone decides whether fail starts a traced re-run.
  m_secondTry = false;
  const int32_t paramCount = m_signature->paramCount;
  // Register 0 holds the receiver and the parameters follow, so 2 parameters need at least 3
  // registers.
  if (int64_t(m_localCount) < int64_t(paramCount) + 1)
    throwVmError(m_core, m_toplevel, ErrorClass::kVerifyError, kCorruptByteCode);

  VerifyallWriter verifyall(given, m_method, m_core);
  m_writer = m_core->verifyAll() ? &verifyall : given;
  m_states.reset();
  m_targetsCreated = m_targetsEntered = 0;
  m_state = std::make_unique<FrameState>(m_frameSize, 0);

  // The rest or arguments array goes in the register after the last parameter: number 3 for 2
  // parameters. localAt raises if the method has no such register.
  const uint32_t extra = uint32_t(paramCount) + 1;
  if (m_method->hasFlag(MethodInfo::NEED_REST)) {
    localAt(extra) = FrameValue{builtin(kBuiltinArray), true};
    if (m_verbose && m_method->hasFlag(MethodInfo::NEED_ARGUMENTS))
      out.writeCString("WARNING, NEED_REST overrides NEED_ARGUMENTS when both are set\n");
  } else if (m_method->hasFlag(MethodInfo::NEED_ARGUMENTS)) {
    localAt(extra) = FrameValue{builtin(kBuiltinArray), true};
  } else {
    localAt(uint32_t(paramCount));
  }
  // Only the receiver in register 0 starts as not null; a parameter may be passed null.
  for (int32_t i = 0; i <= paramCount; ++i)
    m_state->value(uint32_t(i)) = {m_signature->paramTraits(i), i == 0};

  Traits* declaring = m_method->declaringTraits();
  if (declaring->init != m_method && !m_method->declaringScope())
    fail(kVerifyWithUnknownScope, methodName(m_method));

  m_state->scopeDepth = 0;
  // Runs before the walk so that every handler target is already in the map when its offset is
  // reached.
  readHandlerTable();
  m_blockEnd = false;
  m_writer->beginMethod(m_state.get(), m_codeStart);

  const uint8_t* pc = m_codeStart;
  while (pc < m_codeEnd) {
    const uint32_t offset = uint32_t(pc - m_codeStart);
    m_core->samplePoint();
    m_writer->atPosition(m_state.get(), pc);
    const uint8_t opcode = *pc;
    // A negative operand count in the table marks an opcode that is not allowed. This is tested on
    // the raw byte, before anything is decoded.
    if (opcodeInfo[opcode].operandCount < 0)
      fail(kIllegalOpcodeInMethod, methodName(m_method), decimal(opcode), decimal(offset));
    // Marked before the lookup below, so a label is always entered as a target and its state is
    // kept. A backward branch to a place with no kept state creates a new one that is never
    // entered, and the method fails at the end.
    if (opcode == OP_label) frameStateAt(offset)->targetOfBackwardBranch = true;
    const int32_t targetIndex = m_states ? m_states->find(offset) : -1;
    const bool branchTarget = targetIndex >= 0;
    if (branchTarget) enterTarget(targetIndex);
    m_state->offset = offset;

    Instruction ins;
    // A truncated instruction is reported only after the catch edges and the caught value are
    // dealt with, so an error raised there comes first.
    const bool whole = decodeInstruction(pc, m_codeEnd, ins);
    takeCatchEdges(ins, offset);
    // The catch edge delivered an untyped value; at the handler's first instruction it takes the
    // declared catch type. A typed catch needs a coercion for that, while a null catchType fits
    // without one.
    for (const ExceptionHandler& h : m_handlers) {
      if (h.target != offset || m_state->stackDepth < 1) continue;
      const uint32_t top = stackIndex(0);
      FrameValue& caught = m_state->value(top);
      if (!isAssignable(caught.type, h.catchType) || !machineCompatible(caught.type, h.catchType))
        m_writer->emitCoercion(m_state.get(), top, h.catchType);
      caught.type = h.catchType;
    }
    if (!whole) fail(kInstructionPastCodeEnd);
    checkOperandLimits(ins);
    if (m_verbose) printState(pc, branchTarget);
    // While m_blockEnd is set the code cannot be reached by falling through. It is still decoded
    // and its operand limits checked, but the opcode rules wait until enterTarget clears the flag.
    if (!m_blockEnd) checkInstruction(ins, pc);
    m_writer->opcodeChecked(m_state.get(), pc, opcode);
    pc = ins.next;
  }
  if (!m_blockEnd) fail(kCodeFallsOffMethodEnd);
  // Each target created must have been entered once. A branch into the middle of an instruction or
  // outside the code leaves the created count higher.
  if (m_targetsCreated && m_targetsEntered != m_targetsCreated) fail(kBranchTargetInvalid);
  m_writer->endMethod(m_state.get());
}

// ---- the trace ----

void MethodVerifier::printValue(const FrameValue& v) {
  PrintWriter& out = m_core->console();
  out.writeString(typeName(v.type));
  // Untyped, numeric, Boolean and null values are printed without a question mark; for other types
  // it means the value may be null.
  const bool neverNull =
      !v.type || isNumeric(v.type) || v.type == builtin(kBuiltinBoolean) || v.type == builtin(kBuiltinNull);
  if (!v.notNull && !neverNull) out.writeChar('?');
  m_writer->printOperand(out, v);
}

void MethodVerifier::printState(const uint8_t* pc, bool branchTarget) {
  PrintWriter& out = m_core->console();
  out.writeCString("                        stack:");
  for (int32_t i = 0; i < m_state->stackDepth; ++i) {
    out.writeChar(' ');
    printValue(m_state->value(m_stackBase + uint32_t(i)));
  }
  out.writeCString("\n                        scope: ");
  if (const ScopeTypeChain* outer = m_method->declaringScope(); outer && outer->size > 0) {
    out.writeChar('[');
    for (uint32_t i = 0; i < outer->size; ++i) {
      if (i) out.writeChar(' ');
      printValue(FrameValue{outer->typeAt(i), true, outer->isWithAt(i), false});
    }
    out.writeCString("] ");
  }
  // All scope slots up to the maximum are shown, the unused ones as a tilde: a maximum of 3 with a
  // depth of 1 prints one type and two tildes.
  for (uint32_t i = 0; i < m_maxScope; ++i) {
    if (int32_t(i) < m_state->scopeDepth) {
      printValue(m_state->value(m_localCount + i));
    } else {
      out.writeChar('~');
    }
    out.writeChar(' ');
  }
  out.writeCString("\n                         locals: ");
  for (uint32_t i = 0; i < m_localCount; ++i) {
    printValue(m_state->value(i));
    out.writeChar(' ');
  }
  // A leading minus marks an instruction that is a branch target.
  out.writeCString(branchTarget ? "\n- " : "\n  ");
  const uint32_t offset = uint32_t(pc - m_codeStart);
  out.writeInt(int32_t(offset)).writeChar(':');
  formatInstruction(m_core, out, pc, m_codeEnd, offset, m_pool);
  out.writeChar('\n');
}

}  // namespace velmora
