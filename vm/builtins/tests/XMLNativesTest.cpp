// The XML and XMLList natives over parsed documents: one table whose rows
// name a native, the document, the node or list it runs on and its
// arguments, with the answer and the document afterwards (errors as their
// ids); the notifications the changing natives send; the stack check of the
// two recursive natives on a deep tree.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/tests/ArrayFixture.h"
#include "vm/builtins/tests/E4XFixture.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/strings/XmlNames.h"
#include "vm/e4x/XMLNatives.h"

namespace velmora::test {
namespace {

// The tests here share this fixture. Strings in a row become atoms through value(), nodes are
// found through at(), and a result goes back to text through describe(), so a row can state its
// input and its answer without touching engine types. Those three must stay in step: a new kind of
// argument needs a prefix in value(), and a new kind of result needs a branch in describe() before
// its final string conversion.
class XMLNativesTest : public E4XTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below already use xmlClass, top and pool from
    // the fixture.
    E4XTest::SetUp();
    // Expected markup is compared character by character. With pretty printing on, nested elements
    // would be written with line breaks and indentation, and rows such as "<r><a/><b/></r>" would
    // not match.
    xmlClass->setPrettyPrinting(false);
    // Comments and processing instructions must survive parsing, since many rows address them by
    // child index. In "<r><!--c--></r>" the path "0" means the comment; if the parser dropped it,
    // there would be no child 0 to run on.
    xmlClass->setIgnoreComments(false);
    xmlClass->setIgnoreProcessingInstructions(false);
    // inScopeNamespaces and namespaceDeclarations answer with arrays, which describe() recognizes
    // by kBuiltinArray. The array class is therefore made as part of the set-up.
    hold(makeTestArrayClass(top, pool));
  }
  // Not held: the table makes more objects than the fixture keeps, and
  // each is reached from the stack while its row runs.
  XMLObject* doc(const char* text) { return asXMLObject(xmlClass->toXML(str(text))); }
  // A chain of depth elements "e" under root, each the only child of the
  // one before; the deepest.
  ElementE4XNode* chainUnder(ElementE4XNode* root, uint32_t depth) {
    // The chain is built in a loop, so even a depth of 100000 costs no native stack here. A depth
    // of 0 creates nothing and returns root itself.
    ElementE4XNode* at = root;
    for (uint32_t i = 0; i < depth; ++i) {
      ElementE4XNode* next = ElementE4XNode::create(gc, nullptr);
      next->setNodeName(core, core->internLatin1("e"), publicNS);
      // The new element goes under the deepest one so far and then takes its place as the next
      // parent, which keeps each level at exactly one added child.
      at->appendChildNode(next);
      at = next;
    }
    return at;
  }

  // The node at path under root: child indexes and "@i" for attribute i,
  // separated by '/'.
  E4XNode* at(E4XNode* root, const std::string& path) {
    // An empty path skips the loop and gives root, which is why rows write "" for the document's
    // root element and "node:" or "nsof:" with nothing after the colon. The path "0/0" takes child
    // 0 of root and then child 0 of that child.
    E4XNode* node = root;
    size_t pos = 0;
    while (pos < path.size()) {
      size_t end = path.find('/', pos);
      // The last step has no '/' after it, so its end is the end of the path. The later end + 1
      // then lies past the size and stops the loop: for "0/0" pos runs 0, 2, 4 against a size of
      // 3.
      if (end == std::string::npos) end = path.size();
      const std::string step = path.substr(pos, end - pos);
      // A step is "@" and a decimal number, or a decimal number alone; std::stoul throws on text
      // that does not start with a number. The index has to exist in the row's document, as this
      // helper does not compare it with the number of children or attributes.
      node = step[0] == '@' ? node->attributeAt(std::stoul(step.substr(1))) : node->childAt(std::stoul(step));
      pos = end + 1;
    }
    return node;
  }

  // An argument: "undefined", "null", "ns:prefix=uri" (no '=' for no
  // prefix), "nsof:path" (the node's namespace() object), "qn:uri::local" ("*" uri for any namespace),
  // "node:path" (a node of the document), "list:path,path" (a list of its nodes), "<" a new document,
  // anything else a string.
  Atom value(const std::string& v, E4XNode* root) {
    // The two words are taken before anything else, so a row cannot pass the strings "undefined"
    // or "null" themselves; they stand for the atoms. The prefixes that follow do not overlap:
    // "nsof:" does not begin with "ns:", as its third character is 'o'.
    if (v == "undefined") return kUndefinedAtom;
    if (v == "null") return kNullObjectAtom;
    if (v.rfind("ns:", 0) == 0) {
      // Without '=' the text after "ns:" is a URI and the namespace is made from it alone. With
      // '=' both parts are cut out: in "ns:p=u" the sign is at index 4, so the prefix is the one
      // character from index 3 and the URI starts at index 5.
      const size_t eq = v.find('=');
      if (eq == std::string::npos) return core->newNamespaceFromAtom(str(v.substr(3).c_str()))->asAtom();
      return ns(v.substr(3, eq - 3).c_str(), v.substr(eq + 1).c_str())->asAtom();
    }
    if (v.rfind("qn:", 0) == 0) {
      // The search starts at index 3 so that the colon of "qn:" cannot count as half of the
      // separator. In "qn:::a" it finds index 3, which gives an empty URI and the local name "a";
      // starting at index 2 would match there and make the length sep - 3 wrap around.
      const size_t sep = v.find("::", 3);
      const std::string uri = v.substr(3, sep - 3);
      // "*" is passed on as a null Namespace, which is a different input from a Namespace with an
      // empty URI. The attribute row with "qn:*::a" and the equality row pairing "qn:*::a" with
      // "qn:::a" depend on this.
      Namespace* n = uri == "*" ? nullptr : ns(nullptr, uri.c_str());
      return QNameObject::create(qnameClass, n, str(v.substr(sep + 2).c_str()), false)->asAtom();
    }
    // This asks the native for the node's own namespace instead of building one from text. The
    // difference shows in the table: on "<p:r xmlns:p='u'/>" removeNamespace with "nsof:" leaves
    // the document as it is, while "ns:p=u" turns it into "<r xmlns=\"u\"/>".
    if (v.rfind("nsof:", 0) == 0)
      return XMLNatives::namespace_(nullptr, XMLObject::create(xmlClass, at(root, v.substr(5))),
                                    kNullObjectAtom, 0);
    // Two arguments with the same path give two objects over one node. The rows of the equality
    // test that expect === to hold are built on that.
    if (v.rfind("node:", 0) == 0) return XMLObject::create(xmlClass, at(root, v.substr(5)))->asAtom();
    if (v.rfind("list:", 0) == 0) {
      // The list starts with a null target and no target name, unlike one that comes from a
      // property query. Its nodes stay where they are in the document: for "list:0/0,1" one item
      // has the element "a" as parent and the other has the root, which is what the L.parent row
      // expecting "undefined" needs.
      XMLListObject* l = XMLListObject::create(listClass, kNullObjectAtom, nullptr);
      std::string rest = v.substr(5);
      for (size_t pos = 0; pos < rest.size();) {
        size_t end = rest.find(',', pos);
        // As in at(), the last piece runs to the end of the text, and end + 1 then finishes the
        // loop. "0/0,1" gives the paths "0/0" and "1"; "list:" with nothing after it gives an
        // empty list.
        if (end == std::string::npos) end = rest.size();
        l->appendNode(at(root, rest.substr(pos, end - pos)));
        pos = end + 1;
      }
      return l->asAtom();
    }
    // Markup is parsed into a tree of its own, so such an argument shares no node with the row's
    // document. Text that matched none of the forms above falls through to a plain string.
    if (!v.empty() && v[0] == '<') return doc(v.c_str())->asAtom();
    return str(v.c_str());
  }

