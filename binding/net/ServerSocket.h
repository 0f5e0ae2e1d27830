// velmora::ServerSocket: the native socket behind one script ServerSocket.
// It is the platform listening socket and a message target of the
// player's queue: its accept loop runs on a worker thread and posts each
// accepted connection as a SocketMessage, delivered on the main thread to
// the owner, which makes a script Socket of it.
//
// Invariants: the owner pointer is read and cleared on the main thread
// only; an accepted descriptor belongs to its message until delivery (a
// message never delivered closes it); the listening descriptor is closed
// only after the accept loop has been joined (a shutdown makes the blocked
// accept return first). The queue deletes the object once it is closed and
// its worker has finished.
#pragma once

#include <cstdint>

#include "platform/sockets/PlatformServerSocket.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"

namespace velmora {

class ServerSocketObject;

class ServerSocket final : public net::PlatformServerSocket, public player::NetworkASync {
 public:
  class SocketMessage : public player::NetworkASyncMessage<SocketMessage, ServerSocket> {
   public:
    explicit SocketMessage(int accepted) : descriptor(accepted) {}
    ~SocketMessage() override;
    // The descriptor, which the caller owns from here on.
    int take();
    int descriptor;
  };

  ServerSocket(player::ASyncManager& manager, player::ListedPlayer* player, ServerSocketObject* owner);
  ~ServerSocket() override;

  void closeOwner() override;
  // Starts the accept loop with the backlog; a loop that runs already is
  // kept (true).
  bool startListening(int32_t backlog);
  // The owner's close: the target closes, the loop ends and is joined, the
  // descriptor closes and the owner is forgotten.
  void closeNative();
  // The queue's close only makes the accept return; the owner is detached
  // when the queue deletes this.
  void onClosed() override { shutdownListening(); }
  void shutdownWorker() override { shutdownListening(); }
  void forgetOwner() { m_owner = nullptr; }

  void handleMessage(SocketMessage& message);

 private:
  static void acceptLoop(void* argument);
  void stopListening();

  ServerSocketObject* m_owner;  // not counted; null once closed
  platform::PlatformThread m_acceptThread;
  int32_t m_backlog = 0;
  bool m_listening = false;  // main thread only
};

}  // namespace velmora
