#include "player/runtime/ResourceManager.h"

#include <cstring>
#include <vector>

#include "base/UnicodeUtils.h"
#include "player/util/LocaleIdParts.h"
#include "player/util/XMLTokenizer.h"
#include "gc/alloc/SystemMemory.h"

namespace rsc {

namespace {

constexpr int kTokenizerVersion = 6;
constexpr size_t kMaxResourceSize = kMaxBundleFileSize;

// The document's text as UTF-8, chosen by the first bytes only: FE FF and
// FF FE are UTF-16 of that order, EF BB BF UTF-8 after the mark, anything
// else the bytes as they are. False when UTF-16 does not convert.
bool decodeText(const uint8_t* bytes, size_t size, std::string& out) {
  if (size >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    const bool bigEndian = bytes[0] == 0xFE;
    std::vector<char16_t> units;
    units.reserve((size - 2) / 2);
    for (size_t i = 2; i + 1 < size; i += 2) {
      const char16_t unit = bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                                      : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]);
      if (unit == 0) break;
      units.push_back(unit);
    }
    const auto count = static_cast<int32_t>(units.size());
    const int32_t needed = base::utf16ToUtf8(units.data(), count, nullptr, 0, true);
    if (needed < 0) return false;
    out.resize(static_cast<size_t>(needed));
    return base::utf16ToUtf8(units.data(), count, reinterpret_cast<uint8_t*>(out.data()), needed, true) ==
           needed;
  }
  size_t skip = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  const char* text = reinterpret_cast<const char*>(bytes) + skip;
  out.assign(text, strnlen(text, size - skip));
  return true;
}

bool isEndTag(const classic::XMLToken& token) { return token.text && token.text[0] == '/'; }
std::string_view tagName(const classic::XMLToken& token) {
  std::string_view name = token.text ? token.text : "";
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

// The tokenizer's lookup ignores ASCII case; the resource's attribute names
// are compared exactly. The last one written wins, as in the tokenizer.
const char* exactAttribute(const classic::XMLToken& token, const char* name) {
  for (const classic::XMLTokenAttribute* a = token.attributes; a; a = a->next) {
    if (a->name && std::strcmp(a->name, name) == 0) return a->value ? a->value : "";
  }
  return nullptr;
}

// What an open element is to the walk.
enum class Role : uint8_t { kOther, kAsf, kStr, kVal };

struct OpenElement {
  std::string name;
  Role role;
  bool textSeen = false;  // a "val" whose first text child was read
};

}  // namespace

bool ResourceManager::parseStrings(const uint8_t* bytes, size_t size, StringMap& table) {
  std::string text;
  if (!bytes || !decodeText(bytes, size, text)) return false;
  classic::XMLTokenizer tokenizer;
  tokenizer.init(text.c_str(), kTokenizerVersion, false, true, false);
  classic::XMLToken token;
  StringMap found;
  std::vector<OpenElement> open;
  std::string currentName;  // the name of the open "str", when it has one
  bool named = false;
  for (;;) {
    token.reset();
    const int result = tokenizer.nextToken(token, classic::kDefaultXMLEntities);
    if (result == classic::kXMLEnd) break;
    if (result != classic::kXMLOk) return false;
    if (token.kind == classic::kXMLText || token.kind == classic::kXMLCData) {
      if (open.empty() || open.back().role != Role::kVal || open.back().textSeen) continue;
      open.back().textSeen = true;
      if (named) found[currentName] = token.text ? token.text : "";
      continue;
    }
    if (token.kind != classic::kXMLTag) continue;  // declarations and document types
    const std::string_view name = tagName(token);
    if (isEndTag(token)) {
      // An end tag closes the innermost open element or the document is malformed.
      if (open.empty() || open.back().name != name) return false;
      if (open.back().role == Role::kStr) named = false;
      open.pop_back();
      continue;
    }
    const Role parent = open.empty() ? Role::kOther : open.back().role;
    Role role = Role::kOther;
    if (open.empty() && name == "asf") {
      role = Role::kAsf;
    } else if (parent == Role::kAsf && name == "str") {
      role = Role::kStr;
      const char* strName = exactAttribute(token, "name");
      named = strName != nullptr;
      if (named) currentName = strName;
    } else if (parent == Role::kStr && name == "val") {
      role = Role::kVal;
    }
    if (token.empty) {
      if (role == Role::kStr) named = false;
      continue;
    }
    open.push_back({std::string(name), role});
  }
  if (!open.empty()) return false;  // an element left open
  table = std::move(found);
  return true;
}

