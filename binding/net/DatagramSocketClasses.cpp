// The datagram socket's natives, their checks in order, and the events of
// its native socket (see DatagramSocketClasses.h).
#include "binding/net/DatagramSocketClasses.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/net/SocketNativeChecks.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "platform/sockets/AddressInfoList.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/errors/ExceptionFrame.h"

// Checks the script's arguments, drives the native UDP socket and turns what comes back into
// script events. Connecting or sending without a prior bind binds the wildcard address of the
// destination's family first, so the socket and its peer agree on IPv4 or IPv6. Wrong arguments
// and most socket failures are thrown at the caller, while received datagrams and the
// message-too-long error come back through the native socket's queue to onData and onError.
// m_active selects between the two forms of send: to the connected peer, or to an address given
// with the call.
class CorePlayer;

namespace velmora {

namespace p = abc::player;

namespace {

const addrinfo* resolveDatagramAddress(net::AddressInfoList& list, const std::string& host, int32_t port) {
  return net::resolveAddressList(list, host.c_str(), port, AI_NUMERICHOST, AF_UNSPEC, SOCK_DGRAM,
                                 IPPROTO_UDP);
}

// Port 0 is no destination, although bindWildcard passes it as a local port. Testing port >= 1
// first keeps a negative number from reaching the unsigned comparison, where it would wrap to a
// huge value.
bool isRemotePort(int32_t port) { return port >= 1 && uint32_t(port) <= kHighestSocketPort; }

}  // namespace

ScriptObject* DatagramSocketClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // Comes before the allocation, so a refused caller leaves no half-made object behind.
  checkApplicationOrRuntimeSandbox(static_cast<PlayerToplevel*>(toplevel()));
  return ScriptObject::createSized<DatagramSocketObject>(ivtable, ivtable, prototype);
}

DatagramSocketObject::~DatagramSocketObject() {
  // Collected: the socket closes without an event.
  if (DatagramSocket* native = m_native) {
    // The object lets go first; closeNative then joins the worker and forgets this owner, so no
    // datagram can be delivered to a destroyed object. Deleting the socket stays with the queue.
    m_native = nullptr;
    native->closeNative();
  }
}

void DatagramSocketObject::internalBind(int32_t localPort, String* localAddress) {
  bindNative(localPort, localAddress, SOCK_DGRAM, IPPROTO_UDP,
             [&](player::ASyncManager& queue, player::ListedPlayer& player) {
               return new DatagramSocket(queue, &player, this);
             });
}

void DatagramSocketObject::bindWildcard(int family) {
  // Local port 0 lets the system pick a free port. Families other than AF_INET get the IPv6
  // wildcard.
  internalBind(0, core()->internLatin1(family == AF_INET ? "0.0.0.0" : "::"));
}

void DatagramSocketObject::internalConnect(String* remoteAddress, int32_t remotePort) {
  // Cleared before the first check, so a connect that throws at any later step leaves
  // internalGetConnected false, even if an earlier connect had succeeded.
  m_active = false;
  if (!isRemotePort(remotePort))
    toplevel()->throwErrorOfClass(ErrorClass::kRangeError, kInvalidSocketPortNumberError);
  const std::string text = socketAddressText(remoteAddress);
  // The wildcard address is valid for a bind but names no peer, so it is refused here like an
  // empty text.
  if (text.empty() || net::isUnspecifiedAddressText(text))
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
  net::AddressInfoList list;
  const addrinfo* first = resolveDatagramAddress(list, text, remotePort);
  if (!first) toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
  if (m_bound) {
    std::string local;
    int family = 0;
    if (!m_native || !m_native->getLocalAddress(local, &family) || family != first->ai_family)
      throwIOError(kOperationAttemptedInvalidSocketError);
  } else {
    bindWildcard(first->ai_family);
  }
  if (!m_native || !m_native->connect(first)) throwIOError(kOperationAttemptedInvalidSocketError);
  m_active = true;
}

