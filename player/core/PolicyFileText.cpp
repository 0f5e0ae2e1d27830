// Reading a policy file's text: a strict lexical gate over the raw bytes,
// then the element walk over the classic 8-bit tokenizer.
//
// The tokenizer forgives what XML does not (bare '&', repeated attributes,
// names of any bytes, controls, bad UTF-8), so the gate first refuses every
// text that is not well-formed at the level of characters, references,
// comments, markup declarations and tag syntax; the walk then checks the
// nesting. Policy texts are hostile: both passes are loops over the bytes
// with counters, never recursion, and a file that fails either is invalid
// as a whole.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "player/util/XMLTokenizer.h"
#include "player/core/PolicyFile.h"

namespace player {

namespace {

// Decides whether a policy text is acceptable and collects its grants. parse runs LexicalGate over
// the text behind any byte-order mark, then tokenizes the whole text again and calls
// applySiteControl and addGrant as elements arrive, clearing the grants if the walk ends invalid.
// The gate must come first, because the walk relies on it for everything the tokenizer lets pass.
// prefixVerdict skips the gate, since a partly received text could not pass it, and judges by the
// first tag alone. Both set up the tokenizer with the same version and flags, so they see the same
// tokens.
constexpr int kTokenizerVersion = 6;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML's name characters, with every byte of a multi-byte UTF-8 sequence
// counted as one (the sequences themselves are checked separately).
bool isNameStart(unsigned char c) {
  // Setting bit 0x20 folds upper case onto lower, so one range test covers both: 'A' (0x41)
  // becomes 'a' (0x61), while '@' becomes 0x60 and stays outside.
  return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isXmlChar(uint32_t c) {
  // The gaps leave out the other control characters, the surrogates D800 to DFFF, and FFFE and
  // FFFF. Zero is refused too, which lets peek() use 0 for the end of the text.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Every byte sequence is well-formed UTF-8 of XML characters.
bool validCharacters(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    uint32_t c = lead;
    size_t extra = 0;
    // The lead byte gives the sequence length and the top bits of the character. C0, C1 and F5
    // upwards fall through to the refusal, as does a continuation byte in lead position.
    if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2, c = lead & 0x0F;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      extra = 1, c = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its bytes are read: a three-byte
    // lead at index 0 needs a size of at least 3.
    if (extra && i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms are refused by their value: E0 80 AF decodes to 0x2F, below the 0x800 where
    // three-byte sequences start. Two-byte ones need no test, as leads C0 and C1 are already out.
    // F4 90 80 80 gives 0x110000, which isXmlChar refuses.
    if ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || !isXmlChar(c)) return false;
    i += extra + 1;
  }
  return true;
}

// A single forward scan, used once per object: run() picks a scanner by the bytes at m_pos, and
// each scanner either moves m_pos past its construct or returns false, which ends the run.
class LexicalGate {
 public:
  explicit LexicalGate(std::string_view text) : m_text(text) {}

  bool run() {
    if (!validCharacters(m_text)) return false;
    // Stays true only until one construct has been consumed, so even a blank or a comment in front
    // makes an XML declaration invalid.
    bool first = true;
    bool doctypeSeen = false;
    while (m_pos < m_text.size()) {
      if (m_text[m_pos] != '<') {
        if (!textRun()) return false;
        first = false;
        continue;
      }
      const std::string_view rest = m_text.substr(m_pos);
      bool ok;
      if (rest.starts_with("<!--")) {
        ok = comment();
      } else if (rest.starts_with("<![CDATA[")) {
        ok = cdata();
      } else if (rest.starts_with("<!DOCTYPE")) {
        // At most one document type is accepted, and only before the root element starts.
        ok = !doctypeSeen && !m_elementSeen && doctype();
        doctypeSeen = true;
      } else if (rest.starts_with("<?")) {
        ok = processingInstruction(first);
      } else {
        // Any other '<' lands here, including unknown "<!" forms, which fail because '!' cannot
        // start a name.
        ok = tag();
      }
      if (!ok) return false;
      first = false;
    }
    // Reached only with the root element closed if the text is to pass; an empty text or one
    // holding just comments fails here.
    return m_rootClosed;
  }

 private:
  bool at(std::string_view s) const { return m_text.substr(m_pos).starts_with(s); }
  // The 0 returned at the end is neither a blank nor a name character, so the skipping loops stop
  // there without a bounds check of their own.
  char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : 0; }
  void skipBlanks() {
    while (isBlank(peek())) ++m_pos;
  }
  bool name() {
    if (!isNameStart(static_cast<unsigned char>(peek()))) return false;
    while (isNameChar(static_cast<unsigned char>(peek()))) ++m_pos;
    return true;
  }

  // '&' at m_pos: a predefined entity or a character reference of an XML
  // character.
  bool reference() {
    ++m_pos;
    if (peek() == '#') {
      ++m_pos;
      // Only a lower-case 'x' marks hexadecimal; "&#X41;" finds no digit and is refused.
      const bool hex = peek() == 'x';
      if (hex) ++m_pos;
      uint32_t value = 0;
      size_t digits = 0;
      for (;; ++m_pos, ++digits) {
        const char c = peek();
        int d;
        if (c >= '0' && c <= '9') {
          d = c - '0';
        } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
          d = (c | 0x20) - 'a' + 10;
        } else {
          break;
        }
        // Once the value passes 0x10FFFF it is frozen, so a long run of digits cannot wrap around
        // to a valid character. The largest step, 0x10FFFF * 16 + 15, still fits 32 bits, and
        // isXmlChar then refuses the frozen value.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + uint32_t(d);
      }
      if (digits == 0 || peek() != ';' || !isXmlChar(value)) return false;
      ++m_pos;
      return true;
    }
    // Each name includes its semicolon, so "&amp" without one is refused. A document type cannot
    // declare further entities, because doctype() takes no internal subset.
    for (std::string_view entity : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
      if (at(entity)) {
        m_pos += entity.size();
        return true;
      }
    }
    return false;
  }