  // A result as text: XML values as markup, namespaces as prefix=uri (the
  // prefix "?" when undefined), arrays as their elements, QNames as
  // uri::local with a leading "@" for attribute names.
  std::string describe(Atom a) {
    // Undefined and null are answered first, so the branches below that cast the atom's pointer
    // are reached with a real value.
    if (a == kUndefinedAtom) return "undefined";
    if (atomIsNull(a)) return "null";
    if (a == kTrueAtom || a == kFalseAtom) return a == kTrueAtom ? "true" : "false";
    // std::to_string writes a double with six decimals, so -1 comes out as "-1.000000" and is cut
    // before the point to "-1". Integers without a point are kept whole, since find then returns
    // npos.
    if (atomIsInteger(a))
      return std::to_string(atomToNumber(a)).substr(0, std::to_string(atomToNumber(a)).find('.'));
    if (atomIsNamespace(a)) {
      // The prefix is an atom that need not be a string, so its kind is checked before the cast. A
      // namespace made from a URI alone can thus be told from one with a prefix: "?=u" against
      // "p=u".
      auto* n = static_cast<Namespace*>(atomPtr(a));
      return (atomIsString(n->prefix()) ? text(static_cast<String*>(atomPtr(n->prefix()))) : "?") + "=" +
             text(n->uri());
    }
    // The brackets keep a list apart from its item. One attribute with the value 2 prints as "2",
    // a list holding it as "[2]", and an empty list as "[]"; without them a native that answered
    // with the wrong type could still match its row.
    if (XMLListObject* l = asXMLListObject(a)) return "[" + text(l->toXMLString()) + "]";
    if (XMLObject* x = asXMLObject(a)) return text(x->toXMLString());
    // The URI is an atom and goes through describe() again, so a null one prints as "null" before
    // the "::". An attribute's name in no namespace prints as "@::b", that of an element in "u" as
    // "u::a".
    if (QNameObject* q = asQNameObject(a))
      return std::string(q->multiname().isAttribute() ? "@" : "") + describe(q->uri()) +
             "::" + text(q->localName());
    if (atomIsObject(a) && static_cast<ScriptObject*>(atomPtr(a))->builtinType() == kBuiltinArray) {
      // Each element is described in turn and a space is put before all but the first, so two
      // namespaces print as "(q=v p=w)" and an empty array as "()". The order of the array's
      // elements therefore counts in the comparison.
      auto* array = static_cast<ArrayObject*>(atomPtr(a));
      std::string out;
      for (uint32_t i = 0; i < array->getLength(); ++i)
        out += (i ? " " : "") + describe(array->getUintProperty(i));
      return "(" + out + ")";
    }
    return text(atomToString(core, a));
  }
};

// Natives that return an object pointer can return null; this turns it into the null atom, which a
// row sees as "null", as with notification on a node that has none. It also covers the natives
// whose typed results would not convert to Atom by themselves.
Atom obj(ScriptObject* o) { return o ? o->asAtom() : kNullObjectAtom; }
// Gives the two atoms that describe() compares with, so the rows can say "true" and "false".
Atom boolean(AotBool b) { return b ? kTrueAtom : kFalseAtom; }
Atom number(int32_t n) { return makeIntAtom(n); }

using X = XMLNatives;
using L = XMLListNatives;
using Native = std::function<Atom(ScriptObject* self, Atom a, Atom b)>;

