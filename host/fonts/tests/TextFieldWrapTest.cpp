// Word wrap of a measuring field on the host device against pango-view:
// Latin paragraphs in Liberation Sans at 12 pixels, kerning and hinting
// off, cut at the same characters as Pango's word wrap at the same width
// (a line that Pango keeps within a pixel of the limit may differ).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/tests/ExternalTool.h"
#include "gc/tests/GCFixture.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "textfields/RichEdit.h"

namespace host {
namespace {

class WrapTest : public gc::test::GCTest {
 protected:
  WrapTest() { mode = gc::kGCModeIncremental; }
};

// Pango's line lengths in UTF-8 bytes (ASCII text: characters). Pango
// rounds every glyph's advance to a whole pixel: it lays out at 64 times
// the size and width, where that rounding is a 64th of a pixel at 12. Pango
// rounds every glyph's advance to a whole pixel: it lays out at 64 times
// the size and width, where that rounding is a 64th of a pixel at 12.
std::vector<int32_t> pangoLines(const std::string& text, int32_t width) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string input = (dir / ("plumo-wrap-" + std::to_string(::getpid()) + ".txt")).string();
  const std::string output = input + ".json";
  std::ofstream(input) << "<span font_features=\"kern 0\">" << text << "</span>";
  base::test::runToolLines(
      "pango-view --no-display --pixels --markup --font='Liberation Sans 768px' --width=" +
      std::to_string(width * 64) + " --wrap=word --hinting=none --hint-metrics=off --serialize-to='" +
      output + "' '" + input + "'");
  const std::vector<std::string> lengths =
      base::test::runToolLines("/usr/bin/python3 -c \"import json;d=json.load(open('" + output +
                               "'));print('\\n'.join(str(l['length']) for l in d['output']['lines']))\"");
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  std::vector<int32_t> out;
  for (const std::string& line : lengths) out.push_back(std::stoi(line));
  return out;
}

TEST_F(WrapTest, LatinParagraphsWrapAsPangoDoes) {
  test::DeviceFieldHost host;
  ASSERT_TRUE(host.fonts.ready());
  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
  movie.version = 10;
  ZVECharFormat format;
  format.setFontName("Arial", 10);
  format.height = -240;
  const std::string texts[] = {
      "The quick brown fox jumps over the lazy dog and keeps running far away into the dark forest.",
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
      "et "
      "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris.",
      "Short words: a an is it of to be we do go so no up by my me he us am or if in on at.",
  };
  int32_t compared = 0, tolerated = 0;
  for (const std::string& text : texts) {
    for (int32_t width : {120, 150, 233, 300}) {
      text::RichEdit* field = text::RichEdit::createMeasuring(gc, &host, &movie, format);
      field->addFlags(text::kEditWordWrap);
      field->geometry().setDefinedBounds(player::SRECT{0, width, 0, 1000});
      std::vector<text::EChar> chars;
      for (char c : text) chars.push_back({char16_t(c), 0, 0});
      field->text().line(0).insertChars(0, chars.data(), int32_t(chars.size()), false);
      field->relayout(0, 0);
      const std::vector<int32_t> pango = pangoLines(text, width);
      std::vector<int32_t> ours;
      for (int32_t i = 0; i < field->lineCount(); ++i) ours.push_back(field->text().line(i).length);
      // Lines agree up to the first difference; there the longer of the
      // two lines (its trailing spaces left out) ends within a pixel of the
      // limit.
      bool differed = false;
      int32_t start = 0;
      for (size_t i = 0; i < std::min(ours.size(), pango.size()) && !differed; ++i) {
        if (ours[i] != pango[i]) {
          int32_t count = std::max(ours[i], pango[i]);
          while (count > 0 && chars[size_t(start + count - 1)].code == ' ') --count;
          auto* device = static_cast<ZVEDevice*>(field->device());
          device->beginDraw(nullptr);
          format.applyToDevice(device, 10);
          const int32_t x = device->measureTextPlatform(chars.data() + start, count, 10, nullptr);
          device->endDraw();
          EXPECT_LE(std::abs(x - width), 1) << text << " @" << width << " line " << i << ": " << ours[i]
                                            << " against " << pango[i] << " x " << x;
          differed = true;
          ++tolerated;
        }
        ++compared;
        start += ours[i];
      }
      if (!differed) {
        EXPECT_EQ(ours, pango) << text << " @" << width;
      }
      delete field;  // its device's faces go before the host's font service
    }
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace host
