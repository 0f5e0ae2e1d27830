// libFuzzer target of the style sheet's readers of content text: CSS
// rules, font lists and colours over any bytes. The readers must stop at
// the end of the text in every state; the address sanitizer catches a read
// past it, and each rule's declarations must hold keys and values that lie
// within the text's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "textfields/CssReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto rules = text::readCssRules(text)) {
    for (const text::CssRule& rule : *rules) {
      if (rule.selectors.empty() || rule.selectors.size() > size_t(text::kCssMaxSelectors)) std::abort();
      for (const auto& [key, value] : rule.declarations) {
        if (key.size() > size || value.size() > size) std::abort();
      }
    }
  }
  if (const auto names = text::readCssFontFamily(text)) {
    if (names->empty()) std::abort();
  }
  if (text::readCssColor(text) > 0xFFFFFF) std::abort();
  return 0;
}
