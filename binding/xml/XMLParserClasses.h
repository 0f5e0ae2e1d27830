// The native halves of the player library's XML document classes
// (plumo.xml): XMLParser, a pull parser over the virtual machine's XML
// tokenizer that copies each token into an XMLTag, the XMLTag record
// itself, and XMLNode's static escapeXML. The script classes build their
// node trees from the tags.
//
// Invariant: a parser object owns its tokenizer (none before startParse,
// and getNext then answers the end of input); a tag's value and attrs hold
// one count each, released when they are replaced or the tag goes.
#pragma once

#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class XMLTagObject;
class XMLTokenizer;

class XMLNodeClass final : public PlayerClassClosure {
 public:
  explicit XMLNodeClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // Quotation mark, ampersand, apostrophe, less-than, greater-than and
  // no-break space become entities; other text is returned as it is.
  String* escapeXML(String* value);
};

class XMLParserClass final : public PlayerClassClosure {
 public:
  explicit XMLParserClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class XMLParserObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
  ~XMLParserObject() override;

  // A new tokenizer over source (TypeError #2007 for null), replacing the
  // one of an earlier call; ignoreWhite condenses whitespace-only text away.
  void startParse(String* source, AotBool ignoreWhite);
  // The next token into tag (TypeError #2007 for null; the caller has
  // coerced it to XMLTag): 0 when one was read, the tokenizer's negative
  // code otherwise, the tag then untouched.
  int32_t getNext(ScriptObject* tag);

 private:
  XMLTokenizer* m_parser = nullptr;  // owned
};

class XMLTagClass final : public PlayerClassClosure {
 public:
  explicit XMLTagClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class XMLTagObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
  ~XMLTagObject() override;

  uint32_t type() const { return m_type; }
  void setType(uint32_t value) { m_type = value; }
  AotBool empty() const { return m_empty; }
  void setEmpty(AotBool value) { m_empty = value ? 1 : 0; }
  String* value() const { return m_value; }
  void setValue(String* value);
  Atom attrs() const { return m_attrs; }
  void setAttrs(Atom value);

 private:
  uint32_t m_type = 0;
  AotBool m_empty = 0;
  String* m_value = nullptr;  // counted
  Atom m_attrs = kNullObjectAtom;
};

}  // namespace velmora
