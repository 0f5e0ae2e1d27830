// The stages that the method verifier tells what it proved: for each
// accepted instruction the opcode, operands and types, and where coercions,
// null checks and early-bound calls would be needed. A pipeline is a chain
// of stages through `next`; its last stage is a bare CodeWriter, whose
// operations do nothing, since nothing runs byte code in this system.
// NullWriter passes every operation on unchanged; VerifyallWriter queues
// the functions, classes and activation types a verified method creates
// (the core's verify-all mode) and passes everything on.
//
// Invariant: no stage owns another; stages live on the stack of the code
// that builds the pipeline. A code position is an instruction's address in
// the method body; opcodes are byte-code numbers or the verifier's internal
// ones (OpcodeInfo.h).
#pragma once

#include <cstdint>

namespace velmora {

class AvmCore;
class MethodInfo;
class PrintWriter;
class Traits;
struct FrameState;
struct FrameValue;

class CodeWriter {
 public:
  CodeWriter() = default;
  explicit CodeWriter(CodeWriter* next) : next(next) {}
  virtual ~CodeWriter() = default;

  virtual void emitOp(FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/, Traits* /*type*/) {}
  virtual void emitOpWithOperand(FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/,
                                 uint32_t /*operand*/, Traits* /*type*/) {}
  virtual void emitOpWithTwoOperands(FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/,
                                     uint32_t /*operand1*/, uint32_t /*operand2*/, Traits* /*type*/) {}
  // An early-bound call through an interface-typed receiver.
  virtual void emitMethodCall(FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/,
                              uint32_t /*dispatchId*/, uint32_t /*argc*/, Traits* /*resultType*/) {}
  // Removes the value just below the top of the stack.
  virtual void emitDropSecond(FrameState*, const uint8_t* /*pc*/) {}
  virtual void emitNullCheck(FrameState*, uint32_t /*slot*/) {}
  // The value in that frame slot must be coerced to type.
  virtual void emitCoercion(FrameState*, uint32_t /*slot*/, Traits* /*type*/) {}
  virtual void beginMethod(FrameState*, const uint8_t* /*codeStart*/) {}
  // The pass ended successfully.
  virtual void endMethod(FrameState*) {}
  // The pass entered a branch target.
  virtual void beginBlock(FrameState*) {}
  virtual void opcodeChecked(FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/) {}
  // Before each instruction is examined.
  virtual void atPosition(FrameState*, const uint8_t* /*pc*/) {}
  // One frame value of the verbose state line, after the verifier's marker.
  virtual void printOperand(PrintWriter&, const FrameValue&) {}
  // The pipeline's owner is done with it.
  virtual void finish() {}

  CodeWriter* next = nullptr;
};

// Passes every operation to `next` with the same arguments.
class NullWriter : public CodeWriter {
 public:
  explicit NullWriter(CodeWriter* next) : CodeWriter(next) {}

  void emitOp(FrameState* s, const uint8_t* pc, uint32_t op, Traits* type) override {
    next->emitOp(s, pc, op, type);
  }
  void emitOpWithOperand(FrameState* s, const uint8_t* pc, uint32_t op, uint32_t a, Traits* type) override {
    next->emitOpWithOperand(s, pc, op, a, type);
  }
  void emitOpWithTwoOperands(FrameState* s, const uint8_t* pc, uint32_t op, uint32_t a, uint32_t b,
                             Traits* type) override {
    next->emitOpWithTwoOperands(s, pc, op, a, b, type);
  }
  void emitMethodCall(FrameState* s, const uint8_t* pc, uint32_t op, uint32_t id, uint32_t argc,
                      Traits* type) override {
    next->emitMethodCall(s, pc, op, id, argc, type);
  }
  void emitDropSecond(FrameState* s, const uint8_t* pc) override { next->emitDropSecond(s, pc); }
  void emitNullCheck(FrameState* s, uint32_t slot) override { next->emitNullCheck(s, slot); }
  void emitCoercion(FrameState* s, uint32_t slot, Traits* type) override {
    next->emitCoercion(s, slot, type);
  }
  void beginMethod(FrameState* s, const uint8_t* codeStart) override { next->beginMethod(s, codeStart); }
  void endMethod(FrameState* s) override { next->endMethod(s); }
  void beginBlock(FrameState* s) override { next->beginBlock(s); }
  void opcodeChecked(FrameState* s, const uint8_t* pc, uint32_t op) override {
    next->opcodeChecked(s, pc, op);
  }
  void atPosition(FrameState* s, const uint8_t* pc) override { next->atPosition(s, pc); }
  void printOperand(PrintWriter& out, const FrameValue& v) override { next->printOperand(out, v); }
  void finish() override { next->finish(); }
};

// Queues newactivation's activation type, newclass's class and instance
// types and newfunction's method with the core's verify-all queues.
class VerifyallWriter final : public NullWriter {
 public:
  VerifyallWriter(CodeWriter* next, MethodInfo* method, AvmCore* core)
      : NullWriter(next), method(method), core(core) {}

  void emitOp(FrameState* s, const uint8_t* pc, uint32_t op, Traits* type) override;
  void emitOpWithOperand(FrameState* s, const uint8_t* pc, uint32_t op, uint32_t operand,
                         Traits* type) override;

  MethodInfo* const method;
  AvmCore* const core;
};

}  // namespace velmora
