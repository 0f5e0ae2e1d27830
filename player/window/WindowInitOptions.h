// The options a native window is made with (type, system chrome, the
// transparent, resizable, maximizable and minimizable switches) and the
// conversions between their script names and their codes. The script side
// of NativeWindowInitOptions keeps one record; a window copies it when it is
// attached.
//
// Invariant: a name converts only when it is exactly one of its list (case
// counts); a refused name leaves the record as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace coreplayer {

struct WindowInitOptions {
  // Codes of type: 0 "normal", 1 "lightweight", 2 "utility", 3 "modal".
  int32_t type = 0;
  // Codes of systemChrome: 0 "standard", 1 "alternate", 2 "utility", 3 "none".
  int32_t systemChrome = 0;
  bool transparent = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;

  // Each list names the codes 0 to kNameCount - 1.
  static constexpr int32_t kNameCount = 4;
  static std::optional<int32_t> typeFromName(std::string_view name);
  // Null for a code outside the list.
  static const char* typeName(int32_t code);
  static std::optional<int32_t> systemChromeFromName(std::string_view name);
  // "standard" for a code outside the list.
  static const char* systemChromeName(int32_t code);
};

}  // namespace coreplayer