  bool textRun() {
    while (m_pos < m_text.size() && m_text[m_pos] != '<') {
      // The end mark of a CDATA section may not stand in plain text, so it is looked for at each
      // position.
      if (at("]]>")) return false;
      if (m_text[m_pos] == '&') {
        if (!reference()) return false;
      } else {
        // Before the root element and after it, a literal character must be a blank.
        if (!m_elementSeen || m_rootClosed) {
          if (!isBlank(m_text[m_pos])) return false;
        }
        ++m_pos;
      }
    }
    return true;
  }

  bool comment() {
    m_pos += 4;
    // The first "--" after the opening must belong to the closing "-->", so "<!-- a -- b -->" is
    // refused, and so is a comment ending in "--->".
    const size_t end = m_text.find("--", m_pos);
    if (end == std::string_view::npos || m_text.substr(end).size() < 3 || m_text[end + 2] != '>')
      return false;
    m_pos = end + 3;
    return true;
  }

  bool cdata() {
    if (!m_elementSeen || m_rootClosed) return false;
    // The contents need no check of their own: markup and '&' are plain characters here, and
    // validCharacters has already covered the bytes.
    const size_t end = m_text.find("]]>", m_pos);
    if (end == std::string_view::npos) return false;
    m_pos = end + 3;
    return true;
  }

  // Moves past a quoted literal whose contents are left to the caller; the closing quote must be
  // the same character as the opening one.
  bool quoted() {
    const char quote = peek();
    if (quote != '"' && quote != '\'') return false;
    const size_t end = m_text.find(quote, m_pos + 1);
    if (end == std::string_view::npos) return false;
    m_pos = end + 1;
    return true;
  }