// Every native by its name; "L." for XMLList's.
const std::map<std::string, Native>& natives() {
  // The map brings natives of different signatures to one shape: a receiver and up to two
  // arguments, of which an adapter ignores those its native does not take. It is built on the
  // first call and shared by the tests after that. The "L." prefix is more than a label, since
  // EveryNativeByTable picks the kind of receiver by it. The namespace native has two keys because
  // its argument count is passed explicitly, 0 or 1.
  static const std::map<std::string, Native> table = {
      {"toString", [](ScriptObject* s, Atom, Atom) { return X::toString(nullptr, s)->asAtom(); }},
      {"toXMLString", [](ScriptObject* s, Atom, Atom) { return X::toXMLString(nullptr, s)->asAtom(); }},
      {"hasOwnProperty",
       [](ScriptObject* s, Atom a, Atom) { return boolean(X::hasOwnProperty(nullptr, s, a)); }},
      {"propertyIsEnumerable",
       [](ScriptObject* s, Atom a, Atom) {
         return boolean(X::propertyIsEnumerable(nullptr, s, a));
       }},
      {"addNamespace",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::addNamespace(nullptr, s, a)); }},
      {"appendChild",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::appendChild(nullptr, s, a)); }},
      {"attribute", [](ScriptObject* s, Atom a, Atom) { return obj(X::attribute(nullptr, s, a)); }},
      {"attributes", [](ScriptObject* s, Atom, Atom) { return obj(X::attributes(nullptr, s)); }},
      {"child", [](ScriptObject* s, Atom a, Atom) { return obj(X::child(nullptr, s, a)); }},
      {"childIndex", [](ScriptObject* s, Atom, Atom) { return number(X::childIndex(nullptr, s)); }},
      {"children", [](ScriptObject* s, Atom, Atom) { return obj(X::children(nullptr, s)); }},
      {"comments", [](ScriptObject* s, Atom, Atom) { return obj(X::comments(nullptr, s)); }},
      {"contains",
       [](ScriptObject* s, Atom a, Atom) { return boolean(X::contains(nullptr, s, a)); }},
      {"copy", [](ScriptObject* s, Atom, Atom) { return obj(X::copy(nullptr, s)); }},
      {"descendants",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::descendants(nullptr, s, a)); }},
      {"elements", [](ScriptObject* s, Atom a, Atom) { return obj(X::elements(nullptr, s, a)); }},
      {"hasComplexContent",
       [](ScriptObject* s, Atom, Atom) { return boolean(X::hasComplexContent(nullptr, s)); }},
      {"hasSimpleContent",
       [](ScriptObject* s, Atom, Atom) { return boolean(X::hasSimpleContent(nullptr, s)); }},
      {"inScopeNamespaces",
       [](ScriptObject* s, Atom, Atom) { return obj(X::inScopeNamespaces(nullptr, s)); }},
      {"insertChildAfter",
       [](ScriptObject* s, Atom a, Atom b) { return X::insertChildAfter(nullptr, s, a, b); }},
      {"insertChildBefore",
       [](ScriptObject* s, Atom a, Atom b) { return X::insertChildBefore(nullptr, s, a, b); }},
      {"localName", [](ScriptObject* s, Atom, Atom) { return X::localName(nullptr, s); }},
      {"name", [](ScriptObject* s, Atom, Atom) { return X::name(nullptr, s); }},
      {"namespace",
       [](ScriptObject* s, Atom, Atom) { return X::namespace_(nullptr, s, kNullObjectAtom, 0); }},
      {"namespace(p)", [](ScriptObject* s, Atom a, Atom) { return X::namespace_(nullptr, s, a, 1); }},
      {"namespaceDeclarations",
       [](ScriptObject* s, Atom, Atom) { return obj(X::namespaceDeclarations(nullptr, s)); }},
      {"nodeKind", [](ScriptObject* s, Atom, Atom) { return X::nodeKind(nullptr, s)->asAtom(); }},
      {"normalize", [](ScriptObject* s, Atom, Atom) { return obj(X::normalize(nullptr, s)); }},
      {"parent", [](ScriptObject* s, Atom, Atom) { return X::parent(nullptr, s); }},
      {"processingInstructions",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::processingInstructions(nullptr, s, a)); }},
      {"prependChild",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::prependChild(nullptr, s, a)); }},
      {"removeNamespace",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::removeNamespace(nullptr, s, a)); }},
      {"replace",
       [](ScriptObject* s, Atom a, Atom b) { return obj(X::replace(nullptr, s, a, b)); }},
      {"setChildren",
       [](ScriptObject* s, Atom a, Atom) { return obj(X::setChildren(nullptr, s, a)); }},
      {"setLocalName",
       [](ScriptObject* s, Atom a, Atom) {
         // The adapter answers undefined itself, whatever the native does, so the rows of the
         // three setters expect "undefined" and prove the effect through the document afterwards.
         X::setLocalName(nullptr, s, a);
         return kUndefinedAtom;
       }},
      {"setName",
       [](ScriptObject* s, Atom a, Atom) {
         X::setName(nullptr, s, a);
         return kUndefinedAtom;
       }},
      {"setNamespace",
       [](ScriptObject* s, Atom a, Atom) {
         X::setNamespace(nullptr, s, a);
         return kUndefinedAtom;
       }},
      {"text", [](ScriptObject* s, Atom, Atom) { return obj(X::text(nullptr, s)); }},
      {"notification",
       [](ScriptObject* s, Atom, Atom) { return obj(X::notification(nullptr, s)); }},
      {"setNotification",
       [](ScriptObject* s, Atom a, Atom) {
         // A null atom becomes a null pointer, which clears the stored function. Other atoms are
         // cast without a check of their kind, so a caller has to hand in an object or null.
         return X::setNotification(nullptr, s,
                                   atomIsNull(a) ? nullptr : static_cast<ScriptObject*>(atomPtr(a)));
       }},
      {"L.toString", [](ScriptObject* s, Atom, Atom) { return L::toString(nullptr, s)->asAtom(); }},
      {"L.toXMLString", [](ScriptObject* s, Atom, Atom) { return L::toXMLString(nullptr, s)->asAtom(); }},
      {"L.hasOwnProperty",
       [](ScriptObject* s, Atom a, Atom) { return boolean(L::hasOwnProperty(nullptr, s, a)); }},
      {"L.propertyIsEnumerable",
       [](ScriptObject* s, Atom a, Atom) {
         return boolean(L::propertyIsEnumerable(nullptr, s, a));
       }},
      {"L.attribute",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::attribute(nullptr, s, a)); }},
      {"L.attributes", [](ScriptObject* s, Atom, Atom) { return obj(L::attributes(nullptr, s)); }},
      {"L.child", [](ScriptObject* s, Atom a, Atom) { return obj(L::child(nullptr, s, a)); }},
      {"L.children", [](ScriptObject* s, Atom, Atom) { return obj(L::children(nullptr, s)); }},
      {"L.comments", [](ScriptObject* s, Atom, Atom) { return obj(L::comments(nullptr, s)); }},
      {"L.contains",
       [](ScriptObject* s, Atom a, Atom) { return boolean(L::contains(nullptr, s, a)); }},
      {"L.copy", [](ScriptObject* s, Atom, Atom) { return obj(L::copy(nullptr, s)); }},
      {"L.descendants",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::descendants(nullptr, s, a)); }},
      {"L.elements", [](ScriptObject* s, Atom a, Atom) { return obj(L::elements(nullptr, s, a)); }},
      {"L.hasComplexContent",
       [](ScriptObject* s, Atom, Atom) { return boolean(L::hasComplexContent(nullptr, s)); }},
      {"L.hasSimpleContent",
       [](ScriptObject* s, Atom, Atom) { return boolean(L::hasSimpleContent(nullptr, s)); }},
      {"L.length", [](ScriptObject* s, Atom, Atom) { return number(L::length(nullptr, s)); }},
      {"L.name", [](ScriptObject* s, Atom, Atom) { return L::name(nullptr, s); }},
      {"L.normalize", [](ScriptObject* s, Atom, Atom) { return obj(L::normalize(nullptr, s)); }},
      {"L.parent", [](ScriptObject* s, Atom, Atom) { return L::parent(nullptr, s); }},
      {"L.processingInstructions",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::processingInstructions(nullptr, s, a)); }},
      {"L.text", [](ScriptObject* s, Atom, Atom) { return obj(L::text(nullptr, s)); }},
      {"L.addNamespace",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::addNamespace(nullptr, s, a)); }},
      {"L.appendChild",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::appendChild(nullptr, s, a)); }},
      {"L.childIndex",
       [](ScriptObject* s, Atom, Atom) { return number(L::childIndex(nullptr, s)); }},
      {"L.inScopeNamespaces",
       [](ScriptObject* s, Atom, Atom) { return obj(L::inScopeNamespaces(nullptr, s)); }},
      {"L.insertChildAfter",
       [](ScriptObject* s, Atom a, Atom b) { return L::insertChildAfter(nullptr, s, a, b); }},
      {"L.insertChildBefore",
       [](ScriptObject* s, Atom a, Atom b) { return L::insertChildBefore(nullptr, s, a, b); }},
      {"L.nodeKind", [](ScriptObject* s, Atom, Atom) { return L::nodeKind(nullptr, s)->asAtom(); }},
      {"L.namespace",
       [](ScriptObject* s, Atom, Atom) { return L::namespace_(nullptr, s, kNullObjectAtom, 0); }},
      {"L.localName", [](ScriptObject* s, Atom, Atom) { return L::localName(nullptr, s); }},
      {"L.namespaceDeclarations",
       [](ScriptObject* s, Atom, Atom) { return obj(L::namespaceDeclarations(nullptr, s)); }},
      {"L.prependChild",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::prependChild(nullptr, s, a)); }},
      {"L.removeNamespace",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::removeNamespace(nullptr, s, a)); }},
      {"L.replace",
       [](ScriptObject* s, Atom a, Atom b) { return obj(L::replace(nullptr, s, a, b)); }},
      {"L.setChildren",
       [](ScriptObject* s, Atom a, Atom) { return obj(L::setChildren(nullptr, s, a)); }},
      {"L.setLocalName",
       [](ScriptObject* s, Atom a, Atom) {
         // The list setters reach the document through their single item: on the query "a" of
         // "<r><a/></r>" this renames the element in the tree to "b". With two items the one-item
         // natives raise error 1086 with the native's name, as the L.setChildren row shows.
         L::setLocalName(nullptr, s, a);
         return kUndefinedAtom;
       }},
      {"L.setName",
       [](ScriptObject* s, Atom a, Atom) {
         L::setName(nullptr, s, a);
         return kUndefinedAtom;
       }},
      {"L.setNamespace",
       [](ScriptObject* s, Atom a, Atom) {
         L::setNamespace(nullptr, s, a);
         return kUndefinedAtom;
       }},
  };
  return table;
}

// One row of the table, held as plain text so that it can be a constant array. The strings get
// their meaning only when the test runs and resolves them against the row's freshly parsed
// document.
struct Case {
  // Has to be a key of natives(); an unknown name ends the whole table test at that row.
  const char* native;
  const char* document;
  const char* on;  // XML natives: the node's path; XMLList natives: "list:path,path" or a query of the root
  // An empty string means that the argument is left out and arrives as undefined. A row can
  // therefore not pass an empty string as a value. The field is read through its first character,
  // so it must not be null; the same holds for arg2.
  const char* arg1;
  const char* arg2;
  // The error form keeps its last space when the error carries no argument, hence "error 1010 " in
  // the rows against "error 1117 1b" where there is one.
  const char* result;  // "error N arg" for a raised error
  // Null still leads to a check: the document is then compared with its text from before the call,
  // so a query that changes the tree fails its row.
  const char* after;   // the document afterwards; null when unchanged
};

