// Test helpers of the layout tables and lookups: the fixture fonts that
// layout_fixtures.py compiles with feaLib (made once per test process in a
// scratch folder), glyph runs built from glyph ids, and a filter that records
// what it is asked.
//
// Invariant: a run made here holds glyph entries only, each with the advance
// the test gives, so every position a lookup writes is the lookup's own.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "text/engine/font/LayoutTables.h"
#include "text/engine/font/Lookups.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts::test {

// The fixture folder and the glyph ids by name.
struct LayoutFixtures {
  std::string folder;
  std::map<std::string, uint32_t> glyphs;

  static const LayoutFixtures& get() {
    static const LayoutFixtures fixtures = make();
    return fixtures;
  }
  std::string path(const std::string& name) const {
    return folder + "/" + name + (name == "vert-cff" ? ".otf" : ".ttf");
  }
  uint32_t operator[](const std::string& name) const { return glyphs.at(name); }

 private:
  static LayoutFixtures make() {
    LayoutFixtures f;
    f.folder = base::test::scratchPath("layout-fixtures");
    std::filesystem::create_directories(f.folder);
    const auto lines =
        base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/layout_fixtures.py " + f.folder);
    for (const std::string& line : lines) {
      if (line.rfind("GLYPHS ", 0) != 0) continue;
      const auto names = base::test::splitFields(line);
      for (size_t i = 1; i < names.size(); ++i) f.glyphs[names[i]] = uint32_t(i - 1);
    }
    return f;
  }
};

inline uint32_t tagOf(const char* t) { return fontTag(t[0], t[1], t[2], t[3]); }

inline uint32_t unitDecoder(const char16_t* text, int32_t* position, int32_t) { return text[(*position)++]; }

// A run of glyph entries with the given ids and advances (all 500 when
// advances is empty) at bidi level level.
struct GlyphRun {
  HeapServices heap;
  RunBuffer* run = nullptr;
  Status status = 0;

  GlyphRun(const std::vector<uint32_t>& glyphs, const std::vector<int32_t>& advances = {},
           uint32_t level = 0) {
    run = newRunBuffer(heap.services, status);
    std::u16string units;
    for (uint32_t g : glyphs) units.push_back(char16_t(g));
    appendText(*run, units.data(), 0, int32_t(units.size()), &unitDecoder, 0);
    for (int64_t i = 0; i < run->count; ++i) {
      setKind(*run, i, kGlyphEntry);
      setEntryField(*run, i, kLevelField, level);
      run->entries[i].advance = advances.empty() ? 500 : advances[size_t(i)];
    }
  }
  ~GlyphRun() { freeRunBuffer(run); }
  GlyphRun(const GlyphRun&) = delete;
  GlyphRun& operator=(const GlyphRun&) = delete;

  std::vector<uint32_t> glyphs() const {
    std::vector<uint32_t> out;
    for (int64_t i = 0; i < run->count; ++i) out.push_back(run->entries[i].code);
    return out;
  }
  const GlyphAttributes& at(int64_t i) const { return attributes(*run, i); }
};

// Records each question and answers with a fixed verdict.
struct RecordingFilter {
  FCM_FeatureFilter base{&call};
  int verdict = 1;
  std::vector<std::vector<int64_t>> positions;
  std::vector<std::vector<uint32_t>> requests;

  static int call(void* record, RunBuffer&, const int64_t* p, int64_t n, const uint32_t* requestPositions,
                  int64_t requestCount) {
    auto& self = *static_cast<RecordingFilter*>(record);
    self.positions.emplace_back(p, p + n);
    self.requests.emplace_back(requestPositions, requestPositions + requestCount);
    return self.verdict;
  }
};

}  // namespace cts::test
