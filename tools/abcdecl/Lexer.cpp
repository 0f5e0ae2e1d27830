// Tokenizer of declaration files: identifiers, numbers, strings, punctuation,
// comments (with the "// #N" number assertions recorded by line).
#include "Lexer.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

namespace abcdecl {

// Turns declaration text into a LexedFile in two passes: checkUtf8 walks the whole input first,
// then Scanner::run makes the tokens. lexFile and lexText are the two ways in and differ in where
// the text and its first line number come from. The scanner's helpers share one position and one
// line counter, and both only move forward except for a short rewind after a surrogate escape.
// Number assertions go into a map keyed by line, not into the token list. Bad characters and
// literals raise DeclError through fail.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

namespace {

// Well-formed UTF-8 as the standard defines it: no over-long forms, no
// encoded surrogates, nothing above U+10FFFF. Returns the offset of the first
// bad byte, or npos.
size_t firstBadUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    int extra;
    uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 are left out because they could only start over-long forms of ASCII, so
    // two-byte forms need no range check below.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
    } else return i;
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is reported at its lead byte.
    if (i + extra >= s.size()) return i;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = s[i + k];
      if ((c & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Some bad values show only once decoded: E0 80 80 gives 0, F4 90 80 80 gives 0x110000 and ED
    // A0 80 gives the surrogate 0xD800.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += extra + 1;
  }
  return std::string_view::npos;
}

// Works on a view, so the caller's buffer must outlive run(); tokens get their own copies of the
// characters. m_pos is the next unread byte and m_line the line it is on, which holds only while
// each consumed newline is counted.
class Scanner {
 public:
  Scanner(std::string_view text, LexedFile& out, int firstLine)
      : m_text(text), m_out(out), m_line(firstLine) {}

  void run() {
    while (true) {
      skipSpaceAndComments();
      if (m_pos >= m_text.size()) break;
      char c = m_text[m_pos];
      if (isIdentStart(c)) ident();
      else if (std::isdigit((unsigned char)c) ||
               (c == '.' && m_pos + 1 < m_text.size() && std::isdigit((unsigned char)m_text[m_pos + 1])))
        number();
      else if (c == '"' || c == '\'') string(c);
      else punct();
    }
    // The closing kEnd token lets the parser's loops stop at the end of input and still have a
    // line to report.
    m_out.tokens.push_back({Tok::kEnd, "", m_line});
  }

 private:
  static bool isIdentStart(char c) { return std::isalpha((unsigned char)c) || c == '_' || c == '$'; }
  static bool isIdentPart(char c) { return isIdentStart(c) || std::isdigit((unsigned char)c); }
  SourcePos here() const { return {m_out.path, m_line}; }

