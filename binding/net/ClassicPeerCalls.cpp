// The player's classic side for the bridge objects (see the header).
#include "binding/net/ClassicPeerCalls.h"

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ActionScriptStack.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptAtom.h"
#include "player/core/PlayerRequests.h"

namespace velmora {

using classic::ScriptAtom;

// Gives the bridge objects a classic side by passing their calls on to the player's ClassicCalls,
// with arguments and results travelling over the value stack of its names. A caller pushes its
// arguments, calls through callEventHandler and then pops the one result. The side itself is found
// by a dynamic cast, so request targets of another kind give null.
ClassicPeerCalls* classicPeerCallsOf(player::PlayerRequests& requests) {
  return dynamic_cast<ClassicPeerCalls*>(&requests.requestTargets());
}

classic::ClassicPlayerServices& ClassicCallsPeerSide::services() { return m_calls.services(); }

classic::ScriptObject* ClassicCallsPeerSide::globalObject() {
  return m_globals ? m_globals->globalObject() : nullptr;
}

classic::ScriptObject* ClassicCallsPeerSide::nativeFunction(int32_t classId, int32_t index) {
  classic::ClassicNatives* natives = m_calls.natives();
  return natives ? natives->builtinFunction(classId, index, false) : nullptr;
}

void ClassicCallsPeerSide::push(const ScriptAtom& value) { m_calls.names().stack().push(value); }

void ClassicCallsPeerSide::pop(ScriptAtom& out) {
  classic::ActionScriptStack& stack = m_calls.names().stack();
  if (stack.size() == 0) {
    ScriptAtom::setUndefined(out);
    return;
  }
  // The top is copied out while it is still on the stack; after pop the slot no longer belongs to
  // it.
  ScriptAtom::assign(out, stack.at(stack.size() - 1));
  stack.pop();
}

void ClassicCallsPeerSide::callEventHandler(classic::ScriptObject* thisObject, player::ScriptThread* timeline,
                                            const char* name, int32_t argc, bool construct,
                                            classic::ScriptObject* function) {
  m_calls.callEventHandler(thisObject, timeline, name, argc, construct, function, 0, false);
}

// Looks the name up on the object directly, without using the value stack.
bool ClassicCallsPeerSide::variableNamed(classic::ScriptObject* object, const char* name, ScriptAtom& out) {
  return m_calls.getVariableNamed(object, name, out, 0, nullptr);
}

}  // namespace velmora
