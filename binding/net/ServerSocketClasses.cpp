// The server socket's natives and the script Socket of each accepted
// connection (see ServerSocketClasses.h).
#include "binding/net/ServerSocketClasses.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/SocketClasses.h"
#include "binding/net/SocketNativeChecks.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "platform/sockets/AddressInfoList.h"
#include "player/runtime/ZVGlobals.h"

// Opens, listens on and closes a TCP listening socket for script and turns accepted connections
// into script Sockets. Binding creates the native socket, listening needs that bind and starts the
// accept loop, and the loop's messages come back on the main thread through onConnect. The script
// object and the native socket point at each other, so whichever goes first has to clear the link.
class CorePlayer;

namespace velmora {

namespace p = abc::player;

ScriptObject* ServerSocketClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // Checked before the object is created, so a refused caller leaves no instance behind.
  checkApplicationOrRuntimeSandbox(static_cast<PlayerToplevel*>(toplevel()));
  return ScriptObject::createSized<ServerSocketObject>(ivtable, ivtable, prototype);
}

ServerSocketObject::ServerSocketObject(VTable* ivtable, ScriptObject* prototype)
    : NativeSocketObject(ivtable, prototype) {
  gc::GC::writeBarrier(gc(), this, &m_creationContext,
                       static_cast<PlayerToplevel*>(toplevel())->currentCodeContext());
}

ServerSocketObject::~ServerSocketObject() {
  // Collected: the socket closes without an event.
  if (ServerSocket* native = m_native) {
    // Cleared before the close, so nothing called during it reaches the native socket through this
    // dying object.
    m_native = nullptr;
    native->closeNative();
  }
}

void ServerSocketObject::internalBind(int32_t localPort, String* localAddress) {
  bindNative(localPort, localAddress, SOCK_STREAM, IPPROTO_TCP,
             [&](player::ASyncManager& queue, player::ListedPlayer& player) {
               return new ServerSocket(queue, &player, this);
             });
}

void ServerSocketObject::internalListen(int32_t backlog) {
  if (!m_bound) throwIOError(kOperationAttemptedInvalidSocketError);
  if (backlog < 0) toplevel()->throwErrorOfClass(ErrorClass::kRangeError, kIndexOutOfBoundsError);
  // A loop that already runs answers true, so a second listen succeeds but its backlog is ignored.
  // False means that the worker thread did not start.
  if (!m_native || !m_native->startListening(backlog)) throwIOError(kOperationAttemptedInvalidSocketError);
  m_active = true;
}

void ServerSocketObject::internalClose() {
  if (!m_native) throwIOError(kOperationAttemptedInvalidSocketError);
  m_closeEventPending = false;
  closeSocket();
}

String* ServerSocketObject::localAddress() {
  if (!m_native) return nullptr;
  std::string text;
  m_native->getLocalAddress(text);
  return core()->newStringFromUtf8Z(text.c_str());
}

// ---- the native socket's calls ----

void ServerSocketObject::onConnect(ServerSocket::SocketMessage& message) {
  // The new socket belongs to the movie that created this object. Where
  // nobody listens for "connect", no socket is made and the connection
  // closes with its message.
  CodeContextScope scope(core(), m_creationContext);
  String* type = core()->internLatin1("connect");
  dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* prevented) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    auto* socket = static_cast<SocketObject*>(top->constructWithSignature(top->getClassById(p::cls::Socket)));
    // Without a socket the descriptor stays in the message, whose destructor closes it.
    if (!socket) return;
    // take() empties the message, so its destructor does not close the descriptor the new socket
    // now uses.
    socket->adoptConnection(message.take());
    constructAndDispatch<"Sbbo">(path, prevented, p::cls::ServerSocketConnectEvent, type, false, false,
                                 static_cast<ScriptObject*>(socket));
  });
}

}  // namespace velmora
