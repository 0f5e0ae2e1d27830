// Turns the parsed declarations of a block (and of the blocks it imports)
// into the stored block bytes and the facts the generated C++ needs.
// Invariant: every check that the run time's byte-code parser would refuse is
// made here first, with the file and line of the declaration; a block that
// builds is one the parser accepts.
#pragma once

#include "DeclModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace abcdecl {

struct BuildOptions {
  bool movie = false;  // the movie's block: no natives, no Function as a base
};

// The C++ side of one method.
struct MethodCpp {
  std::string cppName;  // empty for interface methods (no function)
  std::string display;
  std::string returnType;
  std::string receiverType;
  std::string receiverKind;             // AotNativeKind name of the receiver's form
  std::vector<std::string> paramTypes;  // declared parameters, then ArrayObject* when taken (natives: the
                                        // rest atoms and their count)
  BodyKind body = BodyKind::kHand;
  bool temporary = false;  // a generated body marked (temporary): listed apart by the completeness report
  bool native = false;
  HandlerForm handler = HandlerForm::kNone;  // natives; None with a body means Plain
  std::string handlerMember;                 // HandlerForm::kMember: "Type::function"
  uint32_t slotId = 0;                       // GetSlot / SetSlot
  std::string slotKind;                      // AotNativeKind name of that slot
  struct Constant {
    uint32_t slotId, publicName, valueIndex;
    uint8_t valueKind;
    std::string kind;
  };
  std::vector<Constant> constants;  // StoreConstants
  struct ConstantArray {
    uint32_t slotId, publicName;
    std::vector<uint32_t> elementSlots;
  };
  std::vector<ConstantArray> constantArrays;  // StoreConstants: Array constants of earlier constants
  struct ScriptClass {
    uint32_t classIndex, slotId;
  };
  std::vector<ScriptClass> scriptClasses;  // InitScript: the script's classes in slot order
  bool activationInit = false;
  std::string file;  // the declaration file of the method
};

struct NamedIndex {
  std::string name;
  uint32_t value;
  std::string file;  // the declaration file that names it; empty when several files do
};

struct NativeClassCpp {
  uint32_t number;
  std::string classType, instanceType;  // C++ types named by [native(cls=..., instance=...)]
  bool classHasSlots = false, instanceHasSlots = false;
  uint32_t classSlotBytes = 0, instanceSlotBytes = 0;  // the sides' new slots, laid out as the run time does
  bool pending = false;  // [native(..., pending)]: the types are not written yet; the entry is empty
};

struct BuiltBlock {
  std::vector<uint8_t> bytes;
  uint32_t methodCount = 0, classCount = 0, scriptCount = 0, stringCount = 0, multinameCount = 0;
  std::vector<MethodCpp> methods;  // by method number
  std::vector<NamedIndex> methodNumbers, classNumbers, scriptNumbers;
  std::vector<NamedIndex> slotIds, slotOffsets, multinames, strings;
  std::vector<NativeClassCpp> nativeClasses;
};

// `imports` are the lower blocks, lowest first.
BuiltBlock buildBlock(Block& own, const std::vector<Block*>& imports, const BuildOptions& options);

}  // namespace abcdecl
