// The flags that script wrote on display objects ("tabEnabled",
// "tabChildren", a button's "enabled" ...) where no script object of the
// node keeps them: the hit role reads them, the tree role forgets a node's
// when the node goes. The base keeps none.
#pragma once

#include <cstdint>

#include "player/display/DisplayRoleTypes.h"

namespace player {

class ObjectFlags {
 public:
  virtual ~ObjectFlags() = default;
  // The flag written on the node under the name as a classic Boolean,
  // kNoName when none was written.
  virtual uintptr_t writtenFlag(SObject* /*object*/, const char* /*name*/) { return kNoName; }
  // Whether the value is one of the Booleans writtenFlag answers; its
  // truth in *truth when it is.
  virtual bool flagTruth(uintptr_t /*value*/, bool* /*truth*/) { return false; }
  // The node goes: its flags go with it.
  virtual void forgetObject(SObject* /*object*/) {}
};

}  // namespace player
