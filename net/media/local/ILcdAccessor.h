// ILcdAccessor: the operations on the local-connection area. The registry
// and message operations are the core accessor's (CoreLcdAccessor); the lock
// and the clock are the platform manager's. The interface is a virtual base
// of both the core accessor and the manager, so the accessor's operations
// reach the platform's lock and clock through it.
//
// Invariant: every operation but lock itself runs with the lock held, on the
// thread that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace net {

class ILcdAccessor {
 public:
  virtual ~ILcdAccessor() = default;

  // The area's semaphore, recursive within a thread: the depth after the
  // call, 0 when the lock failed. The outermost level records the tick time.
  virtual int32_t lock() = 0;
  // The depth after the call; only after a lock that returned non-zero.
  virtual int32_t unlock() = 0;
  // The tick time the outermost lock recorded.
  virtual uint32_t lockTime() = 0;

  // The first registration of the name visible to the sandbox: 0 none, 1 a
  // registration without kind, else the kind digit's value.
  virtual int32_t receiverKind(std::string_view name, int32_t sandbox) = 0;
  // The registry's names that begin with the prefix and end with the suffix
  // (case-insensitive; empty matches all), as views into the area.
  virtual std::vector<std::string_view> listNames(std::string_view prefix, std::string_view suffix) = 0;
  virtual bool unregisterName(std::string_view name, int32_t sandbox) = 0;
  virtual bool registerName(std::string_view name, int32_t sandbox, int32_t registrantSandbox, char kind) = 0;
  // The pending message's target name, NUL-terminated in the buffer.
  virtual bool pendingTarget(std::span<char> buffer) = 0;
  // 0 busy, 1 posted, 2 refused (see CoreLcdAccessor).
  virtual int32_t postMessage(std::span<const uint8_t> message, int32_t senderVersion, int32_t expectedKind,
                              int32_t senderSandbox) = 0;
  virtual bool clearMessage() = 0;
  virtual bool expireStaleMessage() = 0;
  // Ticks a message waits for its taker before it expires.
  virtual int32_t staleTimeout() = 0;
  // The pending message's bytes in the area (empty: none).
  virtual bool takeMessage(std::span<const uint8_t>& message) = 0;
};

}  // namespace net
