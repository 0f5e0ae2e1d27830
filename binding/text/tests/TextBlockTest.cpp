// Text blocks, their lines and text elements through their bound natives,
// on the display classes' player core with layout-core services over a
// device-font platform that serves DejaVu Sans from its installed file:
// a Latin paragraph broken into lines, the settings' checks, validity
// changes, released lines and the invalidation of replaced text.
#include "binding/display/DisplayRenderStateClasses.h"
#include "binding/text/TextBlockClasses.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>
#include <unicode/brkiter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/FontClasses.h"
#include "binding/text/GroupElementClasses.h"
#include "binding/text/TabStopClasses.h"
#include "binding/text/TextElementClasses.h"
#include "binding/text/TextLineClasses.h"
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "binding/text/tests/FallbackFontSeams.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "library/player/playerAbc/text/engine/Justifiers.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"
#include "textfields/CffFontEngine.h"
#include "textfields/tests/Font4Movie.h"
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
    platform.install(u"Noto Sans Hebrew",
                     tablesOf("/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"));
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
  ScriptObject* format(double size = 20, const char* fontName = "DejaVu Sans") {
    ScriptObject* description = make(p::cls::FontDescription);
    set(description, "fontName", string(fontName));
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

  // The line's glyphs as the drawing walk reports them.
  struct Walked {
    uint32_t kind, glyph;
    int32_t x;
    const cts::ZVS_FCM_Font_* font;
  };
  std::vector<Walked> glyphsOf(TextLineObject* line) {
    struct Collect : cts::GlyphRunVisitor {
      std::vector<Walked> glyphs;
    } collect;
    collect.cluster = nullptr;
    collect.inlineObject = nullptr;
    collect.glyph = [](cts::GlyphRunVisitor* v, uint32_t kind, uint32_t glyph, int32_t x, int32_t, uint32_t) {
      static_cast<Collect*>(v)->glyphs.push_back({kind, glyph, x, v->font});
      return 1;
    };
    if (auto* iterator = const_cast<cts::LineIterator*>(line->nodeDrawing().lineIterator()))
      iterator->walkGlyphs(collect, cts::kWalkDeviceGlyphs | cts::kWalkEmbeddedGlyphs);
    return collect.glyphs;
  }
  // A group of the elements, turned by the rotation word.
  GroupElementObject* group(std::initializer_list<ScriptObject*> elements, const char* rotation = "rotate0") {
    auto* made = static_cast<GroupElementObject*>(make(p::cls::GroupElement));
    if (std::string(rotation) != "rotate0") set(made, "textRotation", string(rotation));
    auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    ObjectVectorObject* list = vectors->newVector(top->getClassById(p::cls::ContentElement), 0);
    pin(list);
    uint32_t i = 0;
    for (ScriptObject* e : elements) list->setUintProperty(i++, e->asAtom());
    made->setElements(list);
    return made;
  }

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

  // The compiled createTextLine and recreateTextLine, called as script
  // calls them (in the test movie's code context).
  Atom createFromScript(TextBlockObject* b, TextLineObject* previous, double width, bool forceFit = false) {
    auto code = runAs(ownContext);
    return top->callMethodWithSignature(b->asAtom(), "createTextLine", lineObject(previous), width, 0.0,
                                        forceFit);
  }
  Atom recreateFromScript(TextBlockObject* b, TextLineObject* line, TextLineObject* previous, double width) {
    auto code = runAs(ownContext);
    return top->callMethodWithSignature(b->asAtom(), "recreateTextLine", lineObject(line),
                                        lineObject(previous), width);
  }
  static ScriptObject* lineObject(TextLineObject* line) { return reinterpret_cast<ScriptObject*>(line); }
  static TextLineObject* lineOf(Atom value) {
    return atomIsNull(value) ? nullptr : static_cast<TextLineObject*>(atomPtr(value));
  }

  // The dump held against its golden text beside the tests
  // (dumps/NAME.xml); PLUMO_WRITE_DUMPS=1 writes the golden text instead.
  void expectDump(const char* name, String* dump) {
    ASSERT_NE(dump, nullptr) << name;
    const std::string got = test::text(dump);
    const std::string path = std::string(PLUMO_TEXT_DUMPS_DIR) + "/" + name + ".xml";
    if (std::getenv("PLUMO_WRITE_DUMPS")) {
      std::ofstream(path) << got;
      return;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(got, golden.str()) << name;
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
      if (end < std::char_traits<char16_t>::length(kParagraph)) {
        EXPECT_EQ(kParagraph[end - 1], u' ') << end;
      }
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

// A player without the layout core's services: line creation reports
// Error 2161 as uncaught and gives null, a boundary query finds none, and
// the block makes its lines once the services are there.
TEST_F(TextBlockTest, WithoutALayoutCoreLineCreationReports2161) {
  run([&] {
    seams.slot = nullptr;
    TextBlockObject* b = block(element(u"Hello world", format()));
    const size_t before = traced().size();
    EXPECT_EQ(create(b, nullptr, 100), nullptr);
    EXPECT_NE(traced().substr(before).find("2161"), std::string::npos) << traced();
    EXPECT_EQ(error([&] { b->findNextAtomBoundary(0); }).substr(0, 19), "ArgumentError 2006:");
    seams.slot = slot.get();
    EXPECT_NE(create(b, nullptr, 100), nullptr);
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

TEST_F(TextBlockTest, CreateTextLineFromScriptChecksItsArgumentsFirst) {
  run([&] {
    TextBlockObject* empty = block(nullptr);
    for (double width : {-5.0, 2000000.0, 100.0})
      EXPECT_EQ(show(createFromScript(empty, nullptr, width)), "null") << "no content: null before any check";

    TextBlockObject* b = block(element(kParagraph, format()));
    TextBlockObject* other = block(element(u"another block", format()));
    TextLineObject* foreign = pin(lineOf(createFromScript(other, nullptr, 1000)));
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(show(createFromScript(b, nullptr, 0)), "null");
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "null") << "width 0 without forceFit asks no one";
    // A width out of range, or a line to follow that is not a valid line of
    // this block, is refused before the block is touched.
    struct Row {
      double width;
      bool forceFit;
      TextLineObject* previous;
    } refused[] = {
        {-1, false, nullptr}, {1000000.5, false, nullptr}, {1000000.5, true, nullptr}, {100, false, foreign}};
    for (const Row& row : refused) {
      const std::string got = error([&] { createFromScript(b, row.previous, row.width, row.forceFit); });
      EXPECT_EQ(got.substr(0, 19), "ArgumentError 2004:") << row.width;
    }
    EXPECT_EQ(b->firstLineObject(), nullptr);

    TextLineObject* first = pin(lineOf(createFromScript(b, nullptr, 1000000)));
    ASSERT_NE(first, nullptr) << "exactly the widest line is accepted";
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "success");
    EXPECT_EQ(show(createFromScript(b, first, 150)), "null");
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "complete");
    TextLineObject* squeezed = pin(lineOf(createFromScript(b, nullptr, -1, true)));
    ASSERT_NE(squeezed, nullptr) << "forceFit takes a negative width and still makes a line";
    EXPECT_EQ(show(get(b, "textLineCreationResult")), "emergency");

    // Each validity but "valid" refuses a line to follow: the second line
    // becomes "possiblyInvalid" when the first is replaced, or takes the
    // word script gives it.
    for (const char* word : {"possiblyInvalid", "invalid", "static"}) {
      TextBlockObject* fresh = block(element(kParagraph, format()));
      TextLineObject* first = pin(lineOf(createFromScript(fresh, nullptr, 150)));
      ASSERT_NE(first, nullptr);
      TextLineObject* second = pin(lineOf(createFromScript(fresh, first, 150)));
      ASSERT_NE(second, nullptr);
      if (std::string(word) == "possiblyInvalid") fresh->invalidateLines(first, first, false);
      else set(lineObject(second), "validity", string(word));
      EXPECT_EQ(test::text(second->validity()), word);
      EXPECT_EQ(error([&] { createFromScript(fresh, second, 150); }).substr(0, 19), "ArgumentError 2004:")
          << word;
    }
  });
}

TEST_F(TextBlockTest, RecreateTextLineFromScriptReusesTheLineItIsGiven) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    std::vector<TextLineObject*> made;
    while (TextLineObject* line = pin(lineOf(createFromScript(b, made.empty() ? nullptr : made.back(), 150))))
      made.push_back(line);
    ASSERT_GE(made.size(), 3u);
    EXPECT_EQ(error([&] { recreateFromScript(b, nullptr, nullptr, 150); }).substr(0, 19),
              "ArgumentError 2004:");
    EXPECT_EQ(error([&] { recreateFromScript(b, made[0], made[0], 150); }).substr(0, 19),
              "ArgumentError 2004:");
    EXPECT_EQ(error([&] { recreateFromScript(b, made[0], nullptr, -1); }).substr(0, 19),
              "ArgumentError 2004:");
    EXPECT_EQ(b->firstLineObject(), made[0]) << "a refusal leaves the lines where they were";

    // The last line, made again after the first: it leaves its place and
    // becomes the second line, its user data and display state gone.
    set(lineObject(made.back()), "userData", string("kept by script"));
    for (const auto& [property, value] :
         {std::pair{"x", 5.0}, {"alpha", 0.5}, {"rotation", 30.0}, {"scaleY", 2.0}})
      set(lineObject(made.back()), property, number(value));
    set(lineObject(made.back()), "visible", kFalseAtom);
    set(lineObject(made.back()), "cacheAsBitmap", kTrueAtom);
    set(lineObject(made.back()), "opaqueBackground", number(0xFF0000));
    ArrayObject* filters = pin(top->arrayClass()->newArray(1));
    filters->setUintProperty(0, make(p::cls::BlurFilter)->asAtom());
    set(lineObject(made.back()), "filters", filters->asAtom());
    ASSERT_NE(made.back()->coreObject()->props().surface, nullptr);
    ScriptObject* shader = pin(top->constructWithSignature(top->objectClass()));
    set(shader, "data", top->constructWithSignature(top->objectClass())->asAtom());
    const uint32_t shaderCount = shader->referenceCount();
    DisplayRenderState::setBlendShader(nullptr, made.back(), shader);
    ASSERT_EQ(shader->referenceCount(), shaderCount + 1);
    TextLineObject* reused = lineOf(recreateFromScript(b, made.back(), made[0], 150));
    ASSERT_EQ(reused, made.back());
    EXPECT_EQ(show(get(lineObject(reused), "userData")), "null");
    for (const auto& [property, value] :
         {std::pair{"x", "0"}, {"alpha", "1"}, {"rotation", "0"}, {"scaleY", "1"}, {"visible", "true"}})
      EXPECT_EQ(show(get(lineObject(reused), property)), value) << property;
    EXPECT_EQ(reused->coreObject()->props().surface, nullptr) << "the cached surface goes";
    EXPECT_EQ(shader->referenceCount(), shaderCount) << "the blend shader goes";
    EXPECT_EQ(show(get(lineObject(reused), "cacheAsBitmap")), "false");
    EXPECT_EQ(show(get(lineObject(reused), "opaqueBackground")), "null");
    EXPECT_EQ(DisplayRenderState::filters(nullptr, reused)->getLength(), 0u) << "the filters go";
    EXPECT_EQ(made[0]->next(), reused);
    EXPECT_EQ(reused->textBlockBeginIndex(), made[1]->textBlockBeginIndex());
    EXPECT_EQ(test::text(reused->validity()), "valid");

    // No content reaches the native, which empties the line.
    TextBlockObject* empty = block(nullptr);
    set(lineObject(made[1]), "x", number(7));
    EXPECT_EQ(show(recreateFromScript(empty, made[1], nullptr, 0)), "null");
    EXPECT_EQ(show(get(lineObject(made[1]), "x")), "0") << "an emptied line is reset too";
    EXPECT_EQ(test::text(made[1]->validity()), "invalid");
    EXPECT_EQ(made[1]->block(), nullptr);
    EXPECT_EQ(show(get(empty, "textLineCreationResult")), "insufficientWidth");
  });
}

