// The XML text of nodes and lists: golden outputs under the printing
// settings (layout, escapes, namespace declarations and generated
// prefixes), round trips through a second parse that python3's minidom
// confirms well-formed and reads with the same namespaces, the start-tag
// form of the debug name, and the exhausted prefix space.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "vm/builtins/tests/E4XFixture.h"
#include "vm/core/objects/AtomList.h"

namespace velmora::test {
namespace {

class XMLSerializerTest : public E4XTest {
 protected:
  XMLObject* doc(const char* text) {
    const Atom source = core->internUtf8(text)->asAtom();
    return hold(asXMLObject(xmlClass->toXML(source)));
  }
  std::string xmlText(XMLObject* x) { return text(x->toXMLString()); }  // UTF-8
  void keepAll() {
    xmlClass->setIgnoreComments(false);
    xmlClass->setIgnoreProcessingInstructions(false);
  }

  // The structure xml_shape.py prints, read from our own tree.
  std::string shape(const E4XNode* n) {
    switch (n->kindCode()) {
      case kE4XText:
        return "t:" + text(n->nodeValue());
      case kE4XCData:
        return "c:" + text(n->nodeValue());
      case kE4XComment:
        return "!:" + text(n->nodeValue());
      case kE4XProcessingInstruction:
        return "?:" + text(n->localName()) + " " + text(n->nodeValue());
      default:
        break;
    }
    std::vector<std::string> attributes;
    for (uint32_t i = 0; i < n->attributeCount(); ++i) {
      const E4XNode* a = n->attributeAt(i);
      attributes.push_back("@{" + uriOf(a->nodeNamespace(publicNS)) + "}" + text(a->localName()) + "=" +
                           text(a->nodeValue()));
    }
    std::sort(attributes.begin(), attributes.end());
    std::string out = "{" + uriOf(n->nodeNamespace(publicNS)) + "}" + text(n->localName()) + "[";
    for (size_t i = 0; i < attributes.size(); ++i) out += (i ? " " : "") + attributes[i];
    out += "](";
    for (uint32_t i = 0; i < n->childCount(); ++i) out += (i ? "," : "") + shape(n->childAt(i));
    return out + ")";
  }

  // What xml_shape.py prints for each text, in one run of python3:
  // "<ill-formed>" for a text minidom refuses.
  static std::vector<std::string> minidomShapes(const std::vector<std::string>& texts) {
    std::vector<std::string> paths;
    std::string command = std::string("python3 ") + PLUMO_TEST_SCRIPTS + "/xml_shape.py";
    for (const std::string& xml : texts) {
      char path[] = "/tmp/plumo_xml_shape_XXXXXX";
      const int fd = mkstemp(path);
      if (fd < 0) return {};
      close(fd);
      std::ofstream(path, std::ios::binary) << xml;
      paths.push_back(path);
      command += std::string(" ") + path;
    }
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    for (const std::string& path : paths) std::remove(path.c_str());
    std::vector<std::string> records;
    for (size_t start = 0, end; (end = out.find('\x1e', start)) != std::string::npos; start = end + 1)
      records.push_back(out.substr(start, end - start));
    return records;
  }

