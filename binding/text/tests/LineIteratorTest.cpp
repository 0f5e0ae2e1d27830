// The line iterator on a player core: the statistics pass (device and
// embedded glyph counts, the fallback font kept out of the font list,
// translucent colour, atoms, the GraphicElement vector), the drawing walk's
// kinds, run flags, last-glyph countdown, frame turning and stop, the
// program size with nested programs, the errors of a bad entry and of a
// failed buffer, and the program freed with the iterator.
#include "binding/text/LineIterator.h"

#include <gtest/gtest.h>

#include <memory>

#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/layout/tests/LayoutTestSupport.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;
using cts::kGlyphEntry;
using cts::LineIterator;

// Shapes one short line by hand, runs the iterator over it and checks its counts, callbacks, size,
// errors and memory. Line fills the buffer, Sources tells the iterator which fonts count as device
// and fallback, and Runs records what a walk delivers. Building an iterator also fills the
// fixture's font list, which is freed in TearDown. The iterator's program is charged to the line's
// own memory, so the tests delete the iterator before the line goes.
constexpr int32_t kSize = 20 * 2048;

cts::ZVS_FCM_Font_* font(const std::string& path) {
  // Fonts stay open for the whole run and a path gives the same pointer each time. The tests
  // compare fonts by address, so opening a file twice would break them.
  static std::map<std::string, std::unique_ptr<cts::test::OpenFont>> fonts;
  auto& slot = fonts[path];
  if (slot == nullptr) slot = std::make_unique<cts::test::OpenFont>(cts::test::readFile(path));
  return slot->font;
}
// These are installed system fonts, so the machine that runs the tests must have them at these
// paths.
cts::ZVS_FCM_Font_* sans() { return font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
cts::ZVS_FCM_Font_* bold() { return font("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"); }
cts::ZVS_FCM_Font_* hebrew() { return font("/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"); }

// The bold font is the one device font and the Hebrew one the fallback. askedWord keeps the last
// client word received, which lets a test see that the inline object's entry was the one asked
// about.
struct Sources final : cts::LineSources {
  Atom element = 0;
  uint32_t askedWord = 0;
  bool isDeviceFont(const cts::ZVS_FCM_Font_* f) override { return f == bold(); }
  const cts::ZVS_FCM_Font_* fallbackFont() override { return hebrew(); }
  Atom graphicElementOf(uint32_t clientWord) override {
    askedWord = clientWord;
    return element;
  }
};

// "ab" in the device font, "cd" embedded (d translucent), "e" in the
// fallback font, an inline object, and "fg" in a group.
struct Line : cts::testing::TestBuffer {
  Line() {
    append(u"abcde\uFFFCfg", 0);
    // Analysis runs while the entries still hold characters; the loop below replaces each letter's
    // code by a glyph id.
    cts::analyseParagraph(*buffer, 0, buffer->count, 0);
    for (int64_t i = 0; i < buffer->count; ++i) {
      cts::RunEntry& e = buffer->entries[i];
      if (i == 5) {
        cts::setKind(*buffer, i, cts::kInlineObjectEntry);
        e.clientWord = 9;
        e.advance = e.trailingEdge = 4000;
        cts::setInlineBox(*buffer, i, cts::InlineObjectBox{0, 4000, -3000, 0});
        continue;
      }
      // By index: a and b are device glyphs, e is in the fallback font, and c, d, f and g are
      // embedded.
      cts::ZVS_FCM_Font_* f = i < 2 ? bold() : i == 4 ? hebrew() : sans();
      cts::Status status = 0;
      // The character must be looked up before e.code is overwritten with the glyph.
      const uint32_t glyph = cts::FCM_GetGlyphForChar(status, f, e.code);
      cts::setKind(*buffer, i, kGlyphEntry);
      e.code = glyph;
      e.font = f;
      e.fontSize = kSize;
      // Only d has an alpha below 0xFF. Its colour also differs from its neighbours', which breaks
      // the run on both sides.
      e.colour = i == 3 ? 0x80FF0000 : 0xFF000000;
      e.advance = e.trailingEdge = cts::glyphStep(f, glyph, kSize, 0).advance;
    }
    // Grouping comes last, when f and g already have their glyphs; afterwards entry 6 stands for
    // both of them.
    cts::makeGroup(*buffer, 6, 8);
    const cts::RunBuffer& nested = *cts::nestedBuffer(*buffer, 6);
    // The group's width is set by hand as the sum of its two glyphs.
    buffer->entries[6].advance = nested.entries[0].advance + nested.entries[1].advance;
  }
};

struct Run {
  uint32_t kind;
  uint32_t glyph;
  int32_t x, y;
  uint32_t flags;
};
// The callbacks are plain function pointers, so each lambda captures nothing and gets back to its
// recorder by casting the visitor. They return 1 to go on and 0 to stop.
struct Runs : cts::GlyphRunVisitor {
  std::vector<Run> glyphs;
  std::vector<int32_t> clusters;
  std::vector<uint32_t> objects;
  int32_t stopAfter = -1;
  Runs() {
    cluster = [](cts::GlyphRunVisitor* v, int32_t index, int32_t) {
      static_cast<Runs*>(v)->clusters.push_back(index);
      return 1;
    };
    glyph = [](cts::GlyphRunVisitor* v, uint32_t kind, uint32_t id, int32_t x, int32_t y, uint32_t flags) {
      Runs& self = *static_cast<Runs*>(v);
      self.glyphs.push_back({kind, id, x, y, flags});
      // The glyph is stored before the test, so the one that stops the walk is counted. The
      // default of -1 matches no size and lets the walk run to its end.
      return int32_t(self.glyphs.size()) == self.stopAfter ? 0 : 1;
    };
    inlineObject = [](cts::GlyphRunVisitor* v, int32_t, int32_t, uint32_t object) {
      static_cast<Runs*>(v)->objects.push_back(object);
      return 1;
    };
  }
};

class LineIteratorTest : public test::EventTest {
 protected:
  Sources sources;
  cts::FontList fonts;
  void SetUp() override {
    test::EventTest::SetUp();
    fonts.services = &memory.services;
  }
  void TearDown() override {
    // Must happen here and not in a destructor: memory is declared after fonts and so is destroyed
    // before it, but the list needs those services to be freed.
    cts::freeFontList(fonts);
    test::EventTest::TearDown();
  }
  LineIterator* make(Line& line) {
    return new (gc) LineIterator(*line.buffer, 0, line.buffer->count, line.buffer->count, 0,
                                 cts::LineBox{3, 4}, top, 0, fonts, sources);
  }
  cts::testing::CountingServices memory;
};

TEST_F(LineIteratorTest, StatisticsOfTheLine) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::GraphicElement);
    ScriptObject* element = pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    // Has to be in place before make(), since the iterator asks for the element during its
    // statistics pass.
    sources.element = element->asAtom();
    Line line;
    LineIterator* iterator = make(line);
    EXPECT_EQ(iterator->deviceGlyphs(), 2);
    EXPECT_EQ(iterator->embeddedGlyphs(), 5);  // c, d, e in the fallback font, f, g
    ASSERT_EQ(fonts.count, 1);                 // neither the device nor the fallback font
    EXPECT_EQ(fonts.fonts[0], sans());
    EXPECT_TRUE(iterator->hasTranslucentColour());
    const cts::RunBuffer& nested = *cts::nestedBuffer(*line.buffer, 6);
    int32_t nestedAtoms = 0;
    for (int64_t i = 0; i < nested.count; ++i) nestedAtoms += cts::hasFlag(nested, i, cts::kClusterBoundary);
    // Five letters, one inline object and the clusters inside the group; the group entry itself
    // adds nothing.
    EXPECT_EQ(iterator->atomCount(), 5 + 1 + nestedAtoms);
    ASSERT_NE(iterator->inlineObjects(), nullptr);
    EXPECT_EQ(iterator->inlineObjects()->getLength(), 1u);
    EXPECT_EQ(iterator->inlineObjects()->elementAt(0), element->asAtom());
    EXPECT_EQ(sources.askedWord, 9u);
    EXPECT_EQ(iterator->rotation(), 0u);
    delete iterator;
  });
}

