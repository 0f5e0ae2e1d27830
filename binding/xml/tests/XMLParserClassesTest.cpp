// The XML document classes' natives on a player core: the token sequence
// of a table of documents against xmllint's stream reading of them (its
// element, end-element, text, CDATA, comment and processing-instruction
// nodes, with their names and values), attrs null on a tag without
// attributes after one with, getNext before any startParse and past the
// end, the null-argument errors, and escapeXML.
#include "binding/xml/XMLParserClasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "library/player/playerAbc/system/XmlDocument.h"
#include "vm/core/strings/String.h"
#include "vm/e4x/XMLTokenizer.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

class XMLParserClassesTest : public test::PlayerCoreTest {
 protected:
  template <class Object>
  Object* make(uint32_t classId) {
    ClassClosure* type = top->getClassById(classId);
    return static_cast<Object*>(type->createInstance(type->instanceVTable(), type->prototypePtr()));
  }
  // "type value" lines of each token, "empty" appended for empty elements,
  // then the result that ended the document.
  std::vector<std::string> tokens(const std::string& document, bool ignoreWhite) {
    std::vector<std::string> out;
    XMLParserObject* parser = make<XMLParserObject>(cls::XMLParser);
    XMLTagObject* tag = make<XMLTagObject>(cls::XMLTag);
    gc::GCRoot keepParser(gc, &parser, sizeof parser);
    gc::GCRoot keepTag(gc, &tag, sizeof tag);
    parser->startParse(core->newStringFromUtf8Z(document.c_str()), ignoreWhite);
    for (int guard = 0; guard < 1000; ++guard) {
      const int32_t result = parser->getNext(tag);
      if (result != 0) {
        out.push_back("end " + std::to_string(result));
        break;
      }
      out.push_back(std::to_string(tag->type()) + " " + test::text(tag->value()) +
                    (tag->empty() ? " empty" : ""));
    }
    return out;
  }
};

// xmllint's stream reading of the document in the same "type value"
// lines: an end element is the element token "/name", a processing
// instruction's value follows its target, whitespace text is text; blanks
// dropped when ignoreWhite.
std::vector<std::string> xmllintTokens(const std::string& document, bool ignoreWhite) {
  const std::string file = base::test::scratchPath("xml_parser_document.xml");
  std::ofstream(file) << document;
  const std::vector<std::string> lines = base::test::runToolLines(
      std::string("xmllint --stream --debug ") + (ignoreWhite ? "--noblanks " : "") + file + " 2>/dev/null");
  std::remove(file.c_str());
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (int f = 0; f < 5 && start <= line.size(); ++f) {
      const size_t space = line.find(' ', start);
      fields.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
      start = space == std::string::npos ? line.size() + 1 : space + 1;
    }
    if (fields.size() < 5) continue;
    const std::string value = start <= line.size() ? line.substr(start) : "";
    const int type = std::stoi(fields[1]);
    const std::string& name = fields[2];
    if (type == 1) out.push_back("1 " + name + (fields[3] == "1" ? " empty" : ""));
    else if (type == 15) out.push_back("1 /" + name);
    else if (type == 3 || type == 14 || type == 13) out.push_back("3 " + value);
    else if (type == 4 || type == 8) out.push_back(std::to_string(type) + " " + value);
    else if (type == 7) out.push_back("7 " + name + (value.empty() ? "" : " " + value));
  }
  out.push_back("end -1");
  return out;
}

TEST_F(XMLParserClassesTest, TokensFollowXmllintsReading) {
  if (base::test::runToolLines("command -v xmllint").empty())
    GTEST_SKIP() << "xmllint (libxml2-utils) missing";
  struct Case {
    const char* document;
    bool ignoreWhite;
  };
  const Case cases[] = {
      {"<a x=\"1\" y=\"2\"><b/>hi &amp; you<!--c--><?pi d?><![CDATA[z<]]></a>", false},
      {"<r><i n=\"&lt;&quot;\"/>  <j>t&#65;&#x42;</j></r>", false},
      {"<r> <i/>\n <j>x y </j> </r>", true},
      {"<p:q xmlns:p=\"urn:x\"><p:r a='1'/></p:q>", false},
      {"<doc>caf&#233; &gt; tea &apos;s</doc>", false},
      {"<a><!----><?t?><b></b></a>", false},
  };
  run([&] {
    for (const Case& c : cases) {
      const std::vector<std::string> expected = xmllintTokens(c.document, c.ignoreWhite);
      ASSERT_GT(expected.size(), 1u) << c.document;
      EXPECT_EQ(tokens(c.document, c.ignoreWhite), expected) << c.document;
    }
  });
}

