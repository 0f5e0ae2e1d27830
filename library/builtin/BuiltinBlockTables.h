// The builtin block's tables as the virtual machine's core takes them: the
// block's descriptor with its native methods and classes.
#pragma once

#include "library/builtin/builtinAbc.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::builtin {

inline BuiltinBlockTables blockTables() {
  return {&kDescriptor, kNativeMethods, kNativeClasses, kMethodCount, kClassCount};
}

}  // namespace velmora::abc::builtin
