// The XML serializer: the text of one node and everything below it, with
// the namespace declarations each element must carry, generated prefixes
// for namespaces that have none, escaped text and attribute values, the
// short form of empty elements and, when the XML class prints prettily, one
// child per line indented by prettyIndent spaces a level. The text reads
// back as the same tree: an attribute in a namespace always gets a
// non-empty prefix, and an element in no namespace inside a written default
// namespace declares it away with an empty xmlns.
//
// Invariant: the ancestor list is a stack: an element appends what it
// declares (and the prefixes it invents) past the length it found, and the
// children get a list of their own that is cut back after each child, so
// nothing one child declares is seen by its siblings. Writing recurses once
// per level with the stack check first, so a deep tree ends in error 1023;
// the nodes below are written as nodes, with no XML object made for them.
#include <vector>

#include "gc/collector/GC.h"
#include "vm/core/objects/AtomList.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringStreams.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/XmlNames.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace {

// "aaa" to "zzz".
constexpr int32_t kGeneratedPrefixCount = 26 * 26 * 26;

void appendNamespace(AtomList& list, Namespace* ns) {
  const Atom atom = ns->asAtom();
  list.atomListAppend(atom);
}

void cutBack(AtomList& list, uint32_t length) {
  if (list.length() > length) list.atomListSplice(length, 0, list.length() - length, nullptr, 0);
}

bool equalStrings(const String* a, const String* b) {
  if (a == b) return true;
  return a && b && a->equals(b);
}

bool sameUri(const Namespace* ns, const String* uri) {
  const String* own = ns->uri();
  if (own == uri) return true;
  const int32_t ownLength = own ? own->length() : 0;
  const int32_t length = uri ? uri->length() : 0;
  return ownLength == length && (length == 0 || own->equals(uri));
}

bool samePrefix(Atom a, Atom b) {
  if (a == b) return true;
  return atomIsString(a) && atomIsString(b) &&
         equalStrings(static_cast<String*>(atomPtr(a)), static_cast<String*>(atomPtr(b)));
}

// The prefix as text, or null when it is undefined.
String* prefixText(const Namespace* ns) {
  return atomIsString(ns->prefix()) ? static_cast<String*>(atomPtr(ns->prefix())) : nullptr;
}

// The number of a generated prefix ("aaa" is 0, "zzz" the last), or -1 for
// any other text.
int32_t generatedPrefixNumber(const String* prefix) {
  if (!prefix || prefix->length() != 3) return -1;
  int32_t n = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const char16_t c = prefix->is8Bit() ? prefix->chars8()[i] : prefix->chars16()[i];
    if (c < u'a' || c > u'z') return -1;
    n = n * 26 + (c - u'a');
  }
  return n;
}

bool hasPrefixText(const Namespace* ns) {
  const String* prefix = prefixText(ns);
  return prefix && prefix->length() > 0;
}

bool prefixTaken(const AtomList& list, Atom prefix) {
  for (uint32_t i = 0; i < list.length(); ++i)
    if (samePrefix(atomNamespace(list[i])->prefix(), prefix)) return true;
  return false;
}

// The first namespace of list with the URI; with named, only one whose
// prefix is a non-empty text.
Namespace* firstWithUri(const AtomList& list, const String* uri, bool named) {
  for (uint32_t i = 0; i < list.length(); ++i) {
    Namespace* ns = atomNamespace(list[i]);
    if (sameUri(ns, uri) && (!named || hasPrefixText(ns))) return ns;
  }
  return nullptr;
}

bool bindsDefault(const Namespace* ns) {
  const String* prefix = prefixText(ns);
  return prefix && prefix->length() == 0 && ns->uri() && ns->uri()->length() > 0;
}

// Whether a namespace of list below index k binds the empty prefix to a
// URI: a default namespace that the written elements around declare.
bool bindsDefaultBelow(const AtomList& list, uint32_t k) {
  for (uint32_t i = 0; i < k; ++i)
    if (bindsDefault(atomNamespace(list[i]))) return true;
  return false;
}

String* uriOf(const Namespace* ns) { return ns ? ns->uri() : nullptr; }

void writeSpaces(PrintWriter& out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out.writeChar(' ');
}

// The prefix text and ":" when the prefix is a non-empty text.
void writePrefix(PrintWriter& out, const Namespace* ns) {
  if (!ns || !hasPrefixText(ns)) return;
  out.writeString(prefixText(ns));
  out.writeChar(':');
}

void writeValue(PrintWriter& out, const String* value) {
  if (value) out.writeString(value);
}

}  // namespace

