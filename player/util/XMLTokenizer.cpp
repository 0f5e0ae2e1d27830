// Both forms of the XML tokenizer. One scanner, written over the character
// type, finds the token shapes and the result codes with the scans the E4X
// tokenizer runs too (vm/e4x/XMLScan.h: the runs of names, whitespace and
// text, the closing patterns, the tag walk); a sink per form turns the spans
// it finds into tokens (copies for the 8-bit form, ranges for the 16-bit
// form). Character references share one reader as well.
//
// Invariant: the scanner moves only forward and reads no unit at or past
// the text's terminating 0, whose place init finds once.
#include "player/util/XMLTokenizer.h"

#include <climits>
#include <cstring>
#include <string>

#include "player/util/NumberText.h"
#include "player/util/TextConversions.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/TextHelpers.h"
#include "vm/e4x/XMLScan.h"
#include "vm/e4x/XMLTokenizer.h"

namespace classic {

// Each entry is one replacement byte, the name and a NUL; the literal's own terminator then reads
// as an entry with byte 0, which ends the walk in lookupEntity. After a hex escape the name must
// not begin with a hex digit, or the compiler takes it into the escape.
const char kDefaultXMLEntities[] =
    "&amp\0"
    "\"quot\0"
    "'apos\0"
    "<lt\0"
    ">gt\0"
    "\xA0nbsp\0";

namespace {

template <typename Char>
bool isWhite(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// scanToken hands the tag walk's result to its caller unchanged, so the two sets of codes must
// agree in value.
static_assert(int(velmora::kXMLTagMalformed) == kXMLMalformedTag &&
              int(velmora::kXMLTagValueUnterminated) == kXMLMalformedAttribute);

// The sink's calls for the spans of a tag, in positions of the text.
template <typename Char, typename Sink>
struct TagSpans {
  const Char* begin;
  Sink& sink;
  int32_t name(int32_t start, int32_t end) { return sink.tagName(begin + start, begin + end); }
  int32_t attribute(int32_t nameStart, int32_t nameEnd, int32_t valueStart, int32_t valueEnd) {
    return sink.attribute(begin + nameStart, begin + nameEnd, begin + valueStart, begin + valueEnd);
  }
  void empty() { sink.setEmpty(); }
};

// The next token of the text [begin, begin + length) (length is where its
// terminating 0 stands) from cur, through the sink. The scans are the E4X
// tokenizer's (vm/e4x/XMLScan.h); the forgiving rules are this layer's:
// the markup's keywords in any case, comments skipped, and before version 7
// no line break inside an attribute value.
template <typename Char, typename Sink>
int scanToken(const Char* begin, int32_t length, const Char*& cur, bool skipWhite, int version, Sink& sink) {
  // Only a skipped comment comes round again; every other path returns.
  for (;;) {
    // Resetting before the end test means that a token is emptied, and what it owned freed, even
    // when the answer is kXMLEnd.
    sink.reset();
    if (!cur || cur - begin >= length) return kXMLEnd;
    int32_t at = int32_t(cur - begin);
    if (skipWhite) {
      const int32_t p = velmora::xmlSkipWhileClass<velmora::kXMLSpaceUnit>(begin, at, length);
      // Whitespace is dropped only when markup or the end follows it. In "  a<b>" the run stops at
      // 'a', so at stays and the text token keeps its leading spaces.
      if (p >= length || begin[p] == '<') at = p;
      cur = begin + at;
      // Up to version 5 trailing whitespace goes on to the text branch and gives one empty text
      // token; the call after that gives kXMLEnd.
      if (version > 5 && at >= length) return kXMLEnd;
    }
    if (at >= length || begin[at] != '<') {
      const int32_t end = velmora::xmlFindUnit(begin, at, length, Char('<'));
      cur = begin + end;
      return sink.text(begin + at, begin + end);
    }
    if (velmora::xmlMatchesAt<true>(begin, at, length, "<?xml")) {
      const int32_t close = velmora::xmlFindPattern(begin, at + 5, length, "?>");
      // The unterminated forms return before cur moves past the markup, so another call would meet
      // it again and give the same code. A caller that loops until kXMLEnd has to stop on these
      // codes.
      if (close < 0) return kXMLUnterminatedDeclaration;
      cur = begin + close + 2;
      return sink.span(kXMLDeclaration, begin + at, cur);
    }
    if (velmora::xmlMatchesAt<true>(begin, at, length, "<!doctype")) {
      const int32_t close = velmora::xmlDocTypeEnd(begin, at + 9, length);
      if (close < 0) return kXMLUnterminatedDocType;
      cur = begin + close + 1;
      return sink.span(kXMLDocType, begin + at, cur);
    }
    if (velmora::xmlMatchesAt<true>(begin, at, length, "<![cdata[")) {
      const int32_t close = velmora::xmlFindPattern(begin, at + 9, length, "]]>");
      if (close < 0) return kXMLUnterminatedCData;
      cur = begin + close + 3;
      // The span leaves out the nine opening and three closing characters, and it goes through
      // span, not text, so "&lt;" inside the section stays as written.
      return sink.span(kXMLCData, begin + at + 9, begin + close);
    }
    if (velmora::xmlMatchesAt(begin, at + 1, length, "!--")) {
      // The search starts behind the opening dashes, so they cannot serve as the closing ones:
      // "<!-->" is still open.
      const int32_t close = velmora::xmlFindPattern(begin, at + 4, length, "-->");
      if (close < 0) return kXMLUnterminatedComment;
      cur = begin + close + 3;
      continue;
    }
    TagSpans<Char, Sink> spans{begin, sink};
    int32_t position = at + 1;
    const int32_t result = velmora::xmlScanTag(begin, length, position, version <= 6, spans);
    // Set whatever the result, so after a malformed tag the next call goes on from where the walk
    // stopped.
    cur = begin + position;
    return result;
  }
}

// A character reference's name (after '#', up to ';'): decimal, or after a
// lower-case 'x' hexadecimal. False when no number is read.
template <typename Char>
bool readCharacterReference(const Char* name, const Char* end, int32_t* value) {
  // Copy to a short 8-bit text: the readers stop at the first non-digit.
  char digits[24];
  size_t n = static_cast<size_t>(end - name);
  // Longer references are cut to 23 characters, which leaves one for the terminator.
  if (n >= sizeof digits) n = sizeof digits - 1;
  // A unit from 0x80 up becomes '?' before the narrowing, since U+0131 cut to 8 bits would be 0x31
  // and pass for the digit '1'.
  for (size_t i = 0; i < n; ++i) digits[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  digits[n] = 0;
  if (player::parseIntRadix(digits, value, 10, false)) return true;
  // For "&#x41;" the digits are "x41": the 'x' is stepped over and "41" read in base 16 gives 65.
  // The test of n refuses a lone "x".
  return n > 1 && digits[0] == 'x' && player::parseIntRadix(digits + 1, value, 16, false);
}

// The one or two code-page bytes of a reference's value, NUL-terminated.
void referenceBytes(int32_t value, char bytes[3]) {
  int n = 0;
  // 0x82A0 gives the bytes 0x82 and 0xA0, high byte first, and 0x41 gives one byte. Bits above the
  // low 16 are dropped.
  if (value > 255) bytes[n++] = static_cast<char>((value >> 8) & 0xFF);
  bytes[n++] = static_cast<char>(value & 0xFF);
  bytes[n] = 0;
}

char* copySpan(const char* b, const char* e) { return player::copyTextN(b, static_cast<size_t>(e - b)); }

// Replaces the text by its conversion when the tokenizer converts; false
// when the conversion gives nothing.
bool convertInPlace(char*& text, const XMLTokenizer& tokenizer) {
  // init leaves the encoding at 0 from version 6 on, so a conversion takes place only when another
  // encoding has been set on the tokenizer after init.
  if (tokenizer.m_version <= 5 || tokenizer.m_sourceEncoding == 0) return true;
  char* converted = convertTextToUtf8(text, tokenizer.m_sourceEncoding, 0, 0);
  // The old text is freed whether or not the conversion worked, so it must be a systemNew block
  // and never a token's inline buffer. After a failure the caller holds null.
  gc::systemDelete(text);
  text = converted;
  return converted != nullptr;
}

struct Sink8 {
  XMLTokenizer& tokenizer;
  XMLToken& token;
  XMLEntityTable entities;

  void reset() { token.reset(); }
  void setEmpty() { token.empty = true; }

  // Stores the token text (inline when short), then condenses, decodes and converts.
  int store(int kind, const char* b, const char* e, bool decode) {
    size_t n = static_cast<size_t>(e - b);
    // Strictly less, so that the terminator fits as well.
    if (n < sizeof token.inlineText) {
      std::memcpy(token.inlineText, b, n);
      token.inlineText[n] = 0;
      token.text = token.inlineText;
    } else {
      token.text = copySpan(b, e);
      if (!token.text) return kXMLOutOfMemory;
    }
    token.kind = kind;
    if (!decode) return kXMLOk;
    // Condensing comes before decoding so that only whitespace written literally is merged:
    // "&#32;&#32;" still gives two spaces.
    if (kind == kXMLText && tokenizer.m_condenseWhite) condense(token.text);
    tokenizer.decodeEntities(token.text, entities);
    return convertToken();
  }

  int convertToken() {
    if (tokenizer.m_version <= 5 || tokenizer.m_sourceEncoding == 0) return kXMLOk;
    // convertInPlace frees what it is given, so inline text is first moved to a heap block.
    char* text = token.text == token.inlineText ? player::copyText(token.inlineText) : token.text;
    // Ownership passes to the local pointer; if the conversion fails, the next reset finds null
    // here instead of a freed block.
    token.text = nullptr;
    if (!convertInPlace(text, tokenizer)) return kXMLOutOfMemory;
    token.text = text;
    return kXMLOk;
  }

  // Works in place, as the write position never passes the read position: "a \n\tb" becomes "a b".
  // Runs at either end shrink to one space and are not removed.
  static void condense(char* text) {
    char* w = text;
    for (char* r = text; *r;) {
      if (isWhite(*r)) {
        while (isWhite(*r)) ++r;
        *w++ = ' ';
      } else {
        *w++ = *r++;
      }
    }
    *w = 0;
  }

  int text(const char* b, const char* e) { return store(kXMLText, b, e, true); }
  int span(int kind, const char* b, const char* e) { return store(kind, b, e, false); }
  int tagName(const char* b, const char* e) { return store(kXMLTag, b, e, true); }

  int attribute(const char* nb, const char* ne, const char* vb, const char* ve) {
    char* name = copySpan(nb, ne);
    char* value = copySpan(vb, ve);
    tokenizer.decodeEntities(name, entities);
    tokenizer.decodeEntities(value, entities);
    bool converted = convertInPlace(name, tokenizer);
    // The call stands before the && so that the value is processed even when the name failed. Each
    // pointer then holds a live block or null, and both can go to systemDelete.
    converted = convertInPlace(value, tokenizer) && converted;
    if (!converted) {
      gc::systemDelete(name);
      gc::systemDelete(value);
      return kXMLOutOfMemory;
    }
    auto* attribute = static_cast<XMLTokenAttribute*>(gc::systemNew(sizeof(XMLTokenAttribute)));
    *attribute = {token.attributes, name, value};
    // New attributes go to the front of the list, so it runs backwards from the order of the scan,
    // and of two attributes with the same name getAttribute finds the later one.
    token.attributes = attribute;
    return kXMLOk;
  }
};

char16_t* copySpan16(const char16_t* b, const char16_t* e) {
  size_t n = static_cast<size_t>(e - b);
  auto* copy = static_cast<char16_t*>(gc::systemNew((n + 1) * sizeof(char16_t)));
  std::memcpy(copy, b, n * sizeof(char16_t));
  copy[n] = 0;
  return copy;
}

bool containsAmpersand(const char16_t* text) {
  for (; *text; ++text)
    if (*text == '&') return true;
  return false;
}

struct Sink16 {
  const XMLTokenizer16& tokenizer;
  XMLToken16& token;

  void reset() { token.reset(); }
  void setEmpty() { token.empty = 1; }

  void setRange(int kind, const char16_t* b, const char16_t* e) {
    token.kind = kind;
    // The token holds no text of its own, only a range counted from the start of the tokenizer's
    // text, so it is of use only while that text lives.
    token.start = static_cast<int32_t>(b - tokenizer.m_begin);
    token.length = static_cast<int32_t>(e - b);
  }

  int text(const char16_t* b, const char16_t* e) {
    setRange(kXMLText, b, e);
    // The range still holds the raw references. This flag tells the caller that a copy of it needs
    // decodeEntities.
    token.hasEntity = velmora::xmlFindUnit(b, 0, int32_t(e - b), u'&') < int32_t(e - b);
    return kXMLOk;
  }
  int span(int kind, const char16_t* b, const char16_t* e) {
    setRange(kind, b, e);
    return kXMLOk;
  }
  int tagName(const char16_t* b, const char16_t* e) {
    setRange(kXMLTag, b, e);
    // The slash remains part of the range: "</a>" gives "/a" with length 2.
    token.isEndTag = *b == '/';
    return kXMLOk;
  }
  int attribute(const char16_t* nb, const char16_t* ne, const char16_t* vb, const char16_t* ve) {
    char16_t* name = copySpan16(nb, ne);
    char16_t* value = copySpan16(vb, ve);
    // Decoding rewrites the text in place, which is possible here because name and value are
    // copies and not the source text.
    if (containsAmpersand(name)) tokenizer.decodeEntities(name);
    if (containsAmpersand(value)) tokenizer.decodeEntities(value);
    auto* attribute = static_cast<XMLTokenAttribute16*>(gc::systemNew(sizeof(XMLTokenAttribute16)));
    *attribute = {token.attributes, name, value};
    token.attributes = attribute;
    return kXMLOk;
  }
};

// The 8-bit table's replacement byte for a name, ignoring ASCII case; -1 when absent.
int lookupEntity(XMLEntityTable table, const char* name, size_t n) {
  if (!table) return -1;
  for (const char* entry = table; *entry;) {
    const char* entryName = entry + 1;
    size_t entryLength = std::strlen(entryName);
    // The lengths are compared first because strnicmp8 over n bytes alone would accept "am" for
    // "amp". The unsigned cast keeps a byte like 0xA0 at 160, apart from the -1 for an absent
    // name.
    if (entryLength == n && player::strnicmp8(entryName, name, n) == 0) return static_cast<uint8_t>(*entry);
    entry = entryName + entryLength + 1;
  }
  return -1;
}

}  // namespace

void XMLToken::reset() {
  // Short text lies inside the token itself and must not be freed. Since each nextToken call
  // resets the token first, text and attribute values last only until the next call.
  if (text && text != inlineText) gc::systemDelete(text);
  text = nullptr;
  while (attributes) {
    XMLTokenAttribute* next = attributes->next;
    gc::systemDelete(attributes->name);
    gc::systemDelete(attributes->value);
    gc::systemDelete(attributes);
    attributes = next;
  }
  kind = 0;
  empty = false;
}

const char* XMLToken::getAttribute(const char* name) const {
  for (const XMLTokenAttribute* a = attributes; a; a = a->next)
    if (player::equalsIgnoreCase(a->name, name)) return a->value;
  return nullptr;
}

bool XMLToken::getAttributeInt(const char* name, int32_t* out) const {
  const char* value = getAttribute(name);
  // When the attribute is absent, out is left untouched.
  return value && player::parseIntRadix(value, out, 10, false);
}

bool XMLToken::getAttributeNumber(const char* name, double* out) const {
  const char* value = getAttribute(name);
  return value && player::parseDecimalNumber(value, out, false);
}

XMLTokenizer::~XMLTokenizer() { gc::systemDelete(m_ownedCopy); }

void XMLTokenizer::init(const char* text, int version, bool useCodepage, bool copyText, bool skipWhite) {
  // The earlier copy is freed before the new text is read, so text must not point into it. Without
  // copyText the tokenizer keeps the caller's pointer, and that text must outlive its use.
  gc::systemDelete(m_ownedCopy);
  m_ownedCopy = nullptr;
  if (copyText && text) text = m_ownedCopy = player::copyText(text);
  m_begin = m_cur = text;
  m_length = text ? int32_t(std::strlen(text)) : 0;
  m_skipWhite = skipWhite;
  m_version = version;
  m_sourceEncoding = version < 6 ? kEncodingSystemCodePage : 0;
  m_useCodepage = version >= 6 && useCodepage;
}

int XMLTokenizer::nextToken(XMLToken& token, XMLEntityTable entities) {
  Sink8 sink{*this, token, entities};
  return scanToken(m_begin, m_length, m_cur, m_skipWhite, m_version, sink);
}

// Decodes in place, which works because no replacement is longer than its reference, so w never
// passes r. References that cannot be resolved stay as they are.
void XMLTokenizer::decodeEntities(char* buffer, XMLEntityTable entities) const {
  if (!buffer) return;
  char* w = buffer;
  for (char* r = buffer; *r;) {
    // The semicolon may belong to a later reference. In "a & b &lt;" the first '&' gets the name "
    // b &lt", which no entry matches, so only the '&' is copied and the scan goes on to reach
    // "&lt;".
    char* semicolon = *r == '&' ? std::strchr(r, ';') : nullptr;
    if (!semicolon) {
      *w++ = *r++;
      continue;
    }
    const char* name = r + 1;
    size_t n = static_cast<size_t>(semicolon - name);
    // Room for the replacement: the whole reference, '&' through ';'.
    size_t room = n + 2;
    int32_t value = 0;
    if (n > 0 && name[0] == '#') {
      if (!readCharacterReference(name + 1, semicolon, &value)) {
        *w++ = *r++;
        continue;
      }
      char bytes[3];
      // The version decides what "&#233;" becomes: before 6 the raw byte 0xE9; from 6 on UTF-8,
      // with the value read as system code-page bytes when m_useCodepage is set and as a UTF-16
      // unit otherwise.
      referenceBytes(value, bytes);
      if (m_version < 6) {
        // A zero byte would end the text: it writes nothing.
        for (const char* b = bytes; *b; ++b) *w++ = *b;
      } else if (m_useCodepage) {
        char* converted = bytes[0] ? convertTextToUtf8(bytes, kEncodingSystemCodePage, 1, 0) : nullptr;
        if (converted) {
          size_t length = std::strlen(converted);
          // The converter decides the length, so the copy is held to the size of the reference to
          // keep w from overtaking r.
          std::memcpy(w, converted, length < room ? length : room);
          w += length < room ? length : room;
          gc::systemDelete(converted);
        }
      } else if (char16_t unit = static_cast<char16_t>(value & 0xFFFF)) {
        // The value is cut to 16 bits and has no partner unit, so it takes at most 3 bytes, while
        // the shortest reference, such as "&#9;", already has 4.
        w += encodeUtf8Char(unit, 0, w, w + room);
      }
      r = semicolon + 1;
      continue;
    }
    int replacement = lookupEntity(entities, name, n);
    if (replacement < 0) {
      *w++ = *r++;
      continue;
    }
    *w++ = static_cast<char>(replacement);
    r = semicolon + 1;
  }
  *w = 0;
}

void XMLToken16::reset() {
  // Only the attributes are owned; start and length merely describe the source text.
  while (attributes) {
    XMLTokenAttribute16* next = attributes->next;
    gc::systemDelete(attributes->name);
    gc::systemDelete(attributes->value);
    gc::systemDelete(attributes);
    attributes = next;
  }
  kind = 0;
  empty = 0;
  start = 0;
  length = 0;
}

void XMLTokenizer16::init(const char16_t* text, int64_t length, int version, bool useCodepage,
                          bool skipWhite) {
  m_begin = m_cur = text;
  // The text's end is found by the first token: a tokenizer made only to
  // decode entities never needs it.
  m_length = -1;
  // A length that is not positive or does not fit 32 bits counts as unknown, and nextToken then
  // looks for the terminator without a bound.
  m_lengthHint = length > 0 && length <= INT32_MAX ? int32_t(length) : 0;
  m_skipWhite = skipWhite;
  m_version = version;
  m_sourceEncoding = version < 6 ? kEncodingSystemCodePage : 0;
  m_useCodepage = version >= 6 && useCodepage;
}

int XMLTokenizer16::nextToken(XMLToken16& token) {
  // Runs once after each init. A null text gets length 0 and so ends at once; a hint bounds the
  // search, so a hint of 10 with a 0 at position 4 gives 4.
  if (m_length < 0) {
    if (!m_begin) m_length = 0;
    else if (m_lengthHint > 0) m_length = velmora::xmlFindUnit(m_begin, 0, m_lengthHint, u'\0');
    else m_length = int32_t(std::char_traits<char16_t>::length(m_begin));
  }
  Sink16 sink{*this, token};
  return scanToken(m_begin, m_length, m_cur, m_skipWhite, m_version, sink);
}

void XMLTokenizer16::decodeEntities(char16_t* buffer) const {
  if (!buffer) return;
  char16_t* w = buffer;
  for (char16_t* r = buffer; *r;) {
    char16_t* semicolon = nullptr;
    if (*r == '&')
      for (char16_t* p = r + 1; *p && !semicolon; ++p)
        if (*p == ';') semicolon = p;
    if (!semicolon) {
      *w++ = *r++;
      continue;
    }
    const char16_t* name = r + 1;
    size_t n = static_cast<size_t>(semicolon - name);
    size_t room = n + 2;
    if (n > 0 && name[0] == '#') {
      int32_t value = 0;
      if (!readCharacterReference(name + 1, semicolon, &value)) {
        *w++ = *r++;
        continue;
      }
      // Without a code page the value is the unit itself: "&#8364;" gives U+20AC. A value whose
      // low 16 bits are 0 writes nothing, as it would end the text.
      if (m_version < 6 || !m_useCodepage) {
        if (char16_t unit = static_cast<char16_t>(value & 0xFFFF)) *w++ = unit;
      } else {
        char bytes[3];
        referenceBytes(value, bytes);
        // There is no direct way from code page to 16-bit units among the converters, so the bytes
        // go through UTF-8, and both blocks are freed below.
        char* utf8 = bytes[0] ? convertTextToUtf8(bytes, kEncodingSystemCodePage, 1, 0) : nullptr;
        char16_t* units = utf8 ? utf8ToUtf16Copy(utf8) : nullptr;
        for (size_t i = 0; units && units[i] && i < room; ++i) *w++ = units[i];
        gc::systemDelete(units);
        gc::systemDelete(utf8);
      }
      r = semicolon + 1;
      continue;
    }
    // Names come from the E4X scanner's lookup here, not from a table handed in by the caller as
    // in the 8-bit form; a negative result leaves the '&' as text.
    const int32_t unit = velmora::xmlEntityUnit(name, static_cast<int32_t>(n));
    if (unit < 0) {
      *w++ = *r++;
      continue;
    }
    *w++ = static_cast<char16_t>(unit);
    r = semicolon + 1;
  }
  *w = 0;
}

}  // namespace classic