  void skipSpaceAndComments() {
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos];
      if (c == '\n') {
        ++m_line;
        ++m_pos;
      } else if (c == ' ' || c == '\t' || c == '\r') ++m_pos;
      else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') lineComment();
      else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') blockComment();
      else if ((unsigned char)c >= 0x80)
        fail(here(), "unexpected non-ASCII character outside a string literal");
      else break;
    }
  }

  void lineComment() {
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    std::string_view body = m_text.substr(m_pos + 2, end - m_pos - 2);
    // Stops on the newline, not after it, so that skipSpaceAndComments counts the line.
    m_pos = end;
    size_t p = body.find_first_not_of(" \t");
    if (p == std::string_view::npos || body[p] != '#') return;
    ++p;
    size_t q = p;
    while (q < body.size() && std::isdigit((unsigned char)body[q])) ++q;
    if (q == p) return;  // "#" without digits is an ordinary comment
    if (m_out.assertions.count(m_line)) fail(here(), "two number assertions on one line");
    // Text after the digits is ignored: "// #12 init" records 12 for this line.
    m_out.assertions[m_line] = uint32_t(std::stoul(std::string(body.substr(p, q - p))));
  }

  void blockComment() {
    size_t end = m_text.find("*/", m_pos + 2);
    if (end == std::string_view::npos) fail(here(), "unterminated comment");
    for (size_t k = m_pos; k < end; ++k)
      if (m_text[k] == '\n') ++m_line;
    m_pos = end + 2;
  }

  void ident() {
    size_t b = m_pos;
    while (m_pos < m_text.size() && isIdentPart(m_text[m_pos])) ++m_pos;
    m_out.tokens.push_back({Tok::kIdent, std::string(m_text.substr(b, m_pos - b)), m_line});
  }

  void number() {
    size_t b = m_pos;
    if (m_text[m_pos] == '0' && m_pos + 1 < m_text.size() &&
        (m_text[m_pos + 1] == 'x' || m_text[m_pos + 1] == 'X')) {
      m_pos += 2;
      while (m_pos < m_text.size() && std::isxdigit((unsigned char)m_text[m_pos])) ++m_pos;
    } else {
      while (m_pos < m_text.size() && std::isdigit((unsigned char)m_text[m_pos])) ++m_pos;
      // A dot followed by '<' is left for punct() to read as ".<"; otherwise it belongs to the
      // number, so "1.5" is one token. A literal such as ".5" gets here with no digits read yet.
      if (m_pos < m_text.size() && m_text[m_pos] == '.' &&
          !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '<')) {
        ++m_pos;
        while (m_pos < m_text.size() && std::isdigit((unsigned char)m_text[m_pos])) ++m_pos;
      }
      if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
        if (m_pos >= m_text.size() || !std::isdigit((unsigned char)m_text[m_pos]))
          fail(here(), "malformed number");
        while (m_pos < m_text.size() && std::isdigit((unsigned char)m_text[m_pos])) ++m_pos;
      }
    }
    // Refuses a number that runs straight into a name, such as "12px", instead of making two
    // tokens of it.
    if (m_pos < m_text.size() && isIdentPart(m_text[m_pos])) fail(here(), "malformed number");
    m_out.tokens.push_back({Tok::kNumber, std::string(m_text.substr(b, m_pos - b)), m_line});
  }

  uint32_t hexDigits(int count) {
    uint32_t v = 0;
    for (int k = 0; k < count; ++k) {
      if (m_pos >= m_text.size() || !std::isxdigit((unsigned char)m_text[m_pos]))
        fail(here(), "malformed escape in string literal");
      char h = m_text[m_pos++];
      v = v * 16 + uint32_t(std::isdigit((unsigned char)h) ? h - '0' : (std::tolower(h) - 'a' + 10));
    }
    return v;
  }

  // A raw newline inside the quotes is an error, so a literal stays on one line and m_line needs
  // no update here.
  void string(char quote) {
    int startLine = m_line;
    ++m_pos;
    std::string text;
    while (true) {
      if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
        fail({m_out.path, startLine}, "unterminated string literal");
      char c = m_text[m_pos++];
      if (c == quote) break;
      if (c != '\\') {
        text += c;
        continue;
      }
      if (m_pos >= m_text.size()) fail(here(), "unterminated string literal");
      char e = m_text[m_pos++];
      switch (e) {
        case 'n':
          text += '\n';
          break;
        case 't':
          text += '\t';
          break;
        case 'r':
          text += '\r';
          break;
        case 'b':
          text += '\b';
          break;
        case 'f':
          text += '\f';
          break;
        case 'v':
          text += '\v';
          break;
        case '0':
          text += '\0';
          break;
        case '\\':
        case '"':
        case '\'':
          text += e;
          break;
        case 'x':
          // The two digits name a code point, not a raw byte: \xE9 appends C3 A9, which keeps the
          // text in UTF-8.
          appendUtf8(text, hexDigits(2));
          break;
        case 'u': {
          uint32_t u = hexDigits(4);
          // A surrogate pair written as two escapes is one code point.
          if (u >= 0xD800 && u <= 0xDBFF && m_pos + 5 < m_text.size() && m_text[m_pos] == '\\' &&
              m_text[m_pos + 1] == 'u') {
            size_t save = m_pos;
            m_pos += 2;
            uint32_t lo = hexDigits(4);
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other
            // second escape is rewound to and decoded by itself on the next turn of the loop,
            // which leaves u a lone surrogate.
            if (lo >= 0xDC00 && lo <= 0xDFFF) u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            else m_pos = save;
          }
          appendUtf8(text, u);
          break;
        }
        default:
          fail(here(), std::string("unknown escape '\\") + e + "' in string literal");
      }
    }
    m_out.tokens.push_back({Tok::kString, text, startLine});
  }

  void punct() {
    // The longer forms are tried before single characters, or "Vector.<String>" would yield '.'
    // and '<' apart.
    static constexpr std::string_view kMulti[] = {"...", "::", ".<"};
    for (std::string_view m : kMulti) {
      if (m_text.substr(m_pos, m.size()) == m) {
        m_out.tokens.push_back({Tok::kPunct, std::string(m), m_line});
        m_pos += m.size();
        return;
      }
    }
    char c = m_text[m_pos];
    if (std::string_view("{}()[];,:.=*<>-@").find(c) == std::string_view::npos)
      fail(here(), std::string("unexpected character '") + c + "'");
    m_out.tokens.push_back({Tok::kPunct, std::string(1, c), m_line});
    ++m_pos;
  }

  std::string_view m_text;
  LexedFile& m_out;
  size_t m_pos = 0;
  int m_line;
};

void checkUtf8(std::string_view text, const std::string& path, int firstLine) {
  size_t bad = firstBadUtf8(text);
  if (bad == std::string_view::npos) return;
  int line = firstLine;
  // The scanner has not run yet, so the line is found by counting newlines up to the bad byte.
  for (size_t k = 0; k < bad; ++k)
    if (text[k] == '\n') ++line;
  fail({path, line}, "the file is not valid UTF-8");
}

}  // namespace

LexedFile lexFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail({path, 0}, "cannot read the file");
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  LexedFile out;
  out.path = path;
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last extension is cut: "lib/a.b.as" gives "a.b".
  size_t dot = base.find_last_of('.');
  out.displayName = dot == std::string::npos ? base : base.substr(0, dot);
  checkUtf8(text, path, 1);
  Scanner(text, out, 1).run();
  return out;
}

// Counting starts at the origin's line, so errors inside the text point to the place it was taken
// from. displayName stays empty.
LexedFile lexText(std::string_view text, const SourcePos& origin) {
  LexedFile out;
  out.path = origin.file;
  checkUtf8(text, origin.file, origin.line);
  Scanner(text, out, origin.line).run();
  return out;
}

}  // namespace abcdecl
