// The XML tokenizer: a table of inputs and the tokens (or code) they give,
// each read from an 8-bit and a 16-bit source; the well-formed rows are
// confirmed with xmllint (and the rows a conforming parser must refuse are
// refused by it), so the table cannot drift from what XML means where the
// tokenizer follows XML. A seeded run of random and mutated inputs checks
// that any text ends in a result code without reading outside the source
// (under the address sanitizer).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/CoreFixture.h"
#include "vm/e4x/XMLTokenizer.h"

namespace velmora::test {
namespace {

enum XmllintVerdict { kNotChecked, kWellFormed, kRefused };

struct TokenCase {
  std::string input;
  std::string expected;  // tokens "kind:text{name=value,...}/" joined by "|", then "end" or the code
  bool condense = false;
  bool trim = false;
  XmllintVerdict xmllint = kNotChecked;
  const char* document = nullptr;  // what xmllint reads; null: the input inside <r>...</r>
};

const TokenCase kTokenCases[] = {
    {"", "end"},
    {"a&amp;b&lt;c", "3:a&b<c|end", false, false, kWellFormed},
    {"&#65;&#x42;", "3:AB|end", false, false, kWellFormed},
    {"&#x4a;", "3:&#x4a;|end"},  // lowercase hexadecimal digits are not digits here
    {"&#70000;", "3:&#70000;|end"},
    {"&#65535;&#65536;", "3:\xEF\xBF\xBF&#65536;|end"},
    {"&#99999999999999999999999;", "3:&#99999999999999999999999;|end"},
    {"&#x10000;&#xFFFF;", "3:&#x10000;\xEF\xBF\xBF|end"},
    {"&foo;", "3:&foo;|end", false, false, kRefused},
    {"x&foo;y", "3:x&foo;y|end", false, false, kRefused},
    {"&nbsp;", "3:\xC2\xA0|end"},
    // 8-bit text whose references decode below 256 stays 8-bit; a wider unit
    // after some decoded text keeps what came before it.
    {"a&lt;&#233;&#255;b&#256;c&amp;&#8364;",
     "3:a<\xC3\xA9\xC3\xBF"
     "b\xC4\x80"
     "c&\xE2\x82\xAC|end",
     false, false, kWellFormed},
    {"a&;b", "3:a;b|end", false, false, kRefused},
    {"a&q;b", "3:a;b|end", false, false, kRefused},
    {"a & b", "3:a & b|end", false, false, kRefused},
    {"&&amp;", "3:&&|end", false, false, kRefused},
    {"&amp", "3:&amp|end", false, false, kRefused},
    {"&quot;&apos;&gt;", "3:\"'>|end", false, false, kWellFormed},
    {"&toolong;", "3:&toolong;|end", false, false, kRefused},
    {"<a b='1' c='2'/>", "1:a{b=1,c=2}/|end", false, false, kWellFormed},
    {"<a b = \"x&lt;y\" >t</a>", "1:a{b=x<y}|3:t|1:/a|end", false, false, kWellFormed},
    {"</a>", "1:/a|end"},
    {"<a b=1/>", "-6", false, false, kRefused},
    {"<a b='1/>", "-8", false, false, kRefused},
    {"<a b='<'/>", "-8", false, false, kRefused},
    {"<a b/>", "-6", false, false, kRefused},
    {"<a =''/>", "-6", false, false, kRefused},
    {"<a b=", "-6"},
    {"<a", "-6"},
    {"<>", "-6", false, false, kRefused},
    {"</>", "-6", false, false, kRefused},
    {"<!-- x -->", "8: x |end", false, false, kWellFormed},
    {"<!--", "-5"},
    {"<!-- x --", "-5"},
    {"<?xml version='1.0'?><r/>", "13:xml version='1.0'|1:r/|end", false, false, kWellFormed,
     "<?xml version='1.0'?><r/>"},
    {"<?xml version='1.0'", "-3"},
    {"<?pi d?>", "7:pi d|end", false, false, kWellFormed},
    {"<?pi d", "-11"},
    {"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", "10:<!DOCTYPE r [<!ELEMENT r ANY>]|1:r/|end", false, false,
     kWellFormed, "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>"},
    {"<!DOCTYPE r [<!ELEMENT r ANY>]", "-4"},
    {"<![CDATA[a<b]]>", "4:a<b|end", false, false, kWellFormed},
    {"<![CDATA[a&amp;]]>", "4:a&amp;|end", false, false, kWellFormed},
    {"<![CDATA[a", "-2"},
    {"  <a/>", "1:a/|end", true},
    {"  hi  ", "3:hi|end", true, true},
    {" &#32;hi&#9; <a/>", "3:hi|1:a/|end", true, true},
    {"hi  ", "3:hi  |end", true},
    {"<a>  </a>", "1:a|3:  |1:/a|end"},
    {"<a>  </a>", "1:a|1:/a|end", true, true},
    // Names with references are decoded (not found by their units), before
    // and after the same name read without them.
    {"<x&amp;y/><x&amp;y/><ab/><a&#98;/><ab c='1' a&#98;='2'/>",
     "1:x&y/|1:x&y/|1:ab/|1:ab/|1:ab{c=1,ab=2}/|end"},
    {std::string("ab\0<c/>", 7), "3:ab|end"},
    {std::string("\0ab", 3), "end"},
};

class XMLTokenizerTest : public CoreTest {
 protected:
  String* source(const std::string& text, bool wide) {
    if (!wide) return core->newStringFromLatin1(text);
    std::u16string units;
    for (unsigned char c : text) units.push_back(c);
    return own16(units);
  }