Namespace* XMLObject::generateUniquePrefix(Namespace* ns, const AtomList& list, bool allowDefault) {
  AvmCore* avm = core();
  const Atom uri = ns->uri() ? ns->uri()->asAtom() : avm->emptyString()->asAtom();
  if (allowDefault && !prefixTaken(list, avm->emptyString()->asAtom()))
    return avm->newNamespaceFromPrefix(avm->emptyString()->asAtom(), uri);
  // One pass marks the generated prefixes the list takes; the first one left
  // is the answer, so a long list costs its length, not its length squared.
  std::vector<bool> taken(kGeneratedPrefixCount);
  for (uint32_t i = 0; i < list.length(); ++i) {
    const int32_t n = generatedPrefixNumber(prefixText(atomNamespace(list[i])));
    if (n >= 0) taken[n] = true;
  }
  for (int32_t n = 0; n < kGeneratedPrefixCount; ++n) {
    if (taken[n]) continue;
    const char candidate[3] = {static_cast<char>('a' + n / (26 * 26)), static_cast<char>('a' + n / 26 % 26),
                               static_cast<char>('a' + n % 26)};
    return avm->newNamespaceFromPrefix(avm->internLatin1({candidate, 3})->asAtom(), uri);
  }
  // Every three-letter prefix is declared around the element.
  String* count = avm->internIntString(kGeneratedPrefixCount);
  toplevel()->throwRangeError2(kIndexOutOfRange, count, count);
}

void XMLObject::writeXMLString(PrintWriter& out, AtomList& ancestors, int32_t indent, bool includeChildren) {
  writeNode(out, m_node, ancestors, indent, includeChildren);
}