// Cases whose receivers are nodes of one document.
const Case kCases[] = {
    // queries
    {"toString", "<r><a>x</a><b>y</b></r>", "0", "", "", "x", nullptr},
    {"toXMLString", "<r><a>x</a></r>", "0", "", "", "<a>x</a>", nullptr},
    {"hasOwnProperty", "<r><a/></r>", "", "a", "", "true", nullptr},
    {"hasOwnProperty", "<r><a/></r>", "", "b", "", "false", nullptr},
    {"hasOwnProperty", "<r><a/></r>", "", "0", "", "true", nullptr},
    {"propertyIsEnumerable", "<r><a/></r>", "", "0", "", "true", nullptr},
    {"propertyIsEnumerable", "<r><a/></r>", "", "1", "", "false", nullptr},
    {"propertyIsEnumerable", "<r><a/></r>", "", "a", "", "false", nullptr},
    {"attribute", "<r a='1' b='2'/>", "", "b", "", "[2]", nullptr},
    {"attribute", "<r a='1'/>", "", "qn:*::a", "", "[1]", nullptr},
    {"attribute", "<r a='1'/>", "", "null", "", "error 1010 ", nullptr},
    {"attributes", "<r a='1' xmlns:p='u' p:b='2'/>", "", "", "", "[1\n2]", nullptr},
    {"child", "<r><a/><b>t</b></r>", "", "1", "", "[<b>t</b>]", nullptr},
    {"child", "<r><a/></r>", "", "5", "", "[]", nullptr},
    {"child", "<r><a>1</a><b/><a>2</a></r>", "", "a", "", "[<a>1</a>\n<a>2</a>]", nullptr},
    {"childIndex", "<r><a/><b/></r>", "1", "", "", "1", nullptr},
    {"childIndex", "<r a='1'/>", "@0", "", "", "-1", nullptr},
    {"childIndex", "<r/>", "", "", "", "-1", nullptr},
    {"children", "<r>t<a/></r>", "", "", "", "[t\n<a/>]", nullptr},
    {"comments", "<r><!--c--><a/><!--d--></r>", "", "", "", "[<!--c-->\n<!--d-->]", nullptr},
    {"contains", "<r><a>1</a></r>", "0", "<a>1</a>", "", "true", nullptr},
    {"contains", "<r><a>1</a></r>", "0", "<a>2</a>", "", "false", nullptr},
    {"contains", "<r><a>1</a></r>", "0", "1", "", "false", nullptr},
    {"copy", "<r><a x='1'>t</a></r>", "0", "", "", "<a x=\"1\">t</a>", nullptr},
    {"descendants", "<r><a><b>1</b></a><b>2</b></r>", "", "b", "", "[<b>1</b>\n<b>2</b>]", nullptr},
    {"descendants", "<r><a/></r>", "", "undefined", "", "error 1010 ", nullptr},
    {"elements", "<r>t<a/><b/><a>2</a></r>", "", "a", "", "[<a/>\n<a>2</a>]", nullptr},
    {"elements", "<r>t<a/><b/></r>", "", "*", "", "[<a/>\n<b/>]", nullptr},
    {"elements", "<r a='1'><a/></r>", "", "@a", "", "[]", nullptr},
    {"hasComplexContent", "<r><a/></r>", "", "", "", "true", nullptr},
    {"hasComplexContent", "<r>t</r>", "", "", "", "false", nullptr},
    {"hasComplexContent", "<r>t</r>", "0", "", "", "false", nullptr},
    {"hasSimpleContent", "<r>t</r>", "", "", "", "true", nullptr},
    {"hasSimpleContent", "<r><a/></r>", "", "", "", "false", nullptr},
    {"hasSimpleContent", "<r a='1'/>", "@0", "", "", "true", nullptr},
    {"hasSimpleContent", "<r><!--c--></r>", "0", "", "", "false", nullptr},
    {"inScopeNamespaces", "<r/>", "", "", "", "(=)", nullptr},
    {"inScopeNamespaces", "<r xmlns:p='u'><a xmlns:q='v' xmlns:p='w'/></r>", "0", "", "", "(q=v p=w)",
     nullptr},
    {"localName", "<r><a/></r>", "0", "", "", "a", nullptr},
    {"localName", "<r>t</r>", "0", "", "", "null", nullptr},
    {"name", "<r xmlns:p='u'><p:a/></r>", "0", "", "", "u::a", nullptr},
    {"name", "<r b='1'/>", "@0", "", "", "@::b", nullptr},
    {"name", "<r>t</r>", "0", "", "", "null", nullptr},
    {"namespace", "<r xmlns:p='u'><p:a/></r>", "0", "", "", "p=u", nullptr},
    {"namespace", "<r>t</r>", "0", "", "", "null", nullptr},
    {"namespace(p)", "<r xmlns:p='u'><a/></r>", "0", "p", "", "p=u", nullptr},
    {"namespace(p)", "<r xmlns:p='u'><a/></r>", "0", "q", "", "undefined", nullptr},
    {"namespaceDeclarations", "<r xmlns:p='u'><a xmlns:p='u' xmlns:q='v'/></r>", "0", "", "", "(q=v)",
     nullptr},
    {"namespaceDeclarations", "<r xmlns:p='u'><a xmlns:p='w'/></r>", "0", "", "", "(p=w)", nullptr},
    {"namespaceDeclarations", "<r>t</r>", "0", "", "", "()", nullptr},
    {"nodeKind", "<r><![CDATA[c]]></r>", "0", "", "", "text", nullptr},
    {"nodeKind", "<r a='1'/>", "@0", "", "", "attribute", nullptr},
    {"nodeKind", "<r><?p x?></r>", "0", "", "", "processing-instruction", nullptr},
    {"parent", "<r><a/></r>", "0", "", "", "<r><a/></r>", nullptr},
    {"parent", "<r/>", "", "", "", "undefined", nullptr},
    {"processingInstructions", "<r><?p x?><a/><?q y?></r>", "", "*", "", "[<?p x?>\n<?q y?>]", nullptr},
    {"processingInstructions", "<r><?p x?><?q y?></r>", "", "q", "", "[<?q y?>]", nullptr},
    {"processingInstructions", "<r><?p x?></r>", "", "@p", "", "[]", nullptr},
    {"text", "<r>a<b/><![CDATA[c]]></r>", "", "", "", "[a\n<![CDATA[c]]>]", nullptr},
    {"notification", "<r/>", "", "", "", "null", nullptr},
    // namespaces
    {"addNamespace", "<r/>", "", "ns:p=u", "", "<r xmlns:p=\"u\"/>", "<r xmlns:p=\"u\"/>"},
    {"addNamespace", "<r xmlns:p='u'/>", "", "ns:p=v", "", "<r xmlns:p=\"v\"/>", "<r xmlns:p=\"v\"/>"},
    {"setNamespace", "<r><a/></r>", "0", "ns:p=u", "", "undefined", "<r><p:a xmlns:p=\"u\"/></r>"},
    {"setNamespace", "<r b='1'/>", "@0", "ns:p=u", "", "undefined", "<r p:b=\"1\" xmlns:p=\"u\"/>"},
    {"setNamespace", "<r>t</r>", "0", "ns:p=u", "", "undefined", nullptr},
    {"removeNamespace", "<r xmlns:p='u'><a xmlns:p='u'/></r>", "", "ns:p=u", "", "<r><a/></r>",
     "<r><a/></r>"},
    {"removeNamespace", "<r xmlns:p='u'><p:a/></r>", "", "ns:u", "", "<r><a xmlns=\"u\"/></r>",
     "<r><a xmlns=\"u\"/></r>"},
    {"removeNamespace", "<p:r xmlns:p='u'/>", "", "nsof:", "", "<p:r xmlns:p=\"u\"/>", nullptr},
    {"removeNamespace", "<p:r xmlns:p='u'/>", "", "ns:p=u", "", "<r xmlns=\"u\"/>", "<r xmlns=\"u\"/>"},
    {"removeNamespace", "<r xmlns:p='u' xmlns:q='v'/>", "", "ns:v", "", "<r xmlns:p=\"u\"/>",
     "<r xmlns:p=\"u\"/>"},
    // names
    {"setName", "<r><a/></r>", "0", "b", "", "undefined", "<r><b/></r>"},
    {"setName", "<r><a/></r>", "0", "qn:u::b", "", "undefined", "<r><b xmlns=\"u\"/></r>"},
    {"setName", "<r><?p x?></r>", "0", "qn:u::q", "", "undefined", "<r><?q x?></r>"},
    {"setName", "<r>t</r>", "0", "b", "", "undefined", nullptr},
    {"setName", "<r><a/></r>", "0", "1b", "", "error 1117 1b", nullptr},
    {"setLocalName", "<r xmlns:p='u'><p:a/></r>", "0", "b", "", "undefined", "<r xmlns:p=\"u\"><p:b/></r>"},
    {"setLocalName", "<r><a/></r>", "0", "b c", "", "error 1117 b c", nullptr},
    {"setLocalName", "<r><!--c--></r>", "0", "b", "", "undefined", nullptr},
    // children
    {"appendChild", "<r><a/></r>", "", "t", "", "<r><a/>t</r>", "<r><a/>t</r>"},
    {"appendChild", "<r><a/></r>", "", "<b>1</b>", "", "<r><a/><b>1</b></r>", "<r><a/><b>1</b></r>"},
    {"appendChild", "<r/>", "", "<b/><c/>", "", "error 1088 ", nullptr},
    {"prependChild", "<r><a/></r>", "", "<b/>", "", "<r><b/><a/></r>", "<r><b/><a/></r>"},
    {"prependChild", "<r><a/></r>", "0", "node:", "", "error 1118 ", nullptr},
    {"insertChildBefore", "<r><a/><b/></r>", "", "node:1", "<c/>", "<r><a/><c/><b/></r>",
     "<r><a/><c/><b/></r>"},
    {"insertChildBefore", "<r><a/></r>", "", "null", "<c/>", "<r><a/><c/></r>", "<r><a/><c/></r>"},
    {"insertChildBefore", "<r><a/></r>", "", "undefined", "<c/>", "undefined", nullptr},
    {"insertChildAfter", "<r><a/><b/></r>", "", "list:0", "<c/>", "<r><a/><c/><b/></r>",
     "<r><a/><c/><b/></r>"},
    {"insertChildAfter", "<r><a/></r>", "", "null", "<c/>", "<r><c/><a/></r>", "<r><c/><a/></r>"},
    {"insertChildAfter", "<r><a><x/></a></r>", "", "node:0/0", "<c/>", "undefined", nullptr},
    {"insertChildAfter", "<r>t</r>", "0", "null", "<c/>", "undefined", nullptr},
    {"setChildren", "<r><a/><b/></r>", "", "<c/>", "", "<r><c/></r>", "<r><c/></r>"},
    {"setChildren", "<r><a/><b/></r>", "", "t", "", "<r>t</r>", "<r>t</r>"},
    {"replace", "<r><a/><b/></r>", "", "0", "<c/>", "<r><c/><b/></r>", "<r><c/><b/></r>"},
    {"replace", "<r><a/></r>", "", "5", "<c/>", "<r><a/><c/></r>", "<r><a/><c/></r>"},
    {"replace", "<r><a>1</a><b/><a>2</a></r>", "", "a", "<c/>", "<r><c/><b/></r>", "<r><c/><b/></r>"},
    {"replace", "<r><a/></r>", "", "z", "<c/>", "<r><a/></r>", nullptr},
    {"replace", "<r><a/>t</r>", "", "*", "u", "<r>u</r>", "<r>u</r>"},
    {"normalize", "<r><a/></r>", "", "", "", "<r><a/></r>", nullptr},
    // an XMLList's one-item natives and its own
    {"L.nodeKind", "<r><a/><b/></r>", "*", "", "", "error 1086 nodeKind", nullptr},
    {"L.nodeKind", "<r><a/></r>", "z", "", "", "error 1086 nodeKind", nullptr},
    {"L.nodeKind", "<r><![CDATA[c]]></r>", "*", "", "", "text", nullptr},
    {"L.namespace", "<r><a/><b/></r>", "*", "", "", "error 1086 namespace", nullptr},
    {"L.name", "<r><a/></r>", "a", "", "", "::a", nullptr},
    {"L.localName", "<r>t</r>", "*", "", "", "null", nullptr},
    {"L.childIndex", "<r><a/><b/></r>", "b", "", "", "1", nullptr},
    {"L.inScopeNamespaces", "<r xmlns:p='u'><a/></r>", "a", "", "", "(p=u)", nullptr},
    {"L.namespaceDeclarations", "<r><a xmlns:p='u'/></r>", "a", "", "", "(p=u)", nullptr},
    {"L.addNamespace", "<r><a/></r>", "a", "ns:p=u", "", "<a xmlns:p=\"u\"/>", "<r><a xmlns:p=\"u\"/></r>"},
    {"L.appendChild", "<r><a/></r>", "a", "t", "", "<a>t</a>", "<r><a>t</a></r>"},
    {"L.prependChild", "<r><a>1</a></r>", "a", "<b/>", "", "<a><b/>1</a>", "<r><a><b/>1</a></r>"},
    {"L.insertChildAfter", "<r><a><x/></a></r>", "a", "null", "<b/>", "<a><b/><x/></a>",
     "<r><a><b/><x/></a></r>"},
    {"L.insertChildBefore", "<r><a><x/></a></r>", "a", "null", "<b/>", "<a><x/><b/></a>",
     "<r><a><x/><b/></a></r>"},
    {"L.removeNamespace", "<r><a xmlns:p='u'/></r>", "a", "ns:p=u", "", "<a/>", "<r><a/></r>"},
    {"L.replace", "<r><a><x/></a></r>", "a", "0", "<y/>", "<a><y/></a>", "<r><a><y/></a></r>"},
    {"L.setChildren", "<r><a><x/></a></r>", "a", "t", "", "<a>t</a>", "<r><a>t</a></r>"},
    {"L.setChildren", "<r><a/><a/></r>", "a", "t", "", "error 1086 setChildren", nullptr},
    {"L.setLocalName", "<r><a/></r>", "a", "b", "", "undefined", "<r><b/></r>"},
    {"L.setName", "<r><a/></r>", "a", "b", "", "undefined", "<r><b/></r>"},
    {"L.setNamespace", "<r><a/></r>", "a", "ns:p=u", "", "undefined", "<r><p:a xmlns:p=\"u\"/></r>"},
    {"L.toString", "<r><a>1</a><a>2</a></r>", "a", "", "", "<a>1</a>\n<a>2</a>", nullptr},
    {"L.toString", "<r>x<!--c-->y</r>", "*", "", "", "xy", nullptr},
    {"L.toXMLString", "<r><a>1</a><b/></r>", "*", "", "", "<a>1</a>\n<b/>", nullptr},
    {"L.hasOwnProperty", "<r><a><b/></a><c/></r>", "*", "b", "", "true", nullptr},
    {"L.hasOwnProperty", "<r><a/><c/></r>", "*", "1", "", "true", nullptr},
    {"L.hasOwnProperty", "<r><a/><c/></r>", "*", "2", "", "false", nullptr},
    {"L.propertyIsEnumerable", "<r><a/><c/></r>", "*", "1", "", "true", nullptr},
    {"L.propertyIsEnumerable", "<r><a/><c/></r>", "*", "2", "", "false", nullptr},
    {"L.propertyIsEnumerable", "<r><a/><c/></r>", "*", "-1", "", "false", nullptr},
    {"L.propertyIsEnumerable", "<r><a/><c/></r>", "*", "x", "", "false", nullptr},
    {"L.attribute", "<r><a k='1'/><b k='2'/></r>", "*", "k", "", "[1\n2]", nullptr},
    {"L.attribute", "<r><a/></r>", "*", "undefined", "", "error 1010 ", nullptr},
    {"L.attributes", "<r><a k='1' j='3'/>t</r>", "*", "", "", "[1\n3]", nullptr},
    {"L.child", "<r>t<a><x/></a></r>", "*", "x", "", "[<x/>]", nullptr},
    {"L.child", "<r><a><x/><y/></a><b><z/></b></r>", "*", "1", "", "[<y/>]", nullptr},
    {"L.children", "<r><a>1</a><b><c/></b></r>", "*", "", "", "[1\n<c/>]", nullptr},
    {"L.comments", "<r><a><!--c--></a>t</r>", "*", "", "", "[<!--c-->]", nullptr},
    {"L.contains", "<r><a>1</a><b/></r>", "*", "<b/>", "", "true", nullptr},
    {"L.contains", "<r><a>1</a><b/></r>", "*", "<c/>", "", "false", nullptr},
    {"L.copy", "<r><a>1</a><b/></r>", "*", "", "", "[<a>1</a>\n<b/>]", nullptr},
    {"L.descendants", "<r><a><b/></a><b><b/></b></r>", "*", "b", "", "[<b/>\n<b/>]", nullptr},
    {"L.elements", "<r><a><x/>t</a><b><y/></b></r>", "*", "*", "", "[<x/>\n<y/>]", nullptr},
    {"L.hasComplexContent", "<r/>", "z", "", "", "false", nullptr},
    {"L.hasComplexContent", "<r><a><b/></a></r>", "*", "", "", "true", nullptr},
    {"L.hasComplexContent", "<r><a>t</a></r>", "*", "", "", "false", nullptr},
    {"L.hasComplexContent", "<r>t<a/></r>", "*", "", "", "true", nullptr},
    {"L.hasSimpleContent", "<r/>", "z", "", "", "true", nullptr},
    {"L.hasSimpleContent", "<r>t<a/></r>", "*", "", "", "false", nullptr},
    {"L.hasSimpleContent", "<r>t<!--c--></r>", "*", "", "", "true", nullptr},
    {"L.length", "<r><a/><b/>t</r>", "*", "", "", "3", nullptr},
    {"L.parent", "<r><a/><b/></r>", "*", "", "", "<r><a/><b/></r>", nullptr},
    {"L.parent", "<r><a><x/></a><b/></r>", "list:0/0,1", "", "", "undefined", nullptr},
    {"L.parent", "<r/>", "z", "", "", "undefined", nullptr},
    {"L.processingInstructions", "<r><a><?p x?></a><?q y?></r>", "*", "*", "", "[<?p x?>]", nullptr},
    {"L.text", "<r>t<a>u</a></r>", "*", "", "", "[u]", nullptr},
    {"L.normalize", "<r><a/></r>", "*", "", "", "[<a/>]", nullptr},
};

