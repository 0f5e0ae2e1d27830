// The charset table: names in any case, unknown names, the reverse lookup in
// list order, the names the platform's converters open by, and the UTF-16
// code pages.
#include <memory>

#include <gtest/gtest.h>

#include "classic/values/CharsetTable.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"

namespace classic::test {
namespace {

TEST(CharsetTable, NamesToCodePagesAndBack) {
  std::unique_ptr<player::VarHashTable> table;
  EXPECT_EQ(charsetToCodePage(table.get(), "utf-8"), -1);  // not built
  buildCharsetTable(table);
  struct Case {
    const char* name;
    int codePage;
  } cases[] = {{"UTF-8", 65001},         {"Utf-8", 65001},    {"utf-8", 65001},        {"unicodefffe", 1201},
               {"UTF-16BE", 1201},       {"utf-16", 1200},    {"Shift_JIS", 932},      {"cn-big5", 950},
               {"x-mac-turkish", 10081}, {"us-ascii", 20127}, {"no-such-charset", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(charsetToCodePage(table.get(), c.name), c.codePage) << c.name;
  EXPECT_STREQ(codePageToCharset(table.get(), 65001), "utf-8");
  EXPECT_STREQ(codePageToCharset(table.get(), 936), "gb2312");
  EXPECT_STREQ(codePageToCharset(table.get(), 1201), "utf-16be");
  EXPECT_EQ(codePageToCharset(table.get(), 12345), nullptr);
  EXPECT_EQ(charsetRowCount(), 474);
}

TEST(CharsetTable, NamesForTheConverters) {
  const CharsetTableNames names;
  EXPECT_STREQ(names.charsetName(936, 0), "gb2312");
  EXPECT_STREQ(names.charsetName(936, 1), "csgb2312");
  EXPECT_STREQ(names.charsetName(37, 6), "csibm037");
  EXPECT_EQ(names.charsetName(37, 7), nullptr);
  EXPECT_EQ(names.charsetName(12345, 0), nullptr);
  // The converters open a code page by the first of its names that ICU knows.
  char16_t* units = platform::textToUtf16InCodePage("\xC4\xE3", 936, names);
  EXPECT_EQ(std::u16string(units), u"\u4F60");
  gc::systemDelete(units);
  char* bytes = platform::utf16ToTextInCodePage(u"\u4F60", 936, names);
  EXPECT_STREQ(bytes, "\xC4\xE3");
  gc::systemDelete(bytes);
}

TEST(CharsetTable, Utf16CodePages) {
  EXPECT_TRUE(isUtf16CodePage(1200));
  EXPECT_TRUE(isUtf16CodePage(1201));
  EXPECT_FALSE(isUtf16CodePage(65001));
  char16_t* swapped = copyUtf16ForCodePage(u"AB", 1201);
  EXPECT_EQ(swapped[0], 0x4100);
  EXPECT_EQ(swapped[1], 0x4200);
  EXPECT_EQ(swapped[2], 0);
  gc::systemDelete(swapped);
  char16_t* same = copyUtf16ForCodePage(u"AB", 1200);
  EXPECT_EQ(std::u16string(same), u"AB");
  gc::systemDelete(same);
}

}  // namespace
}  // namespace classic::test