  // An element named local in a namespace of no prefix (as one made in
  // script code from a bare URI).
  ElementE4XNode* unprefixed(const char* local, const char* uri, E4XNode* parent = nullptr) {
    ElementE4XNode* e = element(nullptr, parent);
    e->setNodeName(core, core->internLatin1(local), ns(nullptr, uri));
    if (parent) parent->appendChildNode(e);
    return e;
  }
};

TEST_F(XMLSerializerTest, GoldenTextUnderThePrintingSettings) {
  constexpr int32_t kCompact = -100;  // prettyPrinting off
  const struct {
    const char* source;
    int32_t indent;  // prettyIndent, or kCompact
    const char* expected;
  } cases[] = {
      {"<a><b>t</b><c/></a>", 2, "<a>\n  <b>t</b>\n  <c/>\n</a>"},
      {"<a><b>t</b><c/></a>", kCompact, "<a><b>t</b><c/></a>"},
      {"<a><b><c/></b></a>", 4, "<a>\n    <b>\n        <c/>\n    </b>\n</a>"},
      {"<a><b><c/></b></a>", -1, "<a><b><c/></b></a>"},
      {"<a><b/></a>", 0, "<a>\n<b/>\n</a>"},
      // A single text or CDATA child stays on the line; anything else does not.
      {"<a><![CDATA[x]]></a>", 2, "<a><![CDATA[x]]></a>"},
      {"<a><!--c--></a>", 2, "<a>\n  <!--c-->\n</a>"},
      // Escapes: text keeps quotes, attributes keep '>' and the apostrophe.
      {"<a q='&quot;&lt;&amp;&gt;&apos;&#9;&#10;&#13;'>x &lt; y &gt; &amp; \"'</a>", 2,
       "<a q=\"&quot;&lt;&amp;>'&#x9;&#xA;&#xD;\">x &lt; y &gt; &amp; \"'</a>"},
      {"<a>\xc3\xa9\xe2\x82\xac</a>", 2, "<a>\xc3\xa9\xe2\x82\xac</a>"},
      // Content of CDATA, comments and instructions is not escaped.
      {"<a><![CDATA[<&>]]><!--<&>--><?pi <&>?><?empty?></a>", kCompact,
       "<a><![CDATA[<&>]]><!--<&>--><?pi <&>?><?empty ?></a>"},
      // Declarations: written once, after the attributes; inner elements
      // use them without repeating them.
      {"<p:a xmlns:p='urn:p' p:x='1' y='2'><p:b/><c/></p:a>", 2,
       "<p:a p:x=\"1\" y=\"2\" xmlns:p=\"urn:p\">\n  <p:b/>\n  <c/>\n</p:a>"},
      {"<a xmlns='urn:d'><b>t</b></a>", kCompact, "<a xmlns=\"urn:d\"><b>t</b></a>"},
      {"<a xmlns=''><b/></a>", kCompact, "<a><b/></a>"},
      // A default namespace around an element in no namespace is declared away.
      {"<a xmlns='urn:d'><b xmlns=''><c/></b></a>", kCompact,
       "<a xmlns=\"urn:d\"><b xmlns=\"\"><c/></b></a>"},
      // An inner redeclaration of a prefix is written where it is made.
      {"<p:a xmlns:p='urn:1'><p:b xmlns:p='urn:2'/></p:a>", kCompact,
       "<p:a xmlns:p=\"urn:1\"><p:b xmlns:p=\"urn:2\"/></p:a>"},
  };
  keepAll();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    xmlClass->setPrettyPrinting(c.indent != kCompact);
    xmlClass->setPrettyIndent(c.indent == kCompact ? 2 : c.indent);
    EXPECT_EQ(xmlText(doc(c.source)), c.expected);
  }
}

TEST_F(XMLSerializerTest, TextIsTrimmedOnlyWhenPrinting) {
  ElementE4XNode* a = element("a");
  a->appendChildNode(leaf<TextE4XNode>("  t \n"));
  XMLObject* x = asXMLObject(xml(a));
  EXPECT_EQ(xmlText(x), "<a>t</a>");
  EXPECT_EQ(xmlText(asXMLObject(xml(a->childAt(0)))), "t");
  xmlClass->setPrettyPrinting(false);
  EXPECT_EQ(xmlText(x), "<a>  t \n</a>");
  xmlClass->setPrettyPrinting(true);
  xmlClass->setPrettyIndent(-1);
  EXPECT_EQ(xmlText(x), "<a>  t \n</a>");
}

TEST_F(XMLSerializerTest, LeafNodesOnTheirOwn) {
  keepAll();
  XMLObject* a = doc("<a q='&lt;&quot;'><!--c--><?t v?></a>");
  XMLListObject* q = asXMLListObject(a->getAtomProperty(str("@q")));
  EXPECT_EQ(xmlText(q->itemXML(0)), "&lt;&quot;") << "an attribute gives its escaped value alone";
  EXPECT_EQ(xmlText(asXMLObject(xml(a->node()->childAt(0)))), "<!--c-->");
  EXPECT_EQ(xmlText(asXMLObject(xml(a->node()->childAt(1)))), "<?t v?>");
  // The string value of comments, instructions and complex elements is the
  // XML text; the list joins its items' texts by line feeds.
  EXPECT_EQ(text(asXMLObject(xml(a->node()->childAt(0)))->stringValue()), "<!--c-->");
  EXPECT_EQ(text(doc("<a><b>x</b></a>")->stringValue()), "<a>\n  <b>x</b>\n</a>");
  XMLListObject* both = list({doc("<b>1</b>")->asAtom(), doc("<c/>")->asAtom()});
  EXPECT_EQ(text(both->toXMLString()), "<b>1</b>\n<c/>");
  EXPECT_EQ(text(both->stringValue()), "<b>1</b>\n<c/>");
}

TEST_F(XMLSerializerTest, NamespacesOfTheTreeAroundAndGeneratedPrefixes) {
  // An inner element written on its own declares what its ancestors do.
  XMLObject* a = doc("<p:a xmlns:p='urn:p' xmlns='urn:d'><p:b><c/></p:b></p:a>");
  XMLObject* b = asXMLObject(xml(a->node()->childAt(0)));
  EXPECT_EQ(xmlText(b), "<p:b xmlns:p=\"urn:p\" xmlns=\"urn:d\">\n  <c/>\n</p:b>");

  const struct {
    const char* what;
    const char* around;  // the parent's declarations, or null for none
    const char* expected;
  } cases[] = {
      {"the empty prefix is free", nullptr, "<r>\n  <x xmlns=\"urn:u\"/>\n</r>"},
      {"the empty prefix is taken", "<r xmlns='urn:d'/>",
       "<r xmlns=\"urn:d\">\n  <aaa:x xmlns:aaa=\"urn:u\"/>\n</r>"},
      {"aaa is taken too", "<r xmlns='urn:d' xmlns:aaa='urn:o'/>",
       "<r xmlns=\"urn:d\" xmlns:aaa=\"urn:o\">\n  <aab:x xmlns:aab=\"urn:u\"/>\n</r>"},
  };
  std::vector<std::string> written, shapes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XMLObject* r = c.around ? doc(c.around) : doc("<r/>");
    unprefixed("x", "urn:u", r->node());
    EXPECT_EQ(xmlText(r), c.expected);
    written.push_back(xmlText(r));
    shapes.push_back(shape(r->node()));
  }

