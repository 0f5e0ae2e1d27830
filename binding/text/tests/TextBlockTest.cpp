// Text blocks, their lines and text elements through their bound natives,
// on the display classes' player core with layout-core services over a
// device-font platform that serves DejaVu Sans from its installed file:
// a Latin paragraph broken into lines, the settings' checks, validity
// changes, released lines and the invalidation of replaced text.
#include "binding/text/TextBlockClasses.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/GroupElementClasses.h"
#include "binding/text/TabStopClasses.h"
#include "binding/text/TextElementClasses.h"
#include "binding/text/TextLineClasses.h"
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// The tables of an installed font file, read from its table directory.
cts::test::Tables tablesOf(const std::string& path) {
  const std::vector<uint8_t> file = cts::test::readFile(path);
  auto word = [&](size_t at) {
    return uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
  };
  const uint32_t count = uint32_t(file[4]) << 8 | file[5];
  cts::test::Tables tables;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t(i);
    const std::string tag(reinterpret_cast<const char*>(&file[record]), 4);
    const uint32_t offset = word(record + 8), length = word(record + 12);
    tables.emplace_back(tag, std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + length));
  }
  return tables;
}

// The fixture's classic seams with the layout core's services added.
struct EngineSeams final : TextScriptSeams {
  classic::ClassicPlayerServices* classicServices(PlayerAvmCore& core) override {
    return classic->classicServices(core);
  }
  player::ScriptPlayer* playerWideMovie(PlayerAvmCore& core) override {
    return classic->playerWideMovie(core);
  }
  cts::CoreServicesSlot* textCoreServices(PlayerAvmCore&) override { return slot; }
  TextScriptSeams* classic = nullptr;
  cts::CoreServicesSlot* slot = nullptr;
};

constexpr const char16_t kParagraph[] =
    u"The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly.";

class TextBlockTest : public test::TextClassesTest {
 protected:
  void SetUp() override {
    test::TextClassesTest::SetUp();
    const cts::test::Tables dejaVu = tablesOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    for (const char16_t* name : {u"DejaVu Sans", u"DejaVuSans"}) platform.install(name, dejaVu);
    slot = std::make_unique<cts::CoreServicesSlot>(gc::heapInstance(), platform);
    seams.classic = &textSeams;
    seams.slot = slot.get();
    operations.textSeamsForTests = &seams;
  }
  // The justifiers' records hold the slot's memory services until the
  // collector finalizes them, and the slot's services live on the heap: the
  // slot goes between the two.
  void TearDown() override {
    operations.textSeamsForTests = &textSeams;
    collector.beforeHeapDestroy = [this] { slot.reset(); };
    test::TextClassesTest::TearDown();
  }

  ScriptObject* make(uint32_t id) { return pin(top->constructWithSignature(top->getClassById(id))); }
  ScriptObject* format(double size = 20) {
    ScriptObject* description = make(p::cls::FontDescription);
    set(description, "fontName", string("DejaVu Sans"));
    ScriptObject* made = make(p::cls::ElementFormat);
    set(made, "fontDescription", description->asAtom());
    set(made, "fontSize", number(size));
    return made;
  }
  TextElementObject* element(std::u16string_view text, ScriptObject* withFormat) {
    auto* made = static_cast<TextElementObject*>(make(p::cls::TextElement));
    made->setText(String::createUtf16(core, text));
    if (withFormat) set(made, "elementFormat", withFormat->asAtom());
    return made;
  }
  TextBlockObject* block(ContentElementObject* content) {
    auto* made = static_cast<TextBlockObject*>(make(p::cls::TextBlock));
    if (content) set(made, "content", content->asAtom());
    return made;
  }
  // Lines are made in the code context of the test's movie, which gives
  // their display nodes a character.
  TextLineObject* create(TextBlockObject* b, TextLineObject* previous, double width, bool fit = false) {
    auto code = runAs(ownContext);
    return pin(reinterpret_cast<TextLineObject*>(
        b->DoCreateTextLine(reinterpret_cast<ScriptObject*>(previous), width, 0, fit, nullptr)));
  }
  // Every line of the block at the width, in order.
  std::vector<TextLineObject*> lines(TextBlockObject* b, double width) {
    std::vector<TextLineObject*> made;
    while (TextLineObject* line = create(b, made.empty() ? nullptr : made.back(), width))
      made.push_back(line);
    return made;
  }
  std::string validities(TextBlockObject* b) {
    std::string out;
    for (TextLineObject* line = b->firstLineObject(); line; line = line->next())
      out += (out.empty() ? "" : " ") + test::text(line->validity());
    return out;
  }
  TextLineObject* pin(TextLineObject* line) {
    if (line) test::TextClassesTest::pin(reinterpret_cast<ScriptObject*>(line));
    return line;
  }
  using test::TextClassesTest::pin;