  std::string utf8(String* s) { return s ? std::string(Utf8StringCopy(s).c_str()) : std::string("<none>"); }

  // Every token until the end or an error, as the table writes them.
  std::string tokens(String* text, bool condense, bool trim) {
    XMLTokenizer tokenizer(core, text);
    tokenizer.reset(condense);
    tokenizer.setTrimText(trim);
    return tokens(tokenizer);
  }
  std::string tokens(XMLTokenizer& tokenizer) {
    XMLToken token(gc);
    std::string out;
    for (int guard = 0; guard < 100; ++guard) {
      const int32_t result = tokenizer.next(token);
      if (result != kXMLTokenRead) return out + (result == kXMLEndOfInput ? "end" : std::to_string(result));
      out += std::to_string(token.kind()) + ":" + utf8(token.text());
      String *name, *value;
      std::string attributes;
      for (uint32_t i = 0; token.nextAttribute(i, name, value);)
        attributes += (attributes.empty() ? "" : ",") + utf8(name) + "=" + utf8(value);
      if (!attributes.empty()) out += "{" + attributes + "}";
      if (token.isEmptyElement()) out += "/";
      out += "|";
    }
    return out + "no end";
  }
};

TEST_F(XMLTokenizerTest, TokenTable) {
  for (const TokenCase& c : kTokenCases)
    for (bool wide : {false, true})
      EXPECT_EQ(tokens(source(c.input, wide), c.condense, c.trim), c.expected)
          << "input [" << c.input << "] " << (wide ? "16-bit" : "8-bit");
}

TEST_F(XMLTokenizerTest, NamesAreInternedAndValuesShareTheSource) {
  String* text = source("<p:a q='value'/>", false);
  XMLTokenizer tokenizer(core, text);
  XMLToken token(gc);
  ASSERT_EQ(tokenizer.next(token), kXMLTokenRead);
  EXPECT_EQ(token.text(), core->internLatin1("p:a"));
  String *name, *value;
  uint32_t i = 0;
  ASSERT_TRUE(token.nextAttribute(i, name, value));
  EXPECT_EQ(name, core->internLatin1("q"));
  EXPECT_FALSE(value->isInterned());
  EXPECT_FALSE(token.nextAttribute(i, name, value));
  EXPECT_EQ(tokenizer.next(token), kXMLEndOfInput);
  EXPECT_EQ(token.text(), nullptr);
  EXPECT_EQ(token.attributeCount(), 0u);
  // A reset reads the same text again.
  tokenizer.reset(false);
  EXPECT_EQ(tokenizer.next(token), kXMLTokenRead);
  EXPECT_EQ(token.text(), core->internLatin1("p:a"));
}

// A name met again is the same interned string, in 8-bit and 16-bit
// sources alike: start tags, end tags and attribute names.
TEST_F(XMLTokenizerTest, NamesMetAgainAreTheSameInternedStrings) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    XMLTokenizer tokenizer(core, source("<ab cd='1'></ab><ab cd='2'/>", wide));
    XMLToken token(gc);
    String *name, *value;
    const char* kTexts[] = {"ab", "/ab", "ab"};
    for (const char* expected : kTexts) {
      ASSERT_EQ(tokenizer.next(token), kXMLTokenRead);
      EXPECT_EQ(token.text(), core->internLatin1(expected));
      uint32_t i = 0;
      if (expected[0] != '/') {
        ASSERT_TRUE(token.nextAttribute(i, name, value));
        EXPECT_EQ(name, core->internLatin1("cd"));
      }
    }
    EXPECT_EQ(tokenizer.next(token), kXMLEndOfInput);
  }
}

