// libFuzzer entry of the classic XML documents (clang builds only): the
// first byte picks the movie version and ignoreWhite, the rest is the text
// that XML.parseXML reads into a document on a fresh player. The document
// is then written back (toString), cloned deep and written again, and its
// tree walked through the node properties a script reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tests/FuzzerEntries.h"
#include "classic/tests/XMLFixture.h"

namespace {

using namespace classic;
using namespace test;

struct XMLFuzzRun : XMLTest {
  void TestBody() override {}

  // Every node's name, value, type and attribute list, depth first with an
  // explicit stack (a document may nest as deep as its text allows).
  void walk(XMLNode* root) {
    std::vector<XMLNode*> pending{root};
    while (!pending.empty()) {
      XMLNode* node = pending.back();
      pending.pop_back();
      StringRep16* s = nullptr;
      if (node->nodeType() == kXMLElementNode) node->getName(s);
      else node->getValue(s);
      for (uint32_t i = node->childCount(); i > 0; --i) pending.push_back(node->child(i - 1));
    }
  }

  void one(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const uint8_t mode = data[0];
    setVersion(5 + (mode & 7) % 6);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::erase(text, '\0');
    ScriptObject* doc = newDoc("");
    gc::rcIncrement(doc);
    setDoc(doc, kPIgnoreWhite, ScriptAtom{(mode & 8) ? kAtomTrue : kAtomFalse});
    call(doc, 12, {string(text.c_str())});
    toString(doc);
    getDoc(doc, kPStatus);
    getDoc(doc, kPXmlDecl);
    getDoc(doc, kPDocTypeDecl);
    if (XMLDoc* tree = docOf(doc)) walk(tree);
    if (ScriptObject* first = nodeProperty(doc, kPFirstChild)) {
      getNode(first, kPAttributes);
      getNode(first, kPChildNodes);
      getNode(first, kPNamespaceURI);
      getNode(first, kPLocalName);
      gc::rcDecrement(first);
    }
    ScriptObject* copy = objectOfAtom(call(doc, 1, {ScriptAtom{kAtomTrue}}));
    if (copy) {
      gc::rcIncrement(copy);
      toString(copy);
      gc::rcDecrement(copy);
    }
    gc::rcDecrement(doc);
  }
};

}  // namespace

PLUMO_FUZZER_FRESH_ENTRY(XMLFuzzRun)
