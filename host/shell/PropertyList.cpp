// The XML property-list reader and writer. The reader is a small recursive
// descent over the few element kinds a property list has; it counts depth
// and refuses oversize input before it looks at anything.
#include "host/shell/PropertyList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace shell {

// The factories pick the field by kind: strings and data bytes share m_text, while integers,
// booleans and dates share m_integer. Only m_kind tells them apart, so a reader of either field
// has to check the kind first.
PlistValue PlistValue::string(std::string text) {
  PlistValue value(Kind::String);
  value.m_text = std::move(text);
  return value;
}

PlistValue PlistValue::integer(int64_t number) {
  PlistValue value(Kind::Integer);
  value.m_integer = number;
  return value;
}

PlistValue PlistValue::real(double number) {
  PlistValue value(Kind::Real);
  value.m_real = number;
  return value;
}

PlistValue PlistValue::boolean(bool flag) {
  PlistValue value(Kind::Boolean);
  value.m_integer = flag ? 1 : 0;
  return value;
}

PlistValue PlistValue::date(int64_t seconds) {
  PlistValue value(Kind::Date);
  value.m_integer = seconds;
  return value;
}

PlistValue PlistValue::data(std::string bytes) {
  PlistValue value(Kind::Data);
  value.m_text = std::move(bytes);
  return value;
}

PlistValue PlistValue::array(std::vector<PlistValue> items) {
  PlistValue value(Kind::Array);
  value.m_items = std::move(items);
  return value;
}

// A linear search in insertion order. The pointer goes straight into m_entries, so a later set or
// erase on this dictionary may leave it dangling.
const PlistValue* PlistValue::find(std::string_view key) const {
  if (m_kind != Kind::Dictionary) return nullptr;
  for (const Entry& entry : m_entries)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

// Replacing keeps the entry's place, and a new key goes to the end. This keeps keys unique, so
// when a document repeats a key the last value wins at the first one's position.
void PlistValue::set(std::string key, PlistValue value) {
  for (Entry& entry : m_entries) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  m_entries.emplace_back(std::move(key), std::move(value));
}

bool PlistValue::erase(std::string_view key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->first == key) {
      m_entries.erase(it);
      return true;
    }
  }
  return false;
}

bool PlistValue::operator==(const PlistValue& other) const {
  if (m_kind != other.m_kind) return false;
  switch (m_kind) {
    case Kind::String:
    case Kind::Data:
      return m_text == other.m_text;
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Date:
      return m_integer == other.m_integer;
    case Kind::Real:
      // NaN counts as equal to NaN here, unlike with plain ==, so a value holding one still equals
      // its own copy.
      return m_real == other.m_real || (std::isnan(m_real) && std::isnan(other.m_real));
    case Kind::Array:
      return m_items == other.m_items;
    case Kind::Dictionary:
      // The order of entries does not matter. With unique keys on both sides, equal sizes and a
      // match for every entry here leave no room for an extra key in the other.
      if (m_entries.size() != other.m_entries.size()) return false;
      for (const Entry& entry : m_entries) {
        const PlistValue* match = other.find(entry.first);
        if (!match || !(*match == entry.second)) return false;
      }
      return true;
  }
  return false;
}

