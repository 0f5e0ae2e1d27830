// PlumoString and the C-text helpers on the virtual machine's strings: the
// UTF-8 copy of 8-bit and 16-bit strings and the allocated empty form for
// empty ones.
#include <gtest/gtest.h>

#include "player/util/PlumoString.h"
#include "player/util/TextHelpers.h"
#include "player/util/tests/NewText.h"
#include "vm/core/tests/CoreFixture.h"

namespace player::test {
namespace {

class VmTextTest : public velmora::test::CoreTest {};

TEST_F(VmTextTest, StringsBecomeUtf8Text) {
  struct Case {
    velmora::String* string;
    const char* expected;
  };
  const Case cases[] = {
      {own("plain"), "plain"},
      {own16(u"caf\u00E9 \u20AC"), "caf\xC3\xA9 \xE2\x82\xAC"},
      {own(""), ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    PlumoString s;
    s.initFromString(c.string);
    ASSERT_NE(s.c_str(), nullptr) << c.expected;  // empty strings give the allocated empty form
    EXPECT_STREQ(s.c_str(), c.expected);
    EXPECT_EQ(s.size(), s.length() + 1);
    EXPECT_EQ(adoptNewText(newUtf8TextFromString(c.string)), c.expected);
  }
}

}  // namespace
}  // namespace player::test