  // A Vector.<TabStop> of stops at the positions.
  ScriptObject* tabStops(std::initializer_list<double> positions) {
    auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    ObjectVectorObject* stops = vectors->newVector(top->getClassById(p::cls::TabStop), 0);
    pin(stops);
    uint32_t i = 0;
    for (double position : positions) {
      ScriptObject* stop = make(p::cls::TabStop);
      set(stop, "position", number(position));
      stops->setUintProperty(i++, stop->asAtom());
    }
    return stops;
  }

  cts::test::FakeDevicePlatform platform;
  std::unique_ptr<cts::CoreServicesSlot> slot;
  EngineSeams seams;
};

TEST_F(TextBlockTest, ALatinParagraphBreaksIntoLinesThatFitAndCoverItsText) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    const std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GT(made.size(), 3u);
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "complete");
    int32_t covered = 0;
    for (size_t i = 0; i < made.size(); ++i) {
      TextLineObject* line = made[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(line->textBlockBeginIndex(), covered);
      covered += line->rawTextLength();
      EXPECT_LE(line->textWidth(), 150);
      EXPECT_GT(line->textWidth(), 60) << "a line of words at 20 px holds more than one";
      EXPECT_LE(line->textWidth(), line->unjustifiedTextWidth() + 1e-9);
      // DejaVu Sans: typographic ascender 1556 and descender -492 of 2048.
      EXPECT_EQ(line->ascent(), 20 * 1556 / 2048.0);
      EXPECT_EQ(line->descent(), 20 * 492 / 2048.0);
      EXPECT_EQ(show(get(reinterpret_cast<ScriptObject*>(line), "validity")), "valid");
      EXPECT_EQ(line->block(), b);
      EXPECT_EQ(line->previous(), i ? made[i - 1] : nullptr);
      EXPECT_EQ(line->next(), i + 1 < made.size() ? made[i + 1] : nullptr);
      EXPECT_GT(line->atomCount(), 0);
      // A line ends after a space (the break before a word) or at the end.
      const size_t end = size_t(covered);
      if (end < std::char_traits<char16_t>::length(kParagraph)) EXPECT_EQ(kParagraph[end - 1], u' ') << end;
    }
    EXPECT_EQ(covered, int32_t(std::char_traits<char16_t>::length(kParagraph)));
    EXPECT_EQ(b->firstLineObject(), made.front());
    EXPECT_EQ(show(get(b, "firstInvalidLine")), "null");
  });
}

TEST_F(TextBlockTest, WidthZeroTheLineAfterTheLastAndAZeroFontSize) {
  run([&] {
    TextBlockObject* b = block(element(u"Hello world", format(0)));
    TextLineObject* only = create(b, nullptr, 1000);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "success");
    EXPECT_EQ(only->ascent(), 12 * 1556 / 2048.0) << "size 0 lays out at 12 pixels";
    EXPECT_EQ(create(b, only, 1000), nullptr);
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "complete");

    auto code = runAs(ownContext);
    EXPECT_EQ(b->DoCreateTextLine(nullptr, 0, 0, false, reinterpret_cast<ScriptObject*>(only)), nullptr);
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "insufficientWidth");
    EXPECT_EQ(test::text(only->validity()), "invalid");
    EXPECT_EQ(only->block(), nullptr);
    EXPECT_EQ(b->firstLineObject(), nullptr) << "the reused line left the block";
  });
}