// Unterminated markup ends in the tokenizer's code, after the tokens read
// before it; xmllint refuses each document too.
TEST_F(XMLParserClassesTest, UnterminatedMarkupEndsInItsCode) {
  struct Case {
    const char* document;
    int32_t code;
  };
  const Case cases[] = {
      {"<a><![CDATA[x", kXMLUnterminatedCData}, {"<a><!-- no end", kXMLUnterminatedComment},
      {"<a b=\"1", kXMLUnterminatedAttribute},  {"<a><?pi", kXMLUnterminatedProcessingInstruction},
      {"<!DOCTYPE a", kXMLUnterminatedDocType}, {"<?xml version=\"1.0\"", kXMLUnterminatedDeclaration},
  };
  const bool haveXmllint = !base::test::runToolLines("command -v xmllint").empty();
  run([&] {
    for (const Case& c : cases) {
      const std::vector<std::string> read = tokens(c.document, false);
      EXPECT_EQ(read.back(), "end " + std::to_string(c.code)) << c.document;
      if (!haveXmllint) continue;
      const std::string file = base::test::scratchPath("xml_parser_refused.xml");
      std::ofstream(file) << c.document;
      EXPECT_NE(std::system(("xmllint --noout " + file + " 2>/dev/null").c_str()), 0) << c.document;
      std::remove(file.c_str());
    }
  });
}

TEST_F(XMLParserClassesTest, AttrsFollowEachTagAndTheEndLeavesTheTag) {
  run([&] {
    XMLParserObject* parser = make<XMLParserObject>(cls::XMLParser);
    XMLTagObject* tag = make<XMLTagObject>(cls::XMLTag);
    gc::GCRoot keepParser(gc, &parser, sizeof parser);
    gc::GCRoot keepTag(gc, &tag, sizeof tag);
    // No parser yet: the end of input, the tag as it was made.
    EXPECT_EQ(parser->getNext(tag), kXMLEndOfInput);
    EXPECT_EQ(tag->type(), 0u);
    EXPECT_EQ(tag->value(), nullptr);
    EXPECT_EQ(tag->attrs(), kNullObjectAtom);

    parser->startParse(str("<a x=\"1\" y=\"&lt;\"><b/></a>"), 0);
    ASSERT_EQ(parser->getNext(tag), 0);
    ASSERT_TRUE(atomIsObject(tag->attrs()) && !atomIsNull(tag->attrs()));
    auto* attrs = static_cast<ScriptObject*>(atomPtr(tag->attrs()));
    EXPECT_EQ(test::text(atomToString(core, attrs->getAtomProperty(str("x")->asAtom()))), "1");
    EXPECT_EQ(test::text(atomToString(core, attrs->getAtomProperty(str("y")->asAtom()))), "<");
    ASSERT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(test::text(tag->value()), "b");
    EXPECT_EQ(tag->attrs(), kNullObjectAtom) << "a tag without attributes after one with";
    ASSERT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(test::text(tag->value()), "/a");
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(parser->getNext(tag), kXMLEndOfInput);
      EXPECT_EQ(test::text(tag->value()), "/a") << "past the end the tag is untouched";
      EXPECT_EQ(tag->type(), 1u);
    }
    // A new parse starts over.
    parser->startParse(str("t"), 0);
    ASSERT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(tag->type(), 3u);
    EXPECT_EQ(test::text(tag->value()), "t");
  });
}

TEST_F(XMLParserClassesTest, NullArgumentsRaiseTypeError2007) {
  run([&] {
    XMLParserObject* parser = make<XMLParserObject>(cls::XMLParser);
    gc::GCRoot keepParser(gc, &parser, sizeof parser);
    EXPECT_EQ(error([&] { parser->startParse(nullptr, 0); }).substr(0, 15), "TypeError 2007:");
    EXPECT_EQ(error([&] { parser->getNext(nullptr); }).substr(0, 15), "TypeError 2007:");
  });
}

TEST_F(XMLParserClassesTest, EscapeXMLEscapesMarkupOnly) {
  run([&] {
    auto* node = static_cast<XMLNodeClass*>(top->getClassById(cls::XMLNode));
    String* plain = str("plain text 123");
    EXPECT_EQ(node->escapeXML(plain), plain) << "nothing to escape: the same text";
    String* markup = core->newStringFromUtf8Z("<a href=\"x\">&'\xC2\xA0</a>");
    EXPECT_EQ(test::text(node->escapeXML(markup)), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&nbsp;&lt;/a&gt;");
    EXPECT_EQ(node->escapeXML(nullptr), nullptr);
  });
}

}  // namespace
}  // namespace velmora