TEST_F(TextBlockTest, DumpsOfLatinMixedAndHebrewLines) {
  run([&] {
    TextBlockObject* latin = block(element(u"Sphinx of black quartz, judge my vow.", format(16)));
    ASSERT_EQ(lines(latin, 120).size(), 3u);
    expectDump("latin-paragraph", latin->dump());

    // Hebrew between Latin words: the Hebrew run shows right to left.
    TextBlockObject* mixed = block(element(u"abc \u05E9\u05DC\u05D5\u05DD def", format(20)));
    ASSERT_EQ(lines(mixed, 1000).size(), 1u);
    expectDump("hebrew-line", mixed->dump());

    // A right-to-left paragraph of Hebrew in Noto Sans Hebrew.
    TextBlockObject* hebrew =
        block(element(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", format(20, "Noto Sans Hebrew")));
    set(hebrew, "bidiLevel", number(1));
    ASSERT_EQ(lines(hebrew, 1000).size(), 1u);
    expectDump("hebrew-paragraph", hebrew->dump());
  });
}

TEST_F(TextBlockTest, DumpOfAnInlineGraphic) {
  run([&] {
    auto code = runAs(ownContext);
    auto* graphic = static_cast<GraphicElementObject*>(make(p::cls::GraphicElement));
    set(graphic, "graphic", make(p::cls::Sprite)->asAtom());
    set(graphic, "elementWidth", number(30));
    set(graphic, "elementHeight", number(12.5));
    set(graphic, "elementFormat", format(20)->asAtom());
    TextBlockObject* b = block(graphic);
    ASSERT_EQ(lines(b, 100).size(), 1u);
    expectDump("inline-graphic", b->dump());
  });
}

// An inline graphic taller than the text: its atom reaches from the line's
// descent to the graphic's top (it stands on the baseline), the text's
// atoms keep the line box.
TEST_F(TextBlockTest, AnInlineGraphicsAtomTakesInItsBox) {
  run([&] {
    auto code = runAs(ownContext);
    auto* graphic = static_cast<GraphicElementObject*>(make(p::cls::GraphicElement));
    set(graphic, "graphic", make(p::cls::Sprite)->asAtom());
    set(graphic, "elementWidth", number(30));
    set(graphic, "elementHeight", number(50));
    set(graphic, "elementFormat", format(20)->asAtom());
    TextBlockObject* b = block(group({element(u"ab", format(20)), graphic}));
    const std::vector<TextLineObject*> made = lines(b, 1000);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0]->atomCount(), 3);
    const double ascent = 20 * 1556 / 2048.0, descent = made[0]->descent();
    struct Row {
      int32_t atom;
      double top, height;
    } rows[] = {{0, -ascent, ascent + descent}, {1, -ascent, ascent + descent}, {2, -50, 50 + descent}};
    for (const Row& row : rows) {
      ScriptObject* bounds = made[0]->getAtomBounds(row.atom);
      EXPECT_NEAR(atomToNumber(get(bounds, "y")), row.top, 1 / 2048.0) << row.atom;
      EXPECT_NEAR(atomToNumber(get(bounds, "height")), row.height, 1 / 2048.0) << row.atom;
    }
    EXPECT_EQ(made[0]->doGetAtomIndexAtPoint(made[0]->textWidth() - 5, -40), 2)
        << "above the text, in the graphic";
    EXPECT_EQ(made[0]->doGetAtomIndexAtPoint(5, -40), -1) << "above the text atoms";
  });
}