void DatagramSocketObject::internalSend(ScriptObject* bytes, uint32_t offset, uint32_t length,
                                        String* address, int32_t port) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bytes) top->checkNullArgument(kNullObjectAtom, "bytes");
  ByteArrayFile& file = static_cast<ByteArrayObject*>(bytes)->file();
  const uint32_t total = file.length();
  // An offset past the end is clamped, and length 0 means all that is left. With 10 bytes, offset
  // 4 and length 0 send 6 bytes, and offset 4 and length 7 throw the RangeError. Offset 12 becomes
  // 10 and leaves nothing, so length 0 then returns quietly, before any address check.
  offset = std::min(offset, total);
  const uint32_t rest = total - offset;
  if (length == 0) length = rest;
  if (length == 0) return;
  if (length > rest) top->throwErrorOfClass(ErrorClass::kRangeError, kIndexOutOfBoundsError);

  net::PlatformDatagramSocket::SendResult result;
  if (m_active) {
    // A connected socket already has its destination, so naming one is an error even if it is the
    // same peer. The null passed to send below stands for that peer.
    if (address || port != 0)
      throwPlayerClassError(top, p::cls::IllegalOperationError, kSendDataLocationConnectedError);
    result = m_native->send(file.data() + offset, length, nullptr);
  } else {
    const std::string text = socketAddressText(address);
    if (text.empty()) top->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
    if (!isRemotePort(port)) top->throwErrorOfClass(ErrorClass::kRangeError, kInvalidSocketPortNumberError);
    net::AddressInfoList list;
    const addrinfo* first = resolveDatagramAddress(list, text, port);
    if (!first) top->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
    // Done after the address has resolved, because the family to bind comes from it, and a bad
    // address thus leaves the socket unbound.
    if (!m_bound) bindWildcard(first->ai_family);
    result = m_native->send(file.data() + offset, length, first);
  }
  // Posted instead of thrown: send returns normally and the script hears of the failure as an
  // ioError event when the queue delivers the message.
  if (result == net::PlatformDatagramSocket::kMessageTooLong) {
    m_native->post(new DatagramSocket::ErrorMessage(kSocketMessageTooLongError));
    return;
  }
  if (result == net::PlatformDatagramSocket::kSendFailed)
    throwIOError(m_active ? kSocketError : kOperationAttemptedInvalidSocketError);
}

void DatagramSocketObject::internalReceive() {
  // A null local address leaves the choice of address to bindNative. The state is tested again on
  // the next line, since receiving needs both a socket and a completed bind.
  if (!m_bound) internalBind(0, nullptr);
  if (!m_native || !m_bound || !m_native->startReceiving())
    throwIOError(kOperationAttemptedInvalidSocketError);
}

void DatagramSocketObject::internalClose() {
  // Closing an object that has no native socket is an error for the script, not a silent success.
  if (!m_native) throwIOError(kOperationAttemptedInvalidSocketError);
  m_closeEventPending = false;
  closeSocket();
}

String* DatagramSocketObject::internalGetLocalAddress() {
  // Null tells the script that there is no native socket at all, as opposed to an address text
  // that is empty.
  if (!m_native) return nullptr;
  std::string text;
  m_native->getLocalAddress(text, nullptr);
  return core()->newStringFromUtf8Z(text.c_str());
}

String* DatagramSocketObject::internalGetRemoteAddress() {
  if (!m_native) return nullptr;
  std::string text;
  m_native->getRemoteAddress(text, nullptr);
  return core()->newStringFromUtf8Z(text.c_str());
}

// ---- the native socket's calls ----

void DatagramSocketObject::onData(DatagramSocket::DataMessage& message) {
  String* type = core()->internLatin1("data");
  dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* prevented) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    auto* data =
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
    if (!data) return;
    data->file().append(message.bytes.data(), uint32_t(message.bytes.size()));
    // Appending the payload may leave the position behind it; the listener must start reading at
    // the first byte.
    data->setPosition(0);
    String* source = core()->newStringFromUtf8Z(message.sourceAddress.c_str());
    String* local = core()->newStringFromUtf8Z(message.localAddress.c_str());
    // The signature has one letter per argument after the class id: S for a string, b for a
    // boolean, i for an integer, o for an object. Letters and arguments must stay equal in number
    // and order.
    constructAndDispatch<"SbbSiSio">(path, prevented, p::cls::DatagramSocketDataEvent, type, false, false,
                                     source, int32_t(message.sourcePort), local, int32_t(message.localPort),
                                     static_cast<ScriptObject*>(data));
  });
  // The copy is not needed after the delivery.
  std::vector<uint8_t>().swap(message.bytes);
}

void DatagramSocketObject::onError(int32_t errorId) {
  dispatchIOErrorEvent(core()->internLatin1("ioError"), false, false, errorId, nullptr);
}

}  // namespace velmora