  // Only the external-identifier form: no internal subset.
  bool doctype() {
    m_pos += 9;
    if (!isBlank(peek())) return false;
    skipBlanks();
    if (!name()) return false;
    skipBlanks();
    if (at("SYSTEM")) {
      m_pos += 6;
      skipBlanks();
      if (!quoted()) return false;
    } else if (at("PUBLIC")) {
      m_pos += 6;
      skipBlanks();
      const size_t start = m_pos;
      if (!quoted()) return false;
      // m_pos is already behind the closing quote, so the bound i + 1 < m_pos stops just before
      // that quote.
      for (size_t i = start + 1; i + 1 < m_pos; ++i) {
        const char c = m_text[i];
        // strchr would also match a zero byte, but validCharacters has refused those before any
        // scanner runs.
        const bool pubid = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr(" \r\n-'()+,./:=?;!*#@$_%", c) != nullptr;
        if (!pubid || c == m_text[start]) return false;
      }
      if (!isBlank(peek())) return false;
      skipBlanks();
      if (!quoted()) return false;
    }
    skipBlanks();
    if (peek() != '>') return false;
    ++m_pos;
    return true;
  }

  // The XML declaration only as the very first thing, in its strict form;
  // other processing instructions are refused (the walk has no place for
  // them).
  bool processingInstruction(bool first) {
    // The blank required after "<?xml" keeps out longer targets such as "<?xml-stylesheet".
    if (!first || !at("<?xml") || !isBlank(m_text.size() > m_pos + 5 ? m_text[m_pos + 5] : 0)) return false;
    m_pos += 5;
    const char* const names[] = {"version", "encoding", "standalone"};
    bool any = false;
    // The three names are tried in their fixed order. Only version is required; for a missing one
    // m_pos goes back before the blanks, so that the next name finds its separator. With version
    // and standalone alone, k = 1 rewinds and k = 2 matches.
    for (int k = 0; k < 3; ++k) {
      const size_t before = m_pos;
      skipBlanks();
      if (m_pos == before || !at(names[k])) {
        m_pos = before;
        if (k == 0) return false;
        continue;
      }
      m_pos += std::strlen(names[k]);
      skipBlanks();
      if (peek() != '=') return false;
      ++m_pos;
      skipBlanks();
      const size_t start = m_pos;
      if (!quoted()) return false;
      // Cuts off both quotes: for a literal "1.0" opening at 14, m_pos is 19 and the length is 19
      // - 14 - 2 = 3.
      const std::string_view value = m_text.substr(start + 1, m_pos - start - 2);
      if (k == 0 && value != "1.0") return false;
      if (k == 1) {
        if (value.empty() || !((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z')) return false;
        for (char c : value) {
          if (!(((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                c == '-'))
            return false;
        }
      }
      if (k == 2 && value != "yes" && value != "no") return false;
      any = true;
    }
    skipBlanks();
    if (!any || !at("?>")) return false;
    m_pos += 2;
    return true;
  }

  // Start, empty or end tag with distinct attribute names, each value
  // quoted and free of '<' and of bare '&'.
  bool tag() {
    ++m_pos;
    const bool end = peek() == '/';
    if (end) ++m_pos;
    const size_t nameStart = m_pos;
    if (!name()) return false;
    const std::string_view tagName = m_text.substr(nameStart, m_pos - nameStart);
    if (end) {
      skipBlanks();
      // An end tag must name the innermost open element, which enforces proper nesting without
      // recursion.
      if (peek() != '>' || m_open.empty() || m_open.back() != tagName) return false;
      ++m_pos;
      m_open.pop_back();
      if (m_open.empty()) m_rootClosed = true;
      return true;
    }
    // A second root element is refused, even an empty one.
    if (m_rootClosed) return false;
    std::vector<std::string_view> names;
    for (;;) {
      const size_t before = m_pos;
      skipBlanks();
      if (peek() == '>' || at("/>")) break;
      // Attributes need a blank between them and before the first: a="1"b="2" is refused.
      if (m_pos == before) return false;
      const size_t attributeStart = m_pos;
      if (!name()) return false;
      const std::string_view attribute = m_text.substr(attributeStart, m_pos - attributeStart);
      for (std::string_view seen : names) {
        if (seen == attribute) return false;
      }
      names.push_back(attribute);
      skipBlanks();
      if (peek() != '=') return false;
      ++m_pos;
      skipBlanks();
      const char quote = peek();
      if (quote != '"' && quote != '\'') return false;
      // A '>' is allowed inside a value. reference() moves m_pos itself, and the bounds test
      // matters because peek() returns 0 at the end, which never equals the quote.
      for (++m_pos; peek() != quote;) {
        if (m_pos >= m_text.size() || peek() == '<') return false;
        if (peek() == '&') {
          if (!reference()) return false;
        } else {
          ++m_pos;
        }
      }
      ++m_pos;
    }
    m_elementSeen = true;
    if (at("/>")) {
      m_pos += 2;
      if (m_open.empty()) m_rootClosed = true;
      return true;
    }
    ++m_pos;
    m_open.push_back(tagName);
    return true;
  }

  // The caller's bytes, not a copy. The names in m_open are views into them, so the text must
  // outlive the gate.
  std::string_view m_text;
  size_t m_pos = 0;
  std::vector<std::string_view> m_open;  // the names of the open elements
  bool m_elementSeen = false;
  bool m_rootClosed = false;
};

bool isByteOrderMarkText(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  // Each && stops at the first mismatch, so a text shorter than the mark is not read past its
  // terminating zero.
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    n = 3;
  } else if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)) {
    n = 2;
  } else {
    return false;
  }
  for (const char* p = text + n; *p; ++p) {
    if (!isBlank(*p)) return false;
  }
  return true;
}

// The number of leading bytes that form a byte-order mark.
size_t byteOrderMarkLength(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return 3;
  if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)) return 2;
  return 0;
}

// Element names of the walk: a token's name without the '/' of an end tag.
std::string_view tagName(const classic::XMLToken& token) {
  std::string_view name = token.text ? token.text : "";
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}
bool isEndTag(const classic::XMLToken& token) { return token.text && token.text[0] == '/'; }

}  // namespace

