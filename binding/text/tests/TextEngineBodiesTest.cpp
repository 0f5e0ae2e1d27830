// The compiled halves of the text engine's value classes, run as script
// runs them (construction and calls by signature) over their bound
// natives: the constructors' defaults, their assignment order and first
// refusal, the clones of the lockable classes, TabStop's checks,
// FontMetrics' stored values against what getFontMetrics measured, and the
// justifiers' constructors, factory and clones, the content elements'
// constructors with GroupElement's search, and the constant classes'
// values against their table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "binding/text/ElementFormatClasses.h"
#include "binding/text/TextFontSeams.h"
#include "binding/text/tests/FallbackFontSeams.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "library/player/playerAbc/text/engine/EngineConstants.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Fed both to setters that turn it into 0 (fontSize, trackingRight) and to ones that store it
// unchanged (TabStop's position, FontMetrics' superscriptScale), so the tests below pin which
// setter does which.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A property and how it reads.
struct Reading {
  // The public name a script would use; expectReadings also prints it when a reading differs.
  const char* property;
  // The text show() gives, so a number is compared as its printed form: 0.5 reads "0.5", and a
  // null object "null", apart from "undefined".
  const char* reads;
};

// Short forms for what a script does with the engine's classes: construct one, expect a refusal,
// call a method, read a property. The tests use them inside run(), and compare values as text
// through show() but objects by pointer, because two objects with equal settings still have to be
// told apart.
class TextEngineBodiesTest : public test::TextClassesTest {
 protected:
  // The arguments keep their deduced C++ types on the way to the constructor. A null therefore
  // needs a typed variable, String* for a null text or ScriptObject* for a null object; a bare
  // nullptr would arrive as neither. Parameters left off the end take the class's own defaults.
  template <class... A>
  ScriptObject* make(uint32_t classId, A... values) {
    // Pinned, so a test can keep the raw pointer while it constructs further objects.
    return pin(top->constructWithSignature(top->getClassById(classId), values...));
  }
  // Constructs only for the error. The text holds the error class, the number and the message, as
  // in "ArgumentError 2008: 2008:kerning||", where the message names the refused parameter; that
  // name is how the tests tell which of several bad arguments was met first.
  template <class... A>
  std::string refusal(uint32_t classId, A... values) {
    return error([&] { make(classId, values...); });
  }
  // For methods without arguments that answer an object. A null or any other non-object answer
  // becomes nullptr, so callers assert on the result before using it.
  ScriptObject* call(ScriptObject* object, const char* method) {
    const Atom result = top->callMethodWithSignature(object->asAtom(), method);
    return atomIsObject(result) ? pin(atomObject(result)) : nullptr;
  }
  // The result is not pinned, unlike those of make() and call(): use it while the pinned owner
  // still refers to it, or only to compare pointers. nullptr stands for a null property as well as
  // for a value that is no object.
  ScriptObject* objectOf(ScriptObject* object, const char* property) {
    const Atom value = get(object, property);
    return atomIsObject(value) ? atomObject(value) : nullptr;
  }
  // A Vector.<ContentElement> of the elements (null where given).
  ScriptObject* elements(std::initializer_list<ScriptObject*> list) {
    auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    // The vector gets its full length here, so the stores below fill existing slots by index.
    ObjectVectorObject* made =
        pin(vectors->newVector(top->getClassById(p::cls::ContentElement), uint32_t(list.size())));
    uint32_t i = 0;
    // A null entry is stored as a null element and not skipped: elements({free, none}) has length
    // 2 with null at index 1, which is what the refused vectors of the group test need.
    for (ScriptObject* e : list) made->storeElement(i++, e ? e->asAtom() : kNullObjectAtom);
    return made;
  }
  // Uses EXPECT and not ASSERT, so one wrong property does not hide the others; each failure names
  // its property.
  void expectReadings(ScriptObject* object, std::initializer_list<Reading> readings) {
    for (const Reading& r : readings) EXPECT_EQ(show(get(object, r.property)), r.reads) << r.property;
  }
};

// What ElementFormat reads after construction without arguments. fontDescription is absent because
// it is an object and is checked by itself.
constexpr Reading kDefaultFormat[] = {
    {"fontSize", "12"},
    {"color", "0"},
    {"alpha", "1"},
    {"textRotation", "auto"},
    {"dominantBaseline", "roman"},
    {"alignmentBaseline", "useDominantBaseline"},
    {"baselineShift", "0"},
    {"kerning", "on"},
    {"trackingRight", "0"},
    {"trackingLeft", "0"},
    {"locale", "en"},
    {"breakOpportunity", "auto"},
    {"digitCase", "default"},
    {"digitWidth", "default"},
    {"ligatureLevel", "common"},
    {"typographicCase", "default"},
    {"locked", "false"},
};
// Shared by the description a format makes for itself and one constructed directly. "locked" is
// left out since the two differ in exactly that.
constexpr Reading kDefaultDescription[] = {
    {"fontName", "_serif"},   {"fontWeight", "normal"}, {"fontPosture", "normal"},
    {"fontLookup", "device"}, {"renderingMode", "cff"}, {"cffHinting", "horizontalStem"},
};