uint8_t* ResourceManager::readResourceBytes(player::PlumoFileString& path, size_t& size) {
  size = 0;
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!resourceSize(path, data, length) || length > kMaxResourceSize) return nullptr;
  auto* buffer = static_cast<uint8_t*>(gc::systemNew(length + 2, gc::kSystemMayFail));
  if (!buffer) return nullptr;
  if (data) {
    std::memcpy(buffer, data, length);
  } else {
    size_t got = 0;
    if (!readResource(path, buffer, length, got) || got != length) {
      gc::systemDelete(buffer);
      return nullptr;
    }
  }
  buffer[length] = 0;
  buffer[length + 1] = 0;
  size = length;
  return buffer;
}

void ResourceManager::load() {
  player::PlumoFileString path;
  if (!locateResource(path)) return;
  size_t size = 0;
  std::unique_ptr<uint8_t, void (*)(uint8_t*)> bytes(readResourceBytes(path, size),
                                                     [](uint8_t* p) { gc::systemDelete(p); });
  if (!bytes) return;
  if (parseStrings(bytes.get(), size, m_strings)) m_loaded = true;
}

const ResourceManager::StringMap& ResourceManager::strings() {
  if (!m_loaded) load();
  return m_strings;
}

std::string_view ResourceManager::getString(std::string_view name) {
  const StringMap& table = strings();
  auto found = table.find(name);
  return found == table.end() ? std::string_view() : std::string_view(found->second);
}

namespace {

std::string resourceFolderOf(const player::PlumoFileString& applicationFolder) {
  player::PlumoFileString folder(applicationFolder);
  if (folder.isEmpty()) return {};
  folder.appendPathUtf8("Resources");
  return folder.utf8() ? folder.utf8() : "";
}

}  // namespace

Plat_ResourceManager::Plat_ResourceManager(CoreFileManager& files,
                                           const player::PlumoFileString& applicationFolder,
                                           std::string preferredLanguages)
    : m_files(files), m_bundle(files, resourceFolderOf(applicationFolder), std::move(preferredLanguages)) {}

bool Plat_ResourceManager::locateResource(player::PlumoFileString& path) {
  const std::string found = m_bundle.pathForResource(kResourceName, kResourceType);
  if (found.empty()) return false;
  path.setUtf8(found.c_str());
  return true;
}

bool Plat_ResourceManager::resourceSize(player::PlumoFileString& path, const uint8_t*& data, size_t& size) {
  data = nullptr;
  int64_t length = 0;
  if (!m_files.fileSize(path, length) || length < 0) return false;
  size = static_cast<size_t>(length);
  return true;
}

bool Plat_ResourceManager::readResource(player::PlumoFileString& path, uint8_t* buffer, size_t capacity,
                                        size_t& sizeRead) {
  sizeRead = 0;
  int64_t length = 0;
  if (!m_files.fileSize(path, length) || length < 0 || static_cast<uint64_t>(length) > capacity) return false;
  if (!player::readFileExactly(m_files, path, buffer, static_cast<size_t>(length))) return false;
  sizeRead = static_cast<size_t>(length);
  return true;
}

std::unique_ptr<ResourceManager> createPlatformResourceManager(
    CoreFileManager& files, const player::PlumoFileString& applicationFolder) {
  player::PlumoString languages;
  platform::preferredLanguagesList(languages, platform::LanguageSettings());
  return std::make_unique<Plat_ResourceManager>(files, applicationFolder,
                                                languages.c_str() ? languages.c_str() : "");
}

}  // namespace rsc
