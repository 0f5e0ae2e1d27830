// NativeSocketObject: what the script objects of the datagram and server
// sockets share: the one native socket that serves the object, its bound,
// active (connected or listening) and closed state, and the "close" event
// that the first of the two to let go dispatches while one is pending.
//
// Invariant: once closed the object holds no native socket and is never
// bound again. Main thread only.
#pragma once

#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/data/DataIO.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/SocketNativeChecks.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "platform/sockets/AddressInfoList.h"
#include "player/core/PlayerParts.h"
#include "player/runtime/ZVGlobals.h"

class CorePlayer;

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
  [[noreturn]] void throwIOError(int32_t id) {
    throwPlayerClassError(toplevel(), abc::player::cls::IOError, id);
  }
  // Binds a new native socket, made by `make` on the player's message
  // queue, to the numeric local address (none: "0.0.0.0") and port:
  // IOError 2002 once bound, closed or made, RangeError 2003 for a port
  // above 65535, ArgumentError 2004 for an address that is none. A failed
  // bind keeps the native socket, so later binds fail until close.
  template <class Make>
  void bindNative(int32_t localPort, String* localAddress, int socketType, int protocol, Make make) {
    if (m_bound || m_closed || m_native) throwIOError(kOperationAttemptedInvalidSocketError);
    if (uint32_t(localPort) > kHighestSocketPort)
      toplevel()->throwErrorOfClass(ErrorClass::kRangeError, kInvalidSocketPortNumberError);
    std::string text = socketAddressText(localAddress);
    if (text.empty()) text = "0.0.0.0";
    net::AddressInfoList list;
    const addrinfo* first = net::resolveAddressList(list, text.c_str(), localPort, AI_NUMERICHOST, AF_UNSPEC,
                                                    socketType, protocol);
    if (!first) toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
    player::ZVGlobals* globals = PlayerAvmCore::of(core())->parts().globals;
    player::ASyncManager* queue = globals ? globals->messageQueue() : nullptr;
    if (!queue) throwIOError(kOperationAttemptedInvalidSocketError);
    m_native = make(*queue, PlayerAvmCore::of(core())->parts().listed);
    m_closeEventPending = true;
    if (!m_native->bind(first)) throwIOError(kOperationAttemptedInvalidSocketError);
    m_bound = true;
  }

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
