// Tokenizer of declaration files: identifiers, numbers, strings, punctuation,
// comments (with the "// #N" number assertions recorded by line).
#include "Lexer.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace abcdecl {

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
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
size_t firstBadUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    int extra;
    uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    }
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
    if (i + extra >= s.size()) return i;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = s[i + k];
      if ((c & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += extra + 1;
  }
  return std::string::npos;
}

class Scanner {
 public:
  Scanner(const std::string& text, LexedFile& out, int firstLine) : s_(text), out_(out), line_(firstLine) {}

  void run() {
    while (true) {
      skipSpaceAndComments();
      if (i_ >= s_.size()) break;
      char c = s_[i_];
      if (isIdentStart(c)) ident();
      else if (std::isdigit((unsigned char)c) ||
               (c == '.' && i_ + 1 < s_.size() && std::isdigit((unsigned char)s_[i_ + 1])))
        number();
      else if (c == '"' || c == '\'') string(c);
      else punct();
    }
    out_.tokens.push_back({Tok::End, "", line_});
  }

 private:
  static bool isIdentStart(char c) { return std::isalpha((unsigned char)c) || c == '_' || c == '$'; }
  static bool isIdentPart(char c) { return isIdentStart(c) || std::isdigit((unsigned char)c); }
  SourcePos here() const { return {out_.path, line_}; }

  void skipSpaceAndComments() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r') ++i_;
      else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') lineComment();
      else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') blockComment();
      else if ((unsigned char)c >= 0x80)
        fail(here(), "unexpected non-ASCII character outside a string literal");
      else break;
    }
  }

  void lineComment() {
    size_t end = s_.find('\n', i_);
    if (end == std::string::npos) end = s_.size();
    std::string body = s_.substr(i_ + 2, end - i_ - 2);
    i_ = end;
    size_t p = body.find_first_not_of(" \t");
    if (p == std::string::npos || body[p] != '#') return;
    ++p;
    size_t q = p;
    while (q < body.size() && std::isdigit((unsigned char)body[q])) ++q;
    if (q == p) return;  // "#" without digits is an ordinary comment
    if (out_.assertions.count(line_)) fail(here(), "two number assertions on one line");
    out_.assertions[line_] = uint32_t(std::stoul(body.substr(p, q - p)));
  }

  void blockComment() {
    size_t end = s_.find("*/", i_ + 2);
    if (end == std::string::npos) fail(here(), "unterminated comment");
    for (size_t k = i_; k < end; ++k)
      if (s_[k] == '\n') ++line_;
    i_ = end + 2;
  }

  void ident() {
    size_t b = i_;
    while (i_ < s_.size() && isIdentPart(s_[i_])) ++i_;
    out_.tokens.push_back({Tok::Ident, s_.substr(b, i_ - b), line_});
  }

  void number() {
    size_t b = i_;
    if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
      i_ += 2;
      while (i_ < s_.size() && std::isxdigit((unsigned char)s_[i_])) ++i_;
    } else {
      while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
      if (i_ < s_.size() && s_[i_] == '.' && !(i_ + 1 < s_.size() && s_[i_ + 1] == '<')) {
        ++i_;
        while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
      }
      if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
        ++i_;
        if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
        if (i_ >= s_.size() || !std::isdigit((unsigned char)s_[i_])) fail(here(), "malformed number");
        while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
      }
    }
    if (i_ < s_.size() && isIdentPart(s_[i_])) fail(here(), "malformed number");
    out_.tokens.push_back({Tok::Number, s_.substr(b, i_ - b), line_});
  }

  uint32_t hexDigits(int count) {
    uint32_t v = 0;
    for (int k = 0; k < count; ++k) {
      if (i_ >= s_.size() || !std::isxdigit((unsigned char)s_[i_]))
        fail(here(), "malformed escape in string literal");
      char h = s_[i_++];
      v = v * 16 + uint32_t(std::isdigit((unsigned char)h) ? h - '0' : (std::tolower(h) - 'a' + 10));
    }
    return v;
  }

  void string(char quote) {
    int startLine = line_;
    ++i_;
    std::string text;
    while (true) {
      if (i_ >= s_.size() || s_[i_] == '\n') fail({out_.path, startLine}, "unterminated string literal");
      char c = s_[i_++];
      if (c == quote) break;
      if (c != '\\') {
        text += c;
        continue;
      }
      if (i_ >= s_.size()) fail(here(), "unterminated string literal");
      char e = s_[i_++];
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
          appendUtf8(text, hexDigits(2));
          break;
        case 'u': {
          uint32_t u = hexDigits(4);
          // A surrogate pair written as two escapes is one code point.
          if (u >= 0xD800 && u <= 0xDBFF && i_ + 5 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
            size_t save = i_;
            i_ += 2;
            uint32_t lo = hexDigits(4);
            if (lo >= 0xDC00 && lo <= 0xDFFF) u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            else i_ = save;
          }
          appendUtf8(text, u);
          break;
        }
        default:
          fail(here(), std::string("unknown escape '\\") + e + "' in string literal");
      }
    }
    out_.tokens.push_back({Tok::String, text, startLine});
  }

  void punct() {
    static const char* const multi[] = {"...", "::", ".<"};
    for (const char* m : multi) {
      size_t n = std::char_traits<char>::length(m);
      if (s_.compare(i_, n, m) == 0) {
        out_.tokens.push_back({Tok::Punct, m, line_});
        i_ += n;
        return;
      }
    }
    char c = s_[i_];
    if (std::string("{}()[];,:.=*<>-@").find(c) == std::string::npos)
      fail(here(), std::string("unexpected character '") + c + "'");
    out_.tokens.push_back({Tok::Punct, std::string(1, c), line_});
    ++i_;
  }

  const std::string& s_;
  LexedFile& out_;
  size_t i_ = 0;
  int line_;
};

void checkUtf8(const std::string& text, const std::string& path, int firstLine) {
  size_t bad = firstBadUtf8(text);
  if (bad == std::string::npos) return;
  int line = firstLine;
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
  size_t dot = base.find_last_of('.');
  out.displayName = dot == std::string::npos ? base : base.substr(0, dot);
  checkUtf8(text, path, 1);
  Scanner(text, out, 1).run();
  return out;
}

LexedFile lexText(const std::string& text, const SourcePos& origin) {
  LexedFile out;
  out.path = origin.file;
  checkUtf8(text, origin.file, origin.line);
  Scanner(text, out, origin.line).run();
  return out;
}

}  // namespace abcdecl
