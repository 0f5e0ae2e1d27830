// Records what the generated mechanical bodies of the fixture block ask of
// the run time, in place of the run time's own operations.
#pragma once

#include "vm/abc/aot/helpers/AotMechanical.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixturehooks {

struct Call {
  std::string operation;
  velmora::AotWord receiver = 0;
  uint32_t slotId = 0;
  velmora::AotNativeKind kind = velmora::AotNativeKind::Void;
  velmora::AotWord value = 0;
  std::vector<velmora::AotConstantInit> constants;
  std::vector<velmora::AotScriptClassInit> classes;
};

extern std::vector<Call> calls;
extern velmora::AotWord slotValue;  // what a slot read returns

}  // namespace fixturehooks
