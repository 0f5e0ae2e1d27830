// Word wrap of a measuring field on the host device against pango-view:
// Latin paragraphs in Liberation Sans at 12 pixels, kerning and hinting
// off, cut at the same characters as Pango's word wrap at the same width
// (a line that Pango keeps within a pixel of the limit may differ); and
// edits of a paragraph of formatted runs wrapped as without the lines'
// kept measures.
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

// Measuring fields of a version-10 movie in Arial (Liberation Sans) at 12
// pixels on the host's device fonts.
class WrapTest : public gc::test::GCTest {
 protected:
  WrapTest() {
    mode = gc::kGCModeIncremental;
    movie.version = 10;
    format.setFontName("Arial", 10);
    format.height = -240;
  }

  test::DeviceFieldHost host;
  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
  ZVECharFormat format;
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
  ASSERT_TRUE(host.fonts.ready());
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

// A paragraph written word by word in bold and plain runs of two sizes,
// most words at its end, some inside its last lines, with deletions: the
// lines equal those of the same edits with the lines' measured runs and
// composition records dropped before each edit (as a relayout of the whole
// field drops them), on the device's real advances.
TEST_F(WrapTest, KeptRunsAndLinesWrapAsWithout) {
  ASSERT_TRUE(host.fonts.ready());
  const std::u16string words[] = {u"quick ", u"brown ", u"fox",   u"jumps ",
                                  u"over ",  u"the\t",  u"lazy ", u"dog "};
  text::RichEdit* fields[2];
  for (text::RichEdit*& field : fields) {
    field = text::RichEdit::createMeasuring(gc, &host, &movie, format);
    field->addFlags(text::kEditWordWrap);
    field->geometry().setDefinedBounds(player::SRECT{0, 233, 0, 1000});
  }
  auto lengths = [](text::RichEdit* field) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < field->lineCount(); ++i) out.push_back(field->text().line(i).length);
    return out;
  };
  uint32_t seed = 7;
  for (int step = 0; step < 400; ++step) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t pick = seed >> 16;
    const std::u16string& word = words[pick % std::size(words)];
    const int32_t length = fields[0]->textLength();
    fields[1]->text().invalidateLines();
    for (text::RichEdit* field : fields) {
      text::ECharFormat& typed = *field->defaultCharFormat();
      typed.flags = pick % 3 == 0 ? uint32_t(text::kFormatBold) : 0u;
      typed.height = pick % 5 == 0 ? -320 : -240;
      if (pick % 10 < 7 || length < 8) {
        field->selection().collapse(length);
        field->insertString(word, false);
      } else if (pick % 10 < 9) {
        field->selection().collapse(length - int32_t(pick % 30) % length);
        field->insertString(word, false);
      } else {
        const int32_t at = length - 1 - int32_t(pick % 40) % length;
        field->deleteRange(at, at + 3);
      }
    }
    ASSERT_EQ(lengths(fields[0]), lengths(fields[1])) << "step " << step;
  }
  EXPECT_GT(fields[0]->lineCount(), 20);
  for (text::RichEdit* field : fields) delete field;  // its device's faces go before the host's font service
}

// A line whose x falls again past a run that does not fit: 32 narrow
// characters, four spaced 100 pixels apart and four spaced 200 pixels back
// (the whole line ends left of its start). The part that fits is searched
// for as the widths come (the line is cut inside the wide run), not taken
// whole because its whole width fits.
TEST_F(WrapTest, ALineWhoseWidthFallsIsCutWhereItFirstStopsFitting) {
  ASSERT_TRUE(host.fonts.ready());
  text::RichEdit* field = text::RichEdit::createMeasuring(gc, &host, &movie, format);
  field->addFlags(text::kEditWordWrap);
  field->geometry().setDefinedBounds(player::SRECT{0, 300, 0, 1000});
  ZVECharFormat wide, back;
  wide.assign(format);
  wide.letterSpacing = 2000;
  back.assign(format);
  back.letterSpacing = -4000;
  const uint16_t plain = uint16_t(field->text().findOrAddCharFormat(format));
  const uint16_t spaced = uint16_t(field->text().findOrAddCharFormat(wide));
  const uint16_t narrowed = uint16_t(field->text().findOrAddCharFormat(back));
  std::vector<text::EChar> chars(32, text::EChar{u'i', plain, 0});
  chars.insert(chars.end(), 4, text::EChar{u'W', spaced, 0});
  chars.insert(chars.end(), 4, text::EChar{u'i', narrowed, 0});
  field->text().line(0).insertChars(0, chars.data(), int32_t(chars.size()), false);
  field->relayout(0, 0);
  ASSERT_GT(field->lineCount(), 1);
  EXPECT_LT(field->text().line(0).length, 36);
  delete field;  // its device's faces go before the host's font service
}

}  // namespace
}  // namespace host