TEST_F(TextBlockTest, TheSettingsRefuseWhatTheyCannotTake) {
  run([&] {
    TextBlockObject* b = block(nullptr);
    struct Row {
      const char* property;
      Atom value;
      std::string expected;
    } rows[] = {
        {"baselineZero", kNullStringAtom, "TypeError 2007: 2007:baselineZero||"},
        {"baselineZero", string("middle"), "ArgumentError 2008: 2008:baselineZero||"},
        {"lineRotation", kNullStringAtom, "TypeError 2007: 2007:lineRotation||"},
        {"lineRotation", string("rotate45"), "ArgumentError 2008: 2008:lineRotation||"},
        {"bidiLevel", number(-1), "ArgumentError 2004: 2004"},
        {"baselineFontSize", number(-0.5), "ArgumentError 2004: 2004"},
        {"content", make(p::cls::ElementFormat)->asAtom(), "TypeError 1034"},
    };
    for (const Row& row : rows) {
      const std::string got = error([&] { set(b, row.property, row.value); });
      EXPECT_EQ(got.substr(0, row.expected.size()), row.expected) << row.property;
    }
    EXPECT_EQ(error([&] { b->setTextJustifier(nullptr); }).substr(0, 15), "TypeError 2007:");
    EXPECT_EQ(error([&] { b->setTextJustifier(make(p::cls::ElementFormat)); }).substr(0, 19),
              "ArgumentError 2004:");
    set(b, "lineRotation", string("rotate90"));
    EXPECT_EQ(b->lineRotationCode(), 3);
    EXPECT_EQ(show(get(b, "lineRotation")), "rotate90");
    EXPECT_EQ(show(get(b, "baselineZero")), "roman");
    EXPECT_EQ(show(get(b, "baselineFontSize")), "12");
  });
}

TEST_F(TextBlockTest, ErrorsOfTheContentWhileLinesAreMade) {
  run([&] {
    TextBlockObject* unformatted = block(element(u"no format", nullptr));
    EXPECT_EQ(create(unformatted, nullptr, 100), nullptr) << "2175, reported";
    TextBlockObject* lone = block(element(u"a\xD800z", format()));
    EXPECT_EQ(create(lone, nullptr, 100), nullptr) << "2192, reported";
    EXPECT_EQ(error([&] { get(lone, "firstLine"); }), "") << "the block stays usable";
    EXPECT_EQ(error([&] { lone->getTextLineAtCharIndex(3); }).substr(0, 16), "RangeError 2006:");
  });
}

TEST_F(TextBlockTest, ValidityChangesScriptMayMake) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 3u);
    auto setValidity = [&](TextLineObject* line, const char* word) {
      return error([&] { set(reinterpret_cast<ScriptObject*>(line), "validity", string(word)); });
    };
    EXPECT_EQ(setValidity(made[0], "possiblyInvalid").substr(0, 19), "ArgumentError 2008:");
    EXPECT_EQ(setValidity(made[1], "invalid"), "");
    EXPECT_EQ(show(get(b, "firstInvalidLine")), show(reinterpret_cast<ScriptObject*>(made[1])->asAtom()));
    EXPECT_EQ(setValidity(made[1], "valid").substr(0, 19), "ArgumentError 2008:");
    EXPECT_EQ(setValidity(made[2], "static"), "");
    EXPECT_EQ(made[2]->block(), nullptr);
    EXPECT_EQ(made[2]->previous(), made[1]) << "a static line keeps its links";
    EXPECT_EQ(setValidity(made[2], "invalid").substr(0, 19), "ArgumentError 2008:");
    EXPECT_EQ(error([&] {
                set(reinterpret_cast<ScriptObject*>(made[0]), "validity", kNullStringAtom);
              }).substr(0, 15),
              "TypeError 2007:");
  });
}

TEST_F(TextBlockTest, ReleasingLinesInEitherOrder) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 4u);
    b->releaseLines(reinterpret_cast<ScriptObject*>(made[2]), reinterpret_cast<ScriptObject*>(made[1]));
    EXPECT_EQ(made[1]->block(), nullptr);
    EXPECT_EQ(made[2]->block(), nullptr);
    EXPECT_EQ(made[0]->next(), made[3]);
    EXPECT_EQ(made[3]->previous(), made[0]);
    EXPECT_EQ(validities(b).substr(0, 14), "valid invalid ");
    b->releaseLines(reinterpret_cast<ScriptObject*>(made[0]), reinterpret_cast<ScriptObject*>(made[0]));
    EXPECT_EQ(b->firstLineObject(), made[3]);
    EXPECT_EQ(error([&] {
                b->releaseLines(reinterpret_cast<ScriptObject*>(made[0]),
                                reinterpret_cast<ScriptObject*>(made[3]));
              }).substr(0, 19),
              "ArgumentError 2004:");
    EXPECT_EQ(
        error([&] { b->releaseLines(nullptr, reinterpret_cast<ScriptObject*>(made[3])); }).substr(0, 15),
        "TypeError 2007:");
  });
}