TEST_F(XMLNativesTest, EveryNativeByTable) {
  const auto& table = natives();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.native) + " on " + c.document + " at '" + c.on + "' with " + c.arg1);
    auto found = table.find(c.native);
    // The iterator is used below, so a missing name must stop the test here, where a mere
    // expectation would go on and dereference end().
    ASSERT_NE(found, table.end());
    XMLObject* d = doc(c.document);
    // The text has to be taken before the arguments and the call, since the natives change this
    // same tree in place.
    const std::string before = text(d->toXMLString());
    ScriptObject* self;
    // rfind with position 0 can match only at the start, so this is a test for the prefix "L.".
    if (std::string(c.native).rfind("L.", 0) == 0) {
      const std::string on = c.on;
      // A list receiver comes in two kinds. "list:" gathers chosen nodes and has no target, while
      // a name such as "a", "*" or the unmatched "z" is read as a property of the root and gives
      // the list a script would get. Both refer to nodes of the document, so changes through them
      // show up in its text.
      self = on.rfind("list:", 0) == 0 ? asXMLListObject(value(on, d->node()))
                                       : asXMLListObject(d->getAtomProperty(str(c.on)));
    } else {
      // An empty path gives the root element. The receiver is a second object over a node of d's
      // tree, so what the native does to it is visible through d.
      self = XMLObject::create(xmlClass, at(d->node(), c.on));
    }
    std::string result;
    // Converting the arguments belongs inside the try as well, because value() parses markup and
    // that can raise. In the appendChild row with "<b/><c/>" the text goes to toXML here, before
    // the native is called.
    try {
      const Atom a = *c.arg1 ? value(c.arg1, d->node()) : kUndefinedAtom;
      const Atom b = *c.arg2 ? value(c.arg2, d->node()) : kUndefinedAtom;
      result = describe(found->second(self, a, b));
    } catch (const Raised& e) {
      result = "error " + std::to_string(e.id) + " " + e.arg1;
    } catch (...) {
      // An exception of another type becomes a text that no row expects. The row then fails with
      // its trace and the loop goes on to the next one.
      result = "another exception";
    }
    EXPECT_EQ(result, c.result);
    // This runs after an error too, so a native that raises must also leave the tree in the stated
    // condition; the rows with errors have a null "after" and so demand an unchanged document.
    EXPECT_EQ(text(d->toXMLString()), c.after ? c.after : before);
  }
}

