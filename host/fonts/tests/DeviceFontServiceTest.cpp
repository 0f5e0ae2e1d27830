// The host's device fonts on the fonts the set-up installs: names resolve to
// the files fc-match names, table bytes are those fontTools reads, the cache
// keeps one font per name and style, and the fallback lists reach the
// stand-ins of the phone's CJK, Thai and Latin fonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/heap/GCHeap.h"
#include "host/fonts/DeviceFontService.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/services/CoreServices.h"

namespace host {
namespace {

using cts::test::HeapServices;

// Each byte becomes one UTF-16 unit with no decoding, so only ASCII input keeps its meaning; a
// two-byte UTF-8 letter would come out as two wrong units.
std::u16string wide(std::string_view narrow) { return std::u16string(narrow.begin(), narrow.end()); }

using base::test::runToolLine;

// FreeType answers null for a face without a PostScript name, and a std::string must not be built
// from null; the empty string then simply fails the comparison with a real name.
std::string postScriptNameOf(FT_Face face) {
  const char* name = FT_Get_Postscript_Name(face);
  return name != nullptr ? name : "";
}

// Each test gets a service of its own, and the assertion in SetUp keeps the test body from running
// when that service is not ready.
struct ServiceFixture : ::testing::Test {
  DeviceFontService service;
  void SetUp() override { ASSERT_TRUE(service.ready()); }
};

TEST_F(ServiceFixture, EveryAliasResolvesToTheFileFcMatchNamesAndToItsStandIn) {
  std::map<std::string_view, std::string> fcMatch;  // one run for each stand-in
  for (const DeviceFontAlias& alias : deviceFontAliases()) {
    const auto location = service.resolve(wide(alias.name));
    ASSERT_TRUE(location) << alias.name;
    std::string& expected = fcMatch[alias.postScriptName];
    if (expected.empty())
      expected = runToolLine(
          "fc-match -f '%{file}:%{index}\\n' ':postscriptname=" + std::string(alias.postScriptName) + "'");
    // Both sides have the form "file:index", so a right file with the wrong face index inside a
    // collection fails too.
    EXPECT_EQ(location->file + ":" + std::to_string(location->index), expected) << alias.name;

    // Opening is checked apart from resolving: the path may be right while the face opened from it
    // is another one.
    cts::DevicePlatformFont* font = service.openFont(wide(alias.name));
    ASSERT_NE(font, nullptr) << alias.name;
    EXPECT_EQ(postScriptNameOf(font->face), alias.postScriptName) << alias.name;
    service.closeFont(font);
  }
}

TEST_F(ServiceFixture, ANameCountsOnlyWhenTheMatchCarriesIt) {
  struct Case {
    std::u16string name;
    const char* postScript;  // null: no font of that name
  } cases[] = {
      {u"DejaVu Sans", "DejaVuSans"},           // a family the table does not alias
      {u"dejavu sans", "DejaVuSans"},           // families compare as fontconfig does
      {u"DejaVuSans-Bold", "DejaVuSans-Bold"},  // a PostScript name
      {u"LiberationSerif-Italic", "LiberationSerif-Italic"},
      {u"No Such Font Family", nullptr},  // fontconfig would answer a substitute
      {u"dejavusans-bold", nullptr},      // PostScript names are exact
      {u"Helvetica Narrow", nullptr},
      {u"Arial\u00e9", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    // Null is the expected answer for the cases without a PostScript name, so those leave the loop
    // before the face is read or closed.
    cts::DevicePlatformFont* font = service.openFont(c.name);
    if (c.postScript == nullptr) {
      // The narrowing cuts each unit to one byte, which matters only for the failure message.
      EXPECT_EQ(font, nullptr) << std::string(c.name.begin(), c.name.end());
      continue;
    }
    ASSERT_NE(font, nullptr) << c.postScript;
    EXPECT_EQ(postScriptNameOf(font->face), c.postScript);
    service.closeFont(font);
  }
}

TEST_F(ServiceFixture, TableBytesAreThoseFontToolsReadsFromTheFile) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo-font-tables-" + std::to_string(getpid()));
  // A tag's position here names its file: "head" is read back from 0.bin and "OS/2", whose slash
  // could not stand in a file name, from 2.bin. Tags are four characters, hence the space that
  // ends "CFF ".
  const char* const tags[] = {"head", "hhea", "OS/2", "cmap", "hmtx", "GSUB", "GPOS", "glyf", "CFF ", "kern"};
  for (const char* name : {"Arial-BoldItalicMT", "Heiti TC", "Thonburi", "Times New Roman"}) {
    HeapServices heap;
    cts::Status status = 0;
    cts::DeviceFontSource* source = cts::newDeviceFontSource(&heap.services, status, service, wide(name));
    ASSERT_NE(source, nullptr) << name;
    const cts::DevicePlatformFont* font = cts::deviceSourcePlatformFont(source);
    // The folder is emptied for each font, since a table file left by the font before would make a
    // table this font lacks look present.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string command = "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/font_tables.py '" + font->file + "' " +
                          std::to_string(font->index) + " '" + folder.string() + "'";
    for (const char* tag : tags) command += std::string(" '") + tag + "'";
    base::test::runToolLines(command);

    for (size_t n = 0; n < std::size(tags); ++n) {
      const char* tag = tags[n];
      std::ifstream file(folder / (std::to_string(n) + ".bin"), std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
      int32_t length = 0;
      const uint8_t* bytes =
          source->fetchBytes(status, source, 0, cts::fontTag(tag[0], tag[1], tag[2], tag[3]), &length);
      // No file for a tag means the font has no such table, and the source must then answer null.
      // An empty file would still count as open and demand bytes.
      if (!file.is_open()) {
        EXPECT_EQ(bytes, nullptr) << name << " " << tag;
        continue;
      }
      ASSERT_NE(bytes, nullptr) << name << " " << tag;
      // Comparing inside EXPECT_TRUE keeps a failure from printing whole font tables.
      EXPECT_TRUE(std::vector<uint8_t>(bytes, bytes + length) == expected) << name << " " << tag;
    }
    // One status runs through all the fetches, so this also holds that asking for an absent table
    // is not an error.
    EXPECT_EQ(status, 0u);
    source->destroy(source);
    EXPECT_EQ(heap.live, 0u);
  }
  std::filesystem::remove_all(folder);
}

// How many of the process's mappings are of the file (/proc/self/maps).
int mappingsOf(const std::string& file) {
  // The kernel lists resolved paths, so a path through a symbolic link has to be made canonical or
  // no line would match.
  const std::string path = std::filesystem::canonical(file).string();
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  // The path ends a maps line, after the addresses and permissions, so the line must be longer
  // than the path and end with it. A file mapped in two pieces would count twice.
  for (std::string line; std::getline(maps, line);)
    if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) ++count;
  return count;
}

// Faces over one file read one mapping of it, which goes with the last face,
// a face still held through getPlatformFont's reference among them.
TEST_F(ServiceFixture, FacesOfOneFileShareOneMappingThatGoesWithTheLast) {
  cts::DevicePlatformFont* first = service.openFont(u"Helvetica");
  ASSERT_NE(first, nullptr);
  // The path is copied because the font it comes from is closed before the last mapping counts.
  const std::string file = first->file;
  cts::DevicePlatformFont* copy = service.openCopy(*first);
  cts::DevicePlatformFont* again = service.openFont(u"Arial");  // the same stand-in
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->file, file);
  EXPECT_EQ(mappingsOf(file), 1);
  FT_Face held = first->face;
  // The added reference (0 is FreeType's success) outlives the three closes below: the mapping
  // count stays 1 after them and drops to 0 only at FT_Done_Face.
  ASSERT_EQ(FT_Reference_Face(held), 0);
  for (cts::DevicePlatformFont* font : {first, copy, again}) service.closeFont(font);
  EXPECT_EQ(mappingsOf(file), 1);
  EXPECT_EQ(postScriptNameOf(held), "LiberationSans");
  FT_Done_Face(held);
  EXPECT_EQ(mappingsOf(file), 0);
}

// The name is passed as a pointer and a length into the caller's string, which must therefore live
// until the lookup has read it.
cts::FontName nameOf(const std::u16string& units, bool bold = false, bool italic = false) {
  return cts::FontName{units.data(), uint32_t(units.size()), bold, italic};
}

TEST_F(ServiceFixture, TheCacheKeepsOneFontPerNameAndStyleAndHandsOutItsFace) {
  HeapServices heap;
  cts::Status status = 0;
  cts::FontCache* cache = cts::newFontCache(&heap.services, status, service, nullptr);
  const std::u16string helvetica = u"Helvetica", unknown = u"Zapfino";
  cts::ZVS_FCM_Font_* bold = cts::getDeviceFont(status, cache, nameOf(helvetica, true));
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(cts::getDeviceFont(status, cache, nameOf(helvetica, true)), bold);
  cts::ZVS_FCM_Font_* regular = cts::getDeviceFont(status, cache, nameOf(helvetica));
  ASSERT_NE(regular, nullptr);
  EXPECT_NE(regular, bold);
  // Glyph 0 is the missing-glyph shape, so a nonzero index shows that the font maps the letter.
  EXPECT_NE(cts::FCM_GetGlyphForChar(status, bold, 'A'), 0u);
  EXPECT_EQ(status, 0u);

  // The second round asks again for a name that has already failed and must get the same answer.
  // Each round has a fresh status, so neither an earlier failure nor the shared status above can
  // affect it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    cts::Status own = 0;
    EXPECT_EQ(cts::getDeviceFont(own, cache, nameOf(unknown)), nullptr);
    EXPECT_EQ(cts::statusKind(own), cts::kNotFound);
  }