// The seam between two elements takes its boundary attributes from the
// nearest group around both when that group has a format: "A" and "V" with
// kerning on, in a group whose format turns kerning off, set as they do
// with kerning off; in a group without a format the seam kerns.
TEST_F(TextBlockTest, ASeamTakesTheFormatOfTheGroupAroundBoth) {
  run([&] {
    const auto kerning = [&](const char* word) {
      ScriptObject* f = format(40);
      set(f, "kerning", string(word));
      return f;
    };
    const auto secondGlyphX = [&](GroupElementObject* content) {
      TextLineObject* line = create(block(content), nullptr, 1000);
      EXPECT_NE(line, nullptr);
      const std::vector<Walked> walked = line ? glyphsOf(line) : std::vector<Walked>{};
      return walked.size() == 2 ? walked[1].x : -1;
    };
    const int32_t unkerned =
        secondGlyphX(group({element(u"A", kerning("off")), element(u"V", kerning("off"))}));
    GroupElementObject* off = group({element(u"A", kerning("on")), element(u"V", kerning("on"))});
    set(off, "elementFormat", kerning("off")->asAtom());
    const int32_t plain = secondGlyphX(group({element(u"A", kerning("on")), element(u"V", kerning("on"))}));
    EXPECT_LT(plain, unkerned) << "A V kern in DejaVu Sans";
    EXPECT_EQ(secondGlyphX(off), unkerned);
  });
}

// An element's break opportunity presets the breaks of its gaps: "none"
// leaves the composer no break but an emergency one, "any" breaks within
// words, where "auto" breaks after spaces only.
TEST_F(TextBlockTest, BreakOpportunitiesPresetTheGapsOfTheirElements) {
  run([&] {
    const auto firstLine = [&](const char* opportunity, std::string* result) {
      ScriptObject* f = format();
      set(f, "breakOpportunity", string(opportunity));
      TextBlockObject* b = block(element(u"alphabet soup of letters", f));
      TextLineObject* line = create(b, nullptr, 120);
      *result = show(get(b, "textLineCreationResult"));
      return line ? line->rawTextLength() : -1;
    };
    std::string result;
    const int32_t byWords = firstLine("auto", &result);
    EXPECT_EQ(result, "success");
    EXPECT_EQ(byWords, 9) << "alphabet and its space";
    const int32_t anywhere = firstLine("any", &result);
    EXPECT_GT(anywhere, byWords) << "the line fills up within the next word";
    EXPECT_EQ(result, "success");
    const int32_t never = firstLine("none", &result);
    EXPECT_GT(never, 0);
    EXPECT_EQ(result, "emergency");
  });
}

// A group turned by "rotate90" inside a horizontal block is one nested run
// of the line, its glyphs and its inline graphic turned with it, its box the
// group's own horizontal baselines.
TEST_F(TextBlockTest, DumpOfARotatedGroup) {
  run([&] {
    auto code = runAs(ownContext);
    auto* graphic = static_cast<GraphicElementObject*>(make(p::cls::GraphicElement));
    set(graphic, "graphic", make(p::cls::Sprite)->asAtom());
    set(graphic, "elementWidth", number(10));
    set(graphic, "elementHeight", number(6));
    set(graphic, "elementFormat", format(20)->asAtom());
    ScriptObject* f = format(20);
    GroupElementObject* turned = group({element(u"1404", f), graphic}, "rotate90");
    TextBlockObject* b = block(group({element(u"Year ", f), turned, element(u" ends", f)}));
    const std::vector<TextLineObject*> made = lines(b, 1000);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->rawTextLength(), 15);
    EXPECT_EQ(made[0]->nodeDrawing().lineIterator()->deviceGlyphs(), 14);
    EXPECT_EQ(made[0]->atomCount(), 15) << "the group's atoms in place of the group";
    const std::string dump = test::text(b->dump());
    EXPECT_NE(dump.find("<embeddedRun"), std::string::npos) << "one nested run";
    EXPECT_NE(dump.find("rotation='90'"), std::string::npos);
    expectDump("rotated-group", b->dump());
  });
}

TEST_F(TextBlockTest, DumpsHoldValidLinesOnly) {
  run([&] {
    TextBlockObject* b = block(element(u"one two three", format()));
    std::vector<TextLineObject*> made = lines(b, 60);
    ASSERT_EQ(made.size(), 3u);
    const std::string whole = test::text(b->dump());
    const std::string first = test::text(made[0]->dump());
    const std::string header = "<?xml version='1.0' encoding='UTF-8'?>\n";
    ASSERT_EQ(first.substr(0, header.size()), header);
    EXPECT_EQ(first.find("<block>"), std::string::npos);
    // The block's dump is each line's, indented one level in a block.
    auto indented = [&](std::string line) {
      std::string out;
      for (size_t at = header.size(); at < line.size();) {
        const size_t end = line.find('\n', at) + 1;
        out += "  " + line.substr(at, end - at);
        at = end;
      }
      return out;
    };
    std::string lines = header + "<block>\n";
    for (TextLineObject* line : made) lines += indented(test::text(line->dump()));
    EXPECT_EQ(whole, lines + "</block>\n");

    set(reinterpret_cast<ScriptObject*>(made[1]), "validity", string("invalid"));
    EXPECT_EQ(made[1]->dump(), nullptr) << "an invalid line has no dump";
    EXPECT_EQ(test::text(b->dump()), header + "<block>\n" + indented(first) + "</block>\n")
        << "the block's dump stops at its first line that is not valid";
    EXPECT_EQ(show(top->callMethodWithSignature(b->asAtom(), "dump")), test::text(b->dump()))
        << "bound as the block's dump";
  });
}