TEST_F(TextBlockTest, ReplacingTextInvalidatesFromTheLineBeforeIt) {
  run([&] {
    TextElementObject* content = element(kParagraph, format());
    TextBlockObject* b = block(content);
    std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 4u);
    content->replaceText(2, 2, str(""));
    EXPECT_EQ(validities(b).find("invalid"), std::string::npos) << "an empty replacement changes nothing";
    const int32_t inThird = made[2]->textBlockBeginIndex() + 1;
    content->replaceText(inThird, inThird + 1, str("Z"));
    EXPECT_EQ(validities(b).substr(0, 14), "valid invalid ");
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "null");
    EXPECT_EQ(test::text(content->rawText())[size_t(inThird)], 'Z');

    TextElementObject* empty = element(u"", nullptr);
    empty->setText(nullptr);
    empty->replaceText(0, 0, str("x"));
    EXPECT_EQ(test::text(empty->rawText()), "x");
    TextElementObject* five = element(u"abcde", nullptr);
    EXPECT_EQ(error([&] { five->replaceText(1, 9, str("y")); }).substr(0, 16), "RangeError 2006:");
    five->replaceText(3, 1, str("-"));
    EXPECT_EQ(test::text(five->rawText()), "abc-bcde") << "a begin after the end keeps both pieces";
  });
}

TEST_F(TextBlockTest, ALineMadeAgainBringsTheLinesAfterItBackToValid) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 4u);
    // The second line made again ends where the third begins: the old
    // second line leaves the list and the ones after it stay valid.
    TextLineObject* again = create(b, made[0], 150);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(test::text(made[1]->validity()), "invalid");
    EXPECT_EQ(made[0]->next(), again);
    EXPECT_EQ(again->next(), made[2]);
    EXPECT_EQ(made[2]->previous(), again);
    std::string allValid = "valid";
    for (size_t i = 1; i < made.size(); ++i) allValid += " valid";
    EXPECT_EQ(validities(b), allValid);
    EXPECT_EQ(show(get(b, "firstInvalidLine")), "null");
    EXPECT_EQ(b->getTextLineAtCharIndex(made[2]->textBlockBeginIndex()),
              reinterpret_cast<ScriptObject*>(made[2]));
  });
}

TEST_F(TextBlockTest, ReleasingTheFirstOfThreeLines) {
  run([&] {
    TextBlockObject* b = block(element(u"one two three", format()));
    std::vector<TextLineObject*> made = lines(b, 60);
    ASSERT_EQ(made.size(), 3u);
    b->releaseLines(reinterpret_cast<ScriptObject*>(made[0]), reinterpret_cast<ScriptObject*>(made[0]));
    EXPECT_EQ(validities(b), "invalid invalid");
    EXPECT_EQ(b->firstLineObject(), made[1]);
    EXPECT_EQ(made[1]->previous(), nullptr);
    EXPECT_EQ(show(get(b, "firstInvalidLine")), show(reinterpret_cast<ScriptObject*>(made[1])->asAtom()));
  });
}