TEST_F(TextEngineBodiesTest, ANewFormatHasTheDefaultsAndALockedDefaultDescription) {
  run([&] {
    ScriptObject* format = make(p::cls::ElementFormat);
    for (const Reading& r : kDefaultFormat) EXPECT_EQ(show(get(format, r.property)), r.reads) << r.property;
    // Constructed without a description, the format still has one, holding the same defaults as a
    // directly made FontDescription.
    ScriptObject* description = objectOf(format, "fontDescription");
    ASSERT_NE(description, nullptr);
    for (const Reading& r : kDefaultDescription)
      EXPECT_EQ(show(get(description, r.property)), r.reads) << r.property;
    EXPECT_EQ(show(get(description, "locked")), "true");
    // Two default formats must not share a description object, even though both are locked and
    // equal.
    EXPECT_NE(objectOf(make(p::cls::ElementFormat), "fontDescription"), description) << "one each";

    // The direct description is unlocked, which shows that the lock above comes from the format
    // taking the description and not from FontDescription's constructor.
    ScriptObject* plain = make(p::cls::FontDescription);
    for (const Reading& r : kDefaultDescription)
      EXPECT_EQ(show(get(plain, r.property)), r.reads) << r.property;
    EXPECT_EQ(show(get(plain, "locked")), "false");
  });
}

TEST_F(TextEngineBodiesTest, AGivenDescriptionIsKeptAndLocked) {
  run([&] {
    ScriptObject* description = make(p::cls::FontDescription, "DejaVu Sans", "bold");
    ScriptObject* format = make(p::cls::ElementFormat, description, 30.0);
    // Pointer equality: the format holds the caller's own object and no copy, so the lock checked
    // next falls on the object the script still has in hand.
    EXPECT_EQ(objectOf(format, "fontDescription"), description);
    EXPECT_EQ(show(get(description, "locked")), "true");
    // Once locked, even a valid value is refused: "normal" is an accepted weight, yet the setter
    // throws 2185.
    EXPECT_EQ(error([&] { set(description, "fontWeight", string("normal")); }),
              "IllegalOperationError 2185: 2185:||");
    // Locking goes from the format to its description and not back: the format itself stays open
    // to changes.
    expectReadings(format, {{"fontSize", "30"}, {"locked", "false"}});
  });
}

// The arguments go through the setters in parameter order: clamps apply,
// and the first refusal ends the construction whatever follows it.
TEST_F(TextEngineBodiesTest, FormatArgumentsPassTheSettersInOrder) {
  run([&] {
    // Typed, so that it matches the description parameter; with a null description the remaining
    // arguments can be tested alone.
    ScriptObject* none = nullptr;
    // Mixes values that are adjusted with values kept as given: a NaN size reads 0, alpha 2.0 is
    // cut to 1, a NaN trackingRight reads 0, while 0xFF00FF reads as its decimal 16711935 and
    // baselineShift keeps its negative -4.
    ScriptObject* clamped =
        make(p::cls::ElementFormat, none, kNaN, 0xFF00FFu, 2.0, "rotate90", "ascent", "descent", -4.0, "off",
             kNaN, 1.5, "fa", "any", "lining", "tabular", "exotic", "smallCaps");
    expectReadings(clamped, {{"fontSize", "0"},
                             {"color", "16711935"},
                             {"alpha", "1"},
                             {"textRotation", "rotate90"},
                             {"dominantBaseline", "ascent"},
                             {"alignmentBaseline", "descent"},
                             {"baselineShift", "-4"},
                             {"kerning", "off"},
                             {"trackingRight", "0"},
                             {"trackingLeft", "1.5"},
                             {"locale", "fa"},
                             {"breakOpportunity", "any"},
                             {"digitCase", "lining"},
                             {"digitWidth", "tabular"},
                             {"ligatureLevel", "exotic"},
                             {"typographicCase", "smallCaps"}});
    // The lower end of alpha: -0.5 becomes 0. The size of 5000 is there to show that construction
    // goes on past it without an error.
    EXPECT_EQ(show(get(make(p::cls::ElementFormat, none, 5000.0, 0u, -0.5), "alpha")), "0");

    // Size -1 and rotation "sideways" are both bad. Error 2004, which names no parameter, shows
    // that the size was reached first; the next call repairs the size and then gets 2008 for
    // textRotation.
    EXPECT_EQ(refusal(p::cls::ElementFormat, none, -1.0, 0u, 1.0, "sideways"), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(refusal(p::cls::ElementFormat, none, 12.0, 0u, 1.0, "sideways", "useDominantBaseline"),
              "ArgumentError 2008: 2008:textRotation||");
    // "useDominantBaseline" is the default of alignmentBaseline but no legal dominantBaseline, so
    // it is refused before the "ON" in the alignmentBaseline position is looked at.
    EXPECT_EQ(refusal(p::cls::ElementFormat, none, 12.0, 0u, 1.0, "auto", "useDominantBaseline", "ON"),
              "ArgumentError 2008: 2008:dominantBaseline||");
    // "on" is legal for kerning and "ON" is not: the match is by exact case.
    EXPECT_EQ(refusal(p::cls::ElementFormat, none, 12.0, 0u, 1.0, "auto", "roman", "roman", 0.0, "ON"),
              "ArgumentError 2008: 2008:kerning||");
    // A null string gets a TypeError 2007, whereas a string outside the accepted set gets an
    // ArgumentError 2008.
    String* noText = nullptr;
    EXPECT_EQ(refusal(p::cls::ElementFormat, none, 12.0, 0u, 1.0, "auto", "roman", "roman", 0.0, "on", 0.0,
                      0.0, noText),
              "TypeError 2007: 2007:locale||");
  });
}

TEST_F(TextEngineBodiesTest, ALockedFormatClonesToAnUnlockedCopyWithItsOwnDescription) {
  run([&] {
    // Each argument here and in the format below differs from its default, so a clone that dropped
    // one would read the default and fail. trackingRight 1 and trackingLeft 2 also differ from
    // each other, which would show the two swapped.
    ScriptObject* description =
        make(p::cls::FontDescription, "DejaVu Sans", "bold", "italic", "embeddedCFF", "normal", "none");
    ScriptObject* format = make(p::cls::ElementFormat, description, 18.0, 0x123456u, 0.5, "rotate270",
                                "ideographicTop", "ideographicBottom", 2.5, "auto", 1.0, 2.0, "ja", "none",
                                "oldStyle", "proportional", "minimum", "title");
    set(format, "locked", kTrueAtom);
    // Cloning works on a locked source, which gives a script a changeable version of a format
    // already in use.
    ScriptObject* copy = call(format, "clone");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, format);
    // Compared against the source's present readings and not against literals, so the list has to
    // name each property that clone() must carry over; "locked" is the exception and is checked
    // below.
    for (const char* property :
         {"fontSize", "color", "alpha", "textRotation", "dominantBaseline", "alignmentBaseline",
          "baselineShift", "kerning", "trackingRight", "trackingLeft", "locale", "breakOpportunity",
          "digitCase", "digitWidth", "ligatureLevel", "typographicCase"})
      EXPECT_EQ(show(get(copy, property)), show(get(format, property))) << property;
    EXPECT_EQ(show(get(copy, "locked")), "false");
    EXPECT_EQ(show(get(format, "locked")), "true") << "the source keeps its lock";
    // The description is copied too and not shared, unlike one handed to the constructor, which is
    // kept as the same object.
    ScriptObject* copied = objectOf(copy, "fontDescription");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, description);
    for (const char* property :
         {"fontName", "fontWeight", "fontPosture", "fontLookup", "renderingMode", "cffHinting"})
      EXPECT_EQ(show(get(copied, property)), show(get(description, property))) << property;
    EXPECT_EQ(show(get(copied, "locked")), "true") << "locked by the copy's constructor";
    set(copy, "fontSize", number(9));
    // The write of 9 to the copy must leave the source at 18: the two have no storage in common.
    EXPECT_EQ(show(get(format, "fontSize")), "18");
  });
}

