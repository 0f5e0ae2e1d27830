// The resource bundle: where a name is found (the folder, the preferred
// languages' localized folders, en.lproj), names that would leave the
// folder, and the localized strings tables with their fallbacks and
// failures (no mark, malformed, too large, appearing later).
#include "player/runtime/NimboBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/services/tests/MemoryFileManager.h"

namespace player::test {
namespace {

constexpr const char* kResources = "/app/Resources";

std::string stringsText(const std::string& utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The fixtures hold ASCII and two-byte forms only.
    if (c >= 0xC0) {
      units.push_back(char16_t((c & 0x1F) << 6 | (utf8[i + 1] & 0x3F)));
      i += 2;
    } else {
      units.push_back(c);
      ++i;
    }
  }
  for (char16_t u : units) {
    const char high = char(u >> 8), low = char(u & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(NimboBundle, NamesAreFoundInTheFolderThenByLanguageThenInEnglish) {
  MemoryFileManager files;
  files.files["/app/Resources/top.txt"] = "x";
  files.files["/app/Resources/fr.lproj/only-fr.txt"] = "x";
  files.files["/app/Resources/en.lproj/both.txt"] = "x";
  files.files["/app/Resources/fr.lproj/both.txt"] = "x";
  files.files["/app/Resources/en.lproj/only-en.txt"] = "x";
  files.files["/app/Resources/zh_Hant.lproj/hant.txt"] = "x";
  files.files["/app/Resources/fr.lproj/top.txt"] = "x";
  files.files["/app/secret.txt"] = "x";
  struct Case {
    const char* languages;
    const char* name;
    const char* path;  // "" when none
  };
  const Case cases[] = {
      {"en;fr-CA", "top.txt", "/app/Resources/top.txt"},
      // en finds nothing in en.lproj before fr-CA looks in fr.lproj.
      {"en;fr-CA", "only-fr.txt", "/app/Resources/fr.lproj/only-fr.txt"},
      {"en;fr-CA", "both.txt", "/app/Resources/en.lproj/both.txt"},
      {"de;fr", "both.txt", "/app/Resources/fr.lproj/both.txt"},
      {"de", "only-fr.txt", ""},
      {"fr-CA", "only-en.txt", "/app/Resources/en.lproj/only-en.txt"},
      {"zh-Hant-TW", "hant.txt", "/app/Resources/zh_Hant.lproj/hant.txt"},
      {"!!;fr", "only-fr.txt", "/app/Resources/fr.lproj/only-fr.txt"},
      {"en", "missing.txt", ""},
      {"en", "../secret.txt", ""},
      {"en", "fr.lproj/../../secret.txt", ""},
      {"en", "/app/secret.txt", ""},
      {"en", "", ""},
      {"en", "fr.lproj//top.txt", ""},
  };
  for (const Case& c : cases) {
    rsc::NimboBundle bundle(files, kResources, c.languages);
    EXPECT_EQ(bundle.pathForLocalizedResource(c.name), c.path) << c.languages << " " << c.name;
  }
  rsc::NimboBundle bundle(files, kResources, "en");
  EXPECT_EQ(bundle.pathForResource("top", "txt"), "/app/Resources/top.txt");
  EXPECT_EQ(bundle.pathForResource("top.txt", ""), "/app/Resources/top.txt");
  EXPECT_FALSE(bundle.loadNibNamed("top"));
  rsc::NimboBundle none(files, "", "en");
  EXPECT_EQ(none.pathForLocalizedResource("top.txt"), "");
}

TEST(NimboBundle, StringsFilesParseTheirEntriesInEitherByteOrder) {
  struct Case {
    const char* label;
    std::string text;
    bool parses;
    std::vector<std::pair<const char*, const char*>> entries;
  };
  const std::vector<Case> cases = {
      {"quoted",
       "\"Cut\" = \"Couper\";\n\"Copy\" = \"Copier\";",
       true,
       {{"Cut", "Couper"}, {"Copy", "Copier"}}},
      {"comments and blanks", "/* edit */\n// menu\n  \"A\"\t=\r\n\"a\" ; // end", true, {{"A", "a"}}},
      {"escapes",
       R"("Q" = "say \"hi\"\\\n\t"; "E" = "\U00E9\UD83D\UDE00";)",
       true,
       {{"Q", "say \"hi\"\\\n\t"}, {"E", "\xC3\xA9\xF0\x9F\x98\x80"}}},
      {"bare strings", "key.one = value_1;", true, {{"key.one", "value_1"}}},
      {"a key alone stands for itself", "\"Same\";", true, {{"Same", "Same"}}},
      {"later entry wins", "\"A\" = \"1\"; \"A\" = \"2\";", true, {{"A", "2"}}},
      {"two-byte text", "\"Paste\" = \"Coll\xC3\xA9\";", true, {{"Paste", "Coll\xC3\xA9"}}},
      {"empty", "", true, {}},
      {"no semicolon", "\"A\" = \"a\"", false, {}},
      {"no value", "\"A\" = ;", false, {}},
      {"open quote", "\"A\" = \"a;", false, {}},
      {"open comment", "\"A\" = \"a\"; /*", false, {}},
      {"bad escape", "\"A\" = \"\\U12\";", false, {}},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (bigEndian ? " BE" : " LE"));
      const std::string bytes = stringsText(c.text, bigEndian);
      rsc::NimboBundle::StringsTable table{{"untouched", "yes"}};
      ASSERT_EQ(rsc::NimboBundle::parseStringsFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size(), table),
                c.parses);
      if (!c.parses) {
        EXPECT_EQ(table.size(), 1u);
        continue;
      }
      EXPECT_EQ(table.size(), c.entries.size());
      for (const auto& [key, value] : c.entries) EXPECT_EQ(table[key], value) << key;
    }
  }
  // Without a UTF-16 mark, or with an odd length, nothing parses.
  rsc::NimboBundle::StringsTable table;
  const std::string plain = "\"A\" = \"a\";";
  EXPECT_FALSE(rsc::NimboBundle::parseStringsFile(reinterpret_cast<const uint8_t*>(plain.data()),
                                                  plain.size(), table));
  const std::string odd = stringsText(plain, false) + "x";
  EXPECT_FALSE(
      rsc::NimboBundle::parseStringsFile(reinterpret_cast<const uint8_t*>(odd.data()), odd.size(), table));
}

