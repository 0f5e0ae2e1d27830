// The user-interface strings: the document's layout and its encodings, and
// the platform manager's file in the application folder's bundle (missing,
// short, malformed, too large, appearing later, localized).
#include "player/runtime/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "player/services/tests/MemoryFileManager.h"

namespace player::test {
namespace {

using Lookups = std::vector<std::pair<const char*, const char*>>;

struct DocumentCase {
  const char* label;
  std::string bytes;
  Lookups lookups;  // name -> text ("" for a name the table lacks)
};

std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

const char* kPlain =
    "<?xml version=\"1.0\"?>\n<asf>\n  <str name=\"EDIT__CUT\"><val>Cut</val></str>\n"
    "  <str name=\"EDIT__COPY\"><val>Copy</val></str>\n</asf>\n";

std::vector<DocumentCase> documentCases() {
  return {
      {"found and missing", kPlain, {{"EDIT__CUT", "Cut"}, {"EDIT__COPY", "Copy"}, {"EDIT__PASTE", ""}}},
      {"names are exact", kPlain, {{"edit__cut", ""}, {"EDIT__CUT ", ""}}},
      {"later str replaces",
       "<asf><str name=\"A\"><val>one</val></str><str name=\"A\"><val>two</val></str></asf>",
       {{"A", "two"}}},
      {"later val wins, an empty val is skipped",
       "<asf><str name=\"A\"><val>one</val><val>two</val><val/><val></val></str></asf>",
       {{"A", "two"}}},
      {"first text child of a val",
       "<asf><str name=\"A\"><val>first<b>x</b>second</val></str></asf>",
       {{"A", "first"}}},
      {"every top-level asf is read",
       "<asf><str name=\"A\"><val>a</val></str></asf><other><str name=\"C\"><val>c</val></str></other>"
       "<asf><str name=\"B\"><val>b</val></str></asf>",
       {{"A", "a"}, {"B", "b"}, {"C", ""}}},
      {"wrong nesting and names are skipped",
       "<asf><val>v</val><group><str name=\"G\"><val>g</val></str></group><STR name=\"U\"><val>u</val></STR>"
       "<str><val>nameless</val></str><str NAME=\"N\"><val>n</val></str><str name=\"K\"><Val>k</Val></str>"
       "<str name=\"OK\"><val>ok</val></str></asf>",
       {{"G", ""}, {"U", ""}, {"N", ""}, {"K", ""}, {"OK", "ok"}, {"", ""}}},
      {"entities, CDATA and UTF-8",
       "<asf><str name=\"A\"><val>Cut &amp; paste</val></str><str name=\"B\"><val><![CDATA[<b>]]></val></str>"
       "<str name=\"C\"><val>Coup\xC3\xA9</val></str></asf>",
       {{"A", "Cut & paste"}, {"B", "<b>"}, {"C", "Coup\xC3\xA9"}}},
      {"UTF-8 with its mark", std::string("\xEF\xBB\xBF") + kPlain, {{"EDIT__CUT", "Cut"}}},
      {"UTF-16 big-endian", utf16(kPlain, true), {{"EDIT__CUT", "Cut"}, {"EDIT__COPY", "Copy"}}},
      {"UTF-16 little-endian", utf16(kPlain, false), {{"EDIT__CUT", "Cut"}, {"EDIT__COPY", "Copy"}}},
      // A malformed document leaves every key empty.
      {"unclosed element", "<asf><str name=\"A\"><val>a</val></str>", {{"A", ""}}},
      {"mismatched end tag", "<asf><str name=\"A\"><val>a</str></val></asf>", {{"A", ""}}},
      {"stray end tag", "<asf><str name=\"A\"><val>a</val></str></asf></asf>", {{"A", ""}}},
      {"unterminated comment", "<asf><str name=\"A\"><val>a</val></str></asf><!-- ", {{"A", ""}}},
      {"empty file", "", {{"A", ""}}},
  };
}

constexpr const char* kFolder = "/app";
constexpr const char* kFile = "/app/Resources/ContentUIText.xml";

TEST(ResourceManager, DocumentTable) {
  for (const DocumentCase& c : documentCases()) {
    SCOPED_TRACE(c.label);
    MemoryFileManager files;
    files.files[kFile] = c.bytes;
    auto manager = rsc::createPlatformResourceManager(files, PlumoFileString(kFolder));
    for (const auto& [name, text] : c.lookups) EXPECT_EQ(manager->getString(name), text) << name;
  }
}

TEST(ResourceManager, MissingShortAndLaterFiles) {
  MemoryFileManager files;
  rsc::Plat_ResourceManager manager(files, PlumoFileString(kFolder), "en");
  // No file: every key empty, nothing kept, so a file that appears is read.
  EXPECT_EQ(manager.getString("EDIT__CUT"), "");
  EXPECT_FALSE(manager.loaded());
  files.files["/app/other.xml"] = kPlain;
  files.files["/app/ContentUIText.xml"] = kPlain;  // beside the bundle, not in it
  EXPECT_EQ(manager.getString("EDIT__CUT"), "");

  // A read that delivers less than the size is a failed load.
  files.files[kFile] = kPlain;
  files.sizeOverride = static_cast<int64_t>(std::string(kPlain).size()) + 4;
  EXPECT_EQ(manager.getString("EDIT__CUT"), "");
  EXPECT_FALSE(manager.loaded());

  // A malformed document is a failed load too; the fixed file is read next time.
  files.sizeOverride = MemoryFileManager::kRealSize;
  files.files[kFile] = "<asf><str name=\"EDIT__CUT\"><val>Cut</val>";
  EXPECT_EQ(manager.getString("EDIT__CUT"), "");
  EXPECT_FALSE(manager.loaded());
  files.files[kFile] = kPlain;
  EXPECT_EQ(manager.getString("EDIT__CUT"), "Cut");
  EXPECT_TRUE(manager.loaded());

  // Once loaded the table is kept: a later change of the file is not read.
  files.files[kFile] = "<asf><str name=\"EDIT__CUT\"><val>Other</val></str></asf>";
  EXPECT_EQ(manager.getString("EDIT__CUT"), "Cut");
  EXPECT_EQ(manager.strings().size(), 2u);
}

// The resource is the bundle's: found in a localized folder of the
// preferred languages when the resource folder has none, and a document
// over 4 MiB is a failed load.
TEST(ResourceManager, TheResourceIsFoundThroughTheBundle) {
  MemoryFileManager files;
  files.files["/app/Resources/fr.lproj/ContentUIText.xml"] =
      "<asf><str name=\"EDIT__CUT\"><val>Couper</val></str></asf>";
  rsc::Plat_ResourceManager french(files, PlumoFileString(kFolder), "en;fr-CA");
  EXPECT_EQ(french.getString("EDIT__CUT"), "Couper");
  rsc::Plat_ResourceManager german(files, PlumoFileString(kFolder), "de");
  EXPECT_EQ(german.getString("EDIT__CUT"), "");

  std::string large = kPlain;
  large.insert(large.find("</asf>"), std::string(rsc::kMaxBundleFileSize, ' '));
  files.files[kFile] = large;
  rsc::Plat_ResourceManager tooLarge(files, PlumoFileString(kFolder), "en");
  EXPECT_EQ(tooLarge.getString("EDIT__CUT"), "");
  EXPECT_FALSE(tooLarge.loaded());
  files.files[kFile] = kPlain;
  EXPECT_EQ(tooLarge.getString("EDIT__CUT"), "Cut");
}

TEST(ResourceManager, NoFolderFindsNothing) {
  MemoryFileManager files;
  files.files["/ContentUIText.xml"] = kPlain;
  files.files["ContentUIText.xml"] = kPlain;
  rsc::Plat_ResourceManager manager(files, PlumoFileString(), "en");
  EXPECT_EQ(manager.getString("EDIT__CUT"), "");
}

}  // namespace
}  // namespace player::test