namespace {

// The index of a character is its six-bit value; base64Digit is the inverse and has to agree with
// this order.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Base64 with white space anywhere and optional padding.
std::optional<std::string> decodeBase64(std::string_view text) {
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  for (char c : text) {
    // Must come before the digit test, which would refuse the line breaks and indentation that
    // data elements often carry.
    if (isXmlSpace(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int digit = base64Digit(c);
    // Once a "=" was seen, another digit is an error, so padding can stand only at the end.
    if (digit < 0 || padding) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(digit);
    // Four digits fill 24 bits, which leave as three bytes, highest first; the casts to char keep
    // the low eight bits of each shift.
    if (++count == 4) {
      bytes.push_back(static_cast<char>(bits >> 16));
      bytes.push_back(static_cast<char>(bits >> 8));
      bytes.push_back(static_cast<char>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A single leftover digit holds six bits, too few for a byte. Missing padding is accepted, so
  // "TQ" and "TQ==" both give "M".
  if (count == 1 || padding > 2) return std::nullopt;
  if (count == 2) bytes.push_back(static_cast<char>(bits >> 4));
  // Three digits hold 18 bits: two bytes and two spare bits. "TWE=" gives 79236; shifted by 10
  // that is 77 ("M"), and shifted by 2 its low byte is 97 ("a").
  if (count == 3) {
    bytes.push_back(static_cast<char>(bits >> 10));
    bytes.push_back(static_cast<char>(bits >> 2));
  }
  return bytes;
}

void encodeBase64(std::string_view bytes, std::string& out) {
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts stop bytes from 0x80 up from being sign-extended over their neighbours'
    // bits.
    const uint32_t bits = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kBase64Alphabet[(bits >> shift) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // One or two bytes remain. They sit at the top of the 24 bits with zeros below, and "=" fills
  // the group to four characters: "M" becomes "TQ==" and "Ma" becomes "TWE=".
  uint32_t bits = uint8_t(bytes[i]) << 16;
  if (rest == 2) bits |= uint8_t(bytes[i + 1]) << 8;
  out.push_back(kBase64Alphabet[(bits >> 18) & 63]);
  out.push_back(kBase64Alphabet[(bits >> 12) & 63]);
  out.push_back(rest == 2 ? kBase64Alphabet[(bits >> 6) & 63] : '=');
  out.push_back('=');
}

// "2026-12-15T19:47:18Z", the one date form property lists use.
std::optional<int64_t> parseDate(std::string_view text) {
  int year, month, day, hour, minute, second;
  char zone = 0;
  const std::string copy(text);
  int consumed = 0;
  // The count is 7 because %n is not counted as a conversion. Comparing consumed with the whole
  // length refuses text after the zone letter, and a zone other than "Z" is refused too.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour, &minute, &second,
                  &zone, &consumed) != 7 ||
      zone != 'Z' || static_cast<size_t>(consumed) != copy.size())
    return std::nullopt;
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
  // timegm reads the parts as UTC, whatever the local time zone.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<int64_t>(timegm(&parts));
}

std::optional<int64_t> parseInteger(std::string_view text) {
  const std::string copy(text);
  const char* start = copy.c_str();
  const bool hex = copy.size() > 2 && copy[0] == '0' && (copy[1] == 'x' || copy[1] == 'X');
  // strtoll and strtoull would skip leading white space, and strtoull would take a sign after
  // "0x", so both are refused here first.
  if (copy.empty() || isXmlSpace(copy[0]) || (hex && !std::isxdigit(static_cast<unsigned char>(copy[2]))))
    return std::nullopt;
  char* end = nullptr;
  // The conversions set errno on overflow but never clear it, so an old ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  if (hex) {
    const unsigned long long value = std::strtoull(start + 2, &end, 16);
    // Hexadecimal numbers have no negative form and stop at INT64_MAX; "0x1F" gives 31. An end
    // short of the full length means a stray character.
    if (errno == ERANGE || value > static_cast<unsigned long long>(INT64_MAX) || end != start + copy.size())
      return std::nullopt;
    return static_cast<int64_t>(value);
  }
  // Base 10 is fixed, so a leading zero does not mean octal: "010" is ten.
  const long long value = std::strtoll(start, &end, 10);
  if (errno == ERANGE || end != start + copy.size() || end == start) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::optional<double> parseReal(std::string_view text) {
  const std::string copy(text);
  if (copy.empty() || isXmlSpace(copy[0])) return std::nullopt;
  char* end = nullptr;
  // strtod also understands "nan", "inf" and "-inf", the spellings appendReal writes, so those
  // values survive a round trip.
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

// Lead byte first, then six bits per following byte: 0xE9 becomes 0xC3 0xA9. The one caller,
// entity, has already refused surrogates and codes above 0x10FFFF.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A cursor over text it does not own, so the text must outlive it. m_at only moves forward, and a
// failed step does not put it back: the first false ends the whole parse.
class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  std::optional<PlistValue> document() {
    if (startsWith("\xEF\xBB\xBF")) m_at = 3;  // a UTF-8 byte-order mark
    skipMisc();
    std::string name;
    bool empty = false;
    // The root has to be a plist element holding exactly one value. Its attributes, the version
    // among them, are not looked at.
    if (!openTag(name, empty) || name != "plist" || empty) return std::nullopt;
    skipMisc();
    PlistValue value;
    if (!element(value, 0)) return std::nullopt;
    skipMisc();
    if (!closeTag("plist")) return std::nullopt;
    skipMisc();
    // Anything left after the closing tag fails the document. So does an unterminated comment
    // there, since it puts m_at one past the size.
    if (m_at != m_text.size()) return std::nullopt;
    return value;
  }

 private:
  // Past the end (after an unterminated comment) nothing matches.
  bool startsWith(std::string_view prefix) const {
    // The bound check comes first because substr throws when its start lies past the end, which is
    // where skipMisc leaves m_at after an unterminated construct.
    return m_at <= m_text.size() && m_text.substr(m_at, prefix.size()) == prefix;
  }

  // Skips to just past `end`; false when it never comes.
  bool skipPast(std::string_view end) {
    const size_t found = m_text.find(end, m_at);
    if (found == std::string_view::npos) return false;
    m_at = found + end.size();
    return true;
  }

  // White space, comments, processing instructions and the document type.
  void skipMisc() {
    for (;;) {
      while (m_at < m_text.size() && isXmlSpace(m_text[m_at])) ++m_at;
      if (startsWith("<!--")) {
        if (!skipPast("-->")) m_at = m_text.size() + 1;
      } else if (startsWith("<?")) {
        if (!skipPast("?>")) m_at = m_text.size() + 1;
      } else if (startsWith("<!DOCTYPE")) {
        if (!skipDoctype()) m_at = m_text.size() + 1;
      } else {
        return;
      }
      if (m_at > m_text.size()) return;  // unterminated: the next step fails
    }
  }

  bool skipDoctype() {
    int brackets = 0;
    for (; m_at < m_text.size(); ++m_at) {
      const char c = m_text[m_at];
      if (c == '[') ++brackets;
      if (c == ']') --brackets;
      // An internal subset in brackets has declarations with their own ">", so only one outside
      // the brackets ends the document type.
      if (c == '>' && brackets <= 0) {
        ++m_at;
        return true;
      }
    }
    return false;
  }

  // "<name attributes>" or "<name/>".
  bool openTag(std::string& name, bool& empty) {
    if (m_at >= m_text.size() || m_text[m_at] != '<') return false;
    const size_t close = m_text.find('>', m_at);
    if (close == std::string_view::npos) return false;
    std::string_view inside = m_text.substr(m_at + 1, close - m_at - 1);
    m_at = close + 1;
    // The slash is cut off before the name is measured, so "<true/>" gives the name "true" with
    // empty set, while "<plist version=\"1.0\">" gives "plist".
    empty = !inside.empty() && inside.back() == '/';
    if (empty) inside.remove_suffix(1);
    size_t length = 0;
    while (length < inside.size() && !isXmlSpace(inside[length])) ++length;
    name.assign(inside.substr(0, length));
    // Refuses closing tags, comments and declarations, so a caller that gets true has a real
    // opening tag.
    return !name.empty() && name[0] != '/' && name[0] != '!' && name[0] != '?';
  }

  bool closeTag(std::string_view name) {
    if (!startsWith("</")) return false;
    m_at += 2;
    if (!startsWith(name)) return false;
    m_at += name.size();
    while (m_at < m_text.size() && isXmlSpace(m_text[m_at])) ++m_at;
    // With only white space allowed between name and ">", a longer name that starts the same, such
    // as "</strings>" for "string", does not match.
    if (m_at >= m_text.size() || m_text[m_at] != '>') return false;
    ++m_at;
    return true;
  }

  // Character data up to the closing tag, entities and CDATA decoded, line
  // ends normalised to "\n" as XML does.
  bool characters(std::string_view name, std::string& out) {
    for (;;) {
      if (m_at >= m_text.size()) return false;
      const char c = m_text[m_at];
      if (c == '<') {
        if (startsWith("<![CDATA[")) {
          m_at += 9;
          const size_t end = m_text.find("]]>", m_at);
          if (end == std::string_view::npos) return false;
          // CDATA text is taken literally, so "&amp;" inside it stays five characters; only line
          // ends are changed.
          appendNormalised(out, m_text.substr(m_at, end - m_at));
          m_at = end + 3;
          continue;
        }
        if (startsWith("<!--")) {
          if (!skipPast("-->")) return false;
          continue;
        }
        // Any other tag has to be this element's own closing tag, so a child element inside text
        // fails the parse.
        return closeTag(name);
      }
      if (c == '&') {
        if (!entity(out)) return false;
        continue;
      }
      const size_t next = m_text.find_first_of("<&", m_at);
      const size_t end = next == std::string_view::npos ? m_text.size() : next;
      // Takes the whole run up to the next "<" or "&" at once. Without either, m_at reaches the
      // end and the next turn fails, since the closing tag is missing.
      appendNormalised(out, m_text.substr(m_at, end - m_at));
      m_at = end;
    }
  }

  static void appendNormalised(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        out.push_back('\n');
        // Skips the second half of "\r\n", so the pair gives one "\n", as a lone "\r" does.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        out.push_back(text[i]);
      }
    }
  }

  bool entity(std::string& out) {
    const size_t end = m_text.find(';', m_at);
    // The limit keeps a bare "&" from pairing with some distant ";". The longest usual form,
    // "&#x10FFFF;", has its ";" at distance 9.
    if (end == std::string_view::npos || end - m_at > 12) return false;
    const std::string_view name = m_text.substr(m_at + 1, end - m_at - 1);
    m_at = end + 1;
    static constexpr struct {
      std::string_view name;
      char c;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& named : kNamed) {
      if (name == named.name) {
        out.push_back(named.c);
        return true;
      }
    }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    // Drops "#x" or "#", so "&#65;" and "&#x41;" both give "A". The copy gives strtoul the
    // terminating null it needs.
    const std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return false;
    char* stop = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    // Refuses trailing characters, code 0, surrogate halves and codes beyond the Unicode range.
    if (*stop || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    appendUtf8(out, static_cast<uint32_t>(code));
    return true;
  }

  bool element(PlistValue& value, int depth) {
    // Each nested array or dictionary item comes in one level deeper. The limit bounds the
    // recursion, so deeply nested input fails instead of exhausting the stack.
    if (depth >= kMaxPlistDepth) return false;
    std::string name;
    bool empty = false;
    if (!openTag(name, empty)) return false;
    if (name == "dict") {
      value = PlistValue::dictionary();
      return empty || dictionary(value, depth);
    }
    if (name == "array") {
      value = PlistValue::array();
      return empty || array(value, depth);
    }
    if (name == "true" || name == "false") {
      if (!empty && !closeTag(name)) return false;
      value = PlistValue::boolean(name == "true");
      return true;
    }
    std::string text;
    // The text is read before the name is checked, and an empty tag leaves it empty: "<string/>"
    // is an empty string, while "<integer/>" fails because parseInteger refuses empty text.
    if (!empty && !characters(name, text)) return false;
    if (name == "string") {
      value = PlistValue::string(std::move(text));
      return true;
    }
    if (name == "integer") {
      const std::optional<int64_t> number = parseInteger(text);
      if (number) value = PlistValue::integer(*number);
      return number.has_value();
    }
    if (name == "real") {
      const std::optional<double> number = parseReal(text);
      if (number) value = PlistValue::real(*number);
      return number.has_value();
    }
    if (name == "date") {
      const std::optional<int64_t> seconds = parseDate(text);
      if (seconds) value = PlistValue::date(*seconds);
      return seconds.has_value();
    }
    if (name == "data") {
      std::optional<std::string> bytes = decodeBase64(text);
      if (bytes) value = PlistValue::data(std::move(*bytes));
      return bytes.has_value();
    }
    return false;
  }

  bool dictionary(PlistValue& value, int depth) {
    for (;;) {
      skipMisc();
      // The end is looked for only where a key could start, so a key without a value fails:
      // element meets "</dict>" and openTag refuses it.
      if (startsWith("</")) return closeTag("dict");
      std::string name;
      bool empty = false;
      if (!openTag(name, empty) || name != "key") return false;
      std::string key;
      if (!empty && !characters("key", key)) return false;
      skipMisc();
      PlistValue item;
      if (!element(item, depth + 1)) return false;
      value.set(std::move(key), std::move(item));
    }
  }

  bool array(PlistValue& value, int depth) {
    for (;;) {
      skipMisc();
      if (startsWith("</")) return closeTag("array");
      PlistValue item;
      if (!element(item, depth + 1)) return false;
      value.items().push_back(std::move(item));
    }
  }

  std::string_view m_text;
  size_t m_at = 0;
};

bool escapeText(std::string_view text, std::string& out) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // XML 1.0 has no way to write these control characters, not even as a reference, so the text
    // is refused. By then out may hold part of it; on false the caller has to drop out.
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\r') {
      out += "&#13;";  // a raw one would come back as "\n"
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// The shortest text that reads back as the same double.
void appendReal(double value, std::string& out) {
  // Handled apart because NaN never equals what strtod reads back, and because printf spellings of
  // NaN can vary.
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[32];
  // 17 significant digits always restore a double, but fewer often do: 0.1 is settled at 15, a
  // third at 16. Starting low avoids writing 0.1 as 0.10000000000000001.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  out += buffer;
}

bool writeValue(const PlistValue& value, int depth, std::string& out) {
  const std::string indent(depth, '\t');
  out += indent;
  char buffer[40];
  switch (value.kind()) {
    case PlistValue::Kind::String:
      out += "<string>";
      // No line break or indentation goes inside the element, since the reader would take it as
      // part of the string.
      if (!escapeText(value.text(), out)) return false;
      out += "</string>\n";
      return true;
    case PlistValue::Kind::Integer:
      std::snprintf(buffer, sizeof buffer, "<integer>%" PRId64 "</integer>\n", value.integerValue());
      out += buffer;
      return true;
    case PlistValue::Kind::Real:
      out += "<real>";
      appendReal(value.realValue(), out);
      out += "</real>\n";
      return true;
    case PlistValue::Kind::Boolean:
      out += value.integerValue() ? "<true/>\n" : "<false/>\n";
      return true;
    case PlistValue::Kind::Date: {
      const time_t seconds = static_cast<time_t>(value.integerValue());
      std::tm parts{};
      // gmtime_r fails when the year does not fit std::tm; the whole write then fails. UTC here
      // matches timegm in parseDate.
      if (!gmtime_r(&seconds, &parts)) return false;
      std::strftime(buffer, sizeof buffer, "<date>%Y-%m-%dT%H:%M:%SZ</date>\n", &parts);
      out += buffer;
      return true;
    }
    case PlistValue::Kind::Data:
      out += "<data>";
      encodeBase64(value.text(), out);
      out += "</data>\n";
      return true;
    case PlistValue::Kind::Array:
      if (value.items().empty()) {
        out += "<array/>\n";
        return true;
      }
      out += "<array>\n";
      for (const PlistValue& item : value.items())
        if (!writeValue(item, depth + 1, out)) return false;
      out += indent + "</array>\n";
      return true;
    case PlistValue::Kind::Dictionary:
      if (value.entries().empty()) {
        out += "<dict/>\n";
        return true;
      }
      out += "<dict>\n";
      for (const PlistValue::Entry& entry : value.entries()) {
        // The key gets one more tab than the dictionary, the same indentation its value gets from
        // depth + 1.
        out += indent + "\t<key>";
        if (!escapeText(entry.first, out)) return false;
        out += "</key>\n";
        if (!writeValue(entry.second, depth + 1, out)) return false;
      }
      out += indent + "</dict>\n";
      return true;
  }
  return false;
}

}  // namespace

bool appendXmlText(std::string_view text, std::string& out) { return escapeText(text, out); }

std::optional<PlistValue> readPropertyList(std::string_view document) {
  if (document.size() > kMaxPlistBytes) return std::nullopt;
  return Reader(document).document();
}

std::optional<std::string> writePropertyList(const PlistValue& value) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  // One value that cannot be written fails the whole document, and the partial text is dropped
  // here.
  if (!writeValue(value, 0, out)) return std::nullopt;
  out += "</plist>\n";
  return out;
}

std::optional<PlistValue> readPropertyListFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
    // Stops soon after the limit instead of reading a huge file to its end. got is still positive
    // then, so the text goes on to readPropertyList, which refuses it for its size.
    if (text.size() > kMaxPlistBytes) break;
  }
  ::close(fd);
  if (got < 0) return std::nullopt;
  return readPropertyList(text);
}

bool writePropertyListFile(const std::string& path, const PlistValue& value) {
  // Serialising comes before any file is made, so a value that cannot be written leaves the disk
  // untouched.
  const std::optional<std::string> text = writePropertyList(value);
  if (!text) return false;
  // The temporary file lies beside the target because rename replaces atomically only within one
  // file system. mkstemp overwrites the six X characters in place, so this string then holds the
  // real name.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  size_t written = 0;
  while (written < text->size()) {
    // write may take only part of the text, so each turn goes on from what was accepted; an
    // interrupted call is simply repeated.
    const ssize_t put = ::write(fd, text->data() + written, text->size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  // fsync has to succeed before the rename, or a crash could leave the final name on a file whose
  // contents never reached the disk.
  const bool ok = written == text->size() && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  // close stands first so that it runs even when ok is false. The rename happens only if all
  // before it succeeded; until then the old file stays in place, and on failure the temporary one
  // is removed.
  if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace shell