// Each native is a row of the table.
TEST_F(XMLNativesTest, TheTableCoversEveryNative) {
  // Counting is by key, and reading a key with no rows inserts it with 0, so the comparison below
  // fails and prints the name. An adapter added to natives() without a row in kCases is caught
  // this way.
  std::map<std::string, int> rows;
  for (const Case& c : kCases) ++rows[c.native];
  // setNotification is left out because its argument is a function object, which value() has no
  // form for. SetNotificationStoresAndClearsWithNull calls it directly.
  for (const auto& [name, native] : natives())
    if (name != "setNotification") {
      EXPECT_GT(rows[name], 0) << name;
    }
}

TEST_F(XMLNativesTest, NormalizeJoinsTextAndDropsEmptyOnes) {
  // The children are put together node by node, which allows adjacent and empty text nodes side by
  // side. Markup such as "ab" would not give two text nodes to join.
  const struct {
    const char* what;
    // Both characters of the prefix are needed, since the value is read with substr(2): "t:" gives
    // an empty text, whereas a one-character shape would make substr throw.
    std::vector<const char*> children;  // "t:" text, "c:" CDATA, "e:" an element holding the rest of the text
    const char* after;                  // kinds and values
  } cases[] = {
      {"two texts join, an empty one goes", {"t:a", "t:b", "t:"}, "t:ab"},
      {"whitespace-only text goes", {"e:x", "t: \n\t"}, "e"},
      {"CDATA keeps its kind with the joined value", {"c:a", "t:b"}, "c:ab"},
      {"an element between texts keeps them apart", {"t:a", "e:", "t:b"}, "t:a,e,t:b"},
      {"elements are normalized inside", {"e:in"}, "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ElementE4XNode* r = element("r");
    for (const char* shape : c.children) {
      const std::string s = shape;
      E4XNode* child;
      if (s[0] == 'e') {
        // An element gets its text and an empty text after it, so there is something to clean up
        // inside it in each case. "e:in" starts with the children "in" and "" and should keep one;
        // "e:" starts with two empty ones.
        ElementE4XNode* e = element("e");
        e->appendChildNode(leaf<TextE4XNode>(s.substr(2).c_str()));
        e->appendChildNode(leaf<TextE4XNode>(""));
        child = e;
      } else if (s[0] == 'c') {
        child = leaf<CDATAE4XNode>(s.substr(2).c_str());
      } else {
        child = leaf<TextE4XNode>(s.substr(2).c_str());
      }
      r->appendChildNode(child);
    }
    XMLNatives::normalize(nullptr, asXMLObject(xml(r)));
    std::string out;
    // The remaining children are written with commas between them, so the text shows their number
    // as well as their kinds: "t:a,e,t:b" is three nodes, "t:ab" a single one.
    for (uint32_t i = 0; i < r->childCount(); ++i) {
      E4XNode* n = r->childAt(i);
      out += i ? "," : "";
      if (n->isElement()) {
        out += "e";
        // Inside an element the empty text is gone and the other stays.
        EXPECT_LE(n->childCount(), 1u);
        if (n->childCount()) {
          EXPECT_GT(n->childAt(0)->nodeValue()->length(), 0);
        }
      } else {
        // The kind is printed with the value because joining keeps the kind of the first node:
        // CDATA "a" followed by text "b" must read "c:ab" and not "t:ab".
        out += std::string(n->kindCode() == kE4XCData ? "c:" : "t:") + text(n->nodeValue());
      }
    }
    EXPECT_EQ(out, c.after);
  }
}

TEST_F(XMLNativesTest, ListNormalizeMergesItemsAndTheirNodes) {
  ElementE4XNode* r = element("r");
  E4XNode* a = leaf<TextE4XNode>("a");
  E4XNode* b = leaf<TextE4XNode>("b");
  E4XNode* empty = leaf<TextE4XNode>("");
  r->appendChildNode(a);
  r->appendChildNode(b);
  // The empty text gets a different parent from the other two items. Its removal thus has to reach
  // a tree that the joined texts are not part of.
  ElementE4XNode* s = element("s");
  s->appendChildNode(empty);
  XMLListObject* l = list({xml(a), xml(b), xml(empty)});
  // The native answers with the very list it was called on, changed in place, not with a copy.
  EXPECT_EQ(XMLListNatives::normalize(nullptr, l), l);
  // The next line reads item 0, so the count has to be right before going on. Three items shrink
  // to one: "b" is joined into "a", and the empty text goes.
  ASSERT_EQ(l->length(), 1u);
  EXPECT_EQ(text(l->itemNode(0)->nodeValue()), "ab");
  // The join is made in the tree too, so the parent still holds the whole text once.
  EXPECT_EQ(children(r), "ab");
  // The empty item left the list and its parent.
  EXPECT_EQ(s->childCount(), 0u);
}

TEST_F(XMLNativesTest, ChangesSendTheirNotifications) {
  const struct {
    const char* native;
    const char* document;
    const char* on;
    const char* arg1;
    const char* arg2;
    // Several events are separated by a space, and an empty string means that none may arrive.
    const char* events;  // type:value|detail, in order
  } cases[] = {
      {"addNamespace", "<r/>", "", "ns:p=u", "", "namespaceAdded:p=u|undefined"},
      {"setNamespace", "<r><a/></r>", "0", "ns:p=u", "", "namespaceSet:p=u|undefined"},
      {"removeNamespace", "<r xmlns:p='u'/>", "", "ns:p=u", "", "namespaceRemoved:p=u|undefined"},
      {"setName", "<r><a/></r>", "0", "b", "", "nameSet:b|a"},
      {"setLocalName", "<r><a/></r>", "0", "b", "", "nameSet:b|a"},
      {"prependChild", "<r/>", "", "<b/>", "", "nodeAdded:<b/>|undefined"},
      {"insertChildBefore", "<r><a/></r>", "", "node:0", "<b/>", "nodeAdded:<b/>|undefined"},
      {"replace", "<r><a/></r>", "", "0", "<b/>", "nodeChanged:<b/>|<a/>"},
      {"replace", "<r><a/><x/><a/></r>", "", "a", "<b/>", "nodeRemoved:<a/>|undefined nodeChanged:<b/>|<a/>"},
      {"normalize", "<r>a<e/>b</r>", "0", "", "", ""},
  };
  const auto& table = natives();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.native) + " on " + c.document);
    XMLObject* d = doc(c.document);
    Recorder* f = recorder();
    std::string events;
    // The recorder is called with the event's type in argv[2], its value in argv[4] and the detail
    // in argv[5]. The text is built during the call, so it shows the nodes as they are at the
    // moment of the notification.
    f->onCall = [&](int32_t, Atom* argv) {
      events +=
          (events.empty() ? "" : " ") + describe(argv[2]) + ":" + describe(argv[4]) + "|" + describe(argv[5]);
    };
    // The notifier goes on the root after parsing, so the making of the document is not recorded.
    // Rows that run on the child "0" show that a change further down still reaches the root's
    // notifier.
    d->node()->attachNotifier(f, publicNS);
    XMLObject* self = XMLObject::create(xmlClass, at(d->node(), c.on));
    table.at(c.native)(self, *c.arg1 ? value(c.arg1, d->node()) : kUndefinedAtom,
                       *c.arg2 ? value(c.arg2, d->node()) : kUndefinedAtom);
    // Comparing one string fixes the order as well. In the replace row with two "a" elements, one
    // is reported as removed first, and then the other as changed into "b".
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(XMLNativesTest, NormalizeReportsJoinedTextAndRemovedElementsNever) {
  ElementE4XNode* r = element("r");
  r->appendChildNode(leaf<TextE4XNode>("a"));
  r->appendChildNode(leaf<TextE4XNode>("b"));
  Recorder* f = recorder();
  std::vector<std::string> events;
  f->onCall = [&](int32_t, Atom* argv) {
    events.push_back(describe(argv[2]) + ":" + describe(argv[4]) + "|" + describe(argv[5]));
  };
  r->attachNotifier(f, publicNS);
  XMLNatives::normalize(nullptr, asXMLObject(xml(r)));
  // Joining "a" and "b" gives a single event whose value is the joined text and whose detail is
  // the old one. The vector has exactly one entry, so the text node that disappears must not add a
  // nodeRemoved of its own.
  EXPECT_EQ(events, std::vector<std::string>{"textSet:ab|a"});
}

