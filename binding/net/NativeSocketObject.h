// NativeSocketObject: what the script objects of the datagram and server
// sockets share: the one native socket that serves the object, its bound,
// active (connected or listening) and closed state, and the "close" event
// that the first of the two to let go dispatches while one is pending.
//
// Invariant: once closed the object holds no native socket and is never
// bound again. Main thread only.
#pragma once

#include "binding/events/EventDispatcherClasses.h"
#include "library/player/playerAbc/events/Event.h"

namespace velmora {

template <class Native>
class NativeSocketObject : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;

  Native* nativeSocket() const { return m_native; }

  // Closes the native socket; "close" only when one is still pending.
  void closeSocket() {
    if (Native* native = m_native) {
      native->closeNative();
      dispatchCloseIfPending();
    }
    letGo();
    m_closeEventPending = false;
  }
  // The native socket goes: "close" when pending, and the object is closed.
  void detachNative() {
    if (m_native) dispatchCloseIfPending();
    letGo();
  }

 protected:
  void dispatchCloseIfPending() {
    if (!m_closeEventPending) return;
    m_closeEventPending = false;
    dispatchSimpleEvent(abc::player::cls::Event, core()->internLatin1("close"), false, false);
  }

  Native* m_native = nullptr;  // deleted by the message queue
  bool m_active = false;       // connected (datagrams) or listening (servers)
  bool m_bound = false;
  bool m_closed = false;
  bool m_closeEventPending = true;

 private:
  void letGo() {
    m_active = false;
    m_bound = false;
    m_native = nullptr;
    m_closed = true;
  }
};

}  // namespace velmora
