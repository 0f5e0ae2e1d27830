// The classic XML tree: parse status, declarations, versions, attributes,
// entities, the id map, the text form, tree edits and cycles, and round
// trips checked by xmllint and python3's xml.dom.minidom.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/tests/XMLFixture.h"
#include "player/util/XMLTokenizer.h"

namespace classic::test {
namespace {

using XMLDocTest = XMLTest;

// The node types and names (or values) of a tree, depth first.
std::string outline(XMLTest& t, XMLNode* node) {
  std::string out;
  // The loop goes through the child array by index, not through firstChild and nextSibling, so it
  // also shows children that the sibling links skip. The version 5 test below depends on this. The
  // node passed in is not printed itself.
  for (uint32_t i = 0; i < node->childCount(); ++i) {
    XMLNode* c = node->child(i);
    StringRep16* s = nullptr;
    if (c->nodeType() == kXMLElementNode) c->getName(s);
    else c->getValue(s);
    // Each child gives "type:text", with its own children in parentheses: a document holding
    // <r><a/><b/></r> gives "1:r(1:a,1:b)".
    out += std::to_string(c->nodeType()) + ":" + XMLTest::utf8(s);
    if (c->childCount()) out += "(" + outline(t, c) + ")";
    if (i + 1 < node->childCount()) out += ",";
  }
  return out;
}

TEST_F(XMLDocTest, ParseStatusAndTheNodesBuiltSoFar) {
  // The tree built before an error is kept, and its text form closes whatever was left open. An
  // end tag is matched over its own length: </ab> closes <abc>, but </abc> does not close <a>. An
  // end tag that fits an outer element, as in <a><b></a>, reports the inner one as not closed,
  // while one that fits nothing open is unmatched. An unfinished CDATA section or comment adds no
  // node.
  const struct {
    const char* text;
    int32_t status;
    const char* form;
  } rows[] = {
      {"<a><b></a>", kXMLElementNotClosed, "<a><b /></a>"},
      {"<a></b>", kXMLEndTagUnmatched, "<a />"},
      {"<a>", kXMLElementNotClosed, "<a />"},
      {"<abc>x</ab>", 0, "<abc>x</abc>"},
      {"", 0, ""},
      {"</a>", kXMLEndTagUnmatched, ""},
      {"<a></abc>", kXMLEndTagUnmatched, "<a />"},
      {"<a>t<![CDATA[x", kXMLUnterminatedCData, "<a>t</a>"},
      {"<a><!-- x", kXMLUnterminatedComment, "<a />"},
      {"<r><a/><b>1</b></r>", 0, "<r><a /><b>1</b></r>"},
      {"lead<a/>", 0, "lead<a />"},
      {"&lt;x&gt;<a/>", 0, "&lt;x&gt;<a />"},
  };
  for (const auto& row : rows) {
    ScriptObject* doc = newDoc(row.text);
    EXPECT_EQ(docOf(doc)->status(), row.status) << row.text;
    EXPECT_EQ(toString(doc), row.form) << row.text;
  }
}

TEST_F(XMLDocTest, DeclarationsJoinAndTheLastDocumentTypeWins) {
  // Two of each declaration show the different rules: XML declarations are concatenated in text
  // order, while a later document type replaces the earlier one.
  ScriptObject* doc = newDoc("<?xml version=\"1.0\"?><?xml b?><!DOCTYPE x><!DOCTYPE y><r/>");
  EXPECT_EQ(shown(getDoc(doc, kPXmlDecl)), "<?xml version=\"1.0\"?><?xml b?>");
  EXPECT_EQ(shown(getDoc(doc, kPDocTypeDecl)), "<!DOCTYPE y>");
  EXPECT_EQ(toString(doc), "<?xml version=\"1.0\"?><?xml b?><!DOCTYPE y><r />");
  ScriptObject* plain = newDoc("<r/>");
  // A document without declarations answers undefined, not an empty string.
  EXPECT_EQ(shown(getDoc(plain, kPXmlDecl)), "undefined");
  EXPECT_EQ(shown(getDoc(plain, kPDocTypeDecl)), "undefined");
}

TEST_F(XMLDocTest, Version5KeepsDeclarationPlaceholdersOutOfTheLinks) {
  const char* text = "<?xml version=\"1.0\"?><!DOCTYPE r><r/>";
  // The version has to be set before newDoc, because it decides at parse time whether declarations
  // become child nodes.
  setVersion(5);
  ScriptObject* old = newDoc(text);
  // Types 4 and 5 are the placeholders for the XML declaration and the document type. They carry
  // no text and sit in the child array ahead of the element.
  EXPECT_EQ(outline(*this, docOf(old)), "4:,5:,1:r");
  ScriptObject* first = nodeProperty(old, kPFirstChild);
  EXPECT_EQ(shown(getNode(first, kPNodeName)), "r");
  EXPECT_EQ(shown(getNode(first, kPPreviousSibling)), "null");
  ScriptObject* children = objectOfAtom(getNode(old, kPChildNodes));
  ASSERT_NE(children, nullptr);
  // The placeholders count in the length and keep their indexes, so the element is at 2 although
  // it is also firstChild. Indexes 0 and 1 read as undefined.
  EXPECT_EQ(children->getLength(), 3);
  EXPECT_EQ(shown(get(children, "0")), "undefined");
  EXPECT_EQ(shown(get(children, "1")), "undefined");
  EXPECT_EQ(objectOfAtom(get(children, "2")), first);
  // Removing a placeholder keeps the element first.
  docOf(old)->removeChild(docOf(old)->child(0));
  EXPECT_EQ(docOf(old)->firstChild(), nodeOf(first));
  // The XML declaration is still written after its placeholder is gone, so the text form takes
  // declarations from the document and not from the child nodes.
  EXPECT_EQ(toString(old), "<?xml version=\"1.0\"?><!DOCTYPE r><r />");

  setVersion(6);
  ScriptObject* newer = newDoc(text);
  EXPECT_EQ(outline(*this, docOf(newer)), "1:r");
}

TEST_F(XMLDocTest, AttributesEntitiesAndCData) {
  ScriptObject* doc = newDoc("<e a=\"1\" a=\"2\" b=\"x&amp;y\"/><t>a&amp;b</t><c><![CDATA[a&amp;b]]></c>");
  XMLNode* e = docOf(doc)->child(0);
  EXPECT_EQ(text(get(e->attributes(), "a")), "1") << "the first of a repeated attribute";
  EXPECT_EQ(text(get(e->attributes(), "b")), "x&y");
  XMLNode* t = docOf(doc)->child(1)->child(0);
  // This must be read before getValue. Decoding happens on the first read of the value and changes
  // the storage from 3 to 2, after which the node no longer refers to a place in the source text.
  EXPECT_EQ(t->storage(), 3);
  StringRep16* v = nullptr;
  ASSERT_TRUE(t->getValue(v));
  EXPECT_EQ(utf8(v), "a&b");
  EXPECT_EQ(t->storage(), 2) << "the decoded value is the node's own";
  EXPECT_EQ(t->start(), 0);
  XMLNode* c = docOf(doc)->child(2)->child(0);
  ASSERT_TRUE(c->getValue(v));
  EXPECT_EQ(utf8(v), "a&amp;b");
  // A CDATA section is not written back as one. Its raw text "a&amp;b" is escaped like any other
  // text, so its ampersand becomes "&amp;" and the result is "a&amp;amp;b".
  EXPECT_EQ(toString(doc), "<e a=\"1\" b=\"x&amp;y\" /><t>a&amp;b</t><c>a&amp;amp;b</c>");
}

TEST_F(XMLDocTest, IdMapByVersion) {
  // Up to version 7 the ids become variables of the document object itself; from version 8 they go
  // into a separate idMap object, and the document gets no such variable.
  for (int32_t version : {7, 8}) {
    setVersion(version);
    ScriptObject* doc = newDoc("<r><n id=\"x\"/><m id=\"\"/></r>");
    XMLNode* element = docOf(doc)->child(0)->child(0);
    ScriptObject* map = version >= 8 ? objectOfAtom(get(doc, "idMap")) : doc;
    ASSERT_NE(map, nullptr) << version;
    // Mapping an id gives the element its script object during the parse. The element with the
    // empty id still has none, which shows that it was passed over.
    EXPECT_EQ(objectOfAtom(get(map, "x")), element->scriptObject()) << version;
    EXPECT_NE(element->scriptObject(), nullptr);
    EXPECT_EQ(docOf(doc)->child(0)->child(1)->scriptObject(), nullptr) << "an empty id maps nothing";
    if (version >= 8) {
      EXPECT_EQ(objectOfAtom(get(doc, "x")), nullptr);
    }
  }
}

TEST_F(XMLDocTest, NamesPrefixesAndNamespaces) {
  ScriptObject* doc = newDoc("<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><a:/><q:s/></p:r>");
  XMLNode* r = docOf(doc)->child(0);
  StringRep16* s = nullptr;
  ASSERT_TRUE(r->getPrefix(s));
  EXPECT_EQ(utf8(s), "p");
  ASSERT_TRUE(r->getLocalName(s));
  EXPECT_EQ(utf8(s), "r");
  ASSERT_TRUE(r->getNamespaceURI(s));
  EXPECT_EQ(utf8(s), "urn:p");
  XMLNode* colon = r->child(0);
  ASSERT_TRUE(colon->getPrefix(s));
  EXPECT_EQ(utf8(s), "") << "a final colon does not count";
  ASSERT_TRUE(colon->getLocalName(s));
  EXPECT_EQ(utf8(s), "a:");
  ASSERT_TRUE(colon->getNamespaceURI(s));
  EXPECT_EQ(utf8(s), "urn:d");
  // An unbound prefix still succeeds and gives an empty URI; it does not fall back to the default
  // namespace "urn:d" as the unprefixed name above does.
  ASSERT_TRUE(r->child(1)->getNamespaceURI(s));
  EXPECT_EQ(utf8(s), "") << "an unbound prefix";
  // The search starts at the child and climbs to the parent that declares the prefix. An empty
  // result means the default namespace, while null means that no declaration in scope has that
  // URI, so callers must tell the two apart.
  EXPECT_EQ(utf8(r->child(1)->getPrefixForNamespace(wide("urn:p"))), "p");
  EXPECT_EQ(utf8(r->getPrefixForNamespace(wide("urn:d"))), "");
  EXPECT_EQ(r->getPrefixForNamespace(wide("urn:none")), nullptr);
}

TEST_F(XMLDocTest, SerialisationGoldens) {
  ScriptObject* doc = newDoc("");
  XMLDoc* d = docOf(doc);
  // Text and attribute values are escaped, including quotes, apostrophes and the no-break space,
  // but element and attribute names are written as they stand. Names such as "a&b<" therefore give
  // text that is not well-formed XML.
  const struct {
    const char* name;
    const char* text;  // a text child, or null
    const char* attribute;
    const char* expected;
  } rows[] = {
      {nullptr, "a<b & \"c\"", nullptr, "a&lt;b &amp; &quot;c&quot;"},
      {nullptr, "x\xC2\xA0y'", nullptr, "x&nbsp;y&apos;"},
      {"e", nullptr, nullptr, "<e />"},
      {"e", "t", nullptr, "<e>t</e>"},
      {"a&b<", nullptr, "k<\"", "<a&b< k<\"=\"&lt;&quot;&gt;\" />"},
  };
  for (const auto& row : rows) {
    // A row without a name builds a bare text node, so such a row must have text. The nodes are
    // never attached to the document, which shows that a detached subtree can be written on its
    // own.
    XMLNode* node =
        row.name ? d->createElement(0, 0, wide(row.name)) : d->createTextNode(0, 0, wide(row.text));
    if (row.name && row.text) node->appendChild(d->createTextNode(0, 0, wide(row.text)));
    if (row.attribute) node->getAttributes()->setVariable(name(row.attribute), string("<\">"), 0);
    EXPECT_EQ(serialised(node), row.expected) << row.expected;
  }
  // Document attributes come first; an element given a value loses its name.
  ScriptObject* parsed = newDoc("<e a=\"1\"><f/></e>");
  // A document has no tag of its own, so its attributes come out as bare text with a leading space
  // before the first child.
  docOf(parsed)->getAttributes()->setVariable(name("k"), string("v"), 0);
  EXPECT_EQ(toString(parsed), " k=\"v\"<e a=\"1\"><f /></e>");
  // Only the tag disappears: the former element's attributes and children are still written, and
  // the new value "gone" is not.
  docOf(parsed)->child(0)->setValue(wide("gone"), true);
  EXPECT_EQ(toString(parsed), " k=\"v\" a=\"1\"<f />");
  ScriptObject* declared = newDoc("<?xml version=\"1.0\"?><e/>");
  EXPECT_EQ(toString(declared), "<?xml version=\"1.0\"?><e />");
}

TEST_F(XMLDocTest, TreeEditsKeepArrayAndLinksInStep) {
  ScriptObject* doc = newDoc("<r><a/><b/><c/></r>");
  XMLNode* r = docOf(doc)->child(0);
  XMLNode* a = r->child(0);
  XMLNode* b = r->child(1);
  XMLNode* c = r->child(2);
  // The array is fetched once, before the edits. The later checks read this same object, so each
  // edit has to update it in place instead of making a new one.
  ScriptObject* children = r->getChildNodes();
  // Unlike the W3C DOM, where appending an existing child moves it to the end, this call changes
  // nothing when the node is already a child of this parent.
  r->appendChild(a);
  EXPECT_EQ(toString(doc), "<r><a /><b /><c /></r>") << "a child appended again keeps its place";
  r->insertBefore(c, a);
  EXPECT_EQ(toString(doc), "<r><a /><b /><c /></r>") << "a child is not inserted again";
  r->removeChild(b);
  EXPECT_EQ(toString(doc), "<r><a /><c /></r>");
  EXPECT_EQ(a->nextSibling(), c);
  EXPECT_EQ(c->previousSibling(), a);
  EXPECT_EQ(b->parentNode(), nullptr);
  // The first argument is the node to insert and the second the child it goes in front of. A
  // removed node can be inserted again.
  r->insertBefore(b, a);
  EXPECT_EQ(toString(doc), "<r><b /><a /><c /></r>");
  EXPECT_EQ(r->firstChild(), b);
  EXPECT_EQ(r->lastChild(), c);
  EXPECT_EQ(children->getLength(), 3);
  EXPECT_EQ(objectOfAtom(get(children, "0")), b->scriptObject()) << "childNodes follows every edit";
  // A node that has another parent is moved: it leaves the old parent's array and sibling links,
  // so b and c become neighbours.
  c->appendChild(a);
  EXPECT_EQ(toString(doc), "<r><b /><c><a /></c></r>");
  EXPECT_EQ(b->nextSibling(), c);
  XMLNode* copy = r->cloneNode(true);
  EXPECT_EQ(serialised(copy), "<r><b /><c><a /></c></r>");
  EXPECT_EQ(copy->parentNode(), nullptr);
  EXPECT_EQ(serialised(r->cloneNode(false)), "<r />");
  r->removeAllChildren();
  EXPECT_EQ(toString(doc), "<r />");
  EXPECT_EQ(c->parentNode(), nullptr);
  EXPECT_EQ(children->getLength(), 0);
}

TEST_F(XMLDocTest, CyclesAreRefusedAtEveryVersion) {
  for (int32_t version : {5, 7, 8}) {
    setVersion(version);
    ScriptObject* doc = newDoc("<r><a><b/></a></r>");
    XMLNode* r = docOf(doc)->child(0);
    XMLNode* a = r->child(0);
    XMLNode* b = a->child(0);
    // The five calls try an ancestor, the node itself and the whole document, by both append and
    // insert. A refusal must come before the node is detached from its old parent; otherwise the
    // unchanged text and parent checked below would be lost.
    b->appendChild(r);
    b->appendChild(b);
    b->appendChild(docOf(doc));
    a->insertBefore(r, b);
    a->insertBefore(a, b);
    EXPECT_EQ(toString(doc), "<r><a><b /></a></r>") << version;
    EXPECT_EQ(r->parentNode(), docOf(doc));
  }
}

TEST_F(XMLDocTest, ParseLeavesAnEnclosingTree) {
  ScriptObject* outer = newDoc("<o/>");
  ScriptObject* inner = newDoc("<i/>");
  docOf(outer)->child(0)->appendChild(docOf(inner));
  EXPECT_EQ(toString(outer), "<o><i /></o>");
  // Parsing into a document that sits inside another tree first takes it out of that tree, so the
  // outer element ends up empty and does not show the new content.
  call(inner, 12, {string("<j/>")});
  EXPECT_EQ(toString(outer), "<o />");
  EXPECT_EQ(toString(inner), "<j />");
}

// Seeded texts of markup fragments and odd units (lone surrogates, NUL-free
// controls, stray entities): every parse ends in a status, and its text
// form parses again to the same form.
TEST_F(XMLDocTest, HostileTextEndsInAStatusAndStableForm) {
  const char16_t* pieces[] = {u"<",     u">",     u"</",   u"/>",        u"<a",        u"<b x='1'", u"=\"",
                              u"&amp;", u"&#",    u"&#x;", u"&bogus;",   u"<![CDATA[", u"]]>",      u"<!--",
                              u"-->",   u"<?xml", u"?>",   u"<!DOCTYPE", u"\xD800",    u"\xDFFF",   u" ",
                              u"\x01",  u"text",  u"a b",  u"</a>",      u"<a/>",      u"x=y"};
  // The fixed seed makes every run build the same texts, so the round number in a failure message
  // is enough to find the text again.
  uint32_t seed = 1127;
  auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined. The upper 16 bits are returned
    // because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 300; ++round) {
    std::u16string units;
    for (uint32_t n = next() % 12; n > 0; --n) units += pieces[next() % std::size(pieces)];
    auto* doc = new (gc) XMLDoc(nullptr, natives.get(), nullptr);
    doc->parse(newStringRep16FromWide(*names, units.c_str(), int64_t(units.size()), 10));
    // Error statuses are negative, and kXMLEndTagUnmatched is the lowest one accepted here.
    EXPECT_TRUE(doc->status() <= 0 && doc->status() >= kXMLEndTagUnmatched) << round;
    WideTextBuffer once;
    XMLDoc::serialise(doc, once);
    auto* again = new (gc) XMLDoc(nullptr, natives.get(), nullptr);
    again->parse(newStringRep16FromWide(*names, once.units(), once.count(), 10));
    WideTextBuffer twice;
    XMLDoc::serialise(again, twice);
    const std::string first = utf8(newStringRep16FromWide(*names, once.units(), once.count(), 10));
    const std::string second = utf8(newStringRep16FromWide(*names, twice.units(), twice.count(), 10));
    // Equal forms are demanded only of texts that parsed without error and have no declarations.
    // The other rounds still run both parses and both serialisations.
    if (doc->status() == 0 && !doc->xmlDecl() && !doc->docTypeDecl()) {
      EXPECT_EQ(first, second) << round;
    }
  }
}

// --- round trips through the system's XML tools ---

std::string runTool(const std::string& command) {
  std::string out;
  // The pipe carries standard output only, so callers add "2>&1" to catch error messages as well.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose waits for the command to end. A non-zero status is added to the output, so a tool that
  // fails silently still breaks the caller's comparison.
  const int rc = pclose(pipe);
  if (rc != 0) out += "exit " + std::to_string(rc);
  return out;
}

std::string tempPath(const char* stem, int i) {
  const char* dir = std::getenv("TMPDIR");
  // The process id keeps simultaneous runs apart; the stem and number keep the files of one run
  // apart.
  return std::string(dir ? dir : "/tmp") + "/plumo_xml_" + std::to_string(getpid()) + "_" + stem +
         std::to_string(i);
}

// Parses each pair of files with xml.dom.minidom and prints "same" for each
// pair whose trees agree: element names, attributes, and the text of adjacent text and
// CDATA nodes joined.
constexpr const char* kCompareTrees = R"(
import sys
from xml.dom import minidom
def shape(node):
    out, text = [], ''
    for c in node.childNodes:
        if c.nodeType in (c.TEXT_NODE, c.CDATA_SECTION_NODE):
            text += c.data
            continue
        if text: out.append(('t', text)); text = ''
        if c.nodeType == c.ELEMENT_NODE:
            out.append(('e', c.tagName, sorted(c.attributes.items()), shape(c)))
    if text: out.append(('t', text))
    return out
for source, output in zip(sys.argv[1::2], sys.argv[2::2]):
    a, b = shape(minidom.parse(source)), shape(minidom.parse(output))
    print('same' if a == b else 'differ: %r / %r' % (a, b))
)";

