// SocketClass and SocketObject: the native half of plumo.net.Socket, a TCP
// client of raw bytes. The script object keeps the settings (byte order,
// object encoding), the host and caller of the last connect and the failure
// flag; each connect makes a new velmora::Socket (SocketConnection.h) whose
// received bytes the reads take and whose send queue the writes fill. The
// connect is asked of the security layer first (the socket policy files);
// its verdict, the connect's outcome, data and the peer's close come back as
// the events "connect", "socketData", "close" and "ioError" (#2031).
//
// Invariants: at most one connection object, which points back at this
// object until it is released; release is the only way to let it go, and
// this object keeps its failure flag. While a connection exists this object
// is rooted, so a socket nobody references still hears its connection.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/SocketConnection.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace gc {
class GCRoot;
}

namespace player {
class SecurityCallbackData;
class SecurityContext;
class ScriptPlayer;
}  // namespace player

namespace velmora {

class SocketClass final : public PlayerClassClosure {
 public:
  explicit SocketClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class SocketObject : public EventDispatcherObject, public SocketOwner {
 public:
  static constexpr int32_t kInvalidSocketError = 2002;
  static constexpr int32_t kInvalidPortError = 2003;
  static constexpr int32_t kLocalWithFileError = 2010;
  static constexpr int32_t kSocketError = 2031;
  static constexpr int32_t kSandboxViolationError = 2048;
  static constexpr int32_t kNetworkingRefusedError = 2146;

  SocketObject(VTable* ivtable, ScriptObject* prototype);
  ~SocketObject() override;

  // ---- the natives, in their native forms ----
  // Throws #2146, #2003 or #2010, else starts a connect (the security
  // question first) to the host or, for a null or empty host, to the
  // calling movie's own host.
  // Virtual: the secure kind clears its recorded result first.
  virtual void internalConnect(String* host, int32_t port);
  // IOError #2002 without a connection; closes it without an event.
  void internalClose();
  void flush();
  AotBool connected() const { return m_socket && m_socket->connected(); }
  uint32_t bytesAvailable() { return guarded().available(); }
  // The script's time-out asks: marks the connection abandoned.
  AotBool didFailureOccur();
  String* internalGetSecurityErrorMessage(String* host, int32_t port);
  AotBool wasCalledByAppContent(String* token);
  String* endian();
  void setEndian(String* type);
  uint32_t objectEncoding() const { return m_objectEncoding; }
  void setObjectEncoding(uint32_t version);
  // No endpoint is reported on this platform.
  String* localAddress() const { return nullptr; }
  String* remoteAddress() const { return nullptr; }
  int32_t localPort() const { return 0; }
  int32_t remotePort() const { return 0; }

  void readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  String* readMultiByte(uint32_t length, String* charSet);
  AotBool readBoolean() { return guarded().readBoolean(); }
  int32_t readByte() { return int8_t(guarded().readU8()); }
  uint32_t readUnsignedByte() { return guarded().readU8(); }
  int32_t readShort() { return int16_t(guarded().readU16()); }
  uint32_t readUnsignedShort() { return guarded().readU16(); }
  int32_t readInt() { return int32_t(guarded().readU32()); }
  uint32_t readUnsignedInt() { return guarded().readU32(); }
  double readFloat() { return guarded().readFloat(); }
  double readDouble() { return guarded().readDouble(); }
  String* readUTF() { return guarded().readUTF(); }
  String* readUTFBytes(uint32_t length) { return guarded().readUTFBytes(length); }
  Atom readObject() { return guarded().readObject(); }

  void writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  void writeMultiByte(String* value, String* charSet);
  void writeUTF(String* value);
  void writeUTFBytes(String* value);
  void writeBoolean(AotBool value) { guarded().writeBoolean(value != 0); }
  void writeByte(int32_t value) { guarded().writeU8(uint32_t(value)); }
  void writeShort(int32_t value) { guarded().writeU16(uint32_t(value)); }
  void writeInt(int32_t value) { guarded().writeU32(uint32_t(value)); }
  void writeUnsignedInt(uint32_t value) { guarded().writeU32(value); }
  void writeFloat(double value) { guarded().writeFloat(float(value)); }
  void writeDouble(double value) { guarded().writeDouble(value); }
  void writeObject(Atom value) { guarded().writeObject(value); }

  // A server socket hands over an accepted descriptor: connected at once,
  // with no security question and no "connect" event.
  void adoptConnection(int descriptor);

  // ---- what the connection object calls ----
  Toplevel* socketToplevel() const override { return toplevel(); }
  void onConnectEvent() override;
  void onSocketData(uint32_t count) override;
  void onCloseEvent() override;
  // Also the script's OnError native: stops the time-out, "ioError" #2031
  // naming the host, then release.
  void onError() override;
  void retryConnect(const std::string& hostText, int port) override { connectTo(hostText, port, true); }
  void forgetConnection(bool failureOccurred) override;

  Socket* connection() const { return m_socket; }
  bool failureOccurred() const { return m_failureOccurred; }
  player::SecurityContext* securityContext() const { return m_securityContext; }

 protected:
  // IOError #2002 without a connection object.
  Socket& guarded();

 private:
  // A new connection object to the host text and port, asked of the
  // security layer (the retry says the last address failed).
  void connectTo(const std::string& hostText, int port, bool retry);
  void requestConnect(const std::string& hostText, int port, bool retry);
  // The connection object made for this object on the player's queue; null
  // when the player has no queue or socket host.
  Socket* makeConnection(const std::string& hostText, int port, int descriptor);
  void stopTimeoutTimer();
  void releaseConnection();

  Socket* m_socket = nullptr;
  bool m_failureOccurred = false;
  String* m_host = nullptr;                              // counted
  player::SecurityContext* m_securityContext = nullptr;  // through the barrier
  uintptr_t m_callerMovie = 0;                           // hidden from the scan
  int32_t m_endian = 0;
  uint32_t m_objectEncoding = DataIOBase::kAmf3;
  std::unique_ptr<gc::GCRoot> m_keepAlive;  // while a connection exists

 public:
  // The slots of Socket's script half (_timeout, _timeoutTimer and
  // _timeoutEvent) live here, at the end of the native part, so that a
  // subclass's own fields (the secure socket's result) come after them.
  static constexpr uint32_t kScriptSlotBytes = 24;
  static const uint16_t kAotSlotOffset;

 private:
  // Reached only through the slot offset.
  [[maybe_unused]] alignas(8) uint8_t m_scriptSlots[kScriptSlotBytes] = {};
};

inline constexpr uint16_t SocketObject::kAotSlotOffset =
    uint16_t(sizeof(SocketObject) - SocketObject::kScriptSlotBytes);

// plumo.net.XMLSocket is script over a Socket of its own (its framing is
// compiled code over that socket's reads): its native part is a dispatcher.
class XMLSocketClass final : public PlayerClassClosure {
 public:
  explicit XMLSocketClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class XMLSocketObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
};

}  // namespace velmora