TEST_F(LineIteratorTest, DrawingWalkKindsRunsAndCountdown) {
  run([&] {
    Line line;
    LineIterator* iterator = make(line);
    Runs device;
    EXPECT_EQ(iterator->walkGlyphs(device, cts::kWalkDeviceGlyphs), 1);
    ASSERT_EQ(device.glyphs.size(), 2u);
    EXPECT_EQ(device.glyphs[0].kind, uint32_t(cts::kWalkDeviceGlyphs));
    EXPECT_EQ(device.glyphs[0].flags, uint32_t(cts::kNewRun | cts::kRunStateChanged));
    // The countdown covers only the kinds asked for, so b is the last glyph here but has no flag
    // in the full walk below.
    EXPECT_EQ(device.glyphs[1].flags, uint32_t(cts::kLastGlyph));
    EXPECT_TRUE(device.clusters.empty());
    EXPECT_TRUE(device.objects.empty());

    Runs all;
    EXPECT_EQ(iterator->walkGlyphs(all, cts::kWalkClusters | cts::kWalkDeviceGlyphs |
                                            cts::kWalkEmbeddedGlyphs | cts::kWalkInlineObjects),
              1);
    // The letters a to g; the inline object arrives through its own callback.
    ASSERT_EQ(all.glyphs.size(), 7u);
    const uint32_t changed = cts::kNewRun | cts::kRunStateChanged;
    // a | b | c (font) | d (colour) | e (font) | f (group, font) | g, the last
    const std::vector<uint32_t> flags = {changed, 0, changed, changed, changed, changed, cts::kLastGlyph};
    for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(all.glyphs[i].flags, flags[i]) << i;
    EXPECT_EQ(all.glyphs[2].kind, uint32_t(cts::kWalkEmbeddedGlyphs));
    EXPECT_EQ(all.objects, std::vector<uint32_t>{line.buffer->entries[5].code});
    // Cluster indices run on from 0 without a gap, through the inline object and the group.
    for (size_t i = 0; i < all.clusters.size(); ++i) EXPECT_EQ(all.clusters[i], int32_t(i));
    EXPECT_GE(all.clusters.size(), 8u);

    // The visitor's frame: a quarter turn about (1000, 2000).
    Runs turned;
    turned.rotation = 1;
    turned.originX = 1000;
    turned.originY = 2000;
    iterator->walkGlyphs(turned, cts::kWalkDeviceGlyphs);
    ASSERT_EQ(turned.glyphs.size(), 2u);
    EXPECT_EQ(turned.glyphs[0].x, 1000);
    EXPECT_EQ(turned.glyphs[0].y, 2000);
    EXPECT_EQ(turned.glyphs[1].x, 1000);
    // After the turn, distance along the line becomes distance in y: b lies one advance of a below
    // the origin, with x unchanged.
    EXPECT_EQ(turned.glyphs[1].y, 2000 + line.buffer->entries[0].advance);

    Runs stopping;
    stopping.stopAfter = 1;
    EXPECT_EQ(iterator->walkGlyphs(stopping, cts::kWalkDeviceGlyphs | cts::kWalkEmbeddedGlyphs), 0);
    EXPECT_EQ(stopping.glyphs.size(), 1u);
    delete iterator;
  });
}