// Judges the start of a text that may still be arriving: 1 when the first tag opens
// cross-domain-policy, -1 when something else comes first, 0 while undecided. The text must not be
// null, as its first byte is read at once.
int32_t PolicyFile::prefixVerdict(const char* text) {
  const size_t mark = byteOrderMarkLength(text);
  classic::XMLTokenizer tokenizer;
  tokenizer.init(text, kTokenizerVersion, false, true, true);
  classic::XMLToken token;
  for (bool firstToken = true;; firstToken = false) {
    token.reset();
    // An error or the end: the answer may only be incomplete so far.
    if (tokenizer.nextToken(token, classic::kDefaultXMLEntities) != classic::kXMLOk) return 0;
    if (firstToken && token.kind == classic::kXMLText && mark && isByteOrderMarkText(token.text)) continue;
    if (token.kind == classic::kXMLDeclaration || token.kind == classic::kXMLDocType) continue;
    if (token.kind != classic::kXMLTag || isEndTag(token)) return -1;
    return tagName(token) == "cross-domain-policy" ? 1 : -1;
  }
}

// Replaces the grants of any earlier parse. Leaving the loop by break keeps valid false; only the
// tokenizer's end, with the root seen and closed, can set it.
bool PolicyFile::parse(const char* text) {
  m_access.clear();
  m_headerGrants.clear();
  if (!text) return false;
  const size_t mark = byteOrderMarkLength(text);
  if (!LexicalGate(std::string_view(text + mark)).run()) return false;

  classic::XMLTokenizer tokenizer;
  tokenizer.init(text, kTokenizerVersion, false, true, true);
  classic::XMLToken token;
  bool rootSeen = false, rootOpen = false, siteControlSeen = false;
  const char* openAllow = nullptr;  // the name of the open allow element
  bool firstToken = true;
  bool valid = false;
  for (;;) {
    token.reset();
    const int result = tokenizer.nextToken(token, classic::kDefaultXMLEntities);
    if (result == classic::kXMLEnd) {
      valid = rootSeen && !rootOpen && !openAllow;
      break;
    }
    if (result != classic::kXMLOk) break;
    // The gate was given the text behind the mark, but the tokenizer reads from the start and may
    // deliver the mark as a first text token, which must not count as content.
    const bool dropBom =
        firstToken && token.kind == classic::kXMLText && mark && isByteOrderMarkText(token.text);
    firstToken = false;
    if (dropBom) continue;
    if (!rootSeen) {
      if (token.kind == classic::kXMLDeclaration || token.kind == classic::kXMLDocType) continue;
      if (token.kind != classic::kXMLTag || isEndTag(token) || tagName(token) != "cross-domain-policy") break;
      rootSeen = true;
      // An empty root element is a valid policy without grants; any token after it then fails the
      // rootOpen test below.
      rootOpen = !token.empty;
      continue;
    }
    // Directly inside the root only tags are accepted, so a text token there makes the whole file
    // invalid.
    if (!rootOpen || token.kind != classic::kXMLTag) break;
    const std::string_view name = tagName(token);
    if (isEndTag(token)) {
      if (name == "cross-domain-policy") {
        rootOpen = false;
        continue;
      }
      if (!openAllow || name != openAllow) break;
      openAllow = nullptr;
      continue;
    }
    if (name == "cross-domain-policy") break;
    if (name == "site-control") {
      // site-control must be an empty element, appear once and stand outside an allow element;
      // anything else invalidates the file.
      if (!token.empty || openAllow || siteControlSeen) break;
      siteControlSeen = true;
      applySiteControl(token.getAttribute("permitted-cross-domain-policies"));
      continue;
    }
    const bool access = name == "allow-access-from";
    if (access || name == "allow-http-request-headers-from") {
      if (openAllow) break;
      const char* domain = token.getAttribute("domain");
      const bool added = access ? addGrant(kGrantAccess, domain, token.getAttribute("secure"), nullptr,
                                           token.getAttribute("to-ports"))
                                : addGrant(kGrantHeaders, domain, token.getAttribute("secure"),
                                           token.getAttribute("headers"), token.getAttribute("to-ports"));
      // A grant that is not added costs only a warning; the walk goes on and the other grants
      // stand.
      if (!added) {
        log(kPolicyLogWarning, IDS_CONSOLE_POLICY_FILE_BAD_ALLOW,
            {access ? "allow-access-from" : "allow-http-request-headers-from", domain ? domain : "",
             finalUrlText()});
      }
      if (!token.empty) openAllow = access ? "allow-access-from" : "allow-http-request-headers-from";
      continue;
    }
    if (token.empty) continue;
    // Any other element is passed over with all it holds; the names of the
    // open elements are the only state.
    std::vector<std::string> open{std::string(name)};
    // Allow elements nested in an unknown element grant nothing, since only their names are
    // tracked here. The names are copied because the token is reset on each turn.
    while (!open.empty()) {
      token.reset();
      if (tokenizer.nextToken(token, classic::kDefaultXMLEntities) != classic::kXMLOk) break;
      if (token.kind == classic::kXMLText || token.kind == classic::kXMLCData) continue;
      if (token.kind != classic::kXMLTag) break;
      if (!isEndTag(token)) {
        if (!token.empty) open.emplace_back(tagName(token));
        continue;
      }
      if (tagName(token) != open.back()) break;
      open.pop_back();
    }
    // Names still open mean the inner loop stopped early, on an error, the end of the text or a
    // mismatched end tag, so the file is invalid.
    if (!open.empty()) break;
  }
  if (!valid) {
    m_access.clear();
    m_headerGrants.clear();
  }
  return valid;
}

}  // namespace player
