// The XML name test and the escapings over tables of texts, with non-ASCII
// letters, combining characters and surrogates.
#include <gtest/gtest.h>

#include "vm/core/strings/XmlNames.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using XmlNamesTest = CoreTest;

TEST_F(XmlNamesTest, NameTest) {
  struct Case {
    std::u16string text;
    bool isName;
  };
  const Case cases[] = {
      {u"_a1", true},
      {u"a-b.c", true},
      {u"1a", false},
      {u"a:b", false},
      {u"", false},
      {u"-a", false},
      {u"\u0E01x", true},              // a Thai letter starts a name
      {u"\u0E31x", false},             // a combining character does not
      {u"a\u0E31\u00B7\u0660", true},  // combining, extender and Arabic digit follow
      {u"\u00B7a", false},             // an extender does not start one
      {u"\u4E00\u3007", true},         // ideographs
      {u"a b", false},
      {u"\U00020000", false},  // a character beyond the basic plane is no letter
      {u"a\U00020000", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isXMLName(core, own16(c.text)->asAtom()), c.isName)
        << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_FALSE(isXMLName(core, kUndefinedAtom));
  EXPECT_FALSE(isXMLName(core, kNullObjectAtom));
  EXPECT_FALSE(isXMLName(core, kNullStringAtom));
  EXPECT_FALSE(isXMLName(core, makeIntAtom(12)));
}

TEST_F(XmlNamesTest, Escaping) {
  enum Kind { kAttribute, kElement, kTrimmedElement };
  struct Case {
    Kind kind;
    std::u16string text;
    std::u16string escaped;
  };
  const Case cases[] = {
      {kAttribute, u"a\"b\tc&d", u"a&quot;b&#x9;c&amp;d"},
      {kAttribute, u"<>", u"&lt;>"},
      {kAttribute, std::u16string(u"\n\r\0", 3), u"&#xA;&#xD;&#x0;"},
      {kAttribute, u"\u00E9\u4E2D", u"\u00E9\u4E2D"},
      {kAttribute, u"\U0001F600&", u"\U0001F600&amp;"},              // a surrogate pair
      {kAttribute, {0xD800, u'x', 0xDC00}, {0xD800, u'x', 0xDC00}},  // lone surrogates stay
      {kElement, u"\"\t<>&", u"\"\t&lt;&gt;&amp;"},
      {kElement, std::u16string(u"\0\r", 2), u"&#x0;\r"},
      {kElement, u" a ", u" a "},
      {kTrimmedElement, u" \t\na<b\r\n ", u"a&lt;b"},
      {kTrimmedElement, u" \t\r\n", u""},
      {kTrimmedElement, u" \u00E9\U0001F600 ", u"\u00E9\U0001F600"},
  };
  for (const Case& c : cases) {
    String* text = own16(c.text);
    String* escaped = c.kind == kAttribute ? escapeAttributeValue(core, text->asAtom())
                                           : escapeElementValue(core, text, c.kind == kTrimmedElement);
    EXPECT_EQ(unitsOf(escaped), c.escaped) << "case " << (&c - cases);
  }
}

TEST_F(XmlNamesTest, ToXMLString) {
  struct Case {
    Atom value;
    const char* text;
  };
  const Case cases[] = {
      {own(" a<b ")->asAtom(), "a&lt;b"},
      {own("1 > 0")->asAtom(), "1 &gt; 0"},
      {kNullObjectAtom, "null"},
      {kNullStringAtom, "null"},
      {kUndefinedAtom, "undefined"},
      {kTrueAtom, "true"},
      {makeIntAtom(-5), "-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(unitsOf(toXMLString(core, c.value)), latin1Units(c.text));
}

}  // namespace
}  // namespace velmora::test