TEST_F(TextBlockTest, TabStopsTheirChecksAndTheDefaultStops) {
  run([&] {
    ScriptObject* stop = make(p::cls::TabStop);
    EXPECT_EQ(error([&] { set(stop, "position", number(0)); }), "");
    EXPECT_EQ(error([&] { set(stop, "position", number(-0.5)); }).substr(0, 19), "ArgumentError 2004:");
    EXPECT_EQ(show(get(stop, "position")), "0");
    EXPECT_EQ(error([&] { set(stop, "alignment", kNullStringAtom); }), "TypeError 2007: 2007:alignment||");
    EXPECT_EQ(error([&] { set(stop, "alignment", string("middle")); }),
              "ArgumentError 2008: 2008:alignment||");
    set(stop, "alignment", string("decimal"));
    EXPECT_EQ(show(get(stop, "alignment")), "decimal");
    EXPECT_EQ(error([&] { set(stop, "decimalAlignmentToken", kNullStringAtom); }).substr(0, 15),
              "TypeError 2007:");

    TextBlockObject* b = block(element(u"ab\tcd", format(10)));
    EXPECT_EQ(error([&] { b->setTabStops(tabStops({10, 10, 5})); }).substr(0, 19), "ArgumentError 2004:");
    EXPECT_EQ(error([&] { b->setTabStops(tabStops({10, 10, 20})); }), "");
    b->setTabStops(nullptr);
    // Without stops the tab after "ab" (about 12 px at 10 px) goes to the
    // next multiple of 48 px counted from the line's offset: 48 - 30 = 18
    // px on the line, where "cd" starts.
    auto code = runAs(ownContext);
    auto* line = reinterpret_cast<TextLineObject*>(b->DoCreateTextLine(nullptr, 1000, 30, false, nullptr));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->hasTabs());
    TextBlockObject* cd = block(element(u"cd", format(10)));
    auto* plain = reinterpret_cast<TextLineObject*>(cd->DoCreateTextLine(nullptr, 1000, 30, false, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(line->unjustifiedTextWidth(), 18 + plain->unjustifiedTextWidth(), 1 / 1024.0);
  });
}

// The node's drawing bounds reach the font box of DejaVu Sans (as FreeType
// reads it) around the glyph origins: from the first glyph at 0 to the last
// before the line's width, one pixel more on the right and at the bottom.
TEST_F(TextBlockTest, ALinesDrawingBoundsReachTheFontBoxAroundItsGlyphs) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  const double perUnit = 20.0 / face->units_per_EM;  // pixels at 20 px
  const double xMin = face->bbox.xMin * perUnit, xMax = face->bbox.xMax * perUnit;
  const double yMin = face->bbox.yMin * perUnit, yMax = face->bbox.yMax * perUnit;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  run([&] {
    TextBlockObject* b = block(element(u"Hello wide world", format(20)));
    TextLineObject* line = create(b, nullptr, 1000);
    ASSERT_NE(line, nullptr);
    const TextSObject& node = line->nodeDrawing();
    ASSERT_EQ(node.lineIterator()->deviceGlyphs(), 16);
    const player::SRECT r = node.drawBounds();
    EXPECT_NEAR(r.xmin, std::floor(std::min(0.0, xMin) * 20), 1);
    EXPECT_NEAR(r.ymin, std::floor(-yMax * 20), 1);
    EXPECT_NEAR(r.ymax, std::ceil((1 - yMin) * 20), 1);
    EXPECT_GE(r.xmax, std::ceil((xMax + 1) * 20) - 1);
    EXPECT_LE(r.xmax, std::ceil((line->textWidth() + xMax + 1) * 20) + 1);
    const player::SRECT& box = node.layoutBounds();
    EXPECT_EQ(box.xmin, 0);
    EXPECT_EQ(box.xmax, int32_t(std::ceil(20 * line->textWidth())));
    EXPECT_EQ(node.byteSize(), 404 + node.lineIterator()->programSize());
  });
}

// A group as the block's content: its children lay out one after the
// other, and replaceElements(1, 1, v) invalidates the lines from the one
// before the line holding the insertion point; a refused edit none.
TEST_F(TextBlockTest, AGroupsEditsInvalidateFromTheInsertionLine) {
  run([&] {
    ScriptObject* f = format();
    TextElementObject* head = element(u"The quick brown fox jumps over the lazy dog ", f);
    TextElementObject* tail = element(u"while five boxing wizards jump quickly.", f);
    auto* group = static_cast<GroupElementObject*>(make(p::cls::GroupElement));
    auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    const auto list = [&](std::initializer_list<ScriptObject*> elements) {
      ObjectVectorObject* made = vectors->newVector(top->getClassById(p::cls::ContentElement), 0);
      pin(made);
      uint32_t i = 0;
      for (ScriptObject* e : elements) made->setUintProperty(i++, e->asAtom());
      return made;
    };
    group->setElements(list({head, tail}));
    TextBlockObject* b = block(group);
    const std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 4u);
    EXPECT_EQ(made.back()->textBlockBeginIndex() + made.back()->rawTextLength(), 83);
    EXPECT_EQ(validities(b).find("invalid"), std::string::npos);
    // A refused edit changes no line.
    EXPECT_EQ(error([&] { group->replaceElements(1, 1, list({head})); }).substr(0, 19),
              "ArgumentError 2004:");
    EXPECT_EQ(validities(b).find("invalid"), std::string::npos);
    // The insertion point, index 44, is on the line holding it.
    size_t holding = 0;
    while (holding + 1 < made.size() && made[holding + 1]->textBlockBeginIndex() <= 44) ++holding;
    ASSERT_GT(holding, 0u);
    group->replaceElements(1, 1, list({element(u"and ", f)}));
    std::string expected;
    for (size_t i = 0; i < made.size(); ++i)
      expected += std::string(i ? " " : "") + (i + 1 >= holding ? "invalid" : "valid");
    EXPECT_EQ(validities(b), expected);
    EXPECT_EQ(test::text(group->rawText()).substr(40, 8), "dog and ");
  });
}