// Names that share a slot of the tokenizer's name cache (same length,
// first, middle and last units) and more names than it has slots: each
// token still names its own interned string, read twice over.
TEST_F(XMLTokenizerTest, NamesSharingOrOverflowingTheNameCacheStayApart) {
  std::vector<std::string> names = {"axbcd", "aybcd", "axbcd", "aybcd"};
  for (int i = 0; i < 1200; ++i) names.push_back("n" + std::to_string(i % 600));
  std::string text;
  for (const std::string& name : names) text += "<" + name + " " + name + "='v'/>";
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    XMLTokenizer tokenizer(core, source(text, wide));
    XMLToken token(gc);
    for (const std::string& expected : names) {
      ASSERT_EQ(tokenizer.next(token), kXMLTokenRead);
      ASSERT_EQ(token.text(), core->internLatin1(expected));
      String *name, *value;
      uint32_t i = 0;
      ASSERT_TRUE(token.nextAttribute(i, name, value));
      ASSERT_EQ(name, core->internLatin1(expected));
    }
    EXPECT_EQ(tokenizer.next(token), kXMLEndOfInput);
  }
}

// Attribute values come with their references decoded and not interned
// (the rows have no one-unit values, which are the core's own strings); a
// value without references met again is the string made the first time
// (sameAs: the index of that earlier value, -1: none asked), while values
// that share a slot of the cache (same length, first, middle and last
// units), values with references, a value that is also a name and more
// values than the cache has slots each still read as their own text.
TEST_F(XMLTokenizerTest, AttributeValuesMetAgainAreTheSameString) {
  std::string many = "<m";
  std::vector<std::string> manyValues;
  std::vector<int> manySame;
  for (int i = 0; i < 600; ++i) {
    manyValues.push_back("v" + std::to_string(i % 300));
    manySame.push_back(-1);
    many += " a" + std::to_string(i) + "='" + manyValues.back() + "'";
  }
  const struct {
    std::string text;
    std::vector<std::string> values;
    std::vector<int> sameAs;
  } cases[] = {
      {"<a x='fa' y='fa'/><b z='fa'>t</b>", {"fa", "fa", "fa"}, {-1, 0, 0}},
      {"<a x='axbcd' y='aybcd' z='axbcd' w='aybcd'/>",
       {"axbcd", "aybcd", "axbcd", "aybcd"},
       {-1, -1, -1, -1}},
      {"<a x='&lt;b' y='&lt;b' z='&#60;b' w='a&amp;b'/>", {"<b", "<b", "<b", "a&b"}, {-1, -1, -1, -1}},
      {"<fa fa='fa'><fa fa='fa'/></fa>", {"fa", "fa"}, {-1, 0}},
      {"<a x='' y='' z='12'/><a z='12'/>", {"", "", "12", "12"}, {-1, -1, -1, 2}},
      {many + "/>", manyValues, manySame},
  };
  for (const auto& c : cases) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(c.text.substr(0, 40) + (wide ? " 16-bit" : " 8-bit"));
      XMLTokenizer tokenizer(core, source(c.text, wide));
      XMLToken token(gc);
      std::vector<String*> values;
      while (tokenizer.next(token) == kXMLTokenRead) {
        String *name, *value;
        for (uint32_t i = 0; token.nextAttribute(i, name, value);) {
          gc::rcIncrement(value);  // kept past the token
          values.push_back(value);
        }
      }
      ASSERT_EQ(values.size(), c.values.size());
      for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(utf8(values[i]), c.values[i]) << i;
        if (!c.values[i].empty()) EXPECT_FALSE(values[i]->isInterned()) << i;
        if (c.sameAs[i] >= 0) EXPECT_EQ(values[i], values[size_t(c.sameAs[i])]) << i;
      }
      for (String* value : values) gc::rcDecrement(value);
    }
  }
}

