// The platform's UDP socket under a script DatagramSocket: bind, connect,
// send and a receive that waits with poll(2) on the descriptor and on a
// wake event of its own, so a receive loop on a worker thread ends at once
// when its owner closes the socket.
//
// Invariant: at most one descriptor is open (-1 while none is); close is
// called only once no thread waits in receive on it (the owner wakes the
// loop and joins its thread first), so the number is never reused under a
// waiting receive.
#pragma once

#include <netdb.h>

#include <cstddef>
#include <string>

namespace net {

class PlatformDatagramSocket {
 public:
  // What send reports.
  enum SendResult { kSent = 0, kMessageTooLong = 1, kSendFailed = 2 };

  PlatformDatagramSocket();
  virtual ~PlatformDatagramSocket();
  PlatformDatagramSocket(const PlatformDatagramSocket&) = delete;
  PlatformDatagramSocket& operator=(const PlatformDatagramSocket&) = delete;

  // Closes the socket from the platform side through its owner.
  virtual void closeOwner() = 0;

  // Binds the first entry of the list that works (IPv4 and IPv6 only; an
  // IPv6 socket is IPv6-only, every socket non-blocking). False when a
  // descriptor is open already, the list is empty or no entry binds.
  bool bind(const addrinfo* list);
  // Connects to the first entry that takes; false without a descriptor.
  bool connect(const addrinfo* list);
  // Sends on the connected socket (list null) or to the first entry that
  // takes, stopping at a message-too-long failure.
  SendResult send(const void* bytes, size_t length, const addrinfo* list);
  // Waits up to timeoutMs for a datagram and reads at most size bytes of
  // it. False, with size 0, the texts empty and the ports 0, on a time-out,
  // an error, a wake or without a descriptor.
  bool receive(void* buffer, size_t& size, std::string& sourceText, int& sourcePort, std::string& localText,
               int& localPort, int timeoutMs);
  // Makes a waiting (or the next) receive return false at once.
  void wakeReceiver();
  bool close();

  bool getLocalAddress(std::string& text, int* family) const;
  bool getRemoteAddress(std::string& text, int* family) const;
  int getLocalPort() const;
  int getRemotePort() const;

  int descriptor() const { return m_descriptor; }

 private:
  int m_descriptor = -1;
  int m_wakeEvent = -1;  // an eventfd, open for the socket's whole life
};

}  // namespace net
