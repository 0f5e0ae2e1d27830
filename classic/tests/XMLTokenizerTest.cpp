// Both forms of the XML tokenizer on the same texts: each pass is written as
// a list of token descriptions and result codes and compared with goldens.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/util/TextConversions.h"
#include "player/util/XMLTokenizer.h"
#include "gc/alloc/SystemMemory.h"

namespace classic::test {
namespace {

struct Options {
  int version = 8;
  bool skipWhite = false;
  bool useCodepage = false;
};

// Bytes above 0x7E as \xNN so goldens stay readable.
std::string show(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string narrow(const char16_t* units, size_t n) {
  std::u16string wide(units, n);
  char* utf8 = utf16ToUtf8Copy(wide.c_str(), false);
  std::string result = utf8 ? utf8 : "";
  gc::systemDelete(utf8);
  return result;
}

std::vector<std::string> run8(const std::string& text, Options options) {
  XMLTokenizer tokenizer;
  tokenizer.init(text.c_str(), options.version, options.useCodepage, true, options.skipWhite);
  XMLToken token;
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    int rc = tokenizer.nextToken(token, kDefaultXMLEntities);
    if (rc != 0) {
      out.push_back(std::to_string(rc));
      break;
    }
    std::string line = std::to_string(token.kind) + ":" + show(token.text);
    if (token.empty) line += "/";
    for (XMLTokenAttribute* a = token.attributes; a; a = a->next)
      line += " " + show(a->name) + "=" + show(a->value);
    out.push_back(line);
  }
  return out;
}

// The 16-bit form on the UTF-16 of the text; text tokens are decoded the way
// the document decodes them, so both forms describe the same tokens.
std::vector<std::string> run16(const std::string& text, Options options) {
  char16_t* units = utf8ToUtf16Copy(text.c_str());
  XMLTokenizer16 tokenizer;
  tokenizer.init(units, 0, options.version, options.useCodepage, options.skipWhite);
  XMLToken16 token;
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    int rc = tokenizer.nextToken(token);
    if (rc != 0) {
      out.push_back(std::to_string(rc));
      break;
    }
    std::string line = std::to_string(token.kind) + ":" +
                       show(narrow(units + token.start, static_cast<size_t>(token.length)));
    if (token.empty) line += "/";
    for (XMLTokenAttribute16* a = token.attributes; a; a = a->next)
      line += " " + show(narrow(a->name, std::char_traits<char16_t>::length(a->name))) + "=" +
              show(narrow(a->value, std::char_traits<char16_t>::length(a->value)));
    out.push_back(line);
  }
  gc::systemDelete(units);
  return out;
}

using Tokens = std::vector<std::string>;

struct Golden {
  const char* text;
  Options options;
  Tokens eightBit;
  Tokens sixteenBit;  // empty: the same as the 8-bit form
};

TEST(XMLTokenizer, GoldensThroughBothForms) {
  const Golden goldens[] = {
      {"<a b='1'>hi</a>", {}, {"1:a b=1", "3:hi", "1:/a", "-1"}, {}},
      {"<?xml version=\"1.0\"?><r/>", {}, {"4:<?xml version=\"1.0\"?>", "1:r/", "-1"}, {}},
      {"<!-- c --><a/>", {}, {"1:a/", "-1"}, {}},
      {"<![CDATA[x<y]]>", {}, {"6:x<y", "-1"}, {}},
      {"<!DOCTYPE d [<!ENTITY e \"v\"><!ENTITY f \"w\">]><d/>",
       {},
       {"5:<!DOCTYPE d [<!ENTITY e \"v\"><!ENTITY f \"w\">]>", "1:d/", "-1"},
       {}},
      // Entities: the 8-bit table ignores case, the 16-bit names do not.
      {"<a v='&AMP;'/>", {}, {"1:a/ v=&"}, {"1:a/ v=&AMP;"}},
      {"<a v='&#65;&#x41;&#X41;'/>", {}, {"1:a/ v=AA&#X41;"}, {}},
      {"<a v='[&#0x41;]'/>", {5}, {"1:a/ v=[]"}, {}},
      {"<a v='&#300;'/>", {5}, {"1:a/ v=\\x01,"}, {"1:a/ v=\\xC4\\xAC"}},
      {"<a v='&#300;'/>", {8}, {"1:a/ v=\\xC4\\xAC"}, {}},
      {"<a v='&nbsp;'/>", {5}, {"1:a/ v=\\xA0"}, {"1:a/ v=\\xC2\\xA0"}},
      {"<a v='& x; &y'/>", {}, {"1:a/ v=& x; &y"}, {}},
      {"<a v='x&lt;&quot;&apos;&gt;'/>", {}, {"1:a/ v=x<\"'>"}, {}},
      // Result codes.
      {"<![CDATA[x", {}, {"-2"}, {}},
      {"<?xml x", {}, {"-3"}, {}},
      {"<!DOCTYPE d [<x>", {}, {"-4"}, {}},
      {"<!-- x", {}, {"-5"}, {}},
      {"< a>", {}, {"-6"}, {}},
      {"</>", {}, {"-6"}, {}},
      {"<a", {}, {"-6"}, {}},
      {"<a b>", {}, {"-6"}, {}},
      {"<a b=c>", {}, {"-6"}, {}},
      {"<a =1>", {}, {"-6"}, {}},
      {"<a b='x<y'>", {}, {"-8"}, {}},
      {"<a b='x", {}, {"-8"}, {}},
      {"<?pi?>", {}, {"1:?pi?", "-1"}, {}},
      // Line feeds in attribute values.
      {"<a b='x\ny'/>", {6}, {"-8"}, {}},
      {"<a b='x\ny'/>", {7}, {"1:a/ b=x\\x0Ay", "-1"}, {}},
      // White space before tags.
      {"  <a>", {8, true}, {"1:a", "-1"}, {}},
      {"  x<a>", {8, true}, {"3:  x", "1:a", "-1"}, {}},
      {"<a/>  ", {5, true}, {"1:a/", "3:", "-1"}, {}},
      {"<a/>  ", {6, true}, {"1:a/", "-1"}, {}},
      {"<a/>  ", {6, false}, {"1:a/", "3:  ", "-1"}, {}},
      // A repeated attribute is listed twice, the later one first.
      {"<a k='1' k='2'>", {}, {"1:a k=2 k=1", "-1"}, {}},
      // Long texts leave the inline buffer.
      {"<averyveryverylongelementnamethatgoesonandon/>",
       {},
       {"1:averyveryverylongelementnamethatgoesonandon/", "-1"},
       {}},
  };
  for (const Golden& g : goldens) {
    Tokens eight = run8(g.text, g.options);
    Tokens sixteen = run16(g.text, g.options);
    // A golden lists tokens up to the first result code; a shorter golden
    // checks a prefix.
    eight.resize(std::min(eight.size(), g.eightBit.size()));
    const Tokens& expected16 = g.sixteenBit.empty() ? g.eightBit : g.sixteenBit;
    sixteen.resize(std::min(sixteen.size(), expected16.size()));
    EXPECT_EQ(eight, g.eightBit) << g.text;
    EXPECT_EQ(sixteen, expected16) << g.text;
  }
}

TEST(XMLTokenizer, TextTokensFlagAndCondense) {
  XMLTokenizer tokenizer;
  tokenizer.init("a \t\n b&amp;<x/>", 8, false, false, false);
  tokenizer.m_condenseWhite = true;
  XMLToken token;
  ASSERT_EQ(tokenizer.nextToken(token, kDefaultXMLEntities), 0);
  EXPECT_STREQ(token.text, "a b&");

  const char16_t* text = u"x&amp;y<a/>z";
  XMLTokenizer16 wide;
  wide.init(text, 0, 8, false, false);
  XMLToken16 t;
  ASSERT_EQ(wide.nextToken(t), 0);
  EXPECT_TRUE(t.hasEntity);
  EXPECT_EQ(t.length, 7);
  ASSERT_EQ(wide.nextToken(t), 0);
  EXPECT_FALSE(t.isEndTag);
  ASSERT_EQ(wide.nextToken(t), 0);
  EXPECT_FALSE(t.hasEntity);
}

TEST(XMLTokenizer, AttributeLookups) {
  XMLTokenizer tokenizer;
  tokenizer.init("<a Size=' 12px' w='1.5e1' k='1' k='2'>", 8, false, false, false);
  XMLToken token;
  ASSERT_EQ(tokenizer.nextToken(token, kDefaultXMLEntities), 0);
  int32_t size = 0;
  double width = 0;
  EXPECT_TRUE(token.getAttributeInt("size", &size));
  EXPECT_EQ(size, 12);
  EXPECT_TRUE(token.getAttributeNumber("W", &width));
  EXPECT_EQ(width, 15);
  EXPECT_STREQ(token.getAttribute("k"), "2");
  EXPECT_EQ(token.getAttribute("missing"), nullptr);
  EXPECT_FALSE(token.getAttributeInt("missing", &size));
}

TEST(XMLTokenizer, ConvertsTokenTextForNewerMoviesWhenAsked) {
  XMLTokenizer tokenizer;
  tokenizer.init("<a v='\x8E'>\x8E</a>", 8, false, false, false);  // é in Mac Roman
  tokenizer.m_sourceEncoding = kEncodingSystemCodePage;
  XMLToken token;
  ASSERT_EQ(tokenizer.nextToken(token, kDefaultXMLEntities), 0);
  EXPECT_STREQ(token.getAttribute("v"), "\xC3\xA9");
  ASSERT_EQ(tokenizer.nextToken(token, kDefaultXMLEntities), 0);
  EXPECT_STREQ(token.text, "\xC3\xA9");
  // An older movie's text stays in its code page.
  tokenizer.init("\xE9", 5, false, false, false);
  ASSERT_EQ(tokenizer.nextToken(token, kDefaultXMLEntities), 0);
  EXPECT_STREQ(token.text, "\xE9");
  // The system code page (Mac Roman) defines every byte, so no text fails to convert.
  tokenizer.init("<a v='\x81'/>", 8, false, false, false);
  tokenizer.m_sourceEncoding = kEncodingSystemCodePage;
  ASSERT_EQ(tokenizer.nextToken(token, kDefaultXMLEntities), 0);
  EXPECT_STREQ(token.getAttribute("v"), "\xC3\x85");
}

}  // namespace
}  // namespace classic::test