  FT_Face face = nullptr;
  // The face comes with a reference of the caller's own, which is why FT_Done_Face follows
  // although the cache still has the font.
  ASSERT_TRUE(getPlatformFont(bold, face));
  EXPECT_EQ(postScriptNameOf(face), "LiberationSans-Bold");
  EXPECT_STREQ(face->family_name, "Liberation Sans");
  FT_Done_Face(face);
  cts::freeFontCache(cache);  // the face stays valid for whoever still holds it

  cts::FCM_FontSource* memory = cts::FCM_NewBuiltinNotdefSource(&heap.services, status);
  // A built-in source has no FreeType face behind it, so the call must answer false.
  EXPECT_FALSE(getPlatformFont(memory, face));
  memory->destroy(memory);
  // The count is read only after both the cache and the built-in source are gone, so anything
  // either left allocated shows here.
  EXPECT_EQ(heap.live, 0u);
}

// The families are those fc-list names first for each font of the pinned
// configuration, each once.
TEST_F(ServiceFixture, TheFamiliesAreThoseFcListNames) {
  std::vector<std::string> expected = base::test::runToolLines("fc-list -f '%{family[0]}\\n'");
  // fc-list prints a line for each font, so a family with regular and bold faces appears twice;
  // std::unique drops only neighbouring repeats and needs the sort first.
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // The emptiness test has to come first, as front() on an empty string is undefined.
  std::erase_if(expected, [](const std::string& name) { return name.empty() || name.front() == '.'; });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(service.familyNames(), expected);
  // Equal addresses show that both calls answer the same vector, not merely equal ones.
  EXPECT_EQ(&service.familyNames(), &service.familyNames()) << "read once";
  const std::vector<std::string>& names = service.familyNames();
  EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "Liberation Sans"));
}