TEST_F(XMLDocTest, RoundTripsAreStableAndWellFormed) {
  const char* fixtures[] = {
      "<r/>",
      "<?xml version=\"1.0\"?><r a=\"1\" b=\"x &amp; &lt;y&gt;\">t<s/>u</r>",
      "<r>\n  <a x=\"&quot;q&quot; &apos;s&apos;\">1 &lt; 2</a>\n  <b><![CDATA[<raw> & ]]></b>\n</r>",
      "<!DOCTYPE r><r><p:a xmlns:p=\"urn:p\"><p:b/></p:a>\xC3\xA9\xE2\x82\xAC</r>",
      "<r><a><b><c><d>deep</d></c></b></a><e>&#65;&#x42;</e></r>",
  };
  const std::string script = tempPath("compare", 0) + ".py";
  // The temporary stream is closed at the end of the statement, so the script is completely on
  // disk before python3 reads it. The fixture files below rely on the same thing.
  std::ofstream(script) << kCompareTrees;
  std::vector<std::string> files;
  std::string outputs, pairs, same;
  for (const char* fixture : fixtures) {
    ScriptObject* doc = newDoc(fixture);
    ASSERT_EQ(docOf(doc)->status(), 0) << fixture;
    const std::string once = toString(doc);
    ScriptObject* again = newDoc(once);
    EXPECT_EQ(toString(again), once) << "parse, serialise, parse is stable: " << fixture;
    // Both names are made before either is pushed, so a source and its output share a number: 0,
    // 2, 4 and so on.
    const std::string source = tempPath("source", int(files.size())) + ".xml";
    const std::string output = tempPath("output", int(files.size())) + ".xml";
    std::ofstream(source) << fixture;
    std::ofstream(output) << once;
    files.push_back(source);
    files.push_back(output);
    outputs += " " + output;
    pairs += " " + source + " " + output;
    same += "same\n";
  }
  // One run of each tool for all fixtures.
  EXPECT_EQ(runTool("xmllint --noout" + outputs + " 2>&1"), "");
  // The script takes its arguments alternately as source and output, so the order within pairs
  // matters. It prints one line for each pair, which is what same collects.
  EXPECT_EQ(runTool("python3 " + script + pairs + " 2>&1"), same);
  for (const std::string& file : files) std::remove(file.c_str());
  std::remove(script.c_str());
}

