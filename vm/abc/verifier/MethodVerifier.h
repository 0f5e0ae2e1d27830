// MethodVerifier: checks the byte code of one method body in one linear
// pass before the method may be entered: every instruction is legal, every
// operand names an existing constant, register, slot, method or class, the
// operand and scope stacks and the registers never overflow or underflow,
// every branch lands on an instruction with a consistent frame, and the
// exception handlers are well formed. Along the way it computes the type of
// every register and stack value and tells a CodeWriter pipeline what it
// proved. A failure raises a VerifyError, after a second, verbose pass over
// the same method has printed the trace that leads to it.
//
// Invariants: every read of the body stays inside the code (or, for the
// exception table, inside the pool's block); the current state and every
// target state are owned by the verifier and freed by its destructor, also
// when the pass raised.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vm/abc/verifier/FrameState.h"
#include "vm/abc/verifier/OpcodeInfo.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

class AbcEnv;
class AvmCore;
class CodeWriter;
class MethodInfo;
class MethodSignatureRecord;
class Multiname;
class PoolObject;
class String;
class Toplevel;
class Traits;

// One entry of a method's exception table, offsets from the code start.
struct ExceptionHandler {
  Traits* catchType;       // null: any
  Traits* catchScopeType;  // what newcatch pushes
  uint32_t target, from, to;
};

class MethodVerifier {
 public:
  // Raises #1001 for a method without a body and #1039 for one without a
  // declaring type.
  MethodVerifier(MethodInfo* method, Toplevel* toplevel, AbcEnv* abcEnv, bool secondTry = false);
  ~MethodVerifier();
  MethodVerifier(const MethodVerifier&) = delete;
  MethodVerifier& operator=(const MethodVerifier&) = delete;

  // The pass: returns when the method is valid, raises a VerifyError
  // otherwise.
  void run(CodeWriter* writer);

  // ---- what the opcode rules use ----
  enum PoolKind { kMultinameIndex, kStringIndex };
  // The new stack depth; #1024 below pop values, #1023 past max stack.
  int32_t checkStackBounds(int64_t pop, int64_t push);
  // #1025 unless 0 <= reg < local count.
  FrameValue& localAt(uint32_t reg);
  // #1032 unless 0 < index < the pool's count of that kind.
  void checkPoolIndex(uint32_t index, PoolKind kind);
  // #1014 for a name that is no known type.
  Traits* resolveTypeOperand(uint32_t index);
  // The declared type of slot index of type; #1026 past the slot count.
  Traits* slotType(Traits* type, uint32_t index);
  // #1058 unless the value n below the top has exactly that type.
  void requireOperandType(Traits* type, int32_t n);
  Traits* commonBaseType(Traits* a, Traits* b);
  void mergeIntoTarget(int64_t targetOffset);
  void coerceCallArguments(MethodInfo* callee, int32_t argc, bool skipReceiver);
  Traits* superclassOfReceiver(uint32_t frameIndex);
  void pushGlobalScope();
  FrameState* frameStateAt(int64_t offset);
  [[noreturn]] void fail(int32_t id, String* arg1 = nullptr, String* arg2 = nullptr, String* arg3 = nullptr);

  // The handler table the pass read (empty when the body lists none).
  const std::vector<ExceptionHandler>& handlers() const { return m_handlers; }
  bool verbose() const { return m_verbose; }

 private:
  // ---- the pass ----
  void readHandlerTable();
  void enterTarget(int32_t index);
  void takeCatchEdges(const Instruction& ins, uint32_t offset);
  void markKills(const ExceptionHandler& h);
  void checkOperandLimits(const Instruction& ins);
  void checkInstruction(const Instruction& ins, const uint8_t* pc);
  void printState(const uint8_t* pc, bool branchTarget);
  void printValue(const FrameValue& v);

