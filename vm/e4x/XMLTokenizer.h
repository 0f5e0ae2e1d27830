// XMLTokenizer: cuts XML text into tokens (element tags with their
// attributes, text, CDATA sections, comments, processing instructions, the
// XML declaration and the document type declaration) and decodes character
// and entity references. It builds no tree and checks no nesting; malformed
// input is reported by a negative result code. The E4X parser and the
// player's XML parser object both read their text through it.
//
// Invariants: every read of the source is below its length (the source is
// cut at its first NUL when the tokenizer is made), the position only moves
// forward between resets, and a character reference yields one code unit
// below 65536 or is kept as written. Neither the tokenizer nor its token is
// a collected object: both live on the native stack or in native memory and
// hold one count of every string they keep; the tokenizer's source and the
// names and attribute values it keeps to find again (XMLStringCache) are a
// root of the collector besides, since a tokenizer in native memory (the
// player's parser object's) is seen by no collection.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/objects/AtomList.h"
#include "vm/e4x/XMLStringCache.h"

namespace velmora {

class AvmCore;
class String;

// What a token is (the numbers are those the player's parser hands to
// scripts).
enum XMLTokenKind : int32_t {
  kXMLTokenNone = 0,
  kXMLTokenElement = 1,
  kXMLTokenText = 3,
  kXMLTokenCData = 4,
  kXMLTokenProcessingInstruction = 7,
  kXMLTokenComment = 8,
  kXMLTokenDocType = 10,
  kXMLTokenDeclaration = 13,
};

// The results of XMLTokenizer::next (-7, -9 and -10 are never produced; -9
// is named for the parser's table of errors).
enum XMLTokenResult : int32_t {
  kXMLTokenRead = 0,
  kXMLEndOfInput = -1,
  kXMLUnterminatedCData = -2,
  kXMLUnterminatedDeclaration = -3,
  kXMLUnterminatedDocType = -4,
  kXMLUnterminatedComment = -5,
  kXMLMalformedElement = -6,
  kXMLUnterminatedAttribute = -8,
  kXMLUnterminatedElement = -9,
  kXMLUnterminatedProcessingInstruction = -11,
};

// The named entities the tokenizer decodes, with their characters. Names
// are at most kXMLEntityNameMax units long. The classic layer's tokenizer
// decodes the same set.
struct XMLEntity {
  const char* name;
  char16_t unit;
};
inline constexpr int32_t kXMLEntityNameMax = 4;
inline constexpr XMLEntity kXMLEntities[] = {{"amp", u'&'}, {"quot", u'"'}, {"apos", u'\''},
                                             {"lt", u'<'},  {"gt", u'>'},   {"nbsp", u'\u00A0'}};

// The character of the entity whose name is units[0, count), or -1.
template <class Char>
int32_t xmlEntityUnit(const Char* units, int32_t count) {
  if (count <= 0 || count > kXMLEntityNameMax) return -1;
  for (const XMLEntity& entity : kXMLEntities) {
    int32_t i = 0;
    while (i < count && entity.name[i] &&
           static_cast<uint32_t>(units[i]) == static_cast<uint8_t>(entity.name[i]))
      ++i;
    if (i == count && !entity.name[i]) return entity.unit;
  }
  return -1;
}

class XMLToken {
 public:
  explicit XMLToken(gc::GC* gc) : m_attributes(gc, 0) {}
  ~XMLToken() { reset(); }
  XMLToken(const XMLToken&) = delete;
  XMLToken& operator=(const XMLToken&) = delete;

  // No text, kind none, not empty, no attributes (their strings released).
  void reset();

  // The pair at index and index + 1 of the attribute list, advancing index
  // by 2; false past the last pair.
  bool nextAttribute(uint32_t& index, String*& name, String*& value) const;
  uint32_t attributeCount() const { return m_attributes.length() / 2; }
  const AtomList& attributeList() const { return m_attributes; }

  String* text() const { return m_text; }
  XMLTokenKind kind() const { return m_kind; }
  bool isEmptyElement() const { return m_empty; }

 private:
  friend class XMLTokenizer;
  void setText(String* text);
  void appendAttribute(String* name, String* value);

  String* m_text = nullptr;
  XMLTokenKind m_kind = kXMLTokenNone;
  bool m_empty = false;
  AtomList m_attributes;  // name, value, name, value... as string atoms
};

class XMLTokenizer {
 public:
  // Reads source up to its first NUL, from position 0, with neither
  // whitespace condensing nor trimming.
  XMLTokenizer(AvmCore* core, String* source);
  ~XMLTokenizer();
  XMLTokenizer(const XMLTokenizer&) = delete;
  XMLTokenizer& operator=(const XMLTokenizer&) = delete;

  // Back to position 0 with the condense flag given (trimming unchanged).
  void reset(bool condenseWhitespace);
  // With condense also set, text tokens lose their leading and trailing
  // whitespace (the E4X parser's mode).
  void setTrimText(bool trim) { m_trimText = trim; }
  // Text tokens shorter than limit units come interned, so equal short
  // texts share one string; one without references met before is found by
  // its units, with no substring made (0, the start: none).
  void setInternedTextLimit(int32_t limit) { m_internedTextLimit = limit; }

  // Reads the next token into token; kXMLTokenRead or a negative code.
  // After a negative code the position stays where reading stopped.
  int32_t next(XMLToken& token);

  // The text of [start, end) with its references decoded; interned when
  // asked.
  String* decode(int32_t start, int32_t end, bool intern);

  int32_t position() const { return m_position; }
  int32_t length() const { return m_length; }

 private:
  template <class Char>
  int32_t nextToken(const Char* chars, XMLToken& token);
  template <class Char>
  int32_t readDelimited(const Char* chars, XMLToken& token, int32_t textStart, int32_t searchFrom,
                        const char* closer, XMLTokenKind kind, int32_t missing);
  template <class Char>
  int32_t readElement(const Char* chars, XMLToken& token);
  // The text of [start, end), whose first "&" is at ampersand (-1: none).
  template <class Char>
  String* readText(const Char* chars, int32_t start, int32_t end, int32_t ampersand);
  // An element or attribute name over [start, end) (not empty), interned.
  template <class Char>
  String* readName(const Char* chars, int32_t start, int32_t end);
  // An attribute value over [start, end), references decoded; one without
  // references met before is the same string.
  template <class Char>
  String* readValue(const Char* chars, int32_t start, int32_t end);
  template <class Char>
  String* decodeRange(const Char* chars, int32_t start, int32_t end, bool intern);
  // decodeRange of a range whose first reference is at ampersand.
  template <class Char>
  String* decodeReferences(const Char* chars, int32_t start, int32_t end, int32_t ampersand, bool intern);
  String* slice(int32_t start, int32_t end, bool intern);

  AvmCore* m_core;
  String* m_source = nullptr;  // counted, and rooted by m_sourceRoot
  gc::GCRoot m_sourceRoot;
  int32_t m_length;
  int32_t m_position = 0;
  bool m_condenseWhitespace = false;
  bool m_trimText = false;
  int32_t m_internedTextLimit = 0;
  XMLStringCache m_names;
  XMLStringCache m_values;
};

}  // namespace velmora