// --- a million deep ---

constexpr int32_t kDepth = 1000000;

// Nesting this deep would need about a million stack frames from any step that recursed once per
// level, so it covers parsing, serialising, cloning and freeing alike.
class DeepXMLTest : public XMLTest {
 protected:
  // A collection at every allocation would make the million nodes take
  // hours; the stress runs in the other fixtures.
  DeepXMLTest() { config.gcStressInterval = 0; }
  // Parses, checks, serialises and clones the document in a frame of its
  // own, so no pointer into the tree is left on the stack afterwards.
  __attribute__((noinline)) void buildAndWalk(const std::u16string& source);
};

void DeepXMLTest::buildAndWalk(const std::u16string& source) {
  auto* doc = new (gc) XMLDoc(nullptr, natives.get(), nullptr);
  doc->parse(newStringRep16FromWide(*names, source.c_str(), int64_t(source.size()), 10));
  EXPECT_EQ(doc->status(), 0);
  int32_t depth = 0;
  // The walk follows links in a loop because recursion would not survive this depth. The document
  // itself is not counted.
  for (XMLNode* n = doc; n->firstChild(); n = n->firstChild()) ++depth;
  EXPECT_EQ(depth, kDepth);
  WideTextBuffer buffer;
  XMLDoc::serialise(doc, buffer);
  // The innermost pair starts after kDepth - 1 opening tags of 3 units and is 7 units long. At
  // depth 2, "<a><a></a></a>" is replaced from offset 3 and becomes "<a><a /></a>".
  std::u16string expected = source;
  // The innermost element has no children.
  expected.replace(size_t(kDepth - 1) * 3, 7, u"<a />");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of about seven million
  // units each.
  EXPECT_TRUE(std::u16string(buffer.units(), size_t(buffer.count())) == expected);
  XMLNode* copy = doc->child(0)->cloneNode(true);
  // The count starts at 1 here because the copy is an element itself, unlike the document above.
  depth = 1;
  for (XMLNode* n = copy; n->firstChild(); n = n->firstChild()) ++depth;
  EXPECT_EQ(depth, kDepth);
}

TEST_F(DeepXMLTest, AMillionDeepParsesSerialisesClonesAndIsFreed) {
  std::u16string source;
  source.reserve(size_t(kDepth) * 7);
  for (int32_t i = 0; i < kDepth; ++i) source += u"<a>";
  for (int32_t i = 0; i < kDepth; ++i) source += u"</a>";
  // Collecting first keeps garbage left by the setup out of the baseline.
  gc->collect(true);
  const uint64_t before = gc->bytesInUse();
  buildAndWalk(source);
  // Stale words from the finished call could still look like pointers into the tree, so the stack
  // is overwritten before the collection.
  gc::test::clobberStack();
  gc->collect(true);
  // The allowance is 16 MiB, under 17 bytes for each of a million nodes, so a tree kept alive
  // would exceed it. Adding it to before, instead of subtracting, avoids unsigned wrap-around when
  // the use has dropped below the baseline.
  EXPECT_LT(gc->bytesInUse(), before + (uint64_t(16) << 20)) << "the nodes are collected";
}

}  // namespace
}  // namespace classic::test
