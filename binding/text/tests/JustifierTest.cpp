// The justifiers through their bound natives on a player core: the locale
// and vocabulary checks, the order the spacing setters keep, and the
// layout core's record built once from the settings of that moment.
#include "binding/text/JustifierClasses.h"

#include <gtest/gtest.h>

#include <limits>

#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "gc/heap/GCHeap.h"
#include "library/player/playerAbc/text/engine/Justifiers.h"
#include "text/engine/layout/Justifier.h"
#include "text/engine/services/CoreServices.h"
#include "vm/core/objects/MethodClosure.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Runs the justifiers' setters under their script names and reads back the printed value, the
// printed error or the native layout record. Properties go through set and get, while call()
// reaches declared methods such as setLocale and cloneSpacing. The instances are made without a
// constructor, so a test starts from the native defaults and sets a locale itself where it wants
// one. The memory services behind recordOf() are made at first use and shared by the records a
// test builds.
class JustifierTest : public test::TextClassesTest {
 protected:
  // The native instance as the class makes it, before a constructor ran.
  template <class T>
  T* make(uint32_t id) {
    ClassClosure* cls = top->getClassById(id);
    // The cast is unchecked, so T must be the native type this class's instances are made as.
    return pin(static_cast<T*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
  }
  SpaceJustifierObject* space() { return make<SpaceJustifierObject>(p::cls::SpaceJustifier); }
  EastAsianJustifierObject* eastAsian() { return make<EastAsianJustifierObject>(p::cls::EastAsianJustifier); }
  std::string call(ScriptObject* object, const char* method, Atom argument) {
    // Gives back the error text, "" when the method accepted its argument; the method's own result
    // is dropped. A failed ASSERT_NE leaves only the lambda, not the test.
    return error([&] {
      MethodClosure* closure = declaredMethodClosure(object, method);
      ASSERT_NE(closure, nullptr) << method;
      // The receiver takes slot 0 and is not counted, which is why the closure is called with a
      // count of 1 for an array of two.
      Atom args[] = {object->asAtom(), argument};
      closure->call(1, args);
    });
  }
  cts::Justifier* recordOf(TextJustifierObject* justifier) {
    // Set up once only: records built earlier hold memory from these services, so a second call
    // must not initialise them again.
    if (!memory) {
      memory.emplace();
      cts::initCoreMemoryServices(*memory, gc::heapInstance());
    }
    ToplevelLayoutErrors errors(top);
    return justifier->justifierRecord(*memory, errors);
  }
  std::optional<cts::CoreMemoryServices> memory;
};

TEST_F(JustifierTest, LocaleAndVocabularies) {
  run([&] {
    SpaceJustifierObject* justifier = space();
    EXPECT_EQ(call(justifier, "setLocale", string("e")), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(call(justifier, "setLocale", kNullStringAtom), "TypeError 2007: 2007:locale||");
    // The second name shows that a locale need not be a known language; it is kept and read back
    // as given.
    for (const char* locale : {"en", "xx-unknown"}) {
      EXPECT_EQ(call(justifier, "setLocale", string(locale)), "") << locale;
      EXPECT_EQ(show(get(justifier, "locale")), locale);
    }
    // Both properties go through the same checks. The words come from the tables the setters are
    // bound to, so a word added there is tried here too.
    const struct {
      ScriptObject* object;
      VocabularyProperty row;
    } tables[] = {{justifier, {"lineJustification", kLineJustificationWords}},
                  {eastAsian(), {"justificationStyle", kJustificationStyleWords}}};
    for (const auto& table : tables) {
      ScriptObject* object = table.object;
      const VocabularyProperty& row = table.row;
      for (const EnumName& word : row.words) {
        set(object, row.property, string(word.name));
        EXPECT_EQ(show(get(object, row.property)), word.name);
      }
      EXPECT_EQ(error([&] { set(object, row.property, kNullStringAtom); }),
                "TypeError 2007: 2007:" + std::string(row.property) + "||");
      // Differs from the accepted "unjustified" only in its capital, so for lineJustification this
      // shows that case matters.
      EXPECT_EQ(error([&] { set(object, row.property, string("Unjustified")); }),
                "ArgumentError 2008: 2008:" + std::string(row.property) + "||");
    }
  });
}

TEST_F(JustifierTest, SpacingsKeepTheirOrder) {
  run([&] {
    SpaceJustifierObject* justifier = space();
    EXPECT_EQ(show(get(justifier, "minimumSpacing")), "0.5");
    EXPECT_EQ(error([&] { set(justifier, "optimumSpacing", number(2.0)); }), "ArgumentError 2004: 2004:||")
        << "above the maximum 1.5";
    set(justifier, "maximumSpacing", number(3.0));
    // The value refused above now passes, because the maximum has been raised to 3.
    EXPECT_EQ(error([&] { set(justifier, "optimumSpacing", number(2.0)); }), "");
    // 1.9 is refused because the optimum is 2 by now, although it would have been a fair maximum
    // at the start.
    EXPECT_EQ(error([&] { set(justifier, "maximumSpacing", number(1.9)); }), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(error([&] { set(justifier, "minimumSpacing", number(-0.1)); }), "ArgumentError 2004: 2004:||");
    // 2.5 lies below the maximum of 3 but above the optimum of 2: the minimum is bounded by its
    // neighbour, not by the far end.
    EXPECT_EQ(error([&] { set(justifier, "minimumSpacing", number(2.5)); }), "ArgumentError 2004: 2004:||");
    set(justifier, "minimumSpacing", number(std::numeric_limits<double>::quiet_NaN()));
    // Comparisons with NaN are false, so a refusal that rests on one does not fire.
    EXPECT_EQ(show(get(justifier, "minimumSpacing")), "NaN") << "a NaN passes every check";

    SpaceJustifierObject* copy = space();
    // The copy starts with a maximum of 1.5, so setting its optimum to 2 by itself would be
    // refused; cloning brings both values over together.
    EXPECT_EQ(call(copy, "cloneSpacing", justifier->asAtom()), "");
    EXPECT_EQ(show(get(copy, "optimumSpacing")), "2");
    EXPECT_EQ(show(get(copy, "maximumSpacing")), "3");
    EXPECT_EQ(call(copy, "cloneSpacing", kNullObjectAtom), "TypeError 2007: 2007:source||");
  });
}

TEST_F(JustifierTest, TheRecordIsBuiltOnceFromTheSettingsOfThatMoment) {
  run([&] {
    // The base class has no layout settings of its own kind and gives no record.
    EXPECT_EQ(recordOf(make<TextJustifierObject>(p::cls::TextJustifier)), nullptr);

    SpaceJustifierObject* justifier = space();
    ASSERT_EQ(call(justifier, "setLocale", string("en")), "");
    set(justifier, "lineJustification", string("allIncludingLast"));
    cts::Justifier* record = recordOf(justifier);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mode, 2u);
    // The record counts 2048 to a whole space: the minimum 0.5 becomes 1024 and the maximum 1.5
    // becomes 3072.
    EXPECT_EQ(record->spaceRules[1].minimum, 1024);
    EXPECT_EQ(record->spaceRules[1].optimum, 2048);
    EXPECT_EQ(record->spaceRules[1].maximum, 3072);
    EXPECT_EQ(record->letterSpacing.maximum, 0);
    set(justifier, "letterSpacing", kTrueAtom);
    set(justifier, "lineJustification", string("unjustified"));
    // The same pointer comes back even though two settings changed in between.
    EXPECT_EQ(recordOf(justifier), record) << "kept";
    EXPECT_EQ(record->letterSpacing.maximum, 0) << "later settings do not reach it";
    EXPECT_EQ(record->mode, 2u);

    SpaceJustifierObject* spacing = space();
    set(spacing, "letterSpacing", kTrueAtom);
    // No locale is set on this one and it still gets a record. With letterSpacing set before the
    // first request the maximum is 2048, against 0 above.
    EXPECT_EQ(recordOf(spacing)->letterSpacing.maximum, 2048);

    EastAsianJustifierObject* eastAsian = this->eastAsian();
    ASSERT_EQ(call(eastAsian, "setLocale", string("ja")), "");
    set(eastAsian, "justificationStyle", string("prioritizeLeastAdjustment"));
    set(eastAsian, "lineJustification", string("allButLast"));
    cts::Justifier* eastAsianRecord = recordOf(eastAsian);
    ASSERT_NE(eastAsianRecord, nullptr);
    EXPECT_EQ(eastAsianRecord->mode, 1u);
    EXPECT_EQ(eastAsianRecord->style, 2u);
  });
}

}  // namespace
}  // namespace velmora
