// The host's text-field device on Liberation Sans (Arial's stand-in): run
// widths are the font's advances (read by python3-fonttools) at the
// format's height in device units, and the metrics come from the face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/tests/ExternalTool.h"
#include "host/fonts/TextFieldDevice.h"

namespace host {
namespace {

// A field seen by the device: device fonts at one twentieth (pixels).
struct PixelOwner final : text::EDeviceOwner {
  PixelOwner() { player::matrixSetFixedScale(3277, 3277, &matrix); }
  int32_t movieVersion() const override { return 10; }
  bool embedFonts() const override { return false; }
  const player::ColorTransform* colorTransform() const override { return nullptr; }
  bool isMask() const override { return false; }
  render::REdge** edgeList() override { return &edges; }
  render::RColor** fillList() override { return &fills; }
  render::RasterContext* rasterContext() override { return nullptr; }
  render::RasterPlayer* rasterPlayer() override { return nullptr; }
  const player::MATRIX& deviceMatrix() const override { return matrix; }
  player::SRECT characterBounds() const override { return {0, 0, 0, 0}; }
  int32_t deviceLetterSpacing(int32_t spacing) const override { return spacing; }
  text::EBorderStyle borderStyle() const override { return {}; }
  player::ScriptThread* timeline() const override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) const override { return nullptr; }
  void requestQuit() override {}

  player::MATRIX matrix;
  render::REdge* edges = nullptr;
  render::RColor* fills = nullptr;
};

std::vector<text::EChar> charsOf(std::u16string_view text) {
  std::vector<text::EChar> out;
  for (char16_t c : text) out.push_back({c, 0, 0});
  return out;
}

TEST(TextFieldDevice, RunWidthsAreTheFontsAdvances) {
  DeviceFontService fonts;
  ASSERT_TRUE(fonts.ready());
  const std::optional<DeviceFontService::Location> file = fonts.resolve(u"Arial");
  ASSERT_TRUE(file);
  PixelOwner owner;
  ZVEDevice device(&fonts);
  device.owner = &owner;
  ZVECharFormat format;
  format.setFontName("Arial", 10);
  for (int32_t points : {12, 30}) {
    format.height = -20 * points;
    device.beginDraw(nullptr);
    format.applyToDevice(&device, 10);
    ASSERT_NE(device.face(), nullptr);
    for (const char* text : {"Hello, world", "The quick brown fox", "iiiiWWWW"}) {
      const std::vector<text::EChar> chars = charsOf(std::u16string(text, text + std::strlen(text)));
      const int32_t width = device.measureTextPlatform(chars.data(), int32_t(chars.size()), 10, nullptr);
      // The advances in font units and the font's units per EM.
      const std::string script = std::string("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont('") +
                                 file->file +
                                 "')\nm=f.getBestCmap();h=f['hmtx']\nprint(sum(h[m[ord(c)]][0] for c in '" +
                                 text + "'), f['head'].unitsPerEm)";
      const std::vector<std::string> out = base::test::runToolLines("/usr/bin/python3 -c \"" + script + "\"");
      ASSERT_EQ(out.size(), 1u) << text;
      long units = 0, em = 1;
      ASSERT_EQ(std::sscanf(out[0].c_str(), "%ld %ld", &units, &em), 2);
      // The device's pixel size is the height through the 16.16 scale.
      const double pixels = std::round(20.0 * points * 3277 / 65536 * 64) / 64;
      EXPECT_NEAR(width, double(units) * pixels / double(em), 0.5 + 1e-6) << text << " " << points;
    }
    int32_t ascent = 0, descent = 0, typical = 0;
    device.platformFontMetrics(&ascent, &descent, &typical);
    EXPECT_EQ(ascent, (device.face()->size->metrics.ascender + 32) >> 6);
    EXPECT_GT(descent, 0);
    EXPECT_GT(typical, 0);
    device.endDraw();
  }
}

}  // namespace
}  // namespace host
