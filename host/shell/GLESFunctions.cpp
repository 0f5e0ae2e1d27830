// The GL entry-point table (see the header).
#include "host/shell/GLESFunctions.h"

namespace shell {

// Both lists expand here into one lookup per entry, each result stored in the member of that name;
// a null clears complete, yet the remaining entries are still looked up.
bool GLESFunctions::load(const std::function<void*(const char* name)>& resolve) {
  bool complete = true;
#define PLUMO_GLES_RESOLVE(name, type)           \
  name = reinterpret_cast<type>(resolve(#name)); \
  complete = complete && name != nullptr;
#define PLUMO_GLES_RESOLVE_CORE(name) PLUMO_GLES_RESOLVE(name, decltype(&::name))
  PLUMO_GLES_CORE_FUNCTIONS(PLUMO_GLES_RESOLVE_CORE)
  PLUMO_GLES_OES_FUNCTIONS(PLUMO_GLES_RESOLVE)
#undef PLUMO_GLES_RESOLVE_CORE
#undef PLUMO_GLES_RESOLVE
  return complete;
}

}  // namespace shell
