// What the IME operations of the interactive objects work with: the
// platform's text input as a view holds it, and the view's IME state (the
// current client, an ActionScript object implementing IIMEClient, and the
// mark set while a call into it runs).
//
// Invariant: the client is held counted and rooted while the state holds
// it; the in-call mark is set exactly for the duration of a client call
// that the protocol brackets.
#pragma once

#include <cstdint>
#include <span>

#include "gc/roots/GCRoot.h"

namespace velmora {

class ScriptObject;

// One clause of the platform's composition.
struct CompositionClause {
  int32_t relativeStart, relativeEnd;
  bool selected, converted;
};

class PlatformTextInput {
 public:
  virtual ~PlatformTextInput() = default;
  // True while the platform's text input is busy and asks for nothing.
  virtual bool busy() = 0;
  // Tells the platform whether a composition has a client (false: none).
  virtual void compositionNotification(bool hasClient) = 0;
  // The clauses of the running composition; empty without any.
  virtual std::span<const CompositionClause> compositionClauses() = 0;
};

class ImeClientState final : public gc::GCRoot {
 public:
  ImeClientState(gc::GC* gc, PlatformTextInput* input)
      : GCRoot(gc, &m_client, sizeof m_client), m_input(input) {}
  ~ImeClientState() override { setClient(nullptr); }
  ImeClientState(const ImeClientState&) = delete;
  ImeClientState& operator=(const ImeClientState&) = delete;

  ScriptObject* client() const { return m_client; }
  void setClient(ScriptObject* client);
  PlatformTextInput* input() const { return m_input; }
  bool inClientCall = false;
  // Set while the composition-start event is built and dispatched; a
  // nested start is refused meanwhile.
  bool startingComposition = false;

 private:
  ScriptObject* m_client = nullptr;  // counted
  PlatformTextInput* m_input;
};

}  // namespace velmora
