// The XML tokenizer: one scanner written over the character type, run on the
// source's 8-bit or 16-bit units in place; references are decoded into a
// native buffer only when a range holds an ampersand.
//
// Invariant: every index the scanner reads is tested against the length
// first; the patterns it looks for are ASCII, so they compare equally in
// either width.
#include "vm/e4x/XMLTokenizer.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/e4x/XMLScan.h"

namespace velmora {

static_assert(int32_t(kXMLTagMalformed) == kXMLMalformedElement &&
              int32_t(kXMLTagValueUnterminated) == kXMLUnterminatedAttribute);

namespace {

template <class Char>
bool isXMLWhitespace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first index of unit in [from, to), or -1.
template <class Char>
int32_t findUnit(const Char* chars, int32_t from, int32_t to, uint32_t unit) {
  const int32_t found = xmlFindUnit(chars, from, to, Char(unit));
  return found < to ? found : -1;
}

template <class Char>
int32_t skipWhitespace(const Char* chars, int32_t length, int32_t from) {
  return xmlSkipWhileClass<kXMLSpaceUnit>(chars, from, length);
}

// The value of a character reference body (the units after "#"), or -1
// when a unit is not a digit or the value reaches 65536. Hexadecimal digits
// are 0-9 and A-F only.
template <class Char>
int32_t characterReferenceValue(const Char* body, int32_t count) {
  uint32_t radix = 10;
  int32_t i = 0;
  if (count >= 2 && body[0] == 'x') {
    radix = 16;
    i = 1;
  }
  uint32_t value = 0;
  for (; i < count; ++i) {
    const uint32_t c = body[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    // value stays below 65536 here, so the product cannot overflow.
    value = value * radix + digit;
    if (value >= 65536) return -1;
  }
  return static_cast<int32_t>(value);
}

// Room for the decoded units of a range: references only shorten a text,
// so its length in units is enough. Short ranges use the native stack.
template <class Out>
class ReferenceDecodeBuffer {
 public:
  explicit ReferenceDecodeBuffer(int32_t room) {
    if (size_t(room) > std::size(m_local)) m_heap = std::make_unique<Out[]>(size_t(room));
  }
  Out* units() { return m_heap ? m_heap.get() : m_local; }

 private:
  Out m_local[256];
  std::unique_ptr<Out[]> m_heap;
};

// Copies units [from, to) of the source into out, widening when out is
// wider; returns the position after them.
template <class Out, class Char>
Out* copyReferenceText(const Char* chars, int32_t from, int32_t to, Out* out) {
  if (from >= to) return out;
  if constexpr (sizeof(Out) == sizeof(Char)) {
    std::memcpy(out, chars + from, size_t(to - from) * sizeof(Char));
    return out + (to - from);
  } else {
    for (int32_t i = from; i < to; ++i) *out++ = Out(chars[i]);
    return out;
  }
}

// Decodes the references of [start, end), the first at ampersand, into
// out; the count of units written, or -1 when out's units are 8-bit and a
// reference needs more. A reference that decodes to nothing is kept as
// written, except "&;" and "&x;", which lose the ampersand and the body
// (the ";" stays).
template <class Out, class Char>
int32_t decodeReferenceUnits(const Char* chars, int32_t start, int32_t end, int32_t ampersand, Out* out) {
  Out* at = out;
  int32_t copyFrom = start;
  while (ampersand >= 0) {
    const int32_t semicolon = findUnit(chars, ampersand + 1, end, ';');
    if (semicolon < 0) break;
    const Char* body = chars + ampersand + 1;
    const int32_t bodyLength = semicolon - ampersand - 1;
    int32_t searchFrom = ampersand + 1;
    if (bodyLength <= 1) {
      at = copyReferenceText(chars, copyFrom, ampersand, at);
      copyFrom = semicolon;
      searchFrom = semicolon + 1;
    } else {
      const int32_t unit = body[0] == '#' ? characterReferenceValue(body + 1, bodyLength - 1)
                                          : xmlEntityUnit(body, bodyLength);
      if (unit >= 0) {
        if (sizeof(Out) == 1 && unit >= 256) return -1;
        at = copyReferenceText(chars, copyFrom, ampersand, at);
        *at++ = Out(unit);
        copyFrom = semicolon + 1;
        searchFrom = semicolon + 1;
      }
    }
    // A reference kept as written is copied later with the text after it.
    ampersand = findUnit(chars, searchFrom, end, '&');
  }
  at = copyReferenceText(chars, copyFrom, end, at);
  return int32_t(at - out);
}

}  // namespace

void XMLToken::reset() {
  setText(nullptr);
  m_kind = kXMLTokenNone;
  m_empty = false;
  m_attributes.atomListClear();
}

void XMLToken::setText(String* text) {
  gc::rcIncrement(text);
  gc::rcDecrement(m_text);
  m_text = text;
}

void XMLToken::appendAttribute(String* name, String* value) {
  m_attributes.atomListAppend(name->asAtom());
  m_attributes.atomListAppend(value->asAtom());
}

bool XMLToken::nextAttribute(uint32_t& index, String*& name, String*& value) const {
  if (index >= m_attributes.length() || m_attributes.length() - index < 2) return false;
  name = static_cast<String*>(atomPtr(m_attributes[index]));
  value = static_cast<String*>(atomPtr(m_attributes[index + 1]));
  index += 2;
  return true;
}

XMLTokenizer::XMLTokenizer(AvmCore* core, String* source)
    : m_core(core),
      m_sourceRoot(core->gc(), &m_source, sizeof m_source),
      m_names(core->gc()),
      m_values(core->gc()) {
  const int32_t nul = source->is8Bit() ? findUnit(source->chars8(), 0, source->length(), 0)
                                       : findUnit(source->chars16(), 0, source->length(), 0);
  m_source = nul >= 0 ? source->substring(0, nul) : source;
  gc::rcIncrement(m_source);
  m_length = m_source->length();
}

XMLTokenizer::~XMLTokenizer() { gc::rcDecrement(m_source); }

void XMLTokenizer::reset(bool condenseWhitespace) {
  m_position = 0;
  m_condenseWhitespace = condenseWhitespace;
}

int32_t XMLTokenizer::next(XMLToken& token) {
  token.reset();
  // The characters are looked up on each call: a string may move its text
  // to another buffer (never changing it) between calls.
  return m_source->is8Bit() ? nextToken(m_source->chars8(), token) : nextToken(m_source->chars16(), token);
}

String* XMLTokenizer::decode(int32_t start, int32_t end, bool intern) {
  return m_source->is8Bit() ? decodeRange(m_source->chars8(), start, end, intern)
                            : decodeRange(m_source->chars16(), start, end, intern);
}

String* XMLTokenizer::slice(int32_t start, int32_t end, bool intern) {
  if (intern) {
    // A name met before is found by its units, with no substring made to
    // look it up.
    const size_t count = size_t(end - start);
    String* found =
        m_source->is8Bit()
            ? m_core->findInternedLatin1({reinterpret_cast<const char*>(m_source->chars8()) + start, count})
            : m_core->findInternedUtf16({m_source->chars16() + start, count});
    if (found) return found;
  }
  String* text = m_source->substring(start, end);
  return intern ? m_core->internString(text) : text;
}

template <class Char>
int32_t XMLTokenizer::nextToken(const Char* chars, XMLToken& token) {
  const int32_t length = m_length;
  int32_t at = m_position;
  if (at >= length) return kXMLEndOfInput;
  if (m_condenseWhitespace) {
    at = m_position = skipWhitespace(chars, length, at);
    if (at >= length) return kXMLEndOfInput;
  }

  if (chars[at] != '<') {
    // One pass finds the "<" that ends the text, or the first "&" before
    // it.
    int32_t end = xmlFindEither(chars, at, length, Char('<'), Char('&'));
    int32_t ampersand = -1;
    if (end < length && chars[end] == '&') {
      ampersand = end;
      end = findUnit(chars, ampersand + 1, length, '<');
      if (end < 0) end = length;
    }
    m_position = end;
    token.setText(readText(chars, at, end, ampersand));
    token.m_kind = kXMLTokenText;
    return kXMLTokenRead;
  }

  // The unit after "<" tells the markup apart: most tags need no test of
  // the patterns that start with "?" or "!".
  const Char second = at + 1 < length ? chars[at + 1] : Char(0);
  if (second != '?' && second != '!') {
    m_position = at + 1;
    return readElement(chars, token);
  }
  if (xmlMatchesAt(chars, at, length, "<?xml "))
    return readDelimited(chars, token, at + 2, at + 6, "?>", kXMLTokenDeclaration,
                         kXMLUnterminatedDeclaration);
  if (xmlMatchesAt(chars, at, length, "<!DOCTYPE")) {
    const int32_t close = xmlDocTypeEnd(chars, at + 1, length);
    if (close < 0) return kXMLUnterminatedDocType;
    token.setText(slice(at, close, false));
    token.m_kind = kXMLTokenDocType;
    m_position = close + 1;
    return kXMLTokenRead;
  }
  if (xmlMatchesAt(chars, at, length, "<![CDATA["))
    return readDelimited(chars, token, at + 9, at + 9, "]]>", kXMLTokenCData, kXMLUnterminatedCData);
  if (xmlMatchesAt(chars, at, length, "<?"))
    return readDelimited(chars, token, at + 2, at + 2, "?>", kXMLTokenProcessingInstruction,
                         kXMLUnterminatedProcessingInstruction);
  m_position = at + 1;
  if (xmlMatchesAt(chars, at + 1, length, "!--"))
    return readDelimited(chars, token, at + 4, at + 4, "-->", kXMLTokenComment, kXMLUnterminatedComment);
  return readElement(chars, token);
}

// The text of a text token over [start, end), trimmed when the tokenizer
// trims, interned when shorter than the limit.
template <class Char>
String* XMLTokenizer::readText(const Char* chars, int32_t start, int32_t end, int32_t ampersand) {
  const bool trim = m_condenseWhitespace && m_trimText;
  if (ampersand < 0) {
    // Without references the text is the source's own units, trimmed in
    // place.
    while (trim && start < end && isXMLWhitespace(chars[start])) ++start;
    while (trim && end > start && isXMLWhitespace(chars[end - 1])) --end;
    return slice(start, end, end - start < m_internedTextLimit);
  }
  String* text = decodeReferences(chars, start, end, ampersand, false);
  if (trim) {
    // The decoded text is trimmed, not the source range: a reference such
    // as &#32; decodes to whitespace that goes as well.
    int32_t first = 0, last = text->length();
    while (first < last && isXMLWhitespace(text->unitAt(first))) ++first;
    while (last > first && isXMLWhitespace(text->unitAt(last - 1))) --last;
    if (first > 0 || last < text->length()) text = text->substring(first, last);
  }
  return text->length() < m_internedTextLimit ? m_core->internString(text) : text;
}

// A token whose text runs from textStart to the closer, searched from
// searchFrom; missing when the source ends first.
template <class Char>
int32_t XMLTokenizer::readDelimited(const Char* chars, XMLToken& token, int32_t textStart, int32_t searchFrom,
                                    const char* closer, XMLTokenKind kind, int32_t missing) {
  const int32_t close = xmlFindPattern(chars, searchFrom, m_length, closer);
  if (close < 0) return missing;
  token.setText(slice(textStart, close, false));
  token.m_kind = kind;
  m_position = close + static_cast<int32_t>(std::char_traits<char>::length(closer));
  return kXMLTokenRead;
}

// A start or end tag from the position just after its "<": its name is the
// token's text, its attributes the token's pairs.
template <class Char>
int32_t XMLTokenizer::readElement(const Char* chars, XMLToken& token) {
  struct Element {
    XMLTokenizer& tokenizer;
    const Char* chars;
    XMLToken& token;
    int32_t name(int32_t start, int32_t end) {
      token.setText(tokenizer.readName(chars, start, end));
      token.m_kind = kXMLTokenElement;
      return 0;
    }
    int32_t attribute(int32_t nameStart, int32_t nameEnd, int32_t valueStart, int32_t valueEnd) {
      String* name = tokenizer.readName(chars, nameStart, nameEnd);
      token.appendAttribute(name, tokenizer.readValue(chars, valueStart, valueEnd));
      return 0;
    }
    void empty() { token.m_empty = true; }
  } element{*this, chars, token};
  return xmlScanTag(chars, m_length, m_position, false, element);
}

template <class Char>
String* XMLTokenizer::readName(const Char* chars, int32_t start, int32_t end) {
  // The cache holds only names read without references, so a range equal
  // to one holds no "&" either.
  uint32_t key;
  if (String* known = m_names.find(chars + start, end - start, key)) return known;
  const int32_t ampersand = findUnit(chars, start, end, '&');
  if (ampersand >= 0) return decodeReferences(chars, start, end, ampersand, true);
  String* name = slice(start, end, true);
  m_names.store(key, name);
  return name;
}

// Documents repeat their attribute values (a language, a currency, a
// flag) far more than their texts: a value met again costs no new string.
// As with names, only values read without references are kept, so a range
// equal to one holds no "&" either.
template <class Char>
String* XMLTokenizer::readValue(const Char* chars, int32_t start, int32_t end) {
  if (start >= end) return m_core->emptyString();
  uint32_t key;
  if (String* known = m_values.find(chars + start, end - start, key)) return known;
  const int32_t ampersand = findUnit(chars, start, end, '&');
  if (ampersand >= 0) return decodeReferences(chars, start, end, ampersand, false);
  String* value = slice(start, end, false);
  m_values.store(key, value);
  return value;
}

template <class Char>
String* XMLTokenizer::decodeRange(const Char* chars, int32_t start, int32_t end, bool intern) {
  if (start >= end) return m_core->emptyString();
  const int32_t ampersand = findUnit(chars, start, end, '&');
  return ampersand < 0 ? slice(start, end, intern) : decodeReferences(chars, start, end, ampersand, intern);
}

template <class Char>
String* XMLTokenizer::decodeReferences(const Char* chars, int32_t start, int32_t end, int32_t ampersand,
                                       bool intern) {
  // 8-bit text whose references all decode below 256 stays 8-bit; one
  // wider unit decodes the range again into 16-bit units.
  String* text = nullptr;
  if constexpr (sizeof(Char) == 1) {
    ReferenceDecodeBuffer<char> narrow(end - start);
    const int32_t count = decodeReferenceUnits(chars, start, end, ampersand, narrow.units());
    if (count >= 0) text = m_core->newStringFromLatin1({narrow.units(), size_t(count)});
  }
  if (!text) {
    ReferenceDecodeBuffer<char16_t> wide(end - start);
    const int32_t count = decodeReferenceUnits(chars, start, end, ampersand, wide.units());
    text = m_core->newStringFromUtf16({wide.units(), size_t(count)});
  }
  return intern ? m_core->internString(text) : text;
}

}  // namespace velmora
