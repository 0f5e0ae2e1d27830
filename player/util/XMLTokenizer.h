// The classic layer's forgiving XML tokenizer in its two forms. XMLTokenizer
// reads NUL-terminated 8-bit text and hands out copied, entity-decoded (and
// when asked UTF-8-converted) tokens; XMLTokenizer16 reads NUL-terminated
// 16-bit text and hands out ranges into it. Both accept the same token
// shapes and give the same result codes; neither validates names, nesting or
// the XML declaration.
//
// Invariants: scanning never passes the text's terminating 0, so any input
// ends in a result code. Entity decoding works in place and never writes
// more than it reads. The 16-bit form keeps pointers into the caller's text,
// which must outlive its tokens.
#pragma once

#include <cstdint>

namespace classic {

// Token kinds (2 is never produced).
enum XMLTokenKind : int {
  kXMLTag = 1,
  kXMLText = 3,
  kXMLDeclaration = 4,
  kXMLDocType = 5,
  kXMLCData = 6,
};

// Results of nextToken.
enum XMLResult : int {
  kXMLOk = 0,
  kXMLEnd = -1,
  kXMLUnterminatedCData = -2,
  kXMLUnterminatedDeclaration = -3,
  kXMLUnterminatedDocType = -4,
  kXMLUnterminatedComment = -5,
  kXMLMalformedTag = -6,
  kXMLOutOfMemory = -7,
  kXMLMalformedAttribute = -8,
};

// Entries of one replacement byte, then the entity's name and a NUL; a zero
// byte in place of the next replacement byte ends the table.
using XMLEntityTable = const char*;
// amp, quot, apos, lt, gt and nbsp (0xA0).
extern const char kDefaultXMLEntities[];

struct XMLTokenAttribute {
  XMLTokenAttribute* next;
  char* name;
  char* value;
};

struct XMLToken {
  XMLToken() = default;
  ~XMLToken() { reset(); }
  XMLToken(const XMLToken&) = delete;
  XMLToken& operator=(const XMLToken&) = delete;

  // Frees a heap text and every attribute; kind 0, not empty.
  void reset();
  // The value of the first attribute in list order (the last one written in
  // the tag) whose name matches ignoring ASCII case, or null.
  const char* getAttribute(const char* name) const;
  bool getAttributeInt(const char* name, int32_t* out) const;
  bool getAttributeNumber(const char* name, double* out) const;

  char inlineText[32] = {};
  char* text = nullptr;
  int kind = 0;
  bool empty = false;
  XMLTokenAttribute* attributes = nullptr;
};

class XMLTokenizer {
 public:
  XMLTokenizer() = default;
  ~XMLTokenizer();
  XMLTokenizer(const XMLTokenizer&) = delete;
  XMLTokenizer& operator=(const XMLTokenizer&) = delete;

  void init(const char* text, int version, bool useCodepage, bool copyText, bool skipWhite);
  int nextToken(XMLToken& token, XMLEntityTable entities);
  // In place; the result is never longer than the input.
  void decodeEntities(char* buffer, XMLEntityTable entities) const;

  const char* m_begin = nullptr;
  const char* m_cur = nullptr;
  bool m_skipWhite = false;
  int m_version = 0;
  int m_sourceEncoding = 0;
  bool m_useCodepage = false;
  bool m_condenseWhite = false;

 private:
  char* m_ownedCopy = nullptr;
  int32_t m_length = 0;  // the units before the text's terminating 0
};

struct XMLTokenAttribute16 {
  XMLTokenAttribute16* next;
  char16_t* name;
  char16_t* value;
};

struct XMLToken16 {
  XMLToken16() = default;
  ~XMLToken16() { reset(); }
  XMLToken16(const XMLToken16&) = delete;
  XMLToken16& operator=(const XMLToken16&) = delete;

  // Frees the attributes; kind, empty, start and length 0.
  void reset();

  int kind = 0;
  uint16_t empty = 0;
  bool hasEntity = false;
  bool isEndTag = false;
  XMLTokenAttribute16* attributes = nullptr;
  int32_t start = 0;
  int32_t length = 0;
};

class XMLTokenizer16 {
 public:
  // The text ends at its first 0 unit. `length`, when not 0, is where a 0
  // unit stands (the text's length), so that one is searched for within it;
  // 0 says nothing.
  void init(const char16_t* text, int64_t length, int version, bool useCodepage, bool skipWhite);
  int nextToken(XMLToken16& token);
  void decodeEntities(char16_t* buffer) const;

  const char16_t* m_begin = nullptr;
  const char16_t* m_cur = nullptr;
  bool m_skipWhite = false;
  int m_version = 0;
  int m_sourceEncoding = 0;
  bool m_useCodepage = false;
  bool m_condenseWhite = false;

 private:
  int32_t m_length = 0;      // the units before the text's terminating 0; -1 until the first token
  int32_t m_lengthHint = 0;  // init's length, 0 when not given
};

}  // namespace classic