TEST_F(TextEngineBodiesTest, DescriptionsRefuseInOrderAndCloneUnlocked) {
  run([&] {
    String* noText = nullptr;
    // Each of these calls repairs the argument refused before it and leaves a later one bad where
    // it can. Here a null name wins over the weight "heavy"; next, "heavy" wins over the posture
    // "oblique".
    EXPECT_EQ(refusal(p::cls::FontDescription, noText, "heavy"), "TypeError 2007: 2007:fontName||");
    EXPECT_EQ(refusal(p::cls::FontDescription, "x", "heavy", "oblique"),
              "ArgumentError 2008: 2008:fontWeight||");
    EXPECT_EQ(refusal(p::cls::FontDescription, "x", "bold", "oblique"),
              "ArgumentError 2008: 2008:fontPosture||");
    EXPECT_EQ(refusal(p::cls::FontDescription, "x", "bold", "italic", "embedded"),
              "ArgumentError 2008: 2008:fontLookup||");
    EXPECT_EQ(refusal(p::cls::FontDescription, "x", "bold", "italic", "device", "cff", "vertical"),
              "ArgumentError 2008: 2008:cffHinting||");

    ScriptObject* description =
        make(p::cls::FontDescription, "Noto Sans", "bold", "italic", "device", "normal");
    set(description, "locked", kTrueAtom);
    // This copy is unlocked although its source is locked. A description cloned as part of a
    // format reads locked instead, because the new format takes it and locks it.
    ScriptObject* copy = call(description, "clone");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, description);
    expectReadings(copy, {{"fontName", "Noto Sans"},
                          {"fontWeight", "bold"},
                          {"fontPosture", "italic"},
                          {"fontLookup", "device"},
                          {"renderingMode", "normal"},
                          {"cffHinting", "horizontalStem"},
                          {"locked", "false"}});
  });
}

