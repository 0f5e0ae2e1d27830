// ClassicPeerCalls: the player's classic side as the bridge objects use it
// to make and call their classic peers: the classic value stack (arguments
// pushed last first, one result popped), classic calls by name or function
// object, the classic global object, ASnative's functions by class id and
// method index, and variables of classic objects.
//
// The host gives the player its classic side together with the request
// targets: the player's request targets serve here when they are also a
// ClassicPeerCalls (classicPeerCallsOf). ClassicCallsPeerSide is the side
// over the classic layer's own calls.
//
// Invariants: every operation runs on the player's thread inside its heap
// entry. A call takes its arguments off the stack and leaves exactly one
// value; pop gives the classic undefined on an empty stack.
#pragma once

#include <cstdint>

namespace classic {
class ClassicCalls;
class ClassicGlobals;
class ClassicPlayerServices;
class ScriptObject;
struct ScriptAtom;
}  // namespace classic

namespace player {
class PlayerRequests;
class ScriptThread;
}  // namespace player

namespace velmora {

class ClassicPeerCalls {
 public:
  virtual ~ClassicPeerCalls() = default;
  virtual classic::ClassicPlayerServices& services() = 0;
  virtual classic::ClassicCalls& calls() = 0;
  // The running code's classic global object; null: none.
  virtual classic::ScriptObject* globalObject() = 0;
  // The function object ASnative(classId, index) makes; null: none.
  virtual classic::ScriptObject* nativeFunction(int32_t classId, int32_t index) = 0;
  virtual void push(const classic::ScriptAtom& value) = 0;
  // The top value into out (owned, its old value released), taken off.
  virtual void pop(classic::ScriptAtom& out) = 0;
  // Calls the function (else the name looked up on thisObject) with argc
  // arguments from the stack, in the context of the timeline; a construct
  // call makes a new object. The arguments are replaced by the result.
  virtual void callEventHandler(classic::ScriptObject* thisObject, player::ScriptThread* timeline,
                                const char* name, int32_t argc, bool construct,
                                classic::ScriptObject* function) = 0;
  // The object's variable of that name into out (owned); false: none.
  virtual bool variableNamed(classic::ScriptObject* object, const char* name, classic::ScriptAtom& out) = 0;
};

// The classic side the host gave the player's requests; null when it gave
// none.
ClassicPeerCalls* classicPeerCallsOf(player::PlayerRequests& requests);

// Over the classic layer's calls: the stack of their names, ASnative of
// their natives (null when they have none) and the global object of the
// globals given (null: none).
class ClassicCallsPeerSide : public ClassicPeerCalls {
 public:
  explicit ClassicCallsPeerSide(classic::ClassicCalls& calls, classic::ClassicGlobals* globals = nullptr)
      : m_calls(calls), m_globals(globals) {}

  classic::ClassicPlayerServices& services() override;
  classic::ClassicCalls& calls() override { return m_calls; }
  classic::ScriptObject* globalObject() override;
  classic::ScriptObject* nativeFunction(int32_t classId, int32_t index) override;
  void push(const classic::ScriptAtom& value) override;
  void pop(classic::ScriptAtom& out) override;
  void callEventHandler(classic::ScriptObject* thisObject, player::ScriptThread* timeline, const char* name,
                        int32_t argc, bool construct, classic::ScriptObject* function) override;
  bool variableNamed(classic::ScriptObject* object, const char* name, classic::ScriptAtom& out) override;

 private:
  classic::ClassicCalls& m_calls;
  classic::ClassicGlobals* m_globals;
};

}  // namespace velmora
