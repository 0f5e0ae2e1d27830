// The text font seams of a test whose layout core sits over a platform
// without the format's fonts: every measure falls back to the fallback font.
#pragma once

#include <string>
#include <vector>

#include "binding/text/TextFontSeams.h"
#include "text/engine/services/CoreServices.h"

namespace velmora::test {

struct FallbackFontSeams final : TextFontSeams {
  struct Quiet final : cts::LayoutErrorRaiser {
    void raiseError(int32_t) override {}
  };
  std::vector<std::string> deviceFontNames() override { return {}; }
  cts::CoreServicesSlot* coreServicesSlot() override { return slot; }
  cts::CoreServices* coreServices() override { return slot ? cts::CoreServices::get(*slot, quiet) : nullptr; }
  cts::CoreServicesSlot* slot = nullptr;
  Quiet quiet;
};

}  // namespace velmora::test
