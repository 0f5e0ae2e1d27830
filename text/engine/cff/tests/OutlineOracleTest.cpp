// Every glyph of a CID-keyed collection (Noto Sans CJK) and a name-keyed font
// (TeX Gyre Termes) outlined without hinting at one device unit per font unit,
// compared point by point with python3-fonttools' T2CharString drawing
// (every 16th Noto Sans CJK glyph under the address sanitizer). The
// reference is a digest per glyph of its segment words (cff_reference.py,
// one python process for both fonts), made once for the installed fonts and
// the script: it is kept in the tests' shared cache, outside the checkout,
// so later runs, the other trees and other checkouts pay only for the
// outlines. A lock file makes a second tree's run wait for the first's
// reference rather than make its own; the file is written under a name of
// its own and renamed, so no reader sees half of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/tests/ExternalTool.h"
#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

struct OracleFont {
  const char* path;
  uint32_t index;
};
constexpr OracleFont kFonts[] = {
    {cfftest::kNotoCjkPath, 0},
    {cfftest::kTermesPath, 0},
};

uint64_t digestBytes(const uint8_t* bytes, size_t count) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < count; ++i) {
    h ^= bytes[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

// The words' bytes, lowest first (the reference script's order).
uint64_t digest(const uint32_t* words, uint32_t count) {
  static_assert(std::endian::native == std::endian::little);
  return digestBytes(reinterpret_cast<const uint8_t*>(words), size_t(count) * 4);
}

// The fonts' sizes and times, and the script's digest: checkouts whose
// scripts differ keep references of their own apart.
std::string fontKey() {
  std::string key;
  for (const OracleFont& f : kFonts) {
    struct stat st {};
    if (stat(f.path, &st) != 0) return "";
    key += std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime) + ";";
  }
  std::ifstream script(PLUMO_TEST_SCRIPTS "/cff_reference.py", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  if (text.empty()) return "";
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(
                    digestBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  return key + hex;
}

// The cache's lines after its key line, or none when it is missing or was
// made for other fonts.
bool readCache(const std::string& path, const std::string& key, std::vector<std::string>& lines) {
  std::ifstream in(path);
  std::string first;
  if (!in || !std::getline(in, first) || first != key) return false;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return true;
}

// Holds the cache folder's lock file while it lives (flock: released when
// the process ends, however it ends).
class CacheLock {
 public:
  explicit CacheLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~CacheLock() {
    if (fd_ >= 0) close(fd_);
  }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  int fd_;
};

// Lines "FONT GLYPH DIGEST", made once for the installed fonts and the
// script. A cache folder that cannot be made or written only costs the
// python run again next time.
std::vector<std::string> referenceLines() {
  const std::string key = fontKey();
  const std::string folder = PLUMO_TEST_SHARED_CACHE;
  const std::string cache = folder + "/cff_reference.txt";
  std::vector<std::string> lines;
  if (readCache(cache, key, lines)) return lines;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const CacheLock lock(folder + "/cff_reference.lock");
  if (readCache(cache, key, lines)) return lines;  // another tree made it while this one waited
  std::string command = "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/cff_reference.py";
  for (const OracleFont& f : kFonts) command += std::string(" ") + f.path + " " + std::to_string(f.index);
  lines = base::test::runToolLines(command);
  if (lines.empty()) return lines;
  const std::string temporary = cache + "." + std::to_string(getpid());
  std::ofstream out(temporary);
  out << key << "\n";
  for (const std::string& l : lines) out << l << "\n";
  out.close();
  if (out) std::rename(temporary.c_str(), cache.c_str());
  else std::remove(temporary.c_str());
  return lines;
}

TEST(CffOutlineOracle, EveryGlyphMatchesFontToolsPointByPoint) {
  ASSERT_FALSE(fontKey().empty())
      << "fonts-noto-cjk and fonts-texgyre are installed by scripts/install-deps.sh";
  const std::vector<std::string> lines = referenceLines();
  std::vector<std::vector<uint64_t>> expected(std::size(kFonts));
  for (const std::string& line : lines) {
    unsigned font = 0, glyph = 0;
    unsigned long long d = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%u %u %llx", &font, &glyph, &d), 3) << line;
    ASSERT_LT(font, std::size(kFonts));
    ASSERT_EQ(glyph, expected[font].size());
    expected[font].push_back(d);
  }
  test::HeapServices heap;
  for (size_t n = 0; n < std::size(kFonts); ++n) {
    SCOPED_TRACE(kFonts[n].path);
    const std::vector<uint8_t> bytes = test::readFile(kFonts[n].path);
    Status status = 0;
    FCM_FontSource* source =
        FCM_NewMemorySource(&heap.services, status, bytes.data(), uint32_t(bytes.size()), 0);
    ZVS_FCM_Font_* font = FCM_NewFont(&heap.services, status, source, kFonts[n].index);
    ASSERT_EQ(status, 0u);
    FCM_GlyphOutliner* outliner = FCM_NewGlyphOutliner(&heap.services, status, font, &heap.services, 2, 0);
    ASSERT_NE(outliner, nullptr) << std::hex << status;
    ASSERT_EQ(FCM_GetOutlinerGlyphCount(outliner), expected[n].size());
    FCM_OutlineRecord record{};
    record.capacity = 256;
    record.words = static_cast<uint32_t*>(heap.services.allocate(&heap.services, record.capacity));
    const FCM_GlyphTransform unit{1000 << 16, 0, 0, 1000 << 16, 0, 0};
    uint32_t mismatches = 0;
    const uint32_t step = cfftest::glyphStep(uint32_t(expected[n].size()));
    for (uint32_t g = 0; g < expected[n].size(); g += step) {
      Status glyphStatus = 0;
      FCM_GetGlyphOutline(outliner, glyphStatus, g, unit, record);
      if (glyphStatus != 0 || digest(record.words, record.wordCount) != expected[n][g]) {
        if (++mismatches <= 5) ADD_FAILURE() << "glyph " << g << " status " << std::hex << glyphStatus;
      }
    }
    EXPECT_EQ(mismatches, 0u);
    heap.services.release(&heap.services, record.words);
    FCM_FreeGlyphOutliner(outliner);
    FCM_FreeFont(font);
    source->destroy(source);
  }
  EXPECT_EQ(heap.live, 0u);
}

}  // namespace
}  // namespace cts