TEST_F(XMLNativesTest, SetNotificationStoresAndClearsWithNull) {
  XMLObject* d = doc("<r/>");
  Recorder* f = recorder();
  EXPECT_EQ(XMLNatives::setNotification(nullptr, d, f), kUndefinedAtom);
  // The refusal of objects that are no Function needs the block's Function
  // type (BuiltinNativesTest); here the native stores and clears.
  EXPECT_EQ(XMLNatives::notification(nullptr, d), f);
  // Here null is a pointer, as the native is called directly and not through the adapter in
  // natives(). The getter afterwards gives a null pointer, which only obj() would turn into the
  // null atom.
  EXPECT_EQ(XMLNatives::setNotification(nullptr, d, nullptr), kUndefinedAtom);
  EXPECT_EQ(XMLNatives::notification(nullptr, d), nullptr);
}

TEST_F(XMLNativesTest, DeepTreesStopWithStackOverflowInTheRecursiveNatives) {
  ElementE4XNode* root = element("r");
  // 20000 levels within the 64 KiB allowed below leave about 3 bytes a level, far less than one
  // call needs, so a native that recurses per level must hit the limit.
  chainUnder(root, 20000);
  XMLObject* x = asXMLObject(xml(root));
  // The address of this local stands for the current stack position. The limit is set 64 KiB below
  // it, which takes the stack to grow towards lower addresses.
  char here;
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 64 * 1024);
  // The expected outcome is a script error that can be caught, not a crash of the process. The
  // second native then runs on the same tree, so the first one's early stop must leave the chain
  // usable.
  EXPECT_EQ(errorId([&] { XMLNatives::normalize(nullptr, x); }), kStackOverflow);
  EXPECT_EQ(errorId([&] { XMLNatives::removeNamespace(nullptr, x, ns("p", "u")->asAtom()); }),
            kStackOverflow);
  // The limit is tied to this frame and has to be lifted before the test ends. An address of 0
  // lies below the whole stack, so later work is not held to the small allowance. Disposing of the
  // tree comes after that.
  core->setStackLimit(0);
  root->disposeTree();
}

