// Native C++ types named by the fixture block's [native] metadata, standing in
// for the run time's class objects and instances. FixtureArray places its
// slots inside its native part, as a native type may.
#pragma once

#include "vm/abc/aot/convention/AotTypes.h"

#include <cstdint>

namespace velmora {

struct FixtureObjectClass {
  uint64_t fields[5];
};

// The class creator the generated class table names for a native class type.
template <class T>
int nativeClassCreator();

struct FixtureObject {
  uint64_t fields[3];
};

struct FixtureArray {
  uint64_t fields[6];
  static constexpr uint16_t kAotSlotOffset = 24;
};

}  // namespace velmora
