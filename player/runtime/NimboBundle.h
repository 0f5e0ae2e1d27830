// The runtime's resource bundle: a resource folder ("Resources" beside the
// program) whose files are found directly or in the localized subfolders
// that the user's preferred languages choose ("fr.lproj" for fr-CA,
// "zh_Hant.lproj" for zh-Hant-TW, "en.lproj" last), and the localized
// strings tables (".strings" files, UTF-16 with a byte-order mark, of
// "key" = "value"; entries) read from them.
//
// Invariants: a name never leads out of the resource folder (an absolute
// name, or one with a ".." or empty component, finds nothing); a file over
// kMaxBundleFileSize, a short read or a parse error reads as no table, and
// only a table that parsed is kept, so a failed one is tried again on the
// next lookup. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "player/services/CoreFileManager.h"

namespace rsc {

// The largest resource or strings file read.
inline constexpr size_t kMaxBundleFileSize = size_t(4) << 20;

class NimboBundle {
 public:
  using StringsTable = std::map<std::string, std::string, std::less<>>;

  // Over the resource folder (empty: nothing is found) and the preferred
  // languages as tags joined by ";" ("en;fr-CA"), through files.
  NimboBundle(CoreFileManager& files, std::string resourcePath, std::string preferredLanguages);
  NimboBundle(const NimboBundle&) = delete;
  NimboBundle& operator=(const NimboBundle&) = delete;

  // The folder the program lies in; empty when it cannot be read.
  static std::string defaultBundlePath();
  // The bundle of the program's own "Resources" folder.
  static std::string defaultResourcePath();

  const std::string& resourcePath() const { return m_resourcePath; }

  // The path of the file name in the resource folder, else in the first
  // localized folder of the preferred languages that holds it, else in
  // "en.lproj"; empty when none does.
  std::string pathForLocalizedResource(std::string_view name);
  // pathForLocalizedResource of name with the extension type (none when
  // type is empty).
  std::string pathForResource(std::string_view name, std::string_view type);
  // Interface files are not loaded here: always false.
  bool loadNibNamed(std::string_view name);
  // The text of the key in the strings table ("Localizable" when table is
  // empty); when it has none (or no table could be read): value when it
  // is not empty, else the key.
  std::string localizedStringForKey(std::string_view key, std::string_view value, std::string_view table);

  // Parses a strings file's bytes (UTF-16 with either byte-order mark) into
  // table; false (table untouched) on any other encoding or a malformed
  // text.
  static bool parseStringsFile(const uint8_t* bytes, size_t size, StringsTable& table);

 private:
  // Whether the file lies in the folder, its path in path.
  bool existsIn(std::string_view folder, std::string_view name, std::string& path);
  const StringsTable* stringsTable(const std::string& fileName);

  CoreFileManager& m_files;
  std::string m_resourcePath;
  std::string m_preferredLanguages;
  // The tables read, by file name.
  std::map<std::string, StringsTable, std::less<>> m_resourceDictionary;
};

}  // namespace rsc
