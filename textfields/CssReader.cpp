// The CSS, font-family and colour readers (see CssReader.h). A Cursor walks
// the text; every step asks it whether the text has ended before reading.
#include "textfields/CssReader.h"
#include "player/util/TextHelpers.h"

namespace text {

namespace {

bool isCssSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The value of a hexadecimal digit in either case; -1 for anything else.
int32_t hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Cursor {
  std::string_view text;
  size_t at = 0;

  bool atEnd() const { return at >= text.size(); }
  char peek() const { return text[at]; }
  void skipSpaces() {
    while (!atEnd() && isCssSpace(peek())) ++at;
  }
  // Blanks and comments; an unterminated comment runs to the end.
  void skipSpacesAndComments() {
    for (;;) {
      skipSpaces();
      if (text.substr(at, 2) != "/*") return;
      const size_t close = text.find("*/", at + 2);
      at = close == std::string_view::npos ? text.size() : close + 2;
    }
  }
  // Moves to the first character of stops (or the end); answers the run.
  std::string_view runUntil(std::string_view stops) {
    const size_t start = at;
    while (!atEnd() && stops.find(peek()) == std::string_view::npos) ++at;
    return text.substr(start, at - start);
  }
};

// The declaration key: "-x" becomes "X" (x a to z; any other character is
// kept as it is), a final "-" stays.
std::string declarationKey(std::string_view raw) {
  std::string key;
  key.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '-' && i + 1 < raw.size()) {
      key += player::asciiUpper(raw[++i]);
      continue;
    }
    key += raw[i];
  }
  return key;
}

std::string selectorKey(std::string_view raw) {
  std::string key(raw);
  for (char& c : key) c = player::asciiLower(c);
  return key;
}

// The declarations after "{" up to "}" or the end; false on a syntax error.
bool readDeclarations(Cursor& in, CssRule* rule, CssDialect dialect) {
  for (;;) {
    if (in.atEnd() || in.peek() == '}') return true;
    if (dialect.commentsBeforeNames) {
      in.skipSpacesAndComments();
      if (in.atEnd()) return false;
      if (in.peek() == '}') return true;
    }
    in.skipSpaces();
    if (in.atEnd()) return false;
    // The name starts here, whatever the character ("}" included).
    const size_t nameStart = in.at;
    in.runUntil("\t\n\r :");
    in.skipSpacesAndComments();
    if (in.atEnd() || in.peek() != ':') return false;
    const std::string_view rawKey = in.text.substr(nameStart, in.at - nameStart);
    ++in.at;
    in.skipSpacesAndComments();
    if (in.atEnd()) return false;
    const std::string_view value = in.runUntil(";}\n\r");
    if (in.atEnd()) return false;
    if (in.peek() == ';') ++in.at;
    in.skipSpacesAndComments();
    rule->declarations.emplace_back(declarationKey(rawKey), std::string(value));
  }
}

}  // namespace

std::optional<std::vector<CssRule>> readCssRules(std::string_view text, CssDialect dialect) {
  Cursor in{text};
  std::vector<CssRule> rules;
  for (;;) {
    CssRule rule;
    bool opened = false;
    while (!opened) {
      in.skipSpacesAndComments();
      if (in.atEnd()) {
        if (!rule.selectors.empty()) rules.push_back(std::move(rule));
        return rules;
      }
      if (int32_t(rule.selectors.size()) == kCssMaxSelectors) return std::nullopt;
      const std::string_view selector = in.runUntil("\t\n\r {,");
      if (in.atEnd()) return std::nullopt;
      rule.selectors.push_back(dialect.classic ? std::string(selector) : selectorKey(selector));
      in.skipSpacesAndComments();
      if (in.atEnd()) {
        if (dialect.classic) return std::nullopt;
        rules.push_back(std::move(rule));
        return rules;
      }
      const char next = in.peek();
      if (next != '{' && next != ',') return std::nullopt;
      ++in.at;
      opened = next == '{';
    }
    if (!readDeclarations(in, &rule, dialect)) return std::nullopt;
    rules.push_back(std::move(rule));
    if (in.atEnd()) return rules;
    ++in.at;  // the "}"
  }
}

std::optional<std::string> readCssFontFamily(std::string_view text, CssDialect dialect) {
  static constexpr std::pair<std::string_view, std::string_view> kGenericNames[] = {
      {"sans-serif", "_sans"}, {"serif", "_serif"}, {"mono", "_typewriter"}};
  Cursor in{text};
  std::string joined;
  bool any = false;
  auto write = [&](std::string_view name) {
    if (name.empty()) return;
    std::string_view written = name;
    for (const auto& [generic, replacement] : kGenericNames) {
      if (selectorKey(name) == generic) written = replacement;
    }
    if (any) joined += ',';
    joined += written;
    any = true;
  };
  for (;;) {
    in.skipSpaces();
    if (in.atEnd()) break;
    if (in.peek() == '"') {
      ++in.at;
      const std::string_view quoted = in.runUntil("\"");
      if (in.atEnd()) {
        write(quoted);
        break;
      }
      ++in.at;  // the closing quote
      in.skipSpaces();
      const bool stray = !in.atEnd() && in.peek() != ',';
      if (!stray || !dialect.classic) write(quoted);
      if (in.atEnd() || stray) break;
      ++in.at;
      continue;
    }
    write(in.runUntil(","));
    if (!in.atEnd()) ++in.at;
  }
  if (!any) return std::nullopt;
  return joined;
}

uint32_t readCssColor(std::string_view text) {
  if (text.empty() || text[0] != '#') return 0;
  uint32_t value = 0;
  size_t i = 1;
  for (int32_t digits = 0; i < text.size() && digits < 6; ++i, ++digits) {
    const int32_t digit = hexDigit(text[i]);
    if (digit < 0) break;
    value = value * 16 + uint32_t(digit);
  }
  for (; i < text.size(); ++i) {
    if (!isCssSpace(text[i])) return 0;
  }
  return value;
}

std::optional<uint32_t> readClassicCssColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint32_t value = 0;
  for (char c : text.substr(1)) {
    const int32_t digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + uint32_t(digit);
  }
  return value;
}

}  // namespace text