TEST_F(LineIteratorTest, ProgramSizeCountsNestedPrograms) {
  run([&] {
    Line line;
    LineIterator* iterator = make(line);
    const cts::LineProgram* program = iterator->program();
    int64_t opcodes = program->opcodeCount, operands = program->operandCount;
    for (int64_t k = 0; k < program->referenceCount; ++k) {
      // the nested program is the one reference that is not a font
      const void* reference = program->references[k];
      // References are untyped, so every font that Line uses must be excluded before the cast. A
      // font added to Line has to be added here as well.
      if (reference == bold() || reference == sans() || reference == hebrew()) continue;
      opcodes += static_cast<const cts::LineProgram*>(reference)->opcodeCount;
      operands += static_cast<const cts::LineProgram*>(reference)->operandCount;
    }
    // An opcode counts 1 and an operand 4. The 8 is added once for the line and not again for the
    // nested program.
    EXPECT_EQ(iterator->programSize(), 8 + opcodes + 4 * operands);
    EXPECT_EQ(iterator->programSize(), 8 + opcodes + 4 * operands);  // cached
    delete iterator;
  });
}

TEST_F(LineIteratorTest, ErrorsOfTheStatisticsPassAndOfTheBuffer) {
  run([&] {
    Line unshaped;
    // Puts b back to an unshaped character, a kind the statistics pass reports as error 2161.
    cts::setKind(*unshaped.buffer, 1, cts::kCharacterEntry);
    EXPECT_NE(error([&] { make(unshaped); }).find("2161"), std::string::npos);
    Line failed;
    failed.buffer->status = cts::failureCode(1, cts::kRunBufferComponent, cts::kOutOfMemory);
    EXPECT_NE(error([&] { make(failed); }).find("1000"), std::string::npos);
    // The made-up failure is cleared again before the line is destroyed.
    failed.buffer->status = 0;
  });
}

TEST_F(LineIteratorTest, DeletingTheIteratorFreesItsProgram) {
  run([&] {
    Line line;
    // Taken after the line is built, because the line allocates from the same services. The font
    // list uses the fixture's memory and does not disturb this count.
    const long before = line.memory.live;
    LineIterator* iterator = make(line);
    EXPECT_GT(line.memory.live, before);
    delete iterator;
    EXPECT_EQ(line.memory.live, before);
  });
}

}  // namespace
}  // namespace velmora
