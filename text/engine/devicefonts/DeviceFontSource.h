// The font source of a device font: an FCM_FontSource of kind 1 whose tables
// come from a platform font (DeviceFontPlatform) instead of bytes in memory.
// A font object reads it like an in-memory source; the tables it asks for are
// copied once and kept in a list until the cache is purged.
//
// Invariant: the copied tables stay valid until the release-cache slot runs
// or the source is destroyed. The font cache purges only under the core lock,
// when no layout holds a byte range of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/devicefonts/DeviceFontPlatform.h"
#include "text/engine/font/FontSource.h"

namespace cts {

inline constexpr uint32_t kDeviceSourceKind = 1;

// One copied table; its bytes follow the node in the same block.
struct DeviceTableNode {
  uint32_t tag;
  int32_t length;
  DeviceTableNode* next;
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

struct DeviceFontSource : FCM_FontSource {
  DeviceFontPlatform* platform;
  DevicePlatformFont* platformFont;  // open for the source's life
  DeviceTableNode* tables;           // newest first
};

// Opens the platform's font of that name. No such font is kind 16, a font
// with neither 'CFF ' nor 'glyf' kind 7, no memory kind 1; null then.
DeviceFontSource* newDeviceFontSource(MemoryServices* services, Status& status, DeviceFontPlatform& platform,
                                      std::u16string_view name);

// The platform font under a device source (or under a font object made over
// one), null for every other source. It stays the source's.
DevicePlatformFont* deviceSourcePlatformFont(const FCM_FontSource* source);

}  // namespace cts