struct NoRaise final : cts::LayoutErrorRaiser {
  void raiseError(int32_t errorId) override { FAIL() << "raised " << errorId; }
};

TEST_F(ServiceFixture, FallbackFontsReachTheInstalledStandIns) {
  gc::HeapConfig config;
  config.initialBlocks = 256;
  ASSERT_NE(gc::heapCreate(config), nullptr);
  {
    // The slot lives in an inner block so that it is destroyed before heapDestroy takes away the
    // heap it was given.
    cts::CoreServicesSlot slot(gc::heapInstance(), service);
    NoRaise raiser;
    cts::CoreServices* services = cts::CoreServices::get(slot, raiser);
    ASSERT_NE(services, nullptr);
    // Declared after the slot, the scope releases the lock before the slot that owns it is
    // destroyed.
    cts::CoreLockScope lock(slot.lock());

    // The PostScript names of the fonts offered in order (those that exist).
    auto offered = [&](uint32_t script, uint32_t character, const char* locale) {
      std::vector<std::string> names;
      cts::Status status = 0;
      cts::FallbackIterator* it = cts::newFallbackIterator(services->fallbackTable, script, character,
                                                           cts::fallbackLocale(locale), status);
      while (cts::hasFallbackFont(it)) {
        cts::ZVS_FCM_Font_* font = cts::nextFallbackFont(it);
        FT_Face face = nullptr;
        // An entry may yield no font or one without a platform face; it is skipped, so the names
        // can be fewer than the list's entries.
        if (font != nullptr && getPlatformFont(font, face)) {
          names.push_back(postScriptNameOf(face));
          FT_Done_Face(face);
        }
      }
      cts::freeFallbackIterator(it);
      EXPECT_EQ(status, 0u);
      return names;
    };
    const std::vector<std::string> rootCJK = {"LiberationSerif", "NotoSansCJKtc-Regular",
                                              "NotoSansCJKsc-Regular", "NotoSansCJKjp-Regular"};
    // The first list is taken by value because it is extended and returned; the root list stays
    // unchanged for the next call.
    auto then = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
      first.insert(first.end(), rest.begin(), rest.end());
      return first;
    };
    // The locale's fonts come before the root ones and repeats stay: here the expected order is
    // tc, LiberationSerif, tc, sc, jp, five names in all.
    EXPECT_EQ(offered(24, 0x4E2D, "zh_TW"), then({"NotoSansCJKtc-Regular"}, rootCJK));
    // "Heiti J" and "Hiragino Kaku Gothic ProN" stand in for each other here.
    EXPECT_EQ(offered(24, 0x4E2D, "ja"), then({"NotoSansCJKjp-Regular", "NotoSansCJKjp-Regular"}, rootCJK));
    EXPECT_EQ(offered(60, 0x0E01, "th"),
              (std::vector<std::string>{"NotoSansThai-Regular", "NotoSans-Regular", "NotoSansThai-Regular",
                                        "NotoSans-Regular"}));
    EXPECT_EQ(offered(35, 'A', "ko"), (std::vector<std::string>{"LiberationSerif", "LiberationSerif"}));

    // The first Thai font maps the character.
    cts::Status status = 0;
    const std::u16string thonburi = u"Thonburi";
    cts::ZVS_FCM_Font_* thai = cts::getDeviceFont(status, services->fontCache, nameOf(thonburi));
    EXPECT_NE(cts::FCM_GetGlyphForChar(status, thai, 0x0E01), 0u);
  }
  gc::heapDestroy();
}

}  // namespace
}  // namespace host