  // An attribute in a namespace of no prefix gets a generated one, never
  // the default namespace (which would move the element and leave the
  // attribute in none).
  ElementE4XNode* e = element("e");
  E4XNode* attribute = AttributeE4XNode::create(gc, e, core->internLatin1("1"));
  attribute->setNodeName(core, core->internLatin1("q"), ns(nullptr, "urn:u"));
  e->appendAttribute(attribute);
  written.push_back(xmlText(asXMLObject(xml(e))));
  shapes.push_back(shape(e));
  EXPECT_EQ(written.back(), "<e aaa:q=\"1\" xmlns:aaa=\"urn:u\"/>");
  EXPECT_EQ(minidomShapes(written), shapes) << "the texts read back with the same namespaces";
}

TEST_F(XMLSerializerTest, RoundTripsReadBackAsTheSameTree) {
  const char* documents[] = {
      "<order><customer><name>John</name></customer><item id='1'><price>5</price></item>"
      "<item id='2' kind='b'><price>10</price></item><item id='3'/></order>",
      "<p:a xmlns:p='urn:p' xmlns='urn:d' p:x='1' y='2'><b><p:c q='&quot;&lt;&amp;&#9;&#10;>'/></b>"
      "<d xmlns=''><e>in none</e></d><f xmlns:p='urn:q'><p:g/></f></p:a>",
      "<a>x<!--c-->y<?pi data?><![CDATA[<&>]]>z &amp; &lt;w&gt;</a>",
      "<a xmlns:x='urn:x' x:k='v' k='w'><x:b x:k='1'>t</x:b><c>\xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80</c></a>",
  };
  keepAll();
  std::vector<std::string> written, shapes;
  for (int32_t indent : {2, -1}) {
    xmlClass->setPrettyIndent(indent);
    for (const char* source : documents) {
      SCOPED_TRACE(std::string(source) + " indent " + std::to_string(indent));
      XMLObject* first = doc(source);
      written.push_back(xmlText(first));
      shapes.push_back(shape(first->node()));
      XMLObject* second = doc(written.back().c_str());
      EXPECT_TRUE(E4XNode::equalsNode(top, first->node(), second->node(), publicNS)) << written.back();
      EXPECT_EQ(xmlText(second), written.back());
    }
  }
  // minidom reads every text as well-formed, with the same namespaces.
  const std::vector<std::string> read = minidomShapes(written);
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], shapes[i]) << written[i];
}

TEST_F(XMLSerializerTest, DebugNameShowsTheStartTagAlone) {
  XMLObject* a = doc("<a q='1'><b/></a>");
  const std::string name = text(a->formatDebugName(core));
  const std::string base = text(a->ScriptObject::formatDebugName(core));
  EXPECT_EQ(name, base + " element <a q=\"1\">");
}

TEST_F(XMLSerializerTest, PrefixGenerationEndsWhenEveryPrefixIsTaken) {
  XMLObject* x = doc("<a/>");
  AtomList taken(gc, 0);
  auto take = [&](const char* prefix) {
    const Atom atom = ns(prefix, "urn:t")->asAtom();
    taken.atomListSplice(taken.length(), 1, 0, &atom, 0);
  };
  take("");
  char p[4] = {};
  for (p[0] = 'a'; p[0] <= 'z'; ++p[0])
    for (p[1] = 'a'; p[1] <= 'z'; ++p[1])
      for (p[2] = 'a'; p[2] <= 'z'; ++p[2])
        if (std::string(p) != "zzz") take(p);
  Namespace* u = ns(nullptr, "urn:u");
  Namespace* last = x->generateUniquePrefix(u, taken);
  EXPECT_EQ(text(static_cast<String*>(atomPtr(last->prefix()))), "zzz");
  EXPECT_EQ(uriOf(last), "urn:u");
  take("zzz");
  const Raised raised = raisedBy([&] { x->generateUniquePrefix(u, taken); });
  EXPECT_EQ(raised.errorClass, ErrorClass::kRangeError);
  EXPECT_EQ(raised.id, kIndexOutOfRange);
}

TEST_F(XMLSerializerTest, ADeepTreeRaisesStackOverflow) {
  ElementE4XNode* root = element("r");
  ElementE4XNode* at = root;
  for (int i = 0; i < 200000; ++i) {
    ElementE4XNode* next = ElementE4XNode::create(gc, nullptr);
    next->setNodeName(core, core->internLatin1("n"), publicNS);
    at->appendChildNode(next);
    at = next;
  }
  XMLObject* x = asXMLObject(xml(root));
  char here;
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 512 * 1024);
  EXPECT_EQ(errorId([&] { x->toXMLString(); }), kStackOverflow);
  core->setStackLimit(0);
}

}  // namespace
}  // namespace velmora::test
