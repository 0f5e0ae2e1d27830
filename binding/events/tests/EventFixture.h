// The player core the event tests run on: error texts of the form
// "<id>:<first argument>", a collector that collects incrementally, so a
// test can force collections between its steps, pinned objects and
// listeners whose bodies are C++.
#pragma once

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "binding/events/EventClasses.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/events/EventClasses.h"
#include "player/security/SecurityContextTable.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {

struct FirstArgumentErrors : TestCoreOperations {
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1");
  }
};

// Runs code as a movie's code with its security context: the record the
// compiled code's frame links. The record holds the context as a tagged
// word, which no scan takes for a reference, so the context is rooted here
// for as long as it runs.
class RunningCode {
 public:
  RunningCode(PlayerAvmCore* core, player::ScriptPlayer* movie, player::SecurityContext* context,
              DomainEnv* domainEnv)
      : m_core(core),
        m_context(new (core->gc()) PlayerCodeContext(movie, context, domainEnv)),
        m_contextRoot(core->gc(), &m_context, sizeof m_context),
        m_record{core->currentMethodFrame,
                 reinterpret_cast<uintptr_t>(m_context) | MethodFrameRecord::kCodeContext} {
    core->currentMethodFrame = &m_record;
  }
  ~RunningCode() { m_core->currentMethodFrame = m_record.next; }
  RunningCode(const RunningCode&) = delete;
  RunningCode& operator=(const RunningCode&) = delete;

 private:
  PlayerAvmCore* m_core;
  PlayerCodeContext* m_context;
  gc::GCRoot m_contextRoot;
  MethodFrameRecord m_record;
};

// The player's security host with a user action that a test switches on
// and off.
struct UserActionHost final : player::SecurityHost {
  bool userActionInProgress() override { return userAction; }
  bool userAction = false;
};

// A function whose body is C++ (a test's listeners and closures). A
// function object's layout is its class's (its property table follows the
// native part), so the bodies are kept beside it, by object.
using NativeBody = std::function<Atom(int32_t argc, Atom* argv)>;
using ListenerBody = std::function<void(EventObject*)>;
inline std::unordered_map<const ScriptObject*, std::unique_ptr<NativeBody>> nativeBodies;

class NativeFunction final : public FunctionObject {
 public:
  using FunctionObject::FunctionObject;
  Atom call(int32_t argc, Atom* argv) override { return (*nativeBodies.at(this))(argc, argv); }
};

// A function running body; the caller keeps it alive (pin) and clears the
// bodies at the end of its test.
inline ScriptObject* makeNativeFunction(Toplevel* top, NativeBody body) {
  FunctionObject* model =
      static_cast<FunctionClass*>(top->builtinClassAt(kFunctionClassId))->createEmptyFunction();
  auto* made =
      ScriptObject::createSized<NativeFunction>(model->vtable, model->vtable, model->functionEnvironment());
  nativeBodies[made] = std::make_unique<NativeBody>(std::move(body));
  return made;
}
// A listener: a function whose body takes the event.
inline ScriptObject* makeNativeListener(Toplevel* top, ListenerBody body) {
  return makeNativeFunction(top, [body = std::move(body)](int32_t, Atom* argv) {
    body(static_cast<EventObject*>(atomPtr(argv[1])));
    return kUndefinedAtom;
  });
}
inline void clearNativeListeners() { nativeBodies.clear(); }

template <class Operations>
class EventTestWith : public PlayerCoreTestWith<Operations> {
 protected:
  EventTestWith() { this->mode = gc::kGCModeIncremental; }
  void TearDown() override {
    this->inCore([&] {
      for (uint32_t i = 0; i < m_pinnedCount; ++i) gc::rcDecrement(m_pinned[i]);
      m_pinnedRoot.reset();
    });
    PlayerCoreTestWith<Operations>::TearDown();
    clearNativeListeners();
  }
  // A pinned function running body; the body lives as long as the test.
  ScriptObject* function(NativeBody body) { return pin(makeNativeFunction(this->top, std::move(body))); }
  // A pinned listener running body; the body lives as long as the test.
  ScriptObject* listener(ListenerBody body) { return pin(makeNativeListener(this->top, std::move(body))); }
  // Rooted and counted by the test, so neither the sweep nor the reap
  // takes it.
  template <class T>
  T* pin(T* object) {
    if (!m_pinnedRoot) m_pinnedRoot.emplace(this->gc, m_pinned, sizeof m_pinned);
    EXPECT_LT(m_pinnedCount, std::size(m_pinned));
    gc::rcIncrement(object);
    m_pinned[m_pinnedCount++] = object;
    return object;
  }

 private:
  void* m_pinned[256] = {};
  uint32_t m_pinnedCount = 0;
  std::optional<gc::GCRoot> m_pinnedRoot;
};

using EventTest = EventTestWith<FirstArgumentErrors>;

}  // namespace velmora::test