// Mirror regions: a mirrored element's atoms split in two runs (as bidi
// reordering splits them) give two regions chained on the line; a region
// of a mirrored group comes before its child's, over one Rectangle; a
// line's regions chain to the previous line's; a point on the right or
// bottom edge is outside; the element reads only through a valid line;
// script cannot construct a region.
TEST_F(TextBlockTest, MirrorRegionsChainAndAnswerThroughTheirLine) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    const std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 2u);
    ScriptObject* mirror = make(p::cls::EventDispatcher);
    ScriptObject* groupMirror = make(p::cls::EventDispatcher);
    TextElementObject* mirrored = element(u"mirrored", nullptr);
    set(mirrored, "eventMirror", mirror->asAtom());

    // Atoms 0-10 and 10.05-20.05 touch; 40-50 opens a second run.
    RegionRun run;
    RegionBox closed;
    MirrorRegionBuilder first(top, made[0], nullptr);
    ASSERT_TRUE(first.wants(mirrored));
    for (double left : {0.0, 10.05, 40.0}) {
      if (!run.add({left, -15, left + 10, 5}, &closed)) first.makeRegions(mirrored, closed);
    }
    ASSERT_TRUE(run.close(&closed));
    first.makeRegions(mirrored, closed);
    ScriptObject* regions = atomObjectOrNull(get(made[0], "mirrorRegions"));
    ASSERT_NE(regions, nullptr);
    ASSERT_EQ(show(get(regions, "length")), "2");
    auto* left = static_cast<TextLineMirrorRegionObject*>(atomObjectOrNull(regions->getUintProperty(0)));
    auto* right = static_cast<TextLineMirrorRegionObject*>(atomObjectOrNull(regions->getUintProperty(1)));
    EXPECT_EQ(get(left, "nextRegion"), right->asAtom());
    EXPECT_EQ(get(right, "previousRegion"), left->asAtom());
    EXPECT_EQ(get(left, "previousRegion"), kNullObjectAtom);
    EXPECT_EQ(show(get(atomObjectOrNull(get(left, "bounds")), "width")), "20.05")
        << "within a tenth, the right moves";
    EXPECT_EQ(show(get(atomObjectOrNull(get(right, "bounds")), "x")), "40");
    EXPECT_EQ(get(left, "mirror"), mirror->asAtom());
    EXPECT_EQ(get(left, "textLine"), reinterpret_cast<ScriptObject*>(made[0])->asAtom());
    // The right and bottom edges lie outside.
    EXPECT_TRUE(left->contains(0, -15));
    EXPECT_FALSE(left->contains(20.05, 0));
    EXPECT_FALSE(left->contains(5, 5));
    EXPECT_TRUE(left->contains(20.04, 4.99));

    // On the next line, inside a mirrored group: the group's region first,
    // then the element's over the same Rectangle, chained to the first line's.
    ContentElementObject* group = static_cast<ContentElementObject*>(make(p::cls::GroupElement));
    set(group, "eventMirror", groupMirror->asAtom());
    MirrorRegionBuilder second(top, made[1], made[0]);
    second.enterGroup(group);
    second.makeRegions(mirrored, {0, -15, 30, 5});
    second.leaveGroup(group);
    EXPECT_FALSE(second.wants(element(u"plain", nullptr)));
    regions = atomObjectOrNull(get(made[1], "mirrorRegions"));
    ASSERT_EQ(show(get(regions, "length")), "2");
    auto* ofGroup = static_cast<TextLineMirrorRegionObject*>(atomObjectOrNull(regions->getUintProperty(0)));
    auto* own = static_cast<TextLineMirrorRegionObject*>(atomObjectOrNull(regions->getUintProperty(1)));
    EXPECT_EQ(get(ofGroup, "element"), group->asAtom());
    EXPECT_EQ(get(ofGroup, "mirror"), groupMirror->asAtom());
    EXPECT_EQ(get(ofGroup, "bounds"), get(own, "bounds"));
    EXPECT_EQ(get(own, "previousRegion"), right->asAtom());
    EXPECT_EQ(get(right, "nextRegion"), own->asAtom());

    // The element through an invalid line: 2160; the other fields stay.
    set(reinterpret_cast<ScriptObject*>(made[0]), "validity", string("invalid"));
    EXPECT_EQ(error([&] { get(left, "element"); }).substr(0, 27), "IllegalOperationError 2160:");
    EXPECT_EQ(left->elementQuietly(), nullptr);
    EXPECT_EQ(get(left, "mirror"), mirror->asAtom());
    EXPECT_EQ(error([&] { make(p::cls::TextLineMirrorRegion); }).substr(0, 19), "ArgumentError 2012:");
    EXPECT_EQ(get(made[2], "mirrorRegions"), kNullObjectAtom) << "a line without regions";
  });
}

