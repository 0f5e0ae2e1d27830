// PropertyList: the XML property lists of the application descriptor and the
// user defaults. PlistValue holds one value (text, integer, real, boolean,
// date, data, array or dictionary); readPropertyList parses a document and
// writePropertyList makes one.
//
// Invariants: the files are user-edited, so reading never trusts them: a
// document above kMaxPlistBytes or nested deeper than kMaxPlistDepth, an
// unknown element, a malformed number, date or base64 text fails the whole
// read (the caller falls back to its defaults). Dictionary keys are unique
// (a repeated key keeps the last value) and keep their first position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

constexpr size_t kMaxPlistBytes = 4u << 20;
constexpr int kMaxPlistDepth = 64;

class PlistValue {
 public:
  enum class Kind : uint8_t { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
  using Entry = std::pair<std::string, PlistValue>;

  PlistValue() : m_kind(Kind::Dictionary) {}
  static PlistValue string(std::string text);
  static PlistValue integer(int64_t value);
  static PlistValue real(double value);
  static PlistValue boolean(bool value);
  // Whole seconds since 1970-01-01 UTC.
  static PlistValue date(int64_t seconds);
  static PlistValue data(std::string bytes);
  static PlistValue array(std::vector<PlistValue> items = {});
  static PlistValue dictionary() { return PlistValue(); }

  Kind kind() const { return m_kind; }
  bool is(Kind kind) const { return m_kind == kind; }
  // The text of a string, the bytes of data.
  const std::string& text() const { return m_text; }
  // The integer, the boolean (0 or 1) or the date's seconds.
  int64_t integerValue() const { return m_integer; }
  double realValue() const { return m_real; }
  const std::vector<PlistValue>& items() const { return m_items; }
  std::vector<PlistValue>& items() { return m_items; }
  const std::vector<Entry>& entries() const { return m_entries; }

  // Dictionary lookup; null when absent or when this is no dictionary.
  const PlistValue* find(std::string_view key) const;
  void set(std::string key, PlistValue value);
  bool erase(std::string_view key);

  bool operator==(const PlistValue& other) const;

 private:
  explicit PlistValue(Kind kind) : m_kind(kind) {}

  Kind m_kind;
  std::string m_text;
  int64_t m_integer = 0;
  double m_real = 0;
  std::vector<PlistValue> m_items;
  std::vector<Entry> m_entries;
};

// The value of a "<plist>" document; nullopt when it is malformed or too big.
std::optional<PlistValue> readPropertyList(std::string_view document);
// The document of a value; nullopt when a text holds a character XML cannot
// carry (controls other than tab, line feed and carriage return).
std::optional<std::string> writePropertyList(const PlistValue& value);

// Reads the file (nullopt when missing, unreadable, too big or malformed).
std::optional<PlistValue> readPropertyListFile(const std::string& path);
// Writes the file atomically: a temporary file beside it, flushed to disk,
// then renamed over it. False when the value cannot be written or the file
// system refuses.
bool writePropertyListFile(const std::string& path, const PlistValue& value);

// Appends the text as XML character data (&, < and > escaped, a carriage
// return as a reference); false for a control character XML cannot carry.
bool appendXmlText(std::string_view text, std::string& out);

}  // namespace shell