// A name the cache holds and nothing else does (an end tag's, once the
// token moves on) survives a full collection that scans no stack: the
// cache's slots are a root.
class CollectingXMLTokenizerTest : public XMLTokenizerTest {
 protected:
  CollectingXMLTokenizerTest() { mode = gc::kGCModeFull; }
};

TEST_F(CollectingXMLTokenizerTest, CachedNamesOutliveACollection) {
  String* text = source("</zq1></zq1>", false);
  gc::GCRoot keep(gc, &text, sizeof text);
  XMLTokenizer tokenizer(core, text);
  XMLToken token(gc);
  ASSERT_EQ(tokenizer.next(token), kXMLTokenRead);
  token.reset();
  gc->collect(false);
  // Still in the intern table: the collection found it alive.
  EXPECT_NE(core->findInternedLatin1("/zq1"), nullptr);
  ASSERT_EQ(tokenizer.next(token), kXMLTokenRead);
  EXPECT_EQ(token.text(), core->findInternedLatin1("/zq1"));
  EXPECT_EQ(utf8(token.text()), "/zq1");
}

// A tokenizer in native memory (the player's parser object keeps one) whose
// source nothing else holds reads that source after a full collection that
// scans no stack: its source is a root.
TEST_F(CollectingXMLTokenizerTest, ItsSourceOutlivesACollection) {
  auto tokenizer = std::make_unique<XMLTokenizer>(core, source("<zq2 k=\"v\"/>after", false));
  gc::test::clobberStack();
  gc->collect(false);
  EXPECT_EQ(tokens(*tokenizer), "1:zq2{k=v}/|3:after|end");
}

// Under a limit, text tokens shorter than it come interned once trimmed
// (with references decoded first), the same string each time they recur;
// longer ones and every text without a limit do not.
TEST_F(XMLTokenizerTest, ShortTextsComeInternedUnderALimit) {
  const std::string text = "<a> ab </a><a>ab</a><a>&#97;b&#32;</a><a>abcdef</a>";
  for (const bool wide : {false, true}) {
    for (const int32_t limit : {0, 4}) {
      SCOPED_TRACE(std::string(wide ? "16-bit" : "8-bit") + " limit " + std::to_string(limit));
      XMLTokenizer tokenizer(core, source(text, wide));
      tokenizer.reset(true);
      tokenizer.setTrimText(true);
      tokenizer.setInternedTextLimit(limit);
      XMLToken token(gc);
      std::vector<std::pair<std::string, bool>> texts;
      std::vector<String*> strings;
      while (tokenizer.next(token) == kXMLTokenRead) {
        if (token.kind() != kXMLTokenText) continue;
        texts.emplace_back(utf8(token.text()), token.text()->isInterned());
        strings.push_back(token.text());
      }
      const bool interned = limit > 0;
      EXPECT_EQ(texts, (std::vector<std::pair<std::string, bool>>{
                           {"ab", interned}, {"ab", interned}, {"ab", interned}, {"abcdef", false}}));
      if (interned) {
        EXPECT_EQ(strings[0], core->internLatin1("ab"));
        EXPECT_EQ(strings[1], strings[0]);
        EXPECT_EQ(strings[2], strings[0]);
      }
    }
  }
}

TEST_F(XMLTokenizerTest, DecodeKeepsUnitsAbove255) {
  const std::u16string units = u"\u0416&lt;\u20AC";
  XMLTokenizer tokenizer(core, own16(units));
  EXPECT_EQ(unitsOf(tokenizer.decode(0, tokenizer.length(), false)), u"\u0416<\u20AC");
  EXPECT_EQ(unitsOf(tokenizer.decode(1, 5, true)), u"<");
  EXPECT_EQ(unitsOf(tokenizer.decode(1, 4, false)), u"&lt");
  EXPECT_EQ(tokenizer.decode(2, 2, false)->length(), 0);
}

