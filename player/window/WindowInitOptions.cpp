// The name lists of the window options, one table each, indexed by code.
#include "player/window/WindowInitOptions.h"

#include <iterator>

namespace coreplayer {
namespace {

// Converts option names to codes and back by position in a list, the code being the index, so
// reordering a list changes what existing codes mean.
constexpr const char* kTypeNames[] = {"normal", "lightweight", "utility", "modal"};
constexpr const char* kSystemChromeNames[] = {"standard", "alternate", "utility", "none"};
// A list that grows without kNameCount, or the reverse, stops the build here instead of leaving
// the two out of step.
static_assert(std::size(kTypeNames) == WindowInitOptions::kNameCount);
static_assert(std::size(kSystemChromeNames) == WindowInitOptions::kNameCount);

template <size_t N>
std::optional<int32_t> codeOf(const char* const (&names)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) return int32_t(i);
  }
  return std::nullopt;
}

template <size_t N>
const char* nameOf(const char* const (&names)[N], int32_t code) {
  // The sign is tested before the cast, since -1 as size_t would be huge; with four names, 3 is
  // the last code accepted.
  return code >= 0 && size_t(code) < N ? names[code] : nullptr;
}

}  // namespace

std::optional<int32_t> WindowInitOptions::typeFromName(std::string_view name) {
  return codeOf(kTypeNames, name);
}

const char* WindowInitOptions::typeName(int32_t code) { return nameOf(kTypeNames, code); }

std::optional<int32_t> WindowInitOptions::systemChromeFromName(std::string_view name) {
  return codeOf(kSystemChromeNames, name);
}

const char* WindowInitOptions::systemChromeName(int32_t code) {
  const char* name = nameOf(kSystemChromeNames, code);
  return name ? name : kSystemChromeNames[0];
}

}  // namespace coreplayer