TEST_F(TextEngineBodiesTest, TabStopsTakeTheirArgumentsThroughTheSetters) {
  run([&] {
    // The token's default is the empty string and not null; show() would print "null" for the
    // latter.
    expectReadings(make(p::cls::TabStop),
                   {{"alignment", "start"}, {"position", "0"}, {"decimalAlignmentToken", ""}});
    expectReadings(make(p::cls::TabStop, "decimal", 12.5, "."),
                   {{"alignment", "decimal"}, {"position", "12.5"}, {"decimalAlignmentToken", "."}});
    // NaN is stored as it is, although -1 is refused below, and although a NaN fontSize of
    // ElementFormat becomes 0.
    EXPECT_EQ(show(get(make(p::cls::TabStop, "end", kNaN), "position")), "NaN");
    String* noText = nullptr;
    // Alignment, position and token are checked in that order: "left" wins over position -1, and
    // two calls further on position -1 wins over the null token.
    EXPECT_EQ(refusal(p::cls::TabStop, "left", -1.0), "ArgumentError 2008: 2008:alignment||");
    EXPECT_EQ(refusal(p::cls::TabStop, noText), "TypeError 2007: 2007:alignment||");
    EXPECT_EQ(refusal(p::cls::TabStop, "center", -1.0, noText), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(refusal(p::cls::TabStop, "center", 1.0, noText),
              "TypeError 2007: 2007:decimalAlignmentToken||");
  });
}

// FontMetrics stores its nine arguments in order, a null em box too.
TEST_F(TextEngineBodiesTest, FontMetricsStoresItsArgumentsInOrder) {
  run([&] {
    ScriptObject* none = nullptr;
    // The values 1 to 7 are all different, so two arguments stored in each other's place would
    // show. The closing NaN is kept and not turned into 0.
    ScriptObject* metrics = make(p::cls::FontMetrics, none, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, kNaN);
    expectReadings(metrics, {{"emBox", "null"},
                             {"strikethroughOffset", "1"},
                             {"strikethroughThickness", "2"},
                             {"underlineOffset", "3"},
                             {"underlineThickness", "4"},
                             {"subscriptOffset", "5"},
                             {"subscriptScale", "6"},
                             {"superscriptOffset", "7"},
                             {"superscriptScale", "NaN"}});
  });
}

TEST_F(TextEngineBodiesTest, TheFactoryChoosesByTheLocalesFirstTwoCharacters) {
  // "jz" shares only its first letter with "ja", and "JA" differs only in case; both get a
  // SpaceJustifier. The choice therefore needs both characters and is case-sensitive, while
  // anything after them, as in "ko-KR-x", has no influence.
  const struct {
    const char* locale;
    const char* kind;
    const char* lineJustification;
  } cases[] = {
      {"ja-JP", "EastAsianJustifier", "allButLast"},   {"zh", "EastAsianJustifier", "allButLast"},
      {"ko-KR-x", "EastAsianJustifier", "allButLast"}, {"JA", "SpaceJustifier", "unjustified"},
      {"en", "SpaceJustifier", "unjustified"},         {"jz", "SpaceJustifier", "unjustified"},
  };
  run([&] {
    // The receiver of the call is the class object itself, since getJustifierForLocale is called
    // on TextJustifier and not on an instance.
    ScriptObject* factory = top->getClassById(p::cls::TextJustifier);
    for (const auto& c : cases) {
      const Atom made = top->callMethodWithSignature(factory->asAtom(), "getJustifierForLocale", c.locale);
      ASSERT_TRUE(atomIsObject(made)) << c.locale;
      ScriptObject* justifier = atomObject(made);
      EXPECT_EQ(test::text(justifier->traits()->name()), c.kind) << c.locale;
      // Two characters decide the class, but the justifier stores the full string: "ja-JP" reads
      // back as "ja-JP" and not "ja".
      EXPECT_EQ(show(get(justifier, "locale")), c.locale) << "the whole locale";
      EXPECT_EQ(show(get(justifier, "lineJustification")), c.lineJustification) << c.locale;
      // Each kind is also checked by a setting of its own, which must have the same default as
      // when the constructor is called without it.
      if (std::string(c.kind) == "EastAsianJustifier")
        EXPECT_EQ(show(get(justifier, "justificationStyle")), "pushInKinsoku") << c.locale;
      else EXPECT_EQ(show(get(justifier, "letterSpacing")), "false") << c.locale;
    }
    String* noText = nullptr;
    // One character, none, and null all get 2004. Null is thus treated here as a locale too short,
    // whereas the justifiers' constructors answer it with TypeError 2007.
    for (String* refused : {str("e"), str(""), noText})
      EXPECT_EQ(
          error([&] { top->callMethodWithSignature(factory->asAtom(), "getJustifierForLocale", refused); }),
          "ArgumentError 2004: 2004:||");
  });
}

TEST_F(TextEngineBodiesTest, JustifierConstructorsCheckInOrderAndTheBaseRefusesItself) {
  run([&] {
    String* noText = nullptr;
    // The arguments are valid ones, so the refusal is about constructing the base class directly;
    // the message holds the class name.
    EXPECT_EQ(refusal(p::cls::TextJustifier, "en", "unjustified"),
              "ArgumentError 2012: 2012:TextJustifier||");
    // "justify" is no legal line justification in any of these three calls. The first two fail on
    // the locale before it is reached, and the third, with a good locale, gets to it.
    EXPECT_EQ(refusal(p::cls::SpaceJustifier, "x", "justify"), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(refusal(p::cls::SpaceJustifier, noText, "justify"), "TypeError 2007: 2007:locale||");
    EXPECT_EQ(refusal(p::cls::SpaceJustifier, "en", "justify"),
              "ArgumentError 2008: 2008:lineJustification||");
    EXPECT_EQ(refusal(p::cls::EastAsianJustifier, "ja", "allButLast", "pushIn"),
              "ArgumentError 2008: 2008:justificationStyle||");

    // The spacing defaults are read here because the calls in these tests pass no spacing to the
    // constructor; they are changed only through the properties.
    expectReadings(make(p::cls::SpaceJustifier), {{"locale", "en"},
                                                  {"lineJustification", "unjustified"},
                                                  {"letterSpacing", "false"},
                                                  {"minimumSpacing", "0.5"},
                                                  {"optimumSpacing", "1"},
                                                  {"maximumSpacing", "1.5"}});
    expectReadings(make(p::cls::SpaceJustifier, "fr", "allIncludingLast", true),
                   {{"locale", "fr"}, {"lineJustification", "allIncludingLast"}, {"letterSpacing", "true"}});
    expectReadings(
        make(p::cls::EastAsianJustifier),
        {{"locale", "ja"}, {"lineJustification", "allButLast"}, {"justificationStyle", "pushInKinsoku"}});
  });
}

TEST_F(TextEngineBodiesTest, JustifierClonesCopyEverySetting) {
  run([&] {
    // The spacings are then raised from the top down: starting at 0.5, 1, 1.5, maximum goes to 3,
    // optimum to 2 and minimum to 1.5. Minimum <= optimum <= maximum holds after each step;
    // raising the minimum to 1.5 first would put it above the optimum of 1.
    ScriptObject* space = make(p::cls::SpaceJustifier, "de", "allButLast", true);
    set(space, "maximumSpacing", number(3));
    set(space, "optimumSpacing", number(2));
    set(space, "minimumSpacing", number(1.5));
    ScriptObject* copy = call(space, "clone");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, space);
    // The three spacings are the readings to watch: they were set after construction, so a clone()
    // that only repeated the constructor call would show 0.5, 1 and 1.5.
    expectReadings(copy, {{"locale", "de"},
                          {"lineJustification", "allButLast"},
                          {"letterSpacing", "true"},
                          {"minimumSpacing", "1.5"},
                          {"optimumSpacing", "2"},
                          {"maximumSpacing", "3"}});
    set(copy, "letterSpacing", kFalseAtom);
    // The copy's letterSpacing was just switched off; the source must not follow.
    EXPECT_EQ(show(get(space, "letterSpacing")), "true");

    // No argument equals the class's default ("ja", "allButLast", "pushInKinsoku"), so each
    // setting missed by clone() would show.
    ScriptObject* eastAsian =
        make(p::cls::EastAsianJustifier, "zh-TW", "unjustified", "prioritizeLeastAdjustment");
    ScriptObject* second = call(eastAsian, "clone");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, eastAsian);
    expectReadings(second, {{"locale", "zh-TW"},
                            {"lineJustification", "unjustified"},
                            {"justificationStyle", "prioritizeLeastAdjustment"}});
  });
}

