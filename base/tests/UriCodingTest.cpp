// escape, unescape and the URI coders: the edge cases of each, then a seeded
// corpus checked against node's functions of the same names.
#include "base/UriCoding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace base::test {
namespace {

// The length counts UTF-16 units, so a character outside the basic plane counts as two.
TextView view(const std::u16string& s) { return TextView::utf16(s.data(), uint32_t(s.size())); }

// The coder's result, or "!" when it refuses the text.
std::u16string encoded(const std::u16string& s, bool component) {
  // On a refusal whatever the coder left in out is dropped. The text "!" also encodes to "!", so a
  // refusal check needs an input that cannot yield that text.
  std::u16string out;
  return encodeUriText(view(s), component, out) ? out : u"!";
}
std::u16string decoded(const std::u16string& s, bool component) {
  std::u16string out;
  return decodeUriText(view(s), component, out) ? out : u"!";
}

TEST(UriCodingTest, EscapeAndUnescape) {
  struct Case {
    // Units below 0x100 take the two-digit form and larger ones take %u with four digits, so E4
    // becomes %E4 and 20AC becomes %u20AC.
    std::u16string text, escaped;
  } escapes[] = {{u"a b", u"a%20b"}, {u"\u00E4", u"%E4"}, {u"\u20AC", u"%u20AC"}, {u"@*_+-./", u"@*_+-./"}};
  for (const Case& c : escapes) EXPECT_EQ(escapeText(view(c.text)), c.escaped);
  struct Unescape {
    // A malformed escape stays in the text as it is instead of being refused. %u takes exactly
    // four digits, so %u004 is kept whole and the x after %u00E4 survives.
    std::u16string text, plain;
  } unescapes[] = {{u"%41", u"A"}, {u"%u0041", u"A"}, {u"%u004", u"%u004"},    {u"%zz", u"%zz"},
                   {u"%", u"%"},   {u"%4", u"%4"},    {u"%u00E4x", u"\u00E4x"}};
  for (const Unescape& c : unescapes) EXPECT_EQ(unescapeText(view(c.text)), c.plain);
  // Latin-1 views read the same way.
  EXPECT_EQ(escapeText(TextView::latin1("\xE4 ", 2)), u"%E4%20");
}

TEST(UriCodingTest, UriCoders) {
  EXPECT_EQ(encoded(u"a:b/c d?x=1#f", false), u"a:b/c%20d?x=1#f");
  EXPECT_EQ(encoded(u"a:b/c d?x=1#f", true), u"a%3Ab%2Fc%20d%3Fx%3D1%23f");
  EXPECT_EQ(encoded(u"\u20AC", true), u"%E2%82%AC");
  // The surrogate pair is joined into one code point before it becomes UTF-8: four bytes, not
  // three for each half.
  EXPECT_EQ(encoded(u"\U0001F600", true), u"%F0%9F%98%80");
  // The lone unit is tried at the end of the text and before a unit that cannot complete a pair.
  for (char16_t lone : {u'\xD800', u'\xDC00'}) {
    EXPECT_EQ(encoded(std::u16string(1, lone), false), u"!");
    EXPECT_EQ(encoded(std::u16string(1, lone) + u"a", true), u"!");
  }
  // Without component, an escape of a reserved character such as %3B stays escaped, while %41 is
  // decoded.
  EXPECT_EQ(decoded(u"%3B%41", false), u"%3BA");
  EXPECT_EQ(decoded(u"%3B%41", true), u";A");
  EXPECT_EQ(decoded(u"%C3%A4", true), u"\u00E4");
  EXPECT_EQ(decoded(u"%F0%9F%98%80", true), u"\U0001F600");
  // In order: an overlong form, a cut sequence, a value above U+10FFFF, a bad digit, two short
  // escapes, a stray continuation byte and an invalid lead byte.
  for (const char16_t* bad : {u"%C0%80", u"%E2%82", u"%F5%80%80%80", u"%G1", u"%4", u"%", u"%80", u"%F8%80"})
    EXPECT_EQ(decoded(bad, true), u"!") << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
}

std::u16string fromHexUnits(const std::string& field) {
  std::u16string out;
  std::stringstream in(field);
  // "D83D,DE00" gives two units. An empty field gives an empty text, as the first getline fails.
  for (std::string unit; std::getline(in, unit, ',');) out += char16_t(std::stoul(unit, nullptr, 16));
  return out;
}

TEST(UriCodingTest, AgreesWithNodeOnASeededCorpus) {
  const auto lines = test::runToolLines("node " PLUMO_TEST_SCRIPTS "/uri_cases.js 4122 3000");
  ASSERT_EQ(lines.size(), 3000u);
  for (const std::string& line : lines) {
    std::vector<std::u16string> fields;
    std::stringstream in(line);
    // Two adjacent spaces give an empty field, so an empty result between others keeps its column.
    // A bare "!" marks a refusal and is not parsed as hex.
    for (std::string field; std::getline(in, field, ' ');)
      fields.push_back(field == "!" ? u"!" : fromHexUnits(field));
    ASSERT_EQ(fields.size(), 7u) << line;
    const std::u16string& text = fields[0];
    EXPECT_EQ(escapeText(view(text)), fields[1]) << line;
    EXPECT_EQ(unescapeText(view(text)), fields[2]) << line;
    EXPECT_EQ(encoded(text, false), fields[3]) << line;
    EXPECT_EQ(encoded(text, true), fields[4]) << line;
    EXPECT_EQ(decoded(text, false), fields[5]) << line;
    EXPECT_EQ(decoded(text, true), fields[6]) << line;
  }
}

}  // namespace
}  // namespace base::test
