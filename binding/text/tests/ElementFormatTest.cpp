// ElementFormat and FontDescription through their bound natives on a
// player core: the setter tables come from the vocabulary table itself
// (every word accepted and read back as the player's constant string,
// null refused with 2007 and a foreign word with 2008, both naming the
// property), the numeric clamps, the lock sequences and the records the
// text block reads.
#include "binding/text/ElementFormatClasses.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <limits>

#include "binding/core/PlayerConstantStrings.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/tests/FallbackFontSeams.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "binding/text/TextFontSeams.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/services/CoreServices.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Objects pass through pin before they are returned, since the tests hold them in C++ locals alone
// and one of them forces a collection.
class ElementFormatTest : public test::TextClassesTest {
 protected:
  ElementFormatObject* elementFormat() {
    return pin(static_cast<ElementFormatObject*>(
        top->constructWithSignature(top->getClassById(p::cls::ElementFormat))));
  }
  FontDescriptionObject* fontDescription() {
    return pin(static_cast<FontDescriptionObject*>(
        top->constructWithSignature(top->getClassById(p::cls::FontDescription))));
  }
  // An instance of the class as its native half makes it, before any
  // constructor has run.
  template <class T>
  T* unconstructed(uint32_t classId) {
    // createInstance is called on the class directly, with its vtable and prototype, so no
    // constructor runs, unlike the two helpers above that go through constructWithSignature. What
    // the caller reads afterwards are the native half's own values.
    ClassClosure* cls = top->getClassById(classId);
    return pin(static_cast<T*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
  }
  // Pointers are compared, not characters: a String with the right text that was allocated
  // separately does not pass, which is the point of the check.
  bool isConstantString(String* value) {
    for (uint32_t k = 0; k < kPlayerConstantStringCount; ++k)
      if (core->constantString(k) == value) return true;
    return false;
  }
  // Every word of each property is taken and read back as the constant
  // string; null and a word no table of the property holds are refused.
  void checkVocabulary(ScriptObject* object, std::span<const VocabularyProperty> table) {
    // The row's property name serves both for setting and for the expected error text, so a row
    // whose name differs from the bound property fails on its first word.
    for (const VocabularyProperty& row : table) {
      for (const EnumName& word : row.words) {
        EXPECT_EQ(error([&] { set(object, row.property, string(word.name)); }), "") << row.property;
        const Atom got = get(object, row.property);
        EXPECT_EQ(show(got), word.name) << row.property;
        EXPECT_TRUE(isConstantString(atomToString(core, got))) << word.name;
      }
      // After the loop the property holds the last word of its row. Comparing this atom again at
      // the end works by identity because the getter hands out the same constant string on each
      // read.
      const Atom before = get(object, row.property);
      EXPECT_EQ(error([&] { set(object, row.property, kNullStringAtom); }),
                "TypeError 2007: 2007:" + std::string(row.property) + "||");
      // No row may ever hold "sideways", or this check would fail for that property.
      EXPECT_EQ(error([&] { set(object, row.property, string("sideways")); }),
                "ArgumentError 2008: 2008:" + std::string(row.property) + "||");
      EXPECT_EQ(get(object, row.property), before) << "a failing setter changes nothing";
    }
  }
};

TEST_F(ElementFormatTest, TheSettersTakeExactlyTheirVocabulary) {
  run([&] {
    checkVocabulary(elementFormat(), kElementFormatVocabulary);
    checkVocabulary(fontDescription(), kFontDescriptionVocabulary);
    ElementFormatObject* format = elementFormat();
    // The word the table holds is "on", so a match that ignored case would let this one through.
    EXPECT_EQ(error([&] { set(format, "kerning", string("ON")); }), "ArgumentError 2008: 2008:kerning||")
        << "the comparison is exact";
    // A baseline cannot be defined by reference to itself, so the row of dominantBaseline must not
    // hold this word.
    EXPECT_EQ(error([&] { set(format, "dominantBaseline", string("useDominantBaseline")); }),
              "ArgumentError 2008: 2008:dominantBaseline||");
    set(format, "textRotation", string("rotate90"));
    // The record keeps a number instead of the word, here 3 for "rotate90" and 4 for "auto". The
    // round trip by words would still pass if the codes were renumbered, so the numbers are pinned
    // separately.
    EXPECT_EQ(format->record().textRotation, 3);
    set(format, "textRotation", string("auto"));
    EXPECT_EQ(format->record().textRotation, 4);
  });
}

TEST_F(ElementFormatTest, ANewRecordHoldsTheDefaultsBeforeItsConstructorRuns) {
  run([&] {
    // The reference points into the object, which stays valid after this statement because
    // unconstructed pins what it makes.
    const cts::ElementFormatRecord& format =
        unconstructed<ElementFormatObject>(p::cls::ElementFormat)->record();
    EXPECT_EQ(format.alpha, 1.0);
    EXPECT_EQ(format.ligatureLevel, cts::kLigatureCommon);
    EXPECT_EQ(format.kerning, cts::kKerningOn);
    EXPECT_EQ(format.dominantBaseline, cts::kBaselineRoman);
    EXPECT_EQ(format.alignmentBaseline, cts::kBaselineRoman);
    EXPECT_EQ(format.fontSize, 0.0);
    EXPECT_EQ(format.fontDescriptionRecord, nullptr);
    EXPECT_TRUE(format.locale.empty());
    const cts::FontDescriptionRecord& font =
        unconstructed<FontDescriptionObject>(p::cls::FontDescription)->record();
    EXPECT_EQ(font.renderingMode, cts::kRenderingNormal);
    EXPECT_EQ(font.cffHinting, cts::kCffHintingHorizontalStem);
    // Adding the three flags checks them at once: the sum is 0 when none is set.
    EXPECT_EQ(font.isBold + font.isItalic + font.isEmbeddedCFF, 0);
  });
}

// Without a layout core there is nothing to measure (2161); a name no
// device font has measures the fallback font, and the result is a
// FontMetrics.
TEST_F(ElementFormatTest, FontMetricsOfAnUnknownNameMeasureTheFallback) {
  // Declared before the slot that is built over it, so the platform is destroyed after the slot.
  cts::test::FakeDevicePlatform platform;
  test::FallbackFontSeams fonts;
  run([&] {
    ElementFormatObject* format = elementFormat();
    // The seams are not installed yet in this first run. The first ten characters are exactly
    // "Error 2161", so the rest of the message is left open.
    EXPECT_EQ(error([&] { format->getFontMetrics(); }).substr(0, 10), "Error 2161");
  });
  cts::CoreServicesSlot slot(heap, platform);
  fonts.slot = &slot;
  operations.textFontsForTests = &fonts;
  run([&] {
    ElementFormatObject* format = elementFormat();
    FontDescriptionObject* description = fontDescription();
    set(description, "fontName", string("No Such Face, Nor This"));
    set(format, "fontDescription", description->asAtom());
    set(format, "fontSize", number(24));
    // Starts as null so that a call that throws leaves nothing to inspect and the assertion below
    // ends the lambda.
    ScriptObject* metrics = nullptr;
    EXPECT_EQ(error([&] { metrics = format->getFontMetrics(); }), "");
    ASSERT_NE(metrics, nullptr);
    auto* metricsClass = static_cast<ClassClosure*>(top->getClassById(p::cls::FontMetrics));
    // Equal traits mean the result is an instance of exactly FontMetrics; a subclass would have
    // traits of its own.
    EXPECT_EQ(metrics->traits(), metricsClass->instanceVTable()->traits);
    ASSERT_NE(slot.services(), nullptr);
    EXPECT_NE(slot.services()->fallbackFontObject, nullptr) << "the fallback font was made to measure";
    // One open for the unknown name and one for the fallback's; the lower bound leaves room for
    // further attempts.
    EXPECT_GE(platform.opened, 2) << "both names were asked for";
  });
  // The seams are a local of this test, so the fixture's pointer to them is cleared before they
  // go. A failed ASSERT inside run returns from the lambda alone, so this line is still reached.
  operations.textFontsForTests = nullptr;
}

TEST_F(ElementFormatTest, NumbersAreClampedOrRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Results are compared as text because NaN is unequal to itself, and baselineShift is expected
  // to keep a NaN while the alpha, fontSize and trackingLeft rows turn it into 0.
  const struct {
    const char* property;
    double value;
    const char* reads;
  } cases[] = {
      {"alpha", 1.5, "1"},        {"alpha", -0.2, "0"},        {"alpha", nan, "0"},
      {"alpha", 0.25, "0.25"},    {"fontSize", nan, "0"},      {"fontSize", 100000, "100000"},
      {"trackingLeft", nan, "0"}, {"trackingRight", -3, "-3"}, {"baselineShift", nan, "NaN"},
  };
  run([&] {
    ElementFormatObject* format = elementFormat();
    for (const auto& c : cases) {
      set(format, c.property, number(c.value));
      EXPECT_EQ(show(get(format, c.property)), c.reads) << c.property << " " << c.value;
    }
    set(format, "fontSize", number(20));
    // A negative size is refused, not clamped to 0 as a negative alpha is. The size is set to 20
    // first so that a kept value can be told from a reset one.
    EXPECT_EQ(error([&] { set(format, "fontSize", number(-1)); }), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(show(get(format, "fontSize")), "20") << "the old size stays";
    set(format, "color", core->uintToAtom(0xFFEEDD));
    // All three bytes differ, so a swapped or dropped colour channel would show.
    EXPECT_EQ(format->record().color, 0xFFEEDDu);
  });
}

TEST_F(ElementFormatTest, LocaleAndFontNameKeepAnyTextButNull) {
  run([&] {
    ElementFormatObject* format = elementFormat();
    set(format, "locale", string(""));
    // The empty string is a value like any other here; null alone is refused.
    EXPECT_EQ(show(get(format, "locale")), "");
    set(format, "locale", string("fa-IR"));
    EXPECT_EQ(std::u16string(format->record().locale), u"fa-IR");
    EXPECT_EQ(error([&] { set(format, "locale", kNullStringAtom); }), "TypeError 2007: 2007:locale||");
    // The test keeps no reference to the string it passed to the setter, so a record that merely
    // pointed at its units could lose them in this collection.
    gc->collect(true);
    EXPECT_EQ(std::u16string(format->record().locale), u"fa-IR") << "the units stay with the object";
    const Atom first = get(format, "locale");
    // Unlike the vocabulary properties, which return shared constant strings, a locale is built
    // from the record's units on each read, so the two pointers differ.
    EXPECT_NE(atomToString(core, first), atomToString(core, get(format, "locale")))
        << "a new String each read";

    FontDescriptionObject* font = fontDescription();
    set(font, "fontName", string("DejaVu Sans, _sans"));
    // The list of names is stored as one string, comma and space included; the setter does not
    // split it.
    EXPECT_EQ(std::u16string(font->record().fontName), u"DejaVu Sans, _sans");
    EXPECT_EQ(error([&] { set(font, "fontName", kNullStringAtom); }), "TypeError 2007: 2007:fontName||");
  });
}

TEST_F(ElementFormatTest, LockingIsForGood) {
  run([&] {
    ElementFormatObject* format = elementFormat();
    set(format, "locked", kFalseAtom);
    EXPECT_EQ(get(format, "locked"), kFalseAtom) << "false on an unlocked object is allowed";
    set(format, "locked", kTrueAtom);
    // The value true is no word of kerning, yet the error is 2184 and not 2008: the lock is tested
    // before the value. Setting locked to true again is refused as well.
    for (const char* property : {"locked", "kerning", "alpha", "locale"}) {
      EXPECT_EQ(error([&] { set(format, property, kTrueAtom); }), "IllegalOperationError 2184: 2184:||")
          << property;
    }
    EXPECT_EQ(show(get(format, "kerning")), "on") << "getters work when locked";

    // Assigning a description locks it; a locked one is taken again.
    FontDescriptionObject* font = fontDescription();
    ElementFormatObject* first = elementFormat();
    EXPECT_EQ(error([&] { set(first, "fontDescription", kNullObjectAtom); }),
              "TypeError 2007: 2007:fontDescription||");
    set(first, "fontDescription", font->asAtom());
    // The setter changes its argument: the description was unlocked until this assignment.
    EXPECT_EQ(get(font, "locked"), kTrueAtom);
    // The format points at the description's own record instead of a copy. The lock keeps that
    // shared record from being changed through the setters afterwards.
    EXPECT_EQ(first->record().fontDescriptionRecord, &font->record());
    EXPECT_EQ(error([&] { set(font, "fontName", string("Serif")); }), "IllegalOperationError 2185: 2185:||");
    // A locked description cannot be unlocked, and reports 2185 where a locked format reports
    // 2184.
    EXPECT_EQ(error([&] { set(font, "locked", kFalseAtom); }), "IllegalOperationError 2185: 2185:||");
    ElementFormatObject* second = elementFormat();
    EXPECT_EQ(error([&] { set(second, "fontDescription", font->asAtom()); }), "");
    // The getter returns the very object that was assigned, and two formats may share it.
    EXPECT_EQ(get(second, "fontDescription"), font->asAtom());
  });
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// DejaVu Sans measured by the layout core against FreeType's reading of the
// same file: the strike-through and underline in pixels at the size (with
// the sign turned: the offsets are downwards), the sub- and superscript as
// fractions of the em whatever the size, and nothing at size 0.
TEST(FontMetricsMeasure, DejaVuSansAsFreeTypeReadsIt) {
  cts::test::OpenFont sans(cts::test::readFile(cts::test::kDejaVuSans));
  ASSERT_NE(sans.font, nullptr);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, cts::test::kDejaVuSans, 0, &face), 0);
  // The tables belong to the face, so both pointers are good until FT_Done_Face, and the last use
  // of os2 has to come before it.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  // The post table's own position: FreeType's face field moves it by half
  // the thickness.
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  ASSERT_NE(post, nullptr);
  // Held as a double so that the divisions below are not integer divisions.
  const double em = face->units_per_EM;
  // The fractional size would expose a measure that rounds to whole pixels.
  for (double size : {12.0, 30.5}) {
    FontMetricsValues values;
    cts::Status status = 0;
    ASSERT_TRUE(measureFontMetrics(sans.font, size, values, status)) << status;
    // Pixels per font unit: with an em of 2048 units, size 12 gives 12 / 2048, about 0.00586.
    const double s = size / em;
    EXPECT_DOUBLE_EQ(values.strikethroughOffset, -os2->yStrikeoutPosition * s) << size;
    EXPECT_DOUBLE_EQ(values.strikethroughThickness, os2->yStrikeoutSize * s) << size;
    EXPECT_DOUBLE_EQ(values.underlineOffset, -post->underlinePosition * s) << size;
    EXPECT_DOUBLE_EQ(values.underlineThickness, face->underline_thickness * s) << size;
    // Divided by the em and not scaled by s, so both sizes expect the same number. The sign stays,
    // because the font file already counts the subscript offset downwards, while it counts the
    // superscript offset upwards.
    EXPECT_DOUBLE_EQ(values.subscriptOffset, os2->ySubscriptYOffset / em) << size;
    EXPECT_DOUBLE_EQ(values.subscriptScale, os2->ySubscriptYSize / em) << size;
    EXPECT_DOUBLE_EQ(values.superscriptOffset, -os2->ySuperscriptYOffset / em) << size;
    EXPECT_DOUBLE_EQ(values.superscriptScale, os2->ySuperscriptYSize / em) << size;
    EXPECT_GT(values.emBox[3], 0) << "the em box spans the ideographic baselines";
    // A quarter of the size is allowed either way: 9 to 15 at size 12.
    EXPECT_NEAR(values.emBox[3], size, size * 0.25);
  }
  FontMetricsValues none;
  cts::Status status = 0;
  // Size 0 is a successful measure, not a failure.
  ASSERT_TRUE(measureFontMetrics(sans.font, 0, none, status));
  for (double value : {none.emBox[0], none.emBox[1], none.emBox[2], none.emBox[3], none.strikethroughOffset,
                       none.underlineThickness})
    EXPECT_EQ(value, 0) << "no 12-pixel default here";
  // A fraction of the em does not depend on the size, so it keeps its value where the pixel
  // measures are 0.
  EXPECT_DOUBLE_EQ(none.superscriptScale, os2->ySuperscriptYSize / em);
  // The face goes first: closing the library frees its remaining faces, and the handle would then
  // be dangling.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace velmora
