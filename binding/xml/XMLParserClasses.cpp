// The XML document classes' natives; see XMLParserClasses.h.
#include "binding/xml/XMLParserClasses.h"

#include <string>

#include <utility>

#include "binding/core/PlayerToplevel.h"
#include "classic/xml/XMLNode.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/builtins/ObjectClass.h"
#include "vm/core/strings/String.h"
#include "vm/e4x/XMLTokenizer.h"

namespace velmora {

namespace {

// Escapes text for script and feeds documents to it one token at a time. startParse installs a
// tokenizer, and each getNext then pulls one token and copies it into the caller's tag, which can
// be reused from call to call. The tokenizer is an ordinary heap object that the parser deletes
// itself, while the tag's string and atom are counted and go through the write barriers. Null
// arguments are refused through the player toplevel.
PlayerToplevel* playerToplevel(ScriptObject* object) {
  return static_cast<PlayerToplevel*>(object->toplevel());
}

}  // namespace

// The entities are the classic XML nodes' own table, so both kinds of
// document escape alike.
String* XMLNodeClass::escapeXML(String* value) {
  if (!value) return value;
  StringCharReader units;
  stringCharReaderInit(units, value);
  const int32_t length = value->length();
  std::u16string out;
  // Stays false while no unit has an entity; the string passed in is then returned and no new one
  // is made. With one less-than sign, a<b becomes a&lt;b.
  bool changed = false;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = char16_t(units[i]);
    const char16_t* entity = classic::xmlEntityName(unit);
    if (!entity) {
      out.push_back(unit);
      continue;
    }
    changed = true;
    out.push_back(u'&');
    out.append(entity);
    out.push_back(u';');
  }
  return changed ? core()->newStringFromUtf16(out) : value;
}

ScriptObject* XMLParserClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<XMLParserObject>(ivtable, ivtable, prototype);
}

XMLParserObject::~XMLParserObject() { delete std::exchange(m_parser, nullptr); }

void XMLParserObject::startParse(String* source, AotBool ignoreWhite) {
  // The check comes before any change, so a refused null source leaves the earlier tokenizer in
  // place.
  playerToplevel(this)->checkNullArgument(source ? source->asAtom() : kNullStringAtom, "source");
  auto* parser = new XMLTokenizer(core(), source);
  parser->reset(ignoreWhite != 0);
  // The new tokenizer is already reset when it is swapped in, and the old one is deleted last.
  delete std::exchange(m_parser, parser);
}

int32_t XMLParserObject::getNext(ScriptObject* tagObject) {
  PlayerToplevel* top = playerToplevel(this);
  // A null tag raises its error even when there is no tokenizer yet, because this check comes
  // first.
  top->checkNullArgument(tagObject ? tagObject->asAtom() : kNullObjectAtom, "tag");
  auto* tag = static_cast<XMLTagObject*>(tagObject);
  if (!m_parser) return kXMLEndOfInput;
  XMLToken token(core()->gc());
  const int32_t result = m_parser->next(token);
  if (result != kXMLTokenRead) return result;
  tag->setType(uint32_t(token.kind()));
  // The tokenizer stops a DOCTYPE declaration before its closing ">"; the
  // document keeps the whole declaration and writes it back as it came.
  tag->setValue(token.kind() == kXMLTokenDocType
                    ? String::concatStrings(token.text(), core()->newStringFromLatin1(">"))
                    : token.text());
  tag->setEmpty(token.isEmptyElement() ? 1 : 0);
  // Without attributes attrs is set to null, not to an empty object. The write is needed because a
  // reused tag may still hold those of an earlier token.
  if (token.attributeCount() == 0) {
    tag->setAttrs(kNullObjectAtom);
    return result;
  }
  ScriptObject* attrs = createPlainInstance(top->objectClass());
  uint32_t index = 0;
  String* name = nullptr;
  String* value = nullptr;
  // nextAttribute moves index on and fills name and value until it finds no more. Names are
  // interned because they become property keys.
  while (token.nextAttribute(index, name, value))
    attrs->setAtomProperty(core()->internString(name)->asAtom(), value ? value->asAtom() : kNullStringAtom);
  tag->setAttrs(attrs->asAtom());
  return result;
}

ScriptObject* XMLTagClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<XMLTagObject>(ivtable, ivtable, prototype);
}

XMLTagObject::~XMLTagObject() {
  gc::releaseRCPointer(&m_value);
  releaseAtomSlot(&m_attrs);
}

// A plain assignment would leave the counts of the old and new strings wrong.
void XMLTagObject::setValue(String* value) { gc::writeBarrierRC(&m_value, value); }

void XMLTagObject::setAttrs(Atom value) { writeBarrierAtom(core()->gc(), this, &m_attrs, value); }

}  // namespace velmora
