// Finding resources in the bundle and reading its strings tables. See
// NimboBundle.h.
#include "player/runtime/NimboBundle.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/UnicodeUtils.h"
#include "player/services/PlumoFileString.h"
#include "player/util/LocaleIdParts.h"

namespace rsc {

namespace {

// Finds a resource file under the resource folder and turns strings tables into key/value maps for
// text lookup. A text lookup names a table file, takes it from the loaded tables or finds its
// path, reads the whole file, converts its UTF-16 to UTF-8 and parses that text. The path search
// tries the resource folder itself, then a folder for each preferred language in order, then the
// fallback folder. Failure travels up as an empty path, a null table or false, and a text lookup
// then answers with the caller's default or the key.
constexpr std::string_view kDefaultTable = "Localizable";
constexpr std::string_view kFallbackFolder = "en.lproj";

// A name that stays inside the folder: relative, no empty, "." or ".."
// component, no NUL.
bool staysInside(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // Runs while start equals the size too, so a trailing slash is caught: for "a/" the second round
  // starts at 2 and sees an empty part. For "ab" start becomes 3 and the loop ends.
  while (start <= name.size()) {
    const size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Reads a strings file's text: the quoted and bare strings, the "=" and
// ";" between them, white space and both kinds of comment.
class StringsReader {
 public:
  explicit StringsReader(std::string_view text) : m_text(text) {}

  // Succeeds only when the text ends between entries. Each round consumes at least one character
  // or fails, so the loop ends. A key that occurs twice keeps its last value, and a failure leaves
  // the earlier entries in table, so callers pass a scratch table.
  bool read(NimboBundle::StringsTable& table) {
    for (;;) {
      if (!skipBlanks()) return false;
      if (m_at == m_text.size()) return true;
      std::string key, value;
      if (!readString(key) || !skipBlanks() || m_at == m_text.size()) return false;
      if (m_text[m_at] == ';') {
        ++m_at;
        table[key] = key;  // "key"; stands for "key" = "key";
        continue;
      }
      // Reading at m_at is in range because the check after the key ruled out the end of the text.
      if (m_text[m_at++] != '=' || !skipBlanks() || !readString(value) || !skipBlanks()) return false;
      if (m_at == m_text.size() || m_text[m_at++] != ';') return false;
      table[std::move(key)] = std::move(value);
    }
  }

 private:
  static bool isBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
  }

  // White space and comments; false for a comment that never closes.
  bool skipBlanks() {
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++m_at;
      } else if (m_text.substr(m_at, 2) == "//") {
        const size_t end = m_text.find('\n', m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end + 1;
      } else if (m_text.substr(m_at, 2) == "/*") {
        const size_t end = m_text.find("*/", m_at + 2);
        if (end == std::string_view::npos) return false;
        m_at = end + 2;
      } else {
        return true;
      }
    }
    return true;
  }

  // Reads one quoted or bare string. The quoted form may be empty, but a bare one needs at least
  // one character, which is how stray punctuation is rejected. The quoted form appends to out, so
  // out must come in empty.
  bool readString(std::string& out) {
    if (m_at == m_text.size()) return false;
    if (m_text[m_at] != '"') {
      const size_t start = m_at;
      while (m_at < m_text.size() && isBare(m_text[m_at])) ++m_at;
      out.assign(m_text.substr(start, m_at - start));
      return m_at > start;
    }
    ++m_at;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_at == m_text.size()) return false;
      const char escaped = m_text[m_at++];
      switch (escaped) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'U':
        case 'u':
          if (!readUnicodeEscape(out)) return false;
          break;
        default:
          out += escaped;  // \" \\ and any other character stand for themselves
      }
    }
    return false;  // no closing quote
  }

  bool readHex(uint32_t& unit) {
    // m_at never exceeds the size, so the subtraction cannot wrap. After a bad digit m_at stays
    // where the scan stopped, and a caller that wants to go on must restore it.
    if (m_text.size() - m_at < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_at++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      unit = unit << 4 | uint32_t(digit);
    }
    return true;
  }

  // \Uxxxx, and a following \Uxxxx when the two make a surrogate pair.
  bool readUnicodeEscape(std::string& out) {
    uint32_t unit = 0;
    if (!readHex(unit)) return false;
    uint32_t code = unit;
    if (base::isHighSurrogate(char16_t(unit)) && m_text.substr(m_at, 2) == "\\U") {
      const size_t back = m_at;
      m_at += 2;
      uint32_t low = 0;
      if (readHex(low) && base::isLowSurrogate(char16_t(low))) {
        // D83D and DE00 give (3D << 10) + 200 + 10000 = 1F600, all in hexadecimal.
        code = ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
      } else {
        // The second escape is no low half, so it is left for readString to read on its own:
        // \UD83D\U0041 yields the replacement character and then "A".
        m_at = back;
      }
    }
    // A joined pair is at least 0x10000, so only a lone half falls in this range; it has no valid
    // UTF-8 form.
    if (code >= 0xD800 && code <= 0xDFFF) code = base::kReplacementCharacter;
    uint8_t bytes[6];
    const int32_t length = base::utf8Encode(int32_t(code), bytes);
    out.append(reinterpret_cast<const char*>(bytes), size_t(length));
    return true;
  }

  std::string_view m_text;
  // Stays at or below m_text.size(); substr throws beyond that.
  size_t m_at = 0;
};

}  // namespace

