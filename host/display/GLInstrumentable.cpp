// The GL output's texture sides and its tracking switch.
#include "host/display/GLInstrumentable.h"

#include "host/shell/PropertyList.h"
#include "host/shell/ZVAppDescriptor.h"

namespace host {

namespace gl {

uint32_t nextPowerOfTwo(uint32_t n) {
  constexpr uint32_t kLargest = 0x80000000u;
  if (n > kLargest) return kLargest;
  uint32_t side = 1;
  while (side < n) side <<= 1;
  return side;
}

}  // namespace gl

GLInstrumentable::GLInstrumentable(const shell::PlistValue& info) : m_trackingEnabled(false) {
  const shell::PlistValue* value = info.find(kTrackingKey);
  m_trackingEnabled = value && shell::boolValue(*value).value_or(false);
}

}  // namespace host
