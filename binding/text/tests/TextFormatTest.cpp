// TextFormat through its bound accessors: null until set, the rounding of
// the integer properties (halves to even), Boolean and colour values kept
// as given, the refused align name, display's fallback, the font name's
// cut and the tab stops' empty array against null.
#include <gtest/gtest.h>

#include <cmath>

#include "binding/text/tests/TextClassesFixture.h"
#include "textfields/TextFormatRecord.h"

namespace velmora::test {
namespace {

using TextFormatTest = TextClassesTest;

TEST_F(TextFormatTest, SettersConvertAndGettersAnswerNullUntilSet) {
  run([&] {
    TextFormatObject* f = format();
    for (const char* name : {"size", "bold", "color", "align", "font", "tabStops", "letterSpacing", "url"})
      EXPECT_EQ(show(get(f, name)), "null") << name;
    struct Case {
      const char* name;
      Atom value;
      const char* reads;
    } cases[] = {
        {"size", number(12.5), "12"},
        {"size", number(13.5), "14"},
        {"size", string("12"), "12"},
        {"leftMargin", number(-2.5), "-2"},
        {"bold", number(0), "false"},
        {"bold", kNullObjectAtom, "null"},
        {"italic", string("x"), "true"},
        {"color", number(0x1FFFFFF), "33554431"},
        {"display", string("grid"), "null"},
        {"display", string("inline"), "inline"},
        {"align", string("center"), "center"},
        {"align", kNullObjectAtom, "null"},
        {"url", string("http://a/"), "http://a/"},
        {"letterSpacing", number(1.25), "1.25"},
    };
    for (const Case& c : cases) {
      set(f, c.name, c.value);
      EXPECT_EQ(show(get(f, c.name)), c.reads) << c.name << " = " << show(c.value);
    }
    set(f, "letterSpacing", number(NAN));
    EXPECT_TRUE(std::isnan(atomToNumber(get(f, "letterSpacing"))));
  });
}

TEST_F(TextFormatTest, AlignAndDisplayRefuseWhatTheyCannotStore) {
  run([&] {
    TextFormatObject* f = format();
    set(f, "align", string("right"));
    EXPECT_EQ(error([&] { set(f, "align", string("LEFT")); }), "ArgumentError 2008: 2008:align||");
    EXPECT_EQ(show(get(f, "align")), "right") << "a refused name changes nothing";
    EXPECT_EQ(error([&] { set(f, "display", kNullObjectAtom); }), "TypeError 2007: 2007:display||");
  });
}

TEST_F(TextFormatTest, FontNamesAreCutAtSixtyFourUnitsOrAForbiddenCharacter) {
  run([&] {
    TextFormatObject* f = format();
    set(f, "font", string(std::string(70, 'a').c_str()));
    EXPECT_EQ(show(get(f, "font")), std::string(64, 'a'));
    set(f, "font", string("Arial\"Black"));
    EXPECT_EQ(show(get(f, "font")), "Arial");
  });
}

TEST_F(TextFormatTest, AnEmptyTabStopArrayIsNullOnANewFormatAndEmptyAfterStops) {
  run([&] {
    TextFormatObject* f = format();
    set(f, "tabStops", pin(top->arrayClass()->newArray())->asAtom());
    EXPECT_EQ(show(get(f, "tabStops")), "null");
    ArrayObject* stops = pin(top->arrayClass()->newArray());
    stops->setUintProperty(0, number(10.5));
    stops->setUintProperty(1, number(11.5));
    set(f, "tabStops", stops->asAtom());
    EXPECT_EQ(show(get(f, "tabStops")), "10,12");
    set(f, "tabStops", pin(top->arrayClass()->newArray())->asAtom());
    EXPECT_EQ(show(get(f, "tabStops")), "") << "the flag stays, the stops go";
    gc->collect(true);
    EXPECT_EQ(f->record().tabStopCount, 0);
  });
}

}  // namespace
}  // namespace velmora::test
