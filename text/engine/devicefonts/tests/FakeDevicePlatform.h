// A device-font platform of hand-made fonts for the layout core's tests: a
// name opens a font only when the test installed one under exactly that name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "text/engine/devicefonts/DeviceFontPlatform.h"
#include "text/engine/devicefonts/FallbackTable.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
struct DevicePlatformFont {
  const std::map<uint32_t, std::vector<uint8_t>>* tables;
};
}  // namespace cts

namespace cts::test {

class FakeDevicePlatform final : public DeviceFontPlatform {
 public:
  void install(const std::u16string& name, const Tables& tables) {
    auto& font = m_fonts[name];
    for (const auto& [tag, data] : tables) font[fontTag(tag[0], tag[1], tag[2], tag[3])] = data;
  }
  DevicePlatformFont* openFont(std::u16string_view name) override {
    ++opened;
    auto found = m_fonts.find(std::u16string(name));
    if (found == m_fonts.end()) return nullptr;
    ++live;
    return new DevicePlatformFont{&found->second};
  }
  void closeFont(DevicePlatformFont* font) override {
    --live;
    delete font;
  }
  int64_t tableLength(DevicePlatformFont* font, uint32_t tag) override {
    auto found = font->tables->find(tag);
    return found == font->tables->end() ? -1 : int64_t(found->second.size());
  }
  bool copyTable(DevicePlatformFont* font, uint32_t tag, uint8_t* destination, size_t length) override {
    ++copies;
    const std::vector<uint8_t>& data = font->tables->at(tag);
    if (data.size() != length) return false;
    std::copy(data.begin(), data.end(), destination);
    return true;
  }
  void installDeviceFallbackFonts(FallbackTable& table) override { installLocaleFonts(&table); }

  int opened = 0, live = 0, copies = 0;

 private:
  std::map<std::u16string, std::map<uint32_t, std::vector<uint8_t>>> m_fonts;
};

// The minimal font with an empty 'glyf', so that it counts as having outlines.
inline Tables outlineFont() { return withTables({{"glyf", std::vector<uint8_t>(4, 0)}}); }

}  // namespace cts::test
