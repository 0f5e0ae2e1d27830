// The native editor's rules: the length limit (no limit at 0, the
// replaced range counted, a paste over the limit refused whole), lengths
// in UTF-16 units as python3 counts them, invalid bytes replaced, the
// field's rectangle in points by API version, and the editor's frame with
// its clear button.
#include "host/display/TextEditRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace host::test {
namespace {

TEST(TextEditRules, LengthLimit) {
  struct Case {
    int32_t maxChars;
    uint64_t current;
    uint32_t replaced;
    uint64_t replacement;
    bool allowed;
  } cases[] = {
      {0, 1000000, 0, 5000000, true},          // no limit
      {-1, 4, 0, 9, true},                     // none either
      {10, 8, 1, 3, true},                     // 8 + 3 - 1 = 10
      {10, 8, 0, 3, false},                    // 11
      {10, 8, 0, 4, false},                    // a paste of 4 refused whole
      {10, 10, 10, 10, true},                  // all of it replaced
      {10, 0, 0, 0xFFFFFFFFFFFFFFF0u, false},  // no wrap of the sum
      {10, 3, 7, 10, true},                    // a range past the text keeps nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowsTextChange(c.maxChars, c.current, c.replaced, c.replacement), c.allowed)
        << c.maxChars << ": " << c.current << " - " << c.replaced << " + " << c.replacement;
  }
}

// python3's count of UTF-16 units of each text, in one run.
std::vector<uint64_t> pythonUnits(const std::vector<std::string>& texts) {
  std::string command =
      "python3 -c \"import sys; [print(len(bytes.fromhex(h[1:]).decode('utf-8').encode('utf-16-le')) // 2) "
      "for h in sys.argv[1:]]\"";
  for (const std::string& text : texts) {
    command += " x";  // keeps an empty text an argument
    for (unsigned char byte : text) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", byte);
      command += two;
    }
  }
  std::vector<uint64_t> counts;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return counts;
  for (unsigned long long units; std::fscanf(pipe, "%llu", &units) == 1;) counts.push_back(units);
  pclose(pipe);
  return counts;
}

TEST(TextEditRules, LengthsAreUtf16UnitsAsPythonCountsThem) {
  const std::vector<std::string> texts{
      "plain", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "a\xF0\x9F\x87\xAE\xF0\x9F\x87\xB7z", "\xE2\x82\xAC 5", ""};
  const std::vector<uint64_t> counts = pythonUnits(texts);
  ASSERT_EQ(counts.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const EditorText held = editorTextOf(texts[i]);
    EXPECT_EQ(held.units, counts[i]) << texts[i];
    EXPECT_EQ(held.utf8, texts[i]) << "valid text is kept as it is";
  }
  EXPECT_EQ(editorTextOf("\xF0\x9F\x98\x80").units, 2u) << "an emoji is two units";
}

TEST(TextEditRules, InvalidBytesAreReplaced) {
  struct Case {
    const char* bytes;
    const char* held;
    uint64_t units;
  } cases[] = {
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       3},
      {"\xC3", "\xEF\xBF\xBD", 1},                                                  // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},                                  // over-long
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},                  // an encoded surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 4},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    const EditorText held = editorTextOf(c.bytes);
    EXPECT_EQ(held.utf8, c.held);
    EXPECT_EQ(held.units, c.units);
  }
}

TEST(TextEditRules, FieldRectangleFromTwips) {
  const player::SRECT global{219, 2019, -39, 419};
  const ViewRect twips = convertTwipsToPixels(global, {2, 1.5f});
  // Edges divided by 20 toward zero: 10, 100, -1, 20.
  EXPECT_FLOAT_EQ(twips.x, 20);
  EXPECT_FLOAT_EQ(twips.width, 180);
  EXPECT_FLOAT_EQ(twips.y, -1.5f);
  EXPECT_FLOAT_EQ(twips.height, 31.5f);
}

TEST(TextEditRules, EditorFrameAndClearButton) {
  struct Case {
    float width, indent;
    int32_t clearButtonMode;
  } cases[] = {{82, 0, 3}, {81.9f, 0, 0}, {100, 18, 3}, {100, 18.5f, 0}};
  for (const Case& c : cases) {
    const NativeEditorFrame single = nativeEditorFrame({10, 20, c.width, 30}, c.indent, false);
    EXPECT_FLOAT_EQ(single.frame.width, c.width - c.indent - 2);
    EXPECT_EQ(single.clearButtonMode, c.clearButtonMode) << "at width " << single.frame.width;
  }
  const NativeEditorFrame single = nativeEditorFrame({10, 20, 100, 30}, 4, false);
  EXPECT_FLOAT_EQ(single.frame.x, 16);
  EXPECT_FLOAT_EQ(single.frame.y, 21);
  EXPECT_FLOAT_EQ(single.frame.height, 29);
  const NativeEditorFrame multi = nativeEditorFrame({10, 20, 100, 30}, 4, true);
  EXPECT_FLOAT_EQ(multi.frame.x, 10) << "the text view takes the rectangle itself";
  EXPECT_FLOAT_EQ(multi.leftMargin, 2);
  EXPECT_FLOAT_EQ(multi.insetTop, -7);
  EXPECT_FLOAT_EQ(multi.insetLeft, -2);
}

}  // namespace
}  // namespace host::test
