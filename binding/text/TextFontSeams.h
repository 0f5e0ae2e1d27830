// TextFontSeams: what the font natives ask of the host that owns the
// device fonts: the families a script may list, and the layout core's
// services (made over the host's heap and device fonts) with the slot whose
// core lock guards them. A host without device fonts gives none
// (PlayerCoreOperations::textFonts answers null), and the natives then
// list no device font and find none.
//
// Invariant: main thread only; the slot outlives every script core. The
// services are made with the host's own error raiser, never a native's
// (the services keep it for later failures).
#pragma once

#include <string>
#include <vector>

namespace cts {
class CoreServices;
class CoreServicesSlot;
}  // namespace cts

namespace velmora {

class TextFontSeams {
 public:
  virtual ~TextFontSeams() = default;
  // The device font families in the host's order, each once (UTF-8).
  virtual std::vector<std::string> deviceFontNames() = 0;
  // The host's layout-core services slot, or null when it has none.
  virtual cts::CoreServicesSlot* coreServicesSlot() = 0;
  // The slot's services, made on the first ask; null without a slot or
  // when they cannot be made (the host's raiser reports nothing).
  virtual cts::CoreServices* coreServices() = 0;
};

}  // namespace velmora