TEST(NimboBundle, LocalizedStringsComeFromTheLanguagesTablesOrFallBack) {
  MemoryFileManager files;
  files.files["/app/Resources/fr.lproj/Localizable.strings"] = stringsText("\"Cut\" = \"Couper\";", false);
  files.files["/app/Resources/en.lproj/Localizable.strings"] = stringsText("\"Cut\" = \"Cut it\";", true);
  files.files["/app/Resources/en.lproj/Menu.strings"] = stringsText("\"File\" = \"File menu\";", true);
  rsc::NimboBundle french(files, kResources, "fr-CA;en");
  EXPECT_EQ(french.localizedStringForKey("Cut", "", ""), "Couper");
  EXPECT_EQ(french.localizedStringForKey("Cut", "", "Localizable"), "Couper");
  EXPECT_EQ(french.localizedStringForKey("Missing", "", ""), "Missing");
  EXPECT_EQ(french.localizedStringForKey("Missing", "Fallback", ""), "Fallback");
  EXPECT_EQ(french.localizedStringForKey("File", "", "Menu"), "File menu");
  EXPECT_EQ(french.localizedStringForKey("", "", "Absent"), "");
  // A table once read is kept.
  files.files["/app/Resources/fr.lproj/Localizable.strings"] = stringsText("\"Cut\" = \"Autre\";", false);
  EXPECT_EQ(french.localizedStringForKey("Cut", "", ""), "Couper");

  rsc::NimboBundle english(files, kResources, "en");
  EXPECT_EQ(english.localizedStringForKey("Cut", "", ""), "Cut it");
}

TEST(NimboBundle, AnUnreadableTableFallsBackAndIsReadAgainLater) {
  MemoryFileManager files;
  const std::string path = "/app/Resources/en.lproj/Localizable.strings";
  rsc::NimboBundle bundle(files, kResources, "en");
  struct Case {
    const char* label;
    std::string bytes;
  };
  const Case failures[] = {
      {"no mark", "\"Cut\" = \"Cut it\";"},
      {"malformed", stringsText("\"Cut\" = ", false)},
      {"over 4 MiB", stringsText("\"Cut\" = \"Cut it\";", false) + std::string(rsc::kMaxBundleFileSize, ' ')},
  };
  for (const Case& c : failures) {
    files.files[path] = c.bytes;
    EXPECT_EQ(bundle.localizedStringForKey("Cut", "", ""), "Cut") << c.label;
  }
  files.files[path] = stringsText("\"Cut\" = \"Cut it\";", false);
  files.sizeOverride = int64_t(files.files[path].size()) + 2;
  EXPECT_EQ(bundle.localizedStringForKey("Cut", "", ""), "Cut") << "short read";
  files.sizeOverride = MemoryFileManager::kRealSize;
  EXPECT_EQ(bundle.localizedStringForKey("Cut", "", ""), "Cut it");
}

}  // namespace
}  // namespace player::test