TEST_F(TextBlockTest, AtomsOfALineByIndexCharacterAndPoint) {
  run([&] {
    TextBlockObject* b = block(element(u"ab cd", format()));
    TextLineObject* line = create(b, nullptr, 1000);
    ASSERT_NE(line, nullptr);
    ScriptObject* script = reinterpret_cast<ScriptObject*>(line);
    ASSERT_EQ(line->atomCount(), 5);
    // DejaVu Sans at 20 px: "a" advances 1255 of 2048 units.
    const double a = 20 * 1255 / 2048.0;
    auto call = [&](const char* name, auto... args) {
      return top->callMethodWithSignature(script->asAtom(), name, args...);
    };
    EXPECT_EQ(show(call("getAtomBounds", int32_t(0))),
              "(x=0, y=" + show(number(-line->ascent())) + ", w=" + show(number(a)) +
                  ", h=" + show(number(line->ascent() + line->descent())) + ")");
    for (int32_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(line->getAtomIndexAtCharIndex(i), i);
      EXPECT_EQ(line->getAtomTextBlockBeginIndex(i), i);
      EXPECT_EQ(line->getAtomTextBlockEndIndex(i), i + 1);
      EXPECT_EQ(line->getAtomBidiLevel(i), 0);
      EXPECT_EQ(test::text(line->getAtomTextRotation(i)), "rotate0");
      // Words start at "ab", the space and "cd".
      EXPECT_EQ(line->getAtomWordBoundaryOnLeft(i) != 0, i == 0 || i == 2 || i == 3);
    }
    EXPECT_EQ(line->getAtomCenter(0), a / 2);
    EXPECT_EQ(line->getAtomIndexAtCharIndex(5), -1) << "outside the line: -1, not an error";
    EXPECT_EQ(line->getAtomIndexAtCharIndex(-1), -1);
    // Edges belong to both atoms; the first in walk order wins.
    EXPECT_EQ(line->doGetAtomIndexAtPoint(a, 0), 0);
    EXPECT_EQ(line->doGetAtomIndexAtPoint(a + 0.01, 0), 1);
    EXPECT_EQ(line->doGetAtomIndexAtPoint(a, -line->ascent()), 0);
    EXPECT_EQ(line->doGetAtomIndexAtPoint(a, -line->ascent() - 0.01), -1) << "above the line box";
    EXPECT_EQ(line->doGetAtomIndexAtPoint(line->textWidth() + 1, 0), -1);
    EXPECT_EQ(show(call("getAtomIndexAtCharIndex", int32_t(4))), "4") << "bound";
    for (int32_t outside : {-1, 5})
      EXPECT_EQ(error([&] { call("getAtomCenter", outside); }).substr(0, 16), "RangeError 2006:") << outside;
    EXPECT_EQ(show(call("getAtomGraphic", int32_t(1))), "null");

    // Hebrew atoms run right to left at level 1: the first in visual order
    // holds the word's last character.
    TextBlockObject* mixed = block(element(u"ab \u05E9\u05DC\u05D5\u05DD", format()));
    TextLineObject* both = create(mixed, nullptr, 1000);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->atomCount(), 7);
    EXPECT_EQ(both->getAtomBidiLevel(3), 1);
    EXPECT_EQ(both->getAtomTextBlockBeginIndex(3), 6);
    EXPECT_EQ(both->getAtomTextBlockEndIndex(3), 7);
    EXPECT_EQ(both->getAtomIndexAtCharIndex(3), 6) << "the word's first character shows last";
  });
}

TEST_F(TextBlockTest, InlineGraphicsArePlacedInTheirLine) {
  run([&] {
    auto code = runAs(ownContext);
    auto* graphic = static_cast<GraphicElementObject*>(make(p::cls::GraphicElement));
    ScriptObject* picture = make(p::cls::Sprite);
    set(graphic, "graphic", picture->asAtom());
    set(graphic, "elementWidth", number(30));
    set(graphic, "elementHeight", number(12.5));
    ScriptObject* translucent = format(20);
    set(translucent, "alpha", number(0.6));
    set(graphic, "elementFormat", translucent->asAtom());
    TextBlockObject* b = block(graphic);
    TextLineObject* line = create(b, nullptr, 100);
    ASSERT_NE(line, nullptr);
    ScriptObject* holder = graphic->getHolder();
    EXPECT_TRUE(line->hasGraphicElement());
    EXPECT_EQ(line->numChildren(), 1);
    EXPECT_EQ(get(holder, "parent"), reinterpret_cast<ScriptObject*>(line)->asAtom());
    // The walk's y points up: the holder hangs from 12.5 px above the
    // baseline, at the alpha byte of the format's colour.
    EXPECT_EQ(show(get(holder, "x")), "0");
    EXPECT_EQ(show(get(holder, "y")), "-12.5");
    EXPECT_NEAR(atomToNumber(get(holder, "alpha")), 153 / 255.0, 1 / 256.0);
    EXPECT_EQ(line->getAtomGraphic(0), picture);

    // Made again, the line holds the graphic once.
    auto* again = reinterpret_cast<TextLineObject*>(
        b->DoCreateTextLine(nullptr, 100, 0, false, reinterpret_cast<ScriptObject*>(line)));
    ASSERT_EQ(again, line);
    EXPECT_EQ(line->numChildren(), 1);
    // A static line keeps a copy of the holder: the graphic moves into it.
    set(reinterpret_cast<ScriptObject*>(line), "validity", string("static"));
    EXPECT_EQ(line->numChildren(), 2);
    EXPECT_NE(get(picture, "parent"), holder->asAtom());
  });
}

TEST_F(TextBlockTest, TypographicCaseMapsTheCharactersItChanges) {
  run([&] {
    // The glyphs of the line's dump, in order.
    auto glyphs = [&](TextBlockObject* b) {
      const std::string dump = test::text(b->dump());
      std::string ids;
      for (size_t at = dump.find("gid='"); at != std::string::npos; at = dump.find("gid='", at + 1))
        ids += (ids.empty() ? "" : " ") + dump.substr(at + 5, dump.find('\'', at + 5) - at - 5);
      return ids;
    };
    auto cased = [&](std::u16string_view text, const char* typographicCase) {
      ScriptObject* withCase = format();
      set(withCase, "typographicCase", string(typographicCase));
      TextBlockObject* b = block(element(text, withCase));
      TextLineObject* line = create(b, nullptr, 1000);
      EXPECT_NE(line, nullptr) << typographicCase;
      if (line) {
        EXPECT_EQ(line->rawTextLength(), int32_t(text.size())) << "the text's own length";
      }
      return glyphs(b);
    };
    // DejaVu Sans: "S" 54, "T" 55, "R" 53, "A" 36, "E" 40, "a" 68, "b" 69,
    // "c" 70; the sharp s upper-cases to two glyphs.
    EXPECT_EQ(cased(u"stra\u00DFe", "uppercase"), "54 55 53 36 54 54 40");
    EXPECT_EQ(cased(u"ABC", "lowercase"), "68 69 70");
    EXPECT_EQ(cased(u"abc", "default"), "68 69 70");
    EXPECT_EQ(cased(u"abc", "title"), "68 69 70") << "a feature, not a mapping";
  });
}

