// What the endpoint asks of the platform that drives it: the millisecond
// clock, deferred work, writability reports and datagram output. The platform
// calls back into `Instance` on the same thread: `doWork` for each posted
// item, `onInterfaceWritable` when an interface's socket can send.
//
// Invariant: every call comes from, and every callback goes to, the one
// thread that drives the endpoint; a posted item is handed back with the
// kind it was posted with, never inside the `postWork` call.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFP {

class IPlatformAdapter {
 public:
  virtual ~IPlatformAdapter() = default;

  virtual uint32_t getCurrentTime() = 0;
  // The earliest timer deadline moved before the one last reported.
  virtual void deadlineMovedEarlier() {}
  virtual void postWork(int32_t kind, RTMFPUtil::Object* item, void* context) = 0;
  virtual void notifyWhenWritable(int32_t interfaceKind) = 0;
  // The address may be null (no destination known).
  virtual bool sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                            uint32_t addressLength, int32_t interfaceKind) = 0;
  // Once, after `Instance::close` when the last session has gone.
  virtual void onShutdownComplete(int32_t kind, RTMFPUtil::Object* item) {
    (void)kind;
    (void)item;
  }
};

}  // namespace RTMFP
