// What the layout core asks of the platform's installed fonts: open a font by
// name, tell its tables and copy them, and fill the fallback table. The host
// implements it (on fontconfig and FreeType) and hands it to the core
// services, which give it to the font cache; the core never names a platform.
//
// Invariant: every call is made under the core lock, so an implementation
// needs no lock of its own for the fonts it opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cts {

// One open platform font; only the platform knows its layout.
struct DevicePlatformFont;
struct FallbackTable;

class DeviceFontPlatform {
 public:
  // The font of that name, or null when the platform has none (a similar
  // font the platform would substitute does not count).
  virtual DevicePlatformFont* openFont(std::u16string_view name) = 0;
  virtual void closeFont(DevicePlatformFont* font) = 0;
  // The table's length in bytes, or -1 when the font lacks it.
  virtual int64_t tableLength(DevicePlatformFont* font, uint32_t tag) = 0;
  // Copies the whole table of that length; false when it cannot be read.
  virtual bool copyTable(DevicePlatformFont* font, uint32_t tag, uint8_t* destination, size_t length) = 0;
  // Called once when the core services are made.
  virtual void installDeviceFallbackFonts(FallbackTable& table) = 0;

 protected:
  ~DeviceFontPlatform() = default;
};

}  // namespace cts
