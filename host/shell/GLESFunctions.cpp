// The GL entry-point table (see the header).
#include "host/shell/GLESFunctions.h"

namespace shell {

bool GLESFunctions::load(const std::function<void*(const char* name)>& resolve) {
  bool complete = true;
#define PLUMO_GLES_RESOLVE(name)                              \
  name = reinterpret_cast<decltype(&::name)>(resolve(#name)); \
  complete = complete && name != nullptr;
  PLUMO_GLES_FUNCTIONS(PLUMO_GLES_RESOLVE)
#undef PLUMO_GLES_RESOLVE
  return complete;
}

}  // namespace shell