  // ---- frame access ----
  uint32_t stackIndex(int32_t n) const { return m_stackBase + uint32_t(m_state->stackDepth - 1 - n); }
  FrameValue& stackValue(int32_t n) { return m_state->value(stackIndex(n)); }
  void push(Traits* type, bool notNull);
  void pop(int32_t n) { m_state->stackDepth -= n; }
  // The frame-slot coercion: emitCoercion when the value is not assignable
  // and machine-compatible; the slot takes the type and keeps its not-null.
  void coerceSlot(uint32_t index, Traits* type);
  // Sends the instruction to the writer with its decoded operands.
  void emit(const Instruction& ins, const uint8_t* pc, Traits* type = nullptr);

  // ---- types ----
  Traits* builtin(uint32_t code) const;
  bool isMachineType(const Traits* t) const;
  bool isNumeric(const Traits* t) const;
  bool machineCompatible(const Traits* a, const Traits* b) const;
  static bool isAssignable(const Traits* from, const Traits* to);
  String* typeName(Traits* t) const;
  String* decimal(int64_t value) const;
  String* methodName(MethodInfo* method) const;

  // ---- names and bindings ----
  // Checks and parses the multiname operand; n gets 1 + its run-time parts.
  void readMultiname(uint32_t index, Multiname& name, int32_t& n);
  // The run-time name (String when qualified) and namespace operands
  // (Namespace) on top of the stack, the name topmost.
  void checkRuntimeOperands(const Multiname& name);
  Binding findBinding(Traits* type, const Multiname& name);
  Traits* bindingType(Traits* type, Binding b);
  MethodInfo* bindingMethod(Traits* type, uint32_t dispatchId);
  uint32_t outerScopeCount() const;
  MethodInfo* findDefiningScript(const Multiname& name) const;

  // ---- rules with more than one step ----
  void bindPropertyRead(const Multiname& name, int32_t n, uint32_t index, const uint8_t* pc);
  void bindPropertyWrite(uint8_t opcode, const Multiname& name, int32_t n, uint32_t index, const uint8_t* pc);
  void bindPropertyCall(uint8_t opcode, const Multiname& name, int32_t n, uint32_t index, uint32_t argc,
                        const uint8_t* pc);
  bool bindSlotCall(uint8_t opcode, Traits* slotDeclared, const uint8_t* pc);
  // The binding of the method "_" + name on type when the call's arguments
  // fit it (numericOnly: exactly its parameter count, all numeric; else its
  // count range, each of its declared types); b otherwise.
  Binding findSpecialization(Traits* type, const Multiname& name, Binding b, uint32_t argc, bool numericOnly);
  void bindNameLookup(uint8_t opcode, const Multiname& name, int32_t n, uint32_t index, const uint8_t* pc);
  void checkSlotAccess(Traits* type, uint32_t slotNumber, Traits** declared);
  void newClass(uint32_t index, const uint8_t* pc, const Instruction& ins);
  void newFunction(uint32_t index, const uint8_t* pc, const Instruction& ins);
  // The scope stack's entries as a scope list's tagged words.
  std::vector<uintptr_t> scopeEntries() const;

  AvmCore* m_core;
  PoolObject* m_pool;
  Toplevel* m_toplevel;
  AbcEnv* m_abcEnv;
  MethodInfo* m_method;
  MethodSignatureRecord* m_signature;
  CodeWriter* m_writer = nullptr;
  std::unique_ptr<FrameStateMap> m_states;
  std::unique_ptr<FrameState> m_state;
  std::vector<ExceptionHandler> m_handlers;
  uint32_t m_maxScope = 0, m_maxStack = 0, m_stackBase = 0, m_localCount = 0, m_frameSize = 0;
  uint32_t m_codeLength = 0;
  const uint8_t* m_codeStart = nullptr;
  const uint8_t* m_codeEnd = nullptr;
  uint32_t m_targetsCreated = 0, m_targetsEntered = 0;
  bool m_verbose = false;
  bool m_secondTry = false;
  bool m_blockEnd = false;
};

}  // namespace velmora
