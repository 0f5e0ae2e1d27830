// ConnectionSharedObjects: the shared-object side of one media connection.
// It is the classic SharedObjectConnection over a net::NetConnection (URI,
// stream clock, object encoding, sending a shared-object message, the
// connection's status path) and the connection's receiver of shared-object
// messages, which it hands to the store; a server call for an object
// (event 6) runs the named script method of the object with the decoded
// values.
//
// Invariant: while it lives it is the connection's receiver; when the
// connection closes, or this goes first, every object of the connection
// is told (SharedObjectStore::onConnectionLost), so none keeps it.
#pragma once

#include <string>
#include <vector>

#include "classic/sharedobjects/SharedObjectConnection.h"
#include "net/media/connection/NetConnection.h"

namespace classic {

class SharedObjectStore;

class ConnectionSharedObjects final : public SharedObjectConnection, public net::SharedObjectReceiver {
 public:
  ConnectionSharedObjects(net::NetConnection& connection, SharedObjectStore& store);
  ~ConnectionSharedObjects() override;
  ConnectionSharedObjects(const ConnectionSharedObjects&) = delete;
  ConnectionSharedObjects& operator=(const ConnectionSharedObjects&) = delete;

  // The connection, null once it closed.
  net::NetConnection* netConnection() const { return m_connection; }

  // --- SharedObjectConnection ---
  bool connected() override { return m_connection != nullptr; }
  std::string uri() override { return m_connection ? m_connection->url() : std::string(); }
  double clock() override { return m_connection ? double(m_connection->streamTime()) : 0; }
  int32_t objectEncoding() override { return m_connection ? m_connection->objectEncoding() : 0; }
  void sendMessage(uint8_t type, const uint8_t* bytes, size_t length, double timestamp) override;
  void registerSharedObject(SharedObject* object) override;
  void unregisterSharedObject(SharedObject* object) override;
  void reportStatus(std::string_view code, std::string_view level) override;
  void dispatchCall(ScriptObject* target, const uint8_t* bytes, size_t length, int32_t encoding) override;

  // --- net::SharedObjectReceiver ---
  void receiveSharedObjectMessage(uint8_t type, const uint8_t* bytes, size_t length) override;
  void sharedObjectConnectionClosed() override;

 private:
  net::NetConnection* m_connection;
  SharedObjectStore& m_store;
  std::vector<SharedObject*> m_objects;
};

}  // namespace classic