NimboBundle::NimboBundle(CoreFileManager& files, std::string resourcePath, std::string preferredLanguages)
    : m_files(files),
      m_resourcePath(std::move(resourcePath)),
      m_preferredLanguages(std::move(preferredLanguages)) {}

// The folder of the running program, taken from Linux's /proc link; empty when the link cannot be
// read.
std::string NimboBundle::defaultBundlePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return {};
  return program.parent_path().string();
}

std::string NimboBundle::defaultResourcePath() {
  const std::string bundle = defaultBundlePath();
  return bundle.empty() ? std::string() : bundle + "/Resources";
}

// path is overwritten even when the file does not exist, so it means something only after true.
bool NimboBundle::existsIn(std::string_view folder, std::string_view name, std::string& path) {
  path.assign(m_resourcePath);
  if (!folder.empty()) path.append("/").append(folder);
  path.append("/").append(name);
  player::PlumoFileString file(path.c_str());
  return m_files.fileExists(file);
}

std::string NimboBundle::pathForLocalizedResource(std::string_view name) {
  std::string path;
  if (m_resourcePath.empty() || !staysInside(name)) return {};
  if (existsIn({}, name, path)) return path;
  std::string_view languages = m_preferredLanguages;
  while (!languages.empty()) {
    const size_t semicolon = std::min(languages.find(';'), languages.size());
    // A copy, because parseLocaleId takes a C string and a view into the list has no NUL at the
    // semicolon.
    const std::string entry(languages.substr(0, semicolon));
    // The bound matters for the last entry, since remove_prefix past the end is undefined. "de;fr"
    // drops 3 characters, then "fr" drops 2 rather than 3.
    languages.remove_prefix(std::min(semicolon + 1, languages.size()));
    platform::LocaleIdParts parts;
    if (!platform::parseLocaleId(parts, entry.c_str())) continue;
    player::PlumoString folder;
    platform::formatLocaleIdForBundle(folder, parts, '_');
    if (!folder.c_str() || !folder.length()) continue;
    if (existsIn(std::string(folder.c_str()) + ".lproj", name, path)) return path;
  }
  if (existsIn(kFallbackFolder, name, path)) return path;
  return {};
}

std::string NimboBundle::pathForResource(std::string_view name, std::string_view type) {
  if (type.empty()) return pathForLocalizedResource(name);
  return pathForLocalizedResource(std::string(name) + "." + std::string(type));
}

bool NimboBundle::loadNibNamed(std::string_view name) {
  (void)pathForResource(name, "nib");
  return false;
}

// Only a table that parsed is kept, under its file name, and it is not read again. A failure is
// not remembered, so the next call searches and reads once more.
const NimboBundle::StringsTable* NimboBundle::stringsTable(const std::string& fileName) {
  auto found = m_resourceDictionary.find(fileName);
  if (found != m_resourceDictionary.end()) return &found->second;
  const std::string path = pathForLocalizedResource(fileName);
  if (path.empty()) return nullptr;
  player::PlumoFileString file(path.c_str());
  int64_t size = 0;
  // The sign is tested before the cast and the limit before the allocation, so a bad size never
  // reaches the vector.
  if (!m_files.fileSize(file, size) || size < 0 || uint64_t(size) > kMaxBundleFileSize) return nullptr;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !player::readFileExactly(m_files, file, bytes.data(), bytes.size())) return nullptr;
  StringsTable table;
  if (!parseStringsFile(bytes.data(), bytes.size(), table)) return nullptr;
  return &m_resourceDictionary.emplace(fileName, std::move(table)).first->second;
}

std::string NimboBundle::localizedStringForKey(std::string_view key, std::string_view value,
                                               std::string_view table) {
  const std::string fileName = std::string(table.empty() ? kDefaultTable : table) + ".strings";
  if (const StringsTable* strings = stringsTable(fileName)) {
    auto found = strings->find(key);
    // An entry with an empty text counts as found and is returned as it is.
    if (found != strings->end()) return found->second;
  }
  return std::string(value.empty() ? key : value);
}

// Accepts only UTF-16 that starts with a byte order mark. The mark alone gives an empty table and
// true. table is replaced only on success.
bool NimboBundle::parseStringsFile(const uint8_t* bytes, size_t size, StringsTable& table) {
  if (size < 2 || size % 2 != 0 || size > kMaxBundleFileSize) return false;
  const bool bigEndian = bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (!bigEndian && !(bytes[0] == 0xFF && bytes[1] == 0xFE)) return false;
  std::u16string units((size - 2) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const uint8_t first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
    // FE FF 00 41 and FF FE 41 00 both give 0x0041.
    units[i] = char16_t(bigEndian ? first << 8 | second : second << 8 | first);
  }
  // The first call has no buffer and only measures; the second must write exactly that many bytes,
  // or the file is rejected.
  const int32_t needed = base::utf16ToUtf8(units.data(), int32_t(units.size()), nullptr, 0, true);
  if (needed < 0) return false;
  std::string text(size_t(needed), '\0');
  if (needed > 0 && base::utf16ToUtf8(units.data(), int32_t(units.size()),
                                      reinterpret_cast<uint8_t*>(text.data()), needed, true) != needed)
    return false;
  StringsTable read;
  if (!StringsReader(text).read(read)) return false;
  table = std::move(read);
  return true;
}

}  // namespace rsc
