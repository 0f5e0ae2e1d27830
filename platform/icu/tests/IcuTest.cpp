// The ICU calls: conversions by charset name with "?" for what a charset
// lacks, and canonical locale identifiers.
#include <gtest/gtest.h>

#include <string>

#include "platform/icu/IcuConverter.h"
#include "platform/icu/IcuLocale.h"

namespace platform::icu::test {
namespace {

TEST(IcuTest, ConvertersByName) {
  std::u16string units;
  EXPECT_TRUE(decodeCharset("macintosh", "\x8E\xDB", units));
  EXPECT_EQ(units, u"\u00E9\u20AC");
  EXPECT_FALSE(decodeCharset("no-such-charset", "a", units));
  EXPECT_TRUE(units.empty());
  EXPECT_FALSE(charsetExists("no-such-charset"));
  EXPECT_FALSE(charsetExists(nullptr));
  EXPECT_TRUE(charsetExists("shift_jis"));

  std::string bytes;
  const char16_t lone[] = {u'a', 0xDC00, u'\u4E00', u'b'};
  EXPECT_TRUE(encodeCharset("windows-1252", std::u16string_view(lone, 4), bytes));
  EXPECT_EQ(bytes, "a??b");
  // A stateful charset may need more than four bytes a unit.
  EXPECT_TRUE(encodeCharset("ISO-2022-JP", u"\u3042a\u3044b", bytes));
  std::u16string back;
  EXPECT_TRUE(decodeCharset("ISO-2022-JP", bytes, back));
  EXPECT_EQ(back, u"\u3042a\u3044b");
}

TEST(IcuTest, CanonicalLocales) {
  struct Case {
    const char* identifier;
    const char* canonical;
  };
  const Case cases[] = {
      {"en-us", "en_US"}, {"pt_BR.UTF-8", "pt_BR"}, {"zh-Hant-TW", "zh_Hant_TW"}, {"fr", "fr"}};
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(canonicalizeLocale(c.identifier, out));
    EXPECT_EQ(out, c.canonical);
  }
  std::string out;
  EXPECT_FALSE(canonicalizeLocale(nullptr, out));
}

}  // namespace
}  // namespace platform::icu::test