// A chain of elements named "e" under root, the deepest with the attribute
// a="deep", found again by descendants with little native stack: the walk
// keeps its path on the heap.
TEST_F(XMLNativesTest, DescendantsOfAHundredThousandDeepTreeAreFound) {
  // With 64 KiB for 100000 levels there is less than one byte a level, so any recursion along the
  // chain would fail here.
  constexpr uint32_t kDepth = 100000;
  ElementE4XNode* root = element("r");
  ElementE4XNode* at = chainUnder(root, kDepth);
  E4XNode* attribute = AttributeE4XNode::create(gc, at, core->internLatin1("deep"));
  attribute->setNodeName(core, core->internLatin1("a"), publicNS);
  // The attribute sits on the deepest element alone, so finding it proves that the walk got to the
  // very end and looked at attributes there.
  at->appendAttribute(attribute);
  XMLObject* x = asXMLObject(xml(root));
  char here;
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 64 * 1024);
  XMLListObject* found = asXMLListObject(XMLNatives::descendants(nullptr, x, str("e"))->asAtom());
  ASSERT_NE(found, nullptr);
  // The root is named "r" and does not match, so the count is exactly the number of elements that
  // chainUnder added.
  EXPECT_EQ(found->length(), kDepth);
  // Results come in document order: the topmost "e" is first and the deepest is last. The items
  // are the tree's own nodes and not copies, as the comparison is by pointer.
  EXPECT_EQ(found->itemNode(0), root->childAt(0));
  EXPECT_EQ(found->itemNode(kDepth - 1), at);
  // The "@" at the start of the name makes the same native look for attributes instead of
  // elements.
  XMLListObject* attributes = asXMLListObject(XMLNatives::descendants(nullptr, x, str("@a"))->asAtom());
  ASSERT_NE(attributes, nullptr);
  ASSERT_EQ(attributes->length(), 1u);
  EXPECT_EQ(attributes->itemNode(0), attribute);
  core->setStackLimit(0);
  root->disposeTree();

  // The same chain parsed from its text, in the same little stack.
  std::string nested;
  // The text is 700000 characters long, three for each opening tag and four for each closing one.
  // It is built while the limit is lifted, so the small stack applies to the parsing and the
  // search.
  for (uint32_t i = 0; i < kDepth; ++i) nested += "<e>";
  for (uint32_t i = 0; i < kDepth; ++i) nested += "</e>";
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 64 * 1024);
  XMLObject* parsed = doc(nested.c_str());
  XMLListObject* below = asXMLListObject(XMLNatives::descendants(nullptr, parsed, str("e"))->asAtom());
  ASSERT_NE(below, nullptr);
  // Here the outermost "e" is the parsed root itself, and a search for descendants does not count
  // the node it starts from. That leaves 99999, one fewer than in the chain under "r".
  EXPECT_EQ(below->length(), kDepth - 1);
  core->setStackLimit(0);
}

// The core's == of lists and the global toXMLString of XML values.
TEST_F(XMLNativesTest, CoreEqualityAndToXMLStringReachTheLists) {
  XMLObject* d = doc("<r><a>1</a><b/></r>");
  XMLListObject* as = hold(asXMLListObject(d->getAtomProperty(str("a"))));
  // A name without a match still gives a list object, an empty one. It is needed below to show
  // that such a list equals undefined but not a list with an item.
  XMLListObject* none = hold(asXMLListObject(d->getAtomProperty(str("z"))));
  // A one-item list equals its item's tree, on either side.
  EXPECT_EQ(atomEquals(core, as->asAtom(), doc("<a>1</a>")->asAtom()), kTrueAtom);
  // The list on the right must behave as it does on the left. The document is parsed anew, so the
  // equality comes from comparing the trees and not from a shared node.
  EXPECT_EQ(atomEquals(core, doc("<a>1</a>")->asAtom(), as->asAtom()), kTrueAtom);
  EXPECT_EQ(atomEquals(core, doc("<a>2</a>")->asAtom(), as->asAtom()), kFalseAtom);
  EXPECT_EQ(atomEquals(core, none->asAtom(), kUndefinedAtom), kTrueAtom);
  EXPECT_EQ(atomEquals(core, as->asAtom(), none->asAtom()), kFalseAtom);
  // One global function takes both kinds of value: the XML object gives its own markup and the
  // one-item list that of its item.
  EXPECT_EQ(text(toXMLString(core, d->asAtom())), "<r><a>1</a><b/></r>");
  EXPECT_EQ(text(toXMLString(core, as->asAtom())), "<a>1</a>");
}

// == and === of XML values and QNames, each pair taken in both orders.
// Nodes are taken from one document: "<r a='1'><x>1</x><x>1</x><y><z/></y>t<!--c--></r>" (children 0
// and 1 are equal trees, 2 has complex content, 3 is text, 4 a comment).
TEST_F(XMLNativesTest, CoreEqualityOfXmlAndQNames) {
  // The "node:" paths in the rows are indexes into this text, so adding or moving a child here
  // shifts the meaning of the rows.
  const char* kDoc = "<r a='1'><x>1</x><x>1</x><y><z/></y>t<!--c--></r>";
  const struct {
    const char* left;
    const char* right;
    bool equal;
    bool strictlyEqual;
  } cases[] = {
      {"node:0", "node:0", true, true},   // two objects over the same node
      {"node:0", "node:1", true, false},  // equal trees
      {"node:0", "node:2", false, false},
      {"node:@0", "node:0", true, false},  // an attribute against simple content: "1" == "1"
      {"node:@0", "<x>2</x>", false, false},
      {"node:3", "t", true, false},  // text against a string
      {"node:0", "1", true, false},  // simple content against a string
      {"node:@0", "1", true, false},
      {"node:0", "2", false, false},
      {"<x>1</x>", "1", true, false},
      {"<x>1</x>", "1.0", false, false},   // compared as strings, not as numbers
      {"node:3", "node:2", false, false},  // text against complex content: trees
      {"node:4", "node:4", true, true},
      {"<x>null</x>", "null", true, false},
      {"qn:u::a", "qn:u::a", true, false},
      {"qn:u::a", "qn:v::a", false, false},
      {"qn:u::a", "qn:u::b", false, false},
      {"qn:*::a", "qn:::a", true, false},  // no namespace has the empty URI
      {"qn:u::*", "qn:u::*", true, false},
  };
  for (const auto& c : cases) {
    // Both sides are resolved against one parse of the document, which is what makes "node:0" on
    // the left and on the right the same node. A parse for each side would turn those rows into
    // equal but separate trees, and === would fail.
    E4XNode* root = doc(kDoc)->node();
    const Atom left = value(c.left, root);
    // value() reads "null" as the null atom, so the row with "<x>null</x>" compares the element
    // with null itself and not with a four-letter string.
    const Atom right = value(c.right, root);
    // Each pair is also taken the other way round, so a rule that looks at the left operand alone
    // does not pass.
    for (const auto& [a, b] : {std::pair{left, right}, std::pair{right, left}}) {
      EXPECT_EQ(atomEquals(core, a, b), c.equal ? kTrueAtom : kFalseAtom) << c.left << " == " << c.right;
      // Strict equality holds in just two rows, "node:0" and "node:4" against themselves: two
      // objects count as the same when they stand for the same node. Equal trees, matching strings
      // and QNames with equal parts are equal under == alone.
      EXPECT_EQ(atomStrictEquals(core, a, b), c.strictlyEqual ? kTrueAtom : kFalseAtom)
          << c.left << " === " << c.right;
    }
  }
}

}  // namespace
}  // namespace velmora::test