// The elements' own data does not lie over the base's userData variable.
TEST_F(TextEngineBodiesTest, ElementsConstructOverTheBaseWhichRefusesItself) {
  auto code = runAs(ownContext);
  run([&] {
    ScriptObject* none = nullptr;
    String* noText = nullptr;
    EXPECT_EQ(refusal(p::cls::ContentElement), "ArgumentError 2012: 2012:ContentElement||");
    // An element in no block reads -1 for textBlockBeginIndex and null for textBlock. Its rotation
    // starts at "rotate0", unlike a format's "auto", and userData starts undefined, not null.
    ScriptObject* plain = make(p::cls::TextElement);
    expectReadings(plain, {{"text", "null"},
                           {"elementFormat", "null"},
                           {"eventMirror", "null"},
                           {"textRotation", "rotate0"},
                           {"userData", "undefined"},
                           {"textBlockBeginIndex", "-1"},
                           {"textBlock", "null"}});

    ScriptObject* format = make(p::cls::ElementFormat);
    ScriptObject* mirror = make(p::cls::EventDispatcher);
    ScriptObject* element = make(p::cls::TextElement, "ab", format, mirror, "rotate90");
    expectReadings(element, {{"text", "ab"}, {"rawText", "ab"}, {"textRotation", "rotate90"}});
    EXPECT_EQ(objectOf(element, "elementFormat"), format);
    EXPECT_EQ(objectOf(element, "eventMirror"), mirror);
    EXPECT_EQ(show(get(format, "locked")), "true") << "the element locks its format";
    // A locked format throws 2184, a locked description 2185; the numbers tell which of the two
    // objects refused.
    EXPECT_EQ(error([&] { set(format, "fontSize", number(20)); }), "IllegalOperationError 2184: 2184:||");

    // "auto" is a legal rotation for ElementFormat but not for an element, so the two classes
    // accept different sets under the same property name.
    EXPECT_EQ(refusal(p::cls::TextElement, "ab", none, none, "auto"),
              "ArgumentError 2008: 2008:textRotation||");
    EXPECT_EQ(refusal(p::cls::TextElement, "ab", none, none, noText), "TypeError 2007: 2007:textRotation||");
    // GraphicElement has three parameters of its own before the shared ones, so the rotation is
    // the sixth argument here and the fourth in TextElement.
    EXPECT_EQ(refusal(p::cls::GraphicElement, none, 15.0, 15.0, none, none, "auto"),
              "ArgumentError 2008: 2008:textRotation||");

    ScriptObject* graphic = make(p::cls::GraphicElement);
    expectReadings(graphic, {{"elementWidth", "15"}, {"elementHeight", "15"}, {"graphic", "null"}});
    // A graphic counts as a single character in the raw text. The view below is given its length
    // of 1 explicitly because a lone char16_t has no terminator.
    const char16_t placeholder = 0xFDEF;
    EXPECT_TRUE(atomToString(core, get(graphic, "rawText"))
                    ->equals(core->newStringFromUtf16(std::u16string_view(&placeholder, 1))));
    ScriptObject* shape = make(p::cls::Sprite);
    // Takes the format that the text element has already locked: a lock forbids changes but not
    // further use.
    ScriptObject* sized = make(p::cls::GraphicElement, shape, 40.0, 25.5, format, none, "rotate180");
    expectReadings(sized, {{"elementWidth", "40"}, {"elementHeight", "25.5"}, {"textRotation", "rotate180"}});
    EXPECT_EQ(objectOf(sized, "graphic"), shape);
    EXPECT_EQ(objectOf(sized, "elementFormat"), format) << "a locked format is shared";
    EXPECT_EQ(show(get(sized, "userData")), "undefined");
    // Writes the base's variable and then reads each subclass's own data again. If the two shared
    // storage, "mine" would replace the graphic or the text, and the checks after the loop would
    // fail.
    for (ScriptObject* each : {sized, element}) {
      set(each, "userData", string("mine"));
      EXPECT_EQ(show(get(each, "userData")), "mine");
    }
    EXPECT_EQ(objectOf(sized, "graphic"), shape);
    expectReadings(element, {{"text", "ab"}, {"rawText", "ab"}});
  });
}

