// The fatal stop (see the header): std::abort runs no exit handlers and no
// destructors.
#include "player/util/FatalStop.h"

#include <cstdlib>

namespace platform {

void fatalStop() { std::abort(); }

}  // namespace platform