// Every line end inside a Latin paragraph, at many widths, is a break
// ICU's line break iterator allows.
TEST_F(TextBlockTest, LineEndsAreBreaksIcuAllows) {
  constexpr char16_t kText[] =
      u"Line breaking (as the layout core does it) must respect the rules: words, hyphen-joined "
      u"pairs like well-known or state-of-the-art, numbers such as 3.14 and 1,000, quotes \"like "
      u"these\", and punctuation; all of it! Does it? Yes - mostly, e.g. i.e. etc.";
  const std::u16string text(kText);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createLineInstance(icu::Locale::getUS(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  const icu::UnicodeString units(text.data(), int32_t(text.size()));
  breaks->setText(units);
  run([&] {
    int checked = 0, emergencies = 0;
    TextBlockObject* b = block(element(text, format(14)));
    auto code = runAs(ownContext);
    for (double width = 40; width <= 400; width += 9) {
      // The lines of the last width leave the block (unpinned: the block's
      // list holds them).
      if (b->firstLineObject())
        b->releaseLines(reinterpret_cast<ScriptObject*>(b->firstLineObject()), b->lastLine());
      int32_t covered = 0;
      TextLineObject* previous = nullptr;
      auto next = [&] {
        return reinterpret_cast<TextLineObject*>(
            b->DoCreateTextLine(reinterpret_cast<ScriptObject*>(previous), width, 0, false, nullptr));
      };
      while (TextLineObject* line = next()) {
        previous = line;
        covered += line->rawTextLength();
        if (covered >= int32_t(text.size())) break;
        // A word wider than the line breaks where it must.
        if (show(get(b, "textLineCreationResult")) == "emergency") {
          ++emergencies;
          continue;
        }
        EXPECT_TRUE(breaks->isBoundary(covered))
            << "width " << width << ": a line ends before \""
            << test::text(String::createUtf16(core, text.substr(size_t(covered), 12))) << "\"";
        ++checked;
      }
      EXPECT_EQ(covered, int32_t(text.size())) << width;
    }
    EXPECT_GT(emergencies, 0) << "the narrowest widths split words";
    EXPECT_GT(checked, 200);
  });
}

TEST_F(TextBlockTest, ExtremeNumbersReachNoBareConversion) {
  run([&] {
    TextBlockObject* b = block(element(u"Hello world", format()));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN passes the script's checks and composes as a width of 0 would
    // (the composer overflows with the first word).
    TextLineObject* fromNaN = pin(lineOf(createFromScript(b, nullptr, nan)));
    TextBlockObject* zero = block(element(u"Hello world", format()));
    TextLineObject* atZero = create(zero, nullptr, 0);
    ASSERT_EQ(fromNaN != nullptr, atZero != nullptr);
    if (fromNaN) {
      EXPECT_EQ(fromNaN->rawTextLength(), atZero->rawTextLength());
    }
    auto code = runAs(ownContext);
    auto* line =
        reinterpret_cast<TextLineObject*>(b->DoCreateTextLine(nullptr, -1e300, 1e300, true, nullptr));
    ASSERT_NE(line, nullptr) << "forceFit makes a line of any width";
    for (const auto& [x, y] : {std::pair{nan, 0.0}, std::pair{0.0, nan}, std::pair{1e300, 1e300}})
      EXPECT_EQ(line->doGetAtomIndexAtPoint(x, y), -1) << x << " " << y;
  });
}

// The drawing bounds' corners for each rotation, twips: a line 50 px wide
// with ascent 10 and descent 3.
TEST(TextLineBoundsTest, EachRotationTakesItsCorners) {
  const struct {
    int32_t rotation;
    TwipBounds bounds;
  } rows[] = {
      {0, {0, -200, 1000, 60}},
      {1, {-200, -1000, 60, 0}},
      {2, {-1000, -60, 0, 200}},
      {3, {-60, 0, 200, 1000}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(turnedLineBounds(row.rotation, 10, 3, 50), row.bounds) << row.rotation;
  EXPECT_EQ(turnedLineBounds(0, 10.01, 3.01, 49.99), (TwipBounds{0, -201, 1000, 61}))
      << "outward to whole twips";
}

TEST_F(TextBlockTest, BoundaryQueriesAndTheirRefusals) {
  run([&] {
    TextBlockObject* b = block(element(u"ab cd", format()));
    auto query = [&](const char* name, int32_t index) {
      return show(top->callMethodWithSignature(b->asAtom(), name, index));
    };
    // Before any line: the data is built for the query alone.
    EXPECT_EQ(query("findNextAtomBoundary", 0), "1");
    EXPECT_EQ(query("findPreviousAtomBoundary", 4), "3");
    EXPECT_EQ(query("findNextWordBoundary", 0), "2");
    EXPECT_EQ(query("findPreviousWordBoundary", 4), "3");
    for (int32_t outside : {-1, 5})
      EXPECT_EQ(error([&] { query("findNextAtomBoundary", outside); }).substr(0, 16), "RangeError 2006:")
          << outside;
    EXPECT_EQ(error([&] { query("findPreviousAtomBoundary", 0); }).substr(0, 19), "ArgumentError 2006:")
        << "no boundary before the first character";
    TextLineObject* line = create(b, nullptr, 1000);
    ASSERT_NE(line, nullptr);
    set(reinterpret_cast<ScriptObject*>(line), "validity", string("invalid"));
    EXPECT_EQ(error([&] { query("findNextWordBoundary", 1); }).substr(0, 27), "IllegalOperationError 2160:");
    TextBlockObject* empty = block(nullptr);
    EXPECT_EQ(error([&] {
                top->callMethodWithSignature(empty->asAtom(), "findNextAtomBoundary", int32_t(0));
              }).substr(0, 16),
              "RangeError 2006:")
        << "no content";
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

// A new line's regions come from its atoms: a mirrored element whose
// Hebrew end shows apart from its Latin start (bidi reordering puts the
// plain element's Hebrew between them) gets two regions chained on the
// line; a mirrored paragraph's regions chain across lines and leave each
// line's trailing space out.
TEST_F(TextBlockTest, ANewLinesRegionsComeFromItsAtoms) {
  run([&] {
    ScriptObject* mirror = make(p::cls::EventDispatcher);
    ScriptObject* f = format();
    TextElementObject* mirrored = element(u"abc \u05E9\u05DC", f);
    set(mirrored, "eventMirror", mirror->asAtom());
    TextBlockObject* b = block(group({mirrored, element(u"\u05D5\u05DD def", f)}));
    TextLineObject* line = create(b, nullptr, 1000);
    ASSERT_NE(line, nullptr);
    const std::vector<TextLineAtom> atoms = line->atoms();
    ASSERT_EQ(atoms.size(), 12u);
    ScriptObject* regions = atomObjectOrNull(get(line, "mirrorRegions"));
    ASSERT_NE(regions, nullptr);
    ASSERT_EQ(show(get(regions, "length")), "2");
    ScriptObject* first = atomObjectOrNull(regions->getUintProperty(0));
    ScriptObject* second = atomObjectOrNull(regions->getUintProperty(1));
    EXPECT_EQ(get(first, "nextRegion"), second->asAtom());
    EXPECT_EQ(get(second, "previousRegion"), first->asAtom());
    EXPECT_EQ(get(first, "element"), mirrored->asAtom());
    const auto edges = [&](ScriptObject* region) {
      ScriptObject* r = atomObjectOrNull(get(region, "bounds"));
      const double x = atomToNumber(get(r, "x"));
      return std::pair{x, x + atomToNumber(get(r, "width"))};
    };
    // Visually: a b c space, then the Hebrew right to left: the plain
    // element's two letters, then the mirrored element's two.
    EXPECT_EQ(edges(first).first, 0);
    EXPECT_DOUBLE_EQ(edges(first).second, atoms[3].right / 2048.0);
    EXPECT_DOUBLE_EQ(edges(second).first, atoms[6].left / 2048.0);
    EXPECT_DOUBLE_EQ(edges(second).second, atoms[7].right / 2048.0);
    for (size_t i : {6u, 7u})
      EXPECT_LT(atoms[i].beginIndex, 6) << "atom " << i << " is the mirrored element's";

    TextElementObject* paragraph = element(kParagraph, f);
    set(paragraph, "eventMirror", mirror->asAtom());
    const std::vector<TextLineObject*> made = lines(block(paragraph), 150);
    ASSERT_GE(made.size(), 2u);
    ScriptObject* onFirst = atomObjectOrNull(get(made[0], "mirrorRegions"));
    ScriptObject* onSecond = atomObjectOrNull(get(made[1], "mirrorRegions"));
    ASSERT_NE(onFirst, nullptr);
    ASSERT_NE(onSecond, nullptr);
    ASSERT_EQ(show(get(onFirst, "length")), "1");
    ScriptObject* upper = atomObjectOrNull(onFirst->getUintProperty(0));
    EXPECT_EQ(get(atomObjectOrNull(onSecond->getUintProperty(0)), "previousRegion"), upper->asAtom());
    const std::vector<TextLineAtom> firstAtoms = made[0]->atoms();
    ASSERT_GE(firstAtoms.size(), 2u);
    EXPECT_DOUBLE_EQ(edges(upper).second, firstAtoms[firstAtoms.size() - 2].right / 2048.0)
        << "the trailing space has no region";
  });
}

// getMirrorRegion as a script calls it: the first region of mirrorRegions
// whose mirror is the one asked for, null for another mirror, for null and
// on a line without regions; only the engine makes lines (2012).
TEST_F(TextBlockTest, AScriptFindsALinesFirstRegionOfAMirror) {
  run([&] {
    TextBlockObject* b = block(element(kParagraph, format()));
    const std::vector<TextLineObject*> made = lines(b, 150);
    ASSERT_GE(made.size(), 2u);
    ScriptObject* mirror = make(p::cls::EventDispatcher);
    ScriptObject* other = make(p::cls::EventDispatcher);
    TextElementObject* first = element(u"first", nullptr);
    TextElementObject* second = element(u"second", nullptr);
    set(first, "eventMirror", mirror->asAtom());
    set(second, "eventMirror", other->asAtom());
    MirrorRegionBuilder builder(top, made[0], nullptr);
    builder.makeRegions(second, {0, -15, 10, 5});
    builder.makeRegions(first, {20, -15, 30, 5});
    builder.makeRegions(first, {40, -15, 50, 5});
    ScriptObject* regions = atomObjectOrNull(get(made[0], "mirrorRegions"));
    ASSERT_NE(regions, nullptr);
    ASSERT_EQ(show(get(regions, "length")), "3");

    ScriptObject* line = reinterpret_cast<ScriptObject*>(made[0]);
    const auto regionOf = [&](ScriptObject* on, ScriptObject* wanted) {
      return top->callMethodWithSignature(on->asAtom(), "getMirrorRegion", wanted);
    };
    EXPECT_EQ(regionOf(line, mirror), regions->getUintProperty(1)) << "the first of the two";
    EXPECT_EQ(regionOf(line, other), regions->getUintProperty(0));
    EXPECT_EQ(regionOf(line, make(p::cls::EventDispatcher)), kNullObjectAtom);
    EXPECT_EQ(regionOf(line, nullptr), kNullObjectAtom);
    EXPECT_EQ(regionOf(reinterpret_cast<ScriptObject*>(made[1]), mirror), kNullObjectAtom)
        << "a line without regions";

    EXPECT_EQ(error([&] { make(p::cls::TextLine); }),
              "ArgumentError 2012: 2012:plumo.text.engine::TextLine||");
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
    // The made events carry the key and button states of the event that
    // made them.
    std::string states;
    mirror->addEventListener(str("mouseOver"),
                             listener([&](EventObject* e) {
                               for (const char* name : {"ctrlKey", "altKey", "shiftKey", "buttonDown"})
                                 states += show(get(e, name)) + " ";
                             })->asAtom(),
                             false, 0, false);
    at("mouseMove", 30, 0);
    auto* pressed = static_cast<EventObject*>(top->constructWithSignature(
        top->getClassById(p::cls::MouseEvent), str("mouseMove"), false, false, 5.0, 0.0,
        static_cast<ScriptObject*>(nullptr), false, true, true, true, int32_t(0)));
    pressed->setTarget(asObject);
    pressed->setCurrentTarget(asObject);
    line->invokeListeners(pressed, false);
    EXPECT_EQ(states, "false true true true ");
    log.clear();
    // An invalid line forwards nothing.
    set(asObject, "validity", string("invalid"));
    EXPECT_EQ(at("click", 5, 0), "");
  });
}

// The compiled constructor's defaults and order: an "en" space justifier
// when none is given, baselineZero kept for an empty string, the baseline
// font size only with a description.
TEST_F(TextBlockTest, TheConstructorsDefaultsAndWhatItSkips) {
  run([&] {
    auto* plain = static_cast<TextBlockObject*>(make(p::cls::TextBlock));
    for (const auto& [property, reads] :
         std::initializer_list<std::pair<const char*, const char*>>{{"content", "null"},
                                                                    {"tabStops", "null"},
                                                                    {"lineRotation", "rotate0"},
                                                                    {"baselineZero", "roman"},
                                                                    {"bidiLevel", "0"},
                                                                    {"applyNonLinearFontScaling", "true"},
                                                                    {"baselineFontDescription", "null"},
                                                                    {"baselineFontSize", "12"},
                                                                    {"userData", "undefined"}})
      EXPECT_EQ(show(get(plain, property)), reads) << property;
    const Atom justifier = get(plain, "textJustifier");
    ASSERT_TRUE(atomIsObject(justifier));
    EXPECT_EQ(test::text(atomObject(justifier)->traits()->name()), "SpaceJustifier");
    EXPECT_EQ(show(get(atomObject(justifier), "locale")), "en");
    EXPECT_EQ(show(get(atomObject(justifier), "lineJustification")), "unjustified");

    ScriptObject* none = nullptr;
    ClassClosure* blocks = top->getClassById(p::cls::TextBlock);
    ScriptObject* given = pin(
        top->constructWithSignature(blocks, none, none, none, "rotate90", "", int32_t(1), false, none, 30.0));
    for (const auto& [property, reads] :
         std::initializer_list<std::pair<const char*, const char*>>{{"lineRotation", "rotate90"},
                                                                    {"baselineZero", "roman"},
                                                                    {"bidiLevel", "1"},
                                                                    {"applyNonLinearFontScaling", "false"},
                                                                    {"baselineFontSize", "12"}})
      EXPECT_EQ(show(get(given, property)), reads) << property;
    ScriptObject* description = make(p::cls::FontDescription);
    ScriptObject* sized = pin(top->constructWithSignature(blocks, none, none, none, "rotate0", "ascent",
                                                          int32_t(0), true, description, 30.0));
    EXPECT_EQ(show(get(sized, "baselineZero")), "ascent");
    EXPECT_EQ(show(get(sized, "baselineFontSize")), "30");
    String* noText = nullptr;
    EXPECT_EQ(error([&] { top->constructWithSignature(blocks, none, none, none, noText); }),
              "TypeError 2007: 2007:lineRotation||");
  });
}

// The justifier and the tab stops cross the class boundary as copies both
// ways; a null stop throws 1009 while it is copied, before the block changes.
TEST_F(TextBlockTest, JustifierAndTabStopsAreCopiedBothWays) {
  run([&] {
    TextBlockObject* b = block(nullptr);
    const Atom first = get(b, "textJustifier");
    EXPECT_NE(first, get(b, "textJustifier")) << "a new clone each read";
    ScriptObject* eastAsian = make(p::cls::EastAsianJustifier);
    set(eastAsian, "justificationStyle", string("pushOutOnly"));
    set(b, "textJustifier", eastAsian->asAtom());
    set(eastAsian, "justificationStyle", string("prioritizeLeastAdjustment"));
    const Atom back = get(b, "textJustifier");
    ASSERT_TRUE(atomIsObject(back));
    EXPECT_NE(atomObject(back), eastAsian);
    EXPECT_EQ(show(get(atomObject(back), "justificationStyle")), "pushOutOnly");
    EXPECT_EQ(error([&] { set(b, "textJustifier", kNullObjectAtom); }),
              "TypeError 2007: 2007:textJustifier||");
    EXPECT_EQ(show(get(atomObject(get(b, "textJustifier")), "locale")), "ja");

    ScriptObject* stops = tabStops({10, 10, 20});
    set(b, "tabStops", stops->asAtom());
    set(atomObject(stops->getUintProperty(0)), "position", number(15));
    const Atom read = get(b, "tabStops");
    ASSERT_TRUE(atomIsObject(read));
    ScriptObject* copy = atomObject(read);
    EXPECT_NE(copy, stops);
    EXPECT_NE(atomObject(get(b, "tabStops")), copy) << "a new vector each read";
    EXPECT_EQ(show(get(copy, "length")), "3");
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_NE(copy->getUintProperty(i), stops->getUintProperty(i));
      EXPECT_EQ(show(get(atomObject(copy->getUintProperty(i)), "position")), i < 2 ? "10" : "20") << i;
    }
    EXPECT_EQ(error([&] {
                set(b, "tabStops", tabStops({20, 10})->asAtom());
              }).substr(0, 19),
              "ArgumentError 2004:");
    ScriptObject* holed = tabStops({30, 40});
    holed->setUintProperty(0, kNullObjectAtom);
    EXPECT_EQ(error([&] { set(b, "tabStops", holed->asAtom()); }).substr(0, 15), "TypeError 1009:");
    EXPECT_EQ(show(get(atomObject(get(b, "tabStops")), "length")), "3") << "the old stops stay";
    set(b, "tabStops", kNullObjectAtom);
    EXPECT_EQ(show(get(b, "tabStops")), "null");
  });
}

// The line's compiled members: the five focus and menu setters refused
// with 2181 (their getters still read), flushAtomData doing nothing, and
// the atom at a stage point found through the line's own transform.
TEST_F(TextBlockTest, ALinesScriptHalfRefusesFocusAndMenuAndConvertsStagePoints) {
  run([&] {
    TextBlockObject* b = block(element(u"ab cd", format()));
    TextLineObject* line = create(b, nullptr, 1000);
    ASSERT_NE(line, nullptr);
    ScriptObject* script = reinterpret_cast<ScriptObject*>(line);
    auto code = runAs(ownContext);
    const Atom before = get(script, "tabEnabled");
    const std::pair<const char*, Atom> refused[] = {
        {"focusRect", kTrueAtom}, {"tabChildren", kTrueAtom},       {"tabEnabled", kTrueAtom},
        {"tabIndex", number(3)},  {"contextMenu", kNullObjectAtom},
    };
    for (const auto& row : refused) {
      const char* property = row.first;
      const Atom value = row.second;
      EXPECT_EQ(error([&] { set(script, property, value); }), "IllegalOperationError 2181: 2181:||")
          << property;
    }
    EXPECT_EQ(get(script, "tabEnabled"), before);
    EXPECT_EQ(show(top->callMethodWithSignature(script->asAtom(), "flushAtomData")), "undefined");

    const double a = 20 * 1255 / 2048.0;
    auto atStage = [&](double x, double y) {
      return show(top->callMethodWithSignature(script->asAtom(), "getAtomIndexAtPoint", x, y));
    };
    // The conversion keeps whole twips: 0.1 pixel past the first atom is past it still.
    EXPECT_EQ(atStage(a + 0.1, 0), "1");
    set(script, "x", number(100));
    set(script, "y", number(50));
    EXPECT_EQ(atStage(a + 0.1, 0), "-1") << "left of and above the moved line";
    EXPECT_EQ(atStage(100 + a + 0.1, 50), "1");
    EXPECT_EQ(atStage(100 + 0.5, 50), "0");
    EXPECT_EQ(atStage(100 + line->textWidth() + 1, 50), "-1");
  });
}

// Lines of a movie's embedded compact font: a DefineFont4 font of TeX Gyre
// Termes in a movie of its own, whose code runs while lines are made and
// metrics measured. FreeType reads the same font file as the reference.
class EmbeddedFontBlockTest : public TextBlockTest {
 protected:
  void SetUp() override {
    TextBlockTest::SetUp();
    termes = text::test::fileBytes(text::test::kTermes);
    ASSERT_FALSE(termes.empty()) << "fonts-texgyre is installed by scripts/install-deps.sh";
    fonts = std::make_unique<text::test::Font4Movie>(termes);
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, text::test::kTermes, 0, &face), 0);
    fontSeams.slot = slot.get();
    operations.textFontsForTests = &fontSeams;
  }
  void TearDown() override {
    operations.textFontsForTests = nullptr;
    TextBlockTest::TearDown();
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }

  ScriptObject* description(const char* names, const char* weight = "normal") {
    ScriptObject* made = make(p::cls::FontDescription);
    set(made, "fontName", string(names));
    set(made, "fontLookup", string("embeddedCFF"));
    set(made, "fontWeight", string(weight));
    return made;
  }
  ScriptObject* embeddedFormat(double size, const char* names = "TeX Gyre Termes",
                               const char* weight = "normal") {
    ScriptObject* made = make(p::cls::ElementFormat);
    set(made, "fontDescription", description(names, weight)->asAtom());
    set(made, "fontSize", number(size));
    return made;
  }
  // Code of the font's movie runs for the scope's life.
  std::optional<test::RunningCode> inFontMovie() {
    return std::optional<test::RunningCode>(std::in_place, core, &fonts->movie, ownContext, domainEnv);
  }
  TextLineObject* createInFontMovie(TextBlockObject* b, double width) {
    auto code = inFontMovie();
    return pin(reinterpret_cast<TextLineObject*>(b->DoCreateTextLine(nullptr, width, 0, false, nullptr)));
  }
  const cts::ZVS_FCM_Font_* termesFont() { return text::fontCharacterLayoutFont(fonts->font()); }

  // The unscaled advance of a character's glyph, in font units.
  int32_t advanceOf(char16_t c) {
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE), 0);
    return int32_t(face->glyph->metrics.horiAdvance);
  }

  std::vector<uint8_t> termes;
  std::unique_ptr<text::test::Font4Movie> fonts;
  test::FallbackFontSeams fontSeams;  // getFontMetrics' services: the block's
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Each glyph of the line is the embedded font's, the glyph FreeType maps the
// character to, at the pen the font's advances give; the line's ascent and
// descent are the font's typographic ones at the size.
TEST_F(EmbeddedFontBlockTest, ALineOfAnEmbeddedCompactFontTakesItsGlyphsAndMetrics) {
  constexpr std::u16string_view kText = u"minimum";
  constexpr double kSize = 24;
  run([&] {
    ASSERT_NE(termesFont(), nullptr);
    TextBlockObject* b = block(element(kText, embeddedFormat(kSize)));
    TextLineObject* line = createInFontMovie(b, 1000);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->nodeDrawing().lineIterator()->embeddedGlyphs(), int32_t(kText.size()));
    EXPECT_EQ(line->nodeDrawing().lineIterator()->deviceGlyphs(), 0);
    const std::vector<Walked> walked = glyphsOf(line);
    ASSERT_EQ(walked.size(), kText.size());
    const double perUnit = kSize * 2048 / face->units_per_EM;  // layout units
    double pen = 0;
    for (size_t i = 0; i < kText.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(walked[i].kind, uint32_t(cts::kWalkEmbeddedGlyphs));
      EXPECT_EQ(walked[i].font, termesFont());
      EXPECT_EQ(walked[i].glyph, FT_Get_Char_Index(face, kText[i]));
      EXPECT_NEAR(walked[i].x, pen, 1 + double(i));
      pen += advanceOf(kText[i]) * perUnit;
    }
    EXPECT_NEAR(line->textWidth(), pen / 2048, kText.size() / 2048.0);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    EXPECT_NEAR(line->ascent(), kSize * os2->sTypoAscender / face->units_per_EM, 1 / 2048.0);
    EXPECT_NEAR(line->descent(), -kSize * os2->sTypoDescender / face->units_per_EM, 1 / 2048.0);
    expectDump("embedded-termes", b->dump());
  });
}

// The movie's compact font is listed, maps what its face covers and is
// compatible with its own style only.
TEST_F(EmbeddedFontBlockTest, ACompactFontAnswersItsGlyphsAndItsStyle) {
  run([&] {
    auto code = inFontMovie();
    auto* descriptions = static_cast<FontDescriptionClass*>(top->getClassById(p::cls::FontDescription));
    EXPECT_TRUE(descriptions->isFontCompatible(str("TeX Gyre Termes"), str("normal"), str("normal")));
    EXPECT_FALSE(descriptions->isFontCompatible(str("TeX Gyre Termes"), str("bold"), str("normal")));
    EXPECT_FALSE(descriptions->isFontCompatible(str("TeX Gyre Termes"), str("normal"), str("italic")));
    auto* fontClass = static_cast<FontClass*>(top->getClassById(p::cls::Font));
    ArrayObject* listed = fontClass->enumerateFonts(false);
    ASSERT_EQ(listed->getLength(), 1u);
    auto* termesObject = static_cast<FontObject*>(atomPtr(listed->getUintProperty(0)));
    EXPECT_TRUE(termesObject->hasGlyphs(str("")));
    EXPECT_TRUE(termesObject->hasGlyphs(str("Quick fox, 1789!")));
    EXPECT_TRUE(termesObject->hasGlyphs(core->newStringFromUtf16(u"\u00E9\u0141")));
    EXPECT_FALSE(termesObject->hasGlyphs(core->newStringFromUtf16(u"a\u4E00")));
  });
}

// The names of an embedded description are tried in order, each with the
// exact style; none that the movie embeds leaves the core's fallback font.
TEST_F(EmbeddedFontBlockTest, EmbeddedNamesResolveInOrderWithTheirExactStyle) {
  run([&] {
    struct Row {
      const char* names;
      const char* weight;
      bool termes;
    } rows[] = {
        {"TeX Gyre Termes", "normal", true},
        {"Missing, TeX Gyre Termes", "normal", true},
        {" , TeX Gyre Termes", "normal", false},  // an empty entry ends the list
        {"TeX Gyre Termes", "bold", false},
        {"DejaVu Sans", "normal", false},  // a device font is no embedded one
    };
    for (const Row& row : rows) {
      TextBlockObject* b = block(element(u"ox", embeddedFormat(20, row.names, row.weight)));
      TextLineObject* line = createInFontMovie(b, 1000);
      ASSERT_NE(line, nullptr) << row.names;
      const std::vector<Walked> walked = glyphsOf(line);
      ASSERT_FALSE(walked.empty()) << row.names;
      EXPECT_EQ(walked[0].font == termesFont(), row.termes) << row.names << " " << row.weight;
      EXPECT_EQ(walked[0].kind, uint32_t(cts::kWalkEmbeddedGlyphs)) << row.names;
    }
  });
}

// A block's baseline font description sets its lines' box: DejaVu Sans text
// at 20 px under a baseline font of the embedded Termes at 30 has the box of
// a line of Termes at 30.
TEST_F(EmbeddedFontBlockTest, TheBaselineFontDescriptionSetsTheLineBox) {
  run([&] {
    TextLineObject* termesLine = createInFontMovie(block(element(u"Hello", embeddedFormat(30))), 1000);
    ASSERT_NE(termesLine, nullptr);
    TextBlockObject* b = block(element(u"Hello", format(20)));
    set(b, "baselineFontDescription", description("TeX Gyre Termes")->asAtom());
    set(b, "baselineFontSize", number(30));
    TextLineObject* line = createInFontMovie(b, 1000);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ascent(), termesLine->ascent());
    EXPECT_EQ(line->descent(), termesLine->descent());
    EXPECT_NE(line->ascent(), 20 * 1556 / 2048.0) << "not the text's own DejaVu Sans box";
    EXPECT_EQ(line->nodeDrawing().lineIterator()->deviceGlyphs(), 5) << "the text keeps its font";
  });
}

// ElementFormat.getFontMetrics measures the embedded font: the underline
// and strike-through of its post and OS/2 tables at the format's size.
TEST_F(EmbeddedFontBlockTest, FontMetricsOfAnEmbeddedFormatAreThoseOfItsFont) {
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  ASSERT_NE(post, nullptr);
  ASSERT_NE(os2, nullptr);
  const double perUnit = 40.0 / face->units_per_EM;
  run([&] {
    auto code = inFontMovie();
    ScriptObject* metrics = static_cast<ElementFormatObject*>(embeddedFormat(40))->getFontMetrics();
    ASSERT_NE(metrics, nullptr);
    auto value = [&](const char* name) { return atomToNumber(get(metrics, name)); };
    EXPECT_DOUBLE_EQ(value("underlineOffset"), -post->underlinePosition * perUnit);
    EXPECT_DOUBLE_EQ(value("underlineThickness"), post->underlineThickness * perUnit);
    EXPECT_DOUBLE_EQ(value("strikethroughOffset"), -os2->yStrikeoutPosition * perUnit);
    EXPECT_DOUBLE_EQ(value("strikethroughThickness"), os2->yStrikeoutSize * perUnit);
  });
}

// The font movie goes (its dictionary and font characters with it) while
// lines made from its font live, one of them released from its block: every
// such line turns invalid and lets go of its program, the block drops its
// creation data, and a line made afterwards resolves its fonts again.
TEST_F(EmbeddedFontBlockTest, LinesOfAnEmbeddedFontOutliveTheirMovieAsInvalidLines) {
  run([&] {
    TextBlockObject* b = block(element(u"minimum maximum", embeddedFormat(24)));
    TextLineObject* first = createInFontMovie(b, 100);
    ASSERT_NE(first, nullptr);
    TextLineObject* second = nullptr;
    {
      auto code = inFontMovie();
      second = pin(reinterpret_cast<TextLineObject*>(b->DoCreateTextLine(first, 100, 0, false, nullptr)));
    }
    ASSERT_NE(second, nullptr);
    ASSERT_GT(first->atomCount(), 0);
    b->releaseLines(second, second);
    ASSERT_EQ(second->textBlock(), nullptr);

    fonts.reset();

    for (TextLineObject* line : {first, second}) {
      EXPECT_EQ(test::text(line->validity()), "invalid");
      EXPECT_EQ(line->dump(), nullptr);
      EXPECT_EQ(line->atomCount(), 0);
      EXPECT_EQ(line->getAtomIndexAtCharIndex(0), -1);
      EXPECT_EQ(line->nodeDrawing().lineIterator(), nullptr) << "nothing left to draw";
      EXPECT_TRUE(glyphsOf(line).empty());
    }
    EXPECT_EQ(b->firstInvalidLine(), reinterpret_cast<ScriptObject*>(first));
    EXPECT_NE(b->dump(), nullptr);
    TextLineObject* again =
        pin(reinterpret_cast<TextLineObject*>(b->DoCreateTextLine(nullptr, 1000, 0, false, nullptr)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(test::text(again->validity()), "valid");
    EXPECT_FALSE(glyphsOf(again).empty());
    EXPECT_NE(again->dump(), nullptr);
  });
}

}  // namespace
}  // namespace velmora