void XMLObject::writeNode(PrintWriter& out, E4XNode* node, AtomList& ancestors, int32_t indent,
                          bool includeChildren) {
  Toplevel* top = toplevel();
  AvmCore* avm = core();
  checkTreeDepth(top);
  XMLClass* type = xmlClass();
  const bool prettyPrinting = type->hasSetting(XMLClass::kPrettyPrinting);
  const int32_t prettyIndent = type->prettyIndentValue();
  const bool pretty = prettyPrinting && prettyIndent >= 0;
  if (pretty && indent > 0) writeSpaces(out, indent);

  switch (node->kindCode()) {
    case kE4XText:
      out.writeString(
          escapeElementValue(avm, node->nodeValue() ? node->nodeValue() : avm->emptyString(), pretty));
      return;
    case kE4XCData:
      out.writeCString("<![CDATA[");
      writeValue(out, node->nodeValue());
      out.writeCString("]]>");
      return;
    case kE4XAttribute:
      out.writeString(
          escapeAttributeValue(avm, node->nodeValue() ? node->nodeValue()->asAtom() : kNullStringAtom));
      return;
    case kE4XComment:
      out.writeCString("<!--");
      writeValue(out, node->nodeValue());
      out.writeCString("-->");
      return;
    case kE4XProcessingInstruction:
      out.writeCString("<?");
      if (String* name = node->localName()) {
        out.writeString(name);
        out.writeChar(' ');
      }
      writeValue(out, node->nodeValue());
      out.writeCString("?>");
      return;
    default:
      break;
  }

  // The declarations in scope that the elements around do not make.
  const uint32_t k = ancestors.length();
  {
    AtomList inScope(gc(), 0);
    node->collectInScopeNamespaces(avm, inScope);
    for (uint32_t i = 0; i < inScope.length(); ++i) {
      Namespace* ns = atomNamespace(inScope[i]);
      bool declared = false;
      for (uint32_t j = 0; j < ancestors.length() && !declared; ++j) {
        const Namespace* held = atomNamespace(ancestors[j]);
        declared = sameUri(held, ns->uri()) && samePrefix(held->prefix(), ns->prefix());
      }
      if (!declared) appendNamespace(ancestors, ns);
    }
  }

  // The element's namespace, then every attribute's, each with a prefix
  // before anything is written, so that the declarations cover them all.
  String* elementUri = uriOf(node->nodeNamespace(m_publicNS));
  Namespace* elementNS = firstWithUri(ancestors, elementUri, false);
  // An element in no namespace is written without a prefix, so a default
  // namespace declared around it is declared away (xmlns=""), and one it
  // would declare itself is dropped.
  const bool defaultAround = bindsDefaultBelow(ancestors, k);
  if (!elementNS) {
    elementNS = avm->newNamespaceFromAtom(elementUri ? elementUri->asAtom() : avm->emptyString()->asAtom());
    if (!elementUri || elementUri->length() == 0) {
      for (uint32_t i = ancestors.length(); i-- > k;)
        if (bindsDefault(atomNamespace(ancestors[i]))) ancestors.atomListSplice(i, 0, 1, nullptr, 0);
      if (defaultAround) appendNamespace(ancestors, elementNS);
    }
  }
  if (elementNS->prefix() == kUndefinedAtom) {
    elementNS = generateUniquePrefix(elementNS, ancestors);
    appendNamespace(ancestors, elementNS);
  }
  // An attribute without a prefix is in no namespace, so an attribute in a
  // namespace needs one of a non-empty prefix: never the default one.
  const uint32_t attributeCount = node->attributeCount();
  for (uint32_t i = 0; i < attributeCount; ++i) {
    Namespace* ns = node->attributeAt(i)->nodeNamespace(m_publicNS);
    String* uri = uriOf(ns);
    if (!uri || uri->length() == 0 || firstWithUri(ancestors, uri, true)) continue;
    appendNamespace(ancestors, generateUniquePrefix(ns, ancestors, false));
  }

  out.writeChar('<');
  writePrefix(out, elementNS);
  writeValue(out, node->localName());
  for (uint32_t i = 0; i < attributeCount; ++i) {
    E4XNode* attribute = node->attributeAt(i);
    out.writeChar(' ');
    String* uri = uriOf(attribute->nodeNamespace(m_publicNS));
    if (uri && uri->length()) writePrefix(out, firstWithUri(ancestors, uri, true));
    writeValue(out, attribute->localName());
    out.writeCString("=\"");
    out.writeString(escapeAttributeValue(
        avm, attribute->nodeValue() ? attribute->nodeValue()->asAtom() : kNullStringAtom));
    out.writeChar('"');
  }
  for (uint32_t i = k; i < ancestors.length(); ++i) {
    const Namespace* ns = atomNamespace(ancestors[i]);
    // The empty URI is declared only to undo a default around.
    const bool emptyUri = !ns->uri() || ns->uri()->length() == 0;
    if (emptyUri && !(defaultAround && prefixText(ns) && prefixText(ns)->length() == 0)) continue;
    out.writeCString(" xmlns");
    if (String* prefix = prefixText(ns); prefix && prefix->length()) {
      out.writeChar(':');
      out.writeString(prefix);
    }
    out.writeCString("=\"");
    if (!emptyUri) out.writeString(ns->uri());
    out.writeChar('"');
  }

  const uint32_t childCount = node->childCount();
  if (childCount == 0) {
    out.writeCString("/>");
    return;
  }
  out.writeChar('>');
  if (!includeChildren) return;

  const bool indentChildren = childCount > 1 || !(node->childAt(0)->kindCode() & kE4XTextOrCData);
  const bool lines = pretty && indentChildren;
  const int32_t childIndent = prettyPrinting && indentChildren ? indent + prettyIndent : 0;

  // Inherited declarations this element does not shadow, then its own.
  AtomList inner(gc(), ancestors.length());
  for (uint32_t i = 0; i < k; ++i) {
    Namespace* ns = atomNamespace(ancestors[i]);
    bool shadowed = false;
    for (uint32_t j = k; j < ancestors.length() && !shadowed; ++j)
      shadowed = samePrefix(atomNamespace(ancestors[j])->prefix(), ns->prefix());
    if (!shadowed) appendNamespace(inner, ns);
  }
  for (uint32_t i = k; i < ancestors.length(); ++i) appendNamespace(inner, atomNamespace(ancestors[i]));
  const uint32_t innerLength = inner.length();

  for (uint32_t i = 0; i < node->childCount(); ++i) {
    if (lines) out.writeChar('\n');
    writeNode(out, node->childAt(i), inner, childIndent, includeChildren);
    cutBack(inner, innerLength);
  }
  if (lines) {
    out.writeChar('\n');
    writeSpaces(out, indent);
  }
  out.writeCString("</");
  writePrefix(out, elementNS);
  writeValue(out, node->localName());
  out.writeChar('>');
}

String* XMLObject::toXMLString() {
  StringPrintWriter out(core());
  AtomList ancestors(gc(), 0);
  writeXMLString(out, ancestors, 0, true);
  return core()->newStringFromUtf8WithLength(out.view());
}

String* XMLObject::formatDebugName(AvmCore* c) {
  StringPrintWriter out(c);
  out.writeString(ScriptObject::formatDebugName(c));
  out.writeChar(' ');
  out.writeString(m_node->kindName(xmlClass()));
  out.writeChar(' ');
  AtomList ancestors(gc(), 0);
  writeXMLString(out, ancestors, 0, false);
  return c->newStringFromUtf8WithLength(out.view());
}

}  // namespace velmora
