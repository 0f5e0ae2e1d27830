// The local-connection area: the one block of memory that every movie of the
// process that uses local connections reads and writes, and the records the
// area's users share.
//
// Layout (32-bit words in the processor's byte order):
//   0      validity mark, 1 in a usable area
//   4      1 once the area is initialised; never read
//   8      tick (1/60 s) at which the pending message was posted
//   12     length of the pending message; 0: the slot is empty
//   16     the message slot, 40,960 bytes
//   40976  the registry of listening names, 23,552 bytes to the end
//
// Invariant: every movie of the process writes the area, so nothing read
// from it is trusted: a length is cut to the slot, a string to the
// registry, and no write passes the area's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "player/movie/PlayerRecords.h"

namespace net {

inline constexpr size_t kLocalAreaSize = 64528;
inline constexpr size_t kLocalMarkOffset = 0;
inline constexpr size_t kLocalInitialisedOffset = 4;
inline constexpr size_t kLocalMessageTimeOffset = 8;
inline constexpr size_t kLocalMessageLengthOffset = 12;
inline constexpr size_t kLocalMessageOffset = 16;
inline constexpr size_t kLocalMessageCapacity = 40960;
inline constexpr size_t kLocalRegistryOffset = 40976;
inline constexpr size_t kLocalRegistrySize = kLocalAreaSize - kLocalRegistryOffset;
static_assert(kLocalRegistryOffset == kLocalMessageOffset + kLocalMessageCapacity);
static_assert(kLocalRegistryOffset == size_t(player::LcdSharedHeader::kFlagOffset));
static_assert(kLocalRegistrySize == 23552);

// The buffer a target name is read into.
inline constexpr size_t kLocalTargetBufferSize = 1024;

// Sandbox types as the registry and the messages carry them.
enum LocalSandbox : int32_t {
  kLocalSandboxRemote = 0,
  kLocalSandboxLocalWithFile = 1,
  kLocalSandboxLocalWithNetwork = 2,
  kLocalSandboxLocalTrusted = 3,
  kLocalSandboxRuntime = 4,
  kLocalSandboxApplication = 5,
};

// The receiver kind classic connections register.
inline constexpr char kClassicReceiverKind = '3';

// Filled by a receiver's access check when it refuses a call between a
// local-file movie and a remote one; the manager reports it as a sandbox
// violation once the delivery is over.
struct LocalConnectionViolation {
  bool reported = false;
  std::string localUrl;
  std::string remoteName;
  bool localIsReceiver = false;
  int32_t localVersion = 0;
  int32_t remoteVersion = 0;
};

}  // namespace net