// The line forwards mouse events at it to the mirrors of the regions under
// the point and makes "mouseOver" and "mouseOut" for the regions the
// pointer enters and leaves; a point on the right or bottom edge is
// outside, a "rollOut" of another target leaves the regions entered, and
// "mouseOver" reaching the line is not forwarded.
TEST_F(TextBlockTest, ALineForwardsMouseEventsToItsRegionsMirrors) {
  auto code = runAs(ownContext);
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    TextLineObject* line = create(b, nullptr, 150);
    ASSERT_NE(line, nullptr);
    auto* asObject = reinterpret_cast<ScriptObject*>(line);
    auto* mirror = static_cast<EventDispatcherObject*>(make(p::cls::EventDispatcher));
    std::string log;
    for (const char* type : {"mouseMove", "mouseOver", "mouseOut", "click", "rollOut"})
      mirror->addEventListener(str(type), listener([&](EventObject* e) {
                                            log += (log.empty() ? "" : " ") + test::text(e->type());
                                            if (e->targetObject() != asObject) log += "(target?)";
                                          })->asAtom(),
                               false, 0, false);
    TextElementObject* mirrored = element(u"m", nullptr);
    set(mirrored, "eventMirror", mirror->asAtom());
    MirrorRegionBuilder regions(top, line, nullptr);
    regions.makeRegions(mirrored, {0, -15, 20, 5});
    TextLineMirrorRegionObject* region = line->lastMirrorRegionOf(mirrored);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(line->hasListenersFor(str("rollOut")->asAtom(), false));
    EXPECT_TRUE(line->hasListenersFor(str("click")->asAtom(), false)) << "the mirror listens";
    EXPECT_FALSE(line->hasListenersFor(str("keyDown")->asAtom(), false));

    ScriptObject* other = make(p::cls::Sprite);
    const auto at = [&](const char* type, double x, double y, ScriptObject* target = nullptr) {
      auto* event = static_cast<EventObject*>(
          top->constructWithSignature(top->getClassById(p::cls::MouseEvent), str(type), false, false, x, y));
      event->setTarget(target ? target : asObject);
      event->setCurrentTarget(asObject);
      line->invokeListeners(event, false);
      std::string seen = log;
      log.clear();
      return seen;
    };
    struct Row {
      const char* type;
      double x, y;
      bool otherTarget;
      const char* mirrorSees;
      bool insideAfter;
    };
    const Row rows[] = {
        {"mouseMove", 5, 0, false, "mouseMove mouseOver", true},
        {"mouseMove", 6, 0, false, "mouseMove", true},
        {"mouseMove", 20, 0, false, "mouseOut", false},  // the right edge is outside
        {"mouseMove", 5, 4.9, false, "mouseMove mouseOver", true},
        {"click", 5, 5, false, "", true},  // the bottom edge is outside
        {"click", 5, 0, false, "click", true},
        {"rollOut", 5, 0, true, "", true},  // another target's
        {"mouseOver", 5, 0, false, "", true},
        {"rollOut", 5, 0, false, "mouseOut", false},
    };
    for (const Row& row : rows) {
      EXPECT_EQ(at(row.type, row.x, row.y, row.otherTarget ? other : nullptr), row.mirrorSees)
          << row.type << " " << row.x << ", " << row.y;
      EXPECT_EQ(region->pointerInside, row.insideAfter) << row.type << " " << row.x << ", " << row.y;
    }
    // An invalid line forwards nothing.
    set(asObject, "validity", string("invalid"));
    EXPECT_EQ(at("click", 5, 0), "");
  });
}

}  // namespace
}  // namespace velmora
