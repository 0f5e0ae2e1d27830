// velmora::DatagramSocket: the native socket behind one script
// DatagramSocket. It is the platform UDP socket and a message target of
// the player's queue: its receive loop runs on a worker thread and posts
// each datagram as a DataMessage, and a send that was too long posts an
// ErrorMessage; both are delivered on the main thread to the owner.
//
// Invariants: the owner pointer is read and cleared on the main thread
// only; once the target is closed the loop ends within one wake and posts
// nothing more (the queue drops late posts); the descriptor is closed only
// after the loop's thread has been joined, so its number is never reused
// under a waiting receive. The queue deletes the object once it is closed
// and its worker has finished (never anybody else).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sockets/PlatformDatagramSocket.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"

namespace velmora {

class DatagramSocketObject;

class DatagramSocket final : public net::PlatformDatagramSocket, public player::NetworkASync {
 public:
  static constexpr size_t kReceiveBufferSize = 65536;
  static constexpr int kReceivePollMilliseconds = 100;

  // One received datagram; the copy goes with the message when it is
  // never delivered.
  class DataMessage : public player::NetworkASyncMessage<DataMessage, DatagramSocket> {
   public:
    std::vector<uint8_t> bytes;
    std::string sourceAddress;
    int sourcePort = 0;
    std::string localAddress;
    int localPort = 0;
  };
  // An asynchronous send failure (3224, message too long).
  class ErrorMessage : public player::NetworkASyncMessage<ErrorMessage, DatagramSocket> {
   public:
    explicit ErrorMessage(int32_t id) : errorId(id) {}
    int32_t errorId;
  };

  DatagramSocket(player::ASyncManager& manager, player::ListedPlayer* player, DatagramSocketObject* owner);
  ~DatagramSocket() override;

  void closeOwner() override;
  // Starts the receive loop; a loop that runs already is kept (true).
  bool startReceiving();
  // The owner's close: the target closes, the loop ends and is joined, the
  // descriptor closes and the owner is forgotten.
  void closeNative();
  // The queue's close (the player or the movie goes) only wakes the loop,
  // which then ends; the owner is detached when the queue deletes this.
  void onClosed() override { wakeReceiver(); }
  void shutdownWorker() override { wakeReceiver(); }
  void forgetOwner() { m_owner = nullptr; }
  DatagramSocketObject* owner() const { return m_owner; }

  void handleMessage(DataMessage& message);
  void handleMessage(ErrorMessage& message);

 private:
  static void receiveLoop(void* argument);
  void stopReceiving();

  DatagramSocketObject* m_owner;  // not counted; null once closed
  platform::PlatformThread m_receiveThread;
  bool m_receiving = false;  // main thread only
};

}  // namespace velmora
