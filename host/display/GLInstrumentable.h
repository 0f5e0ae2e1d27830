// The sizing and bookkeeping switch of the hardware (OpenGL ES) output.
// Textures are made at power-of-two sides, so a surface's width and height
// go through gl::nextPowerOfTwo; GLInstrumentable is the base of the GL
// canvas and display context that says whether their GL calls keep the
// texture-upload record, a setting of the application's property list read
// once when the object is made.
//
// Invariant: the tracking flag never changes after construction.
#pragma once

#include <cstdint>

namespace shell {
class PlistValue;
}

namespace host {

namespace gl {
// The least power of two not below n; 1 for 0 and 1. Above 2^31, where no
// 32-bit power of two is, 2^31 (no surface the output accepts is that
// large). The player's own nextPowerOfTwo (player/util, for hash tables)
// answers 2 for 0 and 1 and is another function.
uint32_t nextPowerOfTwo(uint32_t n);
}  // namespace gl

class GLInstrumentable {
 public:
  static constexpr const char* kTrackingKey = "ZVTextureUploadTracking";

  // The application's property list (the Info dictionary): tracking is on
  // when it has the key with a true value.
  explicit GLInstrumentable(const shell::PlistValue& info);

  bool isTrackingEnabled() const { return m_trackingEnabled; }

 private:
  bool m_trackingEnabled;
};

}  // namespace host