// The group's constructor runs the base's setters before setElements, so a
// refused rotation wins over a refused vector; the search compares by
// equality and answers -1 for an element elsewhere and for null.
TEST_F(TextEngineBodiesTest, AGroupConstructsOverTheBaseAndFindsItsElements) {
  auto code = runAs(ownContext);
  run([&] {
    ScriptObject* none = nullptr;
    ScriptObject* format = make(p::cls::ElementFormat);
    ScriptObject* mirror = make(p::cls::EventDispatcher);
    ScriptObject* ab = make(p::cls::TextElement, "ab");
    ScriptObject* graphic = make(p::cls::GraphicElement);
    ScriptObject* group = make(p::cls::GroupElement, elements({ab, graphic}), format, mirror, "rotate90");
    // The children's raw texts joined in vector order: "ab" fills positions 0 and 1, and the
    // graphic's placeholder is position 2. Hence getElementAtCharIndex(2) below must answer the
    // graphic.
    const char16_t raw[] = {u'a', u'b', 0xFDEF};
    EXPECT_TRUE(atomToString(core, get(group, "rawText"))
                    ->equals(core->newStringFromUtf16(std::u16string_view(raw, 3))));
    expectReadings(group, {{"elementCount", "2"}, {"textRotation", "rotate90"}, {"userData", "undefined"}});
    EXPECT_EQ(objectOf(group, "elementFormat"), format);
    EXPECT_EQ(objectOf(group, "eventMirror"), mirror);
    EXPECT_EQ(show(get(format, "locked")), "true");
    // Construction also links each child back to the group; that link is what makes "ab" unusable
    // in another group further down.
    for (ScriptObject* child : {ab, graphic}) EXPECT_EQ(objectOf(child, "groupElement"), group);
    EXPECT_EQ(atomObject(top->callMethodWithSignature(group->asAtom(), "getElementAtCharIndex", 2)), graphic);

    // Answers the index as text, so that -1 and real positions are compared in the same way as the
    // other readings.
    const auto indexOf = [&](ScriptObject* owner, ScriptObject* element) {
      return show(top->callMethodWithSignature(owner->asAtom(), "getElementIndex", element));
    };
    EXPECT_EQ(indexOf(group, ab), "0");
    EXPECT_EQ(indexOf(group, graphic), "1");
    EXPECT_EQ(indexOf(group, make(p::cls::TextElement, "ab")), "-1") << "an equal text is another element";
    EXPECT_EQ(indexOf(group, none), "-1");

    // Without a vector the group counts 0 elements, and its raw text is null and not an empty
    // string.
    ScriptObject* empty = make(p::cls::GroupElement);
    expectReadings(empty, {{"elementCount", "0"}, {"rawText", "null"}, {"textRotation", "rotate0"}});
    EXPECT_EQ(indexOf(empty, none), "-1");
    EXPECT_EQ(indexOf(empty, ab), "-1");

    // Belongs to no group and stands first in both refused vectors below, ahead of the null, so a
    // constructor that linked children while still checking would leave it attached.
    ScriptObject* free = make(p::cls::TextElement, "c");
    EXPECT_EQ(refusal(p::cls::GroupElement, elements({free, none})), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(refusal(p::cls::GroupElement, elements({ab})), "ArgumentError 2004: 2004:||")
        << "an element of another group";
    // The vector is as bad as before, but now the rotation is bad too, and the rotation's error is
    // the one that comes out.
    EXPECT_EQ(refusal(p::cls::GroupElement, elements({free, none}), none, none, "auto"),
              "ArgumentError 2008: 2008:textRotation||");
    EXPECT_EQ(objectOf(free, "groupElement"), nullptr) << "a refused vector leaves its elements free";
    // The cast gives the null its String* type, as noText does in the other tests.
    EXPECT_EQ(refusal(p::cls::GroupElement, none, none, none, static_cast<String*>(nullptr)),
              "TypeError 2007: 2007:textRotation||");
  });
}

// Every constant of the eighteen classes, read from its class as a script
// reads it, against the values the engine's properties accept; the classes
// construct and hold nothing else.
TEST_F(TextEngineBodiesTest, TheConstantClassesHoldTheirTable) {
  // A constant added to one of these classes needs a row here to be tested; a row for a further
  // class also changes the class count checked below.
  const struct {
    uint32_t classId;
    const char* name;
    const char* value;
  } constants[] = {
      {p::cls::CFFHinting, "NONE", "none"},
      {p::cls::CFFHinting, "HORIZONTAL_STEM", "horizontalStem"},
      {p::cls::RenderingMode, "NORMAL", "normal"},
      {p::cls::RenderingMode, "CFF", "cff"},
      {p::cls::BreakOpportunity, "AUTO", "auto"},
      {p::cls::BreakOpportunity, "ANY", "any"},
      {p::cls::BreakOpportunity, "NONE", "none"},
      {p::cls::BreakOpportunity, "ALL", "all"},
      {p::cls::DigitCase, "DEFAULT", "default"},
      {p::cls::DigitCase, "LINING", "lining"},
      {p::cls::DigitCase, "OLD_STYLE", "oldStyle"},
      {p::cls::DigitWidth, "DEFAULT", "default"},
      {p::cls::DigitWidth, "PROPORTIONAL", "proportional"},
      {p::cls::DigitWidth, "TABULAR", "tabular"},
      {p::cls::FontLookup, "DEVICE", "device"},
      {p::cls::FontLookup, "EMBEDDED_CFF", "embeddedCFF"},
      {p::cls::FontPosture, "NORMAL", "normal"},
      {p::cls::FontPosture, "ITALIC", "italic"},
      {p::cls::FontWeight, "NORMAL", "normal"},
      {p::cls::FontWeight, "BOLD", "bold"},
      {p::cls::JustificationStyle, "PUSH_IN_KINSOKU", "pushInKinsoku"},
      {p::cls::JustificationStyle, "PUSH_OUT_ONLY", "pushOutOnly"},
      {p::cls::JustificationStyle, "PRIORITIZE_LEAST_ADJUSTMENT", "prioritizeLeastAdjustment"},
      {p::cls::Kerning, "ON", "on"},
      {p::cls::Kerning, "OFF", "off"},
      {p::cls::Kerning, "AUTO", "auto"},
      {p::cls::LigatureLevel, "NONE", "none"},
      {p::cls::LigatureLevel, "MINIMUM", "minimum"},
      {p::cls::LigatureLevel, "COMMON", "common"},
      {p::cls::LigatureLevel, "UNCOMMON", "uncommon"},
      {p::cls::LigatureLevel, "EXOTIC", "exotic"},
      {p::cls::TextLineCreationResult, "SUCCESS", "success"},
      {p::cls::TextLineCreationResult, "EMERGENCY", "emergency"},
      {p::cls::TextLineCreationResult, "COMPLETE", "complete"},
      {p::cls::TextLineCreationResult, "INSUFFICIENT_WIDTH", "insufficientWidth"},
      {p::cls::LineJustification, "UNJUSTIFIED", "unjustified"},
      {p::cls::LineJustification, "ALL_BUT_LAST", "allButLast"},
      {p::cls::LineJustification, "ALL_INCLUDING_LAST", "allIncludingLast"},
      {p::cls::TabAlignment, "START", "start"},
      {p::cls::TabAlignment, "CENTER", "center"},
      {p::cls::TabAlignment, "END", "end"},
      {p::cls::TabAlignment, "DECIMAL", "decimal"},
      {p::cls::TextBaseline, "ROMAN", "roman"},
      {p::cls::TextBaseline, "ASCENT", "ascent"},
      {p::cls::TextBaseline, "DESCENT", "descent"},
      {p::cls::TextBaseline, "IDEOGRAPHIC_TOP", "ideographicTop"},
      {p::cls::TextBaseline, "IDEOGRAPHIC_CENTER", "ideographicCenter"},
      {p::cls::TextBaseline, "IDEOGRAPHIC_BOTTOM", "ideographicBottom"},
      {p::cls::TextBaseline, "USE_DOMINANT_BASELINE", "useDominantBaseline"},
      {p::cls::TextLineValidity, "VALID", "valid"},
      {p::cls::TextLineValidity, "POSSIBLY_INVALID", "possiblyInvalid"},
      {p::cls::TextLineValidity, "INVALID", "invalid"},
      {p::cls::TextLineValidity, "STATIC", "static"},
      {p::cls::TextRotation, "ROTATE_0", "rotate0"},
      {p::cls::TextRotation, "ROTATE_90", "rotate90"},
      {p::cls::TextRotation, "ROTATE_180", "rotate180"},
      {p::cls::TextRotation, "ROTATE_270", "rotate270"},
      {p::cls::TextRotation, "AUTO", "auto"},
      {p::cls::TypographicCase, "DEFAULT", "default"},
      {p::cls::TypographicCase, "TITLE", "title"},
      {p::cls::TypographicCase, "CAPS", "caps"},
      {p::cls::TypographicCase, "SMALL_CAPS", "smallCaps"},
      {p::cls::TypographicCase, "UPPERCASE", "uppercase"},
      {p::cls::TypographicCase, "LOWERCASE", "lowercase"},
      {p::cls::TypographicCase, "CAPS_AND_SMALL_CAPS", "capsAndSmallCaps"},
  };
  run([&] {
    // Collects each class once, although most have several rows, for the count and the
    // construction loop.
    std::set<uint32_t> classes;
    for (const auto& c : constants) {
      ScriptObject* owner = top->getClassById(c.classId);
      ASSERT_NE(owner, nullptr) << c.name;
      const Atom value = get(owner, c.name);
      // Checked apart from the text because show() turns other kinds of value into text as well,
      // so a matching text alone would not prove a string.
      EXPECT_TRUE(atomIsString(value)) << c.name;
      EXPECT_EQ(show(value), c.value) << test::text(owner->traits()->name()) << "." << c.name;
      classes.insert(c.classId);
    }
    // Guards the table itself: if the last row of a class were lost, the loop above would still
    // pass.
    EXPECT_EQ(classes.size(), 18u);
    for (uint32_t id : classes) {
      ScriptObject* made = make(id);
      ASSERT_NE(made, nullptr) << id;
      EXPECT_TRUE(top->isInstanceOfClassId(made->asAtom(), id)) << id;
    }
    // 65007 is 0xFDEF, the character that the element tests find in a graphic's raw text.
    EXPECT_EQ(show(get(top->getClassById(p::cls::ContentElement), "GRAPHIC_ELEMENT")), "65007");
    EXPECT_EQ(show(get(top->getClassById(p::cls::TextLine), "MAX_LINE_WIDTH")), "1000000");
    // The properties compare case-sensitively.
    EXPECT_EQ(error([&] { set(make(p::cls::ElementFormat), "dominantBaseline", string("Roman")); }),
              "ArgumentError 2008: 2008:dominantBaseline||");
    EXPECT_EQ(error([&] { set(make(p::cls::FontDescription), "fontWeight", string("BOLD")); }),
              "ArgumentError 2008: 2008:fontWeight||");
  });
}

// What getFontMetrics measured is what a script reads from the record.
TEST_F(TextEngineBodiesTest, ScriptReadsTheMetricsGetFontMetricsMeasured) {
  // Platform, slot and seams are locals that refer to one another, so each is declared after what
  // it uses and destroyed before it.
  cts::test::FakeDevicePlatform platform;
  cts::CoreServicesSlot slot(heap, platform);
  test::FallbackFontSeams fonts;
  fonts.slot = &slot;
  // From here the operations hold a pointer to a local; the last line of the test has to take it
  // back.
  operations.textFontsForTests = &fonts;
  run([&] {
    // The face is one the fake platform is not expected to have, so the measuring falls to the
    // fallback font, which the asserts below require to exist after the call.
    ScriptObject* format = make(p::cls::ElementFormat, make(p::cls::FontDescription, "No Such Face"), 24.0);
    ScriptObject* metrics = call(format, "getFontMetrics");
    ASSERT_NE(metrics, nullptr);
    ASSERT_NE(slot.services(), nullptr);
    ASSERT_NE(slot.services()->fallbackFontObject, nullptr);
    FontMetricsValues values;
    cts::Status status = 0;
    // Measures the same font at the same size of 24 directly, giving the values the script's
    // record must repeat.
    ASSERT_TRUE(measureFontMetrics(slot.services()->fallbackFontObject, 24.0, values, status)) << status;
    const struct {
      const char* property;
      double value;
    } expected[] = {
        {"strikethroughOffset", values.strikethroughOffset},
        {"strikethroughThickness", values.strikethroughThickness},
        {"underlineOffset", values.underlineOffset},
        {"underlineThickness", values.underlineThickness},
        {"subscriptOffset", values.subscriptOffset},
        {"subscriptScale", values.subscriptScale},
        {"superscriptOffset", values.superscriptOffset},
        {"superscriptScale", values.superscriptScale},
    };
    for (const auto& e : expected) {
      // NaN never equals itself, so it would fail the next check anyway; testing it first tells a
      // failed measurement from a wrong copy.
      EXPECT_FALSE(std::isnan(e.value)) << e.property;
      // Exact equality with no tolerance: the doubles must pass into the record and out to the
      // script without rounding.
      EXPECT_EQ(atomToNumber(get(metrics, e.property)), e.value) << e.property;
    }
    ScriptObject* emBox = objectOf(metrics, "emBox");
    ASSERT_NE(emBox, nullptr);
    const char* sides[] = {"x", "y", "width", "height"};
    // The array's order is x, y, width, height, matching the rectangle's properties by index.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atomToNumber(get(emBox, sides[i])), values.emBox[i]) << sides[i];
    // Index 3 is the height. Without this, a measurement of all zeros would agree with itself and
    // pass.
    EXPECT_GT(values.emBox[3], 0);
  });
  // Runs even after a failed ASSERT above, since that returns only from the lambda. It must come
  // before the end of the test, where fonts is destroyed and the pointer would dangle.
  operations.textFontsForTests = nullptr;
}

}  // namespace
}  // namespace velmora
