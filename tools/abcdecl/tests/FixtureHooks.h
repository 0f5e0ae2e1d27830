// Records what the generated mechanical bodies of the fixture block ask of
// the run time, in place of the run time's own operations.
#pragma once

#include "vm/abc/aot/helpers/AotMechanical.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

struct Call {
  std::string operation;
  velmora::AotWord receiver = 0;
  uint32_t slotId = 0;
  velmora::AotNativeKind kind = velmora::AotNativeKind::kVoid;
  velmora::AotWord value = 0;
  std::vector<velmora::AotConstantInit> constants;
  std::vector<velmora::AotScriptClassInit> classes;
  // storeConstantArrays: per Array its slot, public name and element slots.
  struct ConstantArray {
    uint32_t slotId, publicName;
    std::vector<uint32_t> elementSlots;
  };
  std::vector<ConstantArray> arrays;
};

extern std::vector<Call> gCalls;
extern velmora::AotWord gSlotValue;  // what a slot read returns

}  // namespace velmora::test
