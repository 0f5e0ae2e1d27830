// Debugger: the state every debugger starts with.
#include "vm/core/debug/Debugger.h"

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Platform.h"

namespace velmora {

Debugger::Debugger(AvmCore* core)
    : m_core(core), m_startTime(timeMillis()), m_abcFiles(core->gc(), kInitialFileCapacity) {}

}  // namespace velmora