// Runs xmllint on a document; its exit status (0: well-formed), or -1 when
// xmllint is missing. With xpath, out receives the expression's value.
int xmllint(const std::string& document, const char* xpath, std::string* out) {
  static const bool present = std::system("xmllint --version > /dev/null 2>&1") == 0;
  if (!present) return -1;
  char path[] = "/tmp/plumo_xmllint_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  {
    std::ofstream file(path, std::ios::binary);
    file << document;
  }
  std::string command = "xmllint --noout ";
  if (xpath) command = std::string("xmllint --xpath '") + xpath + "' ";
  command += std::string(path) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  const int status = pclose(pipe);
  std::remove(path);
  close(fd);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

TEST_F(XMLTokenizerTest, WellFormedRowsAgreeWithXmllint) {
  if (xmllint("<r/>", nullptr, nullptr) < 0) GTEST_SKIP() << "xmllint is not installed";
  for (const TokenCase& c : kTokenCases) {
    if (c.xmllint == kNotChecked) continue;
    const std::string document = c.document ? c.document : "<r>" + c.input + "</r>";
    const int status = xmllint(document, nullptr, nullptr);
    if (c.xmllint == kRefused) {
      EXPECT_NE(status, 0) << document;
      continue;
    }
    EXPECT_EQ(status, 0) << document;
    // A row of one text token: xmllint's text of the wrapper is the token's.
    if (c.expected.rfind("3:", 0) == 0 && c.expected.find('|') == c.expected.size() - 4) {
      std::string text;
      xmllint(document, "string(/r)", &text);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      EXPECT_EQ("3:" + text + "|end", c.expected) << document;
    }
  }
}

// Seeded random and mutated inputs (a few hundred thousand, also run under
// the address sanitizer): every run ends in a result code within a bounded
// number of tokens, and the position never passes the length.
TEST_F(XMLTokenizerTest, RandomAndMutatedInputsEndInACode) {
  static const char* const kSeeds[] = {
      "<?xml version='1.0'?><!DOCTYPE r [<!ELEMENT r ANY>]><r a='1' b=\"&amp;\">t&#65;<!--c--><?p d?>"
      "<![CDATA[x]]><e/></r>",
      "<a b='&lt;&#x41;&#70000;&nbsp;'>&;&x;&#;&#x;&foo;</a>",
  };
  static const char kAlphabet[] = "<>/?!-[]=&;#x'\" \t\nabAF09CDATAxmlDOCTYPE";
  constexpr int kRuns = 300000;
  std::mt19937 random(20261215);
  std::vector<std::unique_ptr<char[]>> buffers;
  for (int run = 0; run < kRuns; ++run) {
    std::string text = kSeeds[run % 2];
    if (run % 3 == 0) {
      text.resize(random() % 64);
      for (char& c : text) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    } else {
      for (int edits = 1 + random() % 6; edits > 0 && !text.empty(); --edits) {
        const size_t at = random() % text.size();
        switch (random() % 3) {
          case 0:
            text.erase(at, 1 + random() % 8);
            break;
          case 1:
            text.insert(at, 1, kAlphabet[random() % (sizeof kAlphabet - 1)]);
            break;
          default:
            text.resize(at);
            break;
        }
      }
    }
    // 8-bit sources read the text in place from a buffer of exactly its
    // size, so the address sanitizer sees any read past the end. The
    // buffers live to the end: interned names may point into them.
    buffers.emplace_back(new char[text.size()]);
    std::memcpy(buffers.back().get(), text.data(), text.size());
    String* s = run & 1 ? source(text, true)
                        : newConstantString(core, {buffers.back().get(), text.size()}, kWidth8, true);
    XMLTokenizer tokenizer(core, s);
    tokenizer.reset(run & 2);
    tokenizer.setTrimText(run & 4);
    XMLToken token(gc);
    int32_t result = kXMLTokenRead;
    int32_t count = 0;
    while (result == kXMLTokenRead && count <= tokenizer.length()) {
      result = tokenizer.next(token);
      ++count;
      ASSERT_LE(tokenizer.position(), tokenizer.length()) << text;
    }
    ASSERT_NE(result, kXMLTokenRead) << "no end for [" << text << "]";
  }
}

}  // namespace
}  // namespace velmora::test
