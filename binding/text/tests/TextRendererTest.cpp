// TextRenderer's statics on the player-wide movie: the override's names,
// the quality levels it takes, the fixed display mode, and the tables a
// movie below version 10 sets going to the player-wide movie, which a
// table with an element of another type leaves as it was.
#include <gtest/gtest.h>

#include "binding/text/TextRendererClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/CSMTables.h"

namespace velmora::test {
namespace {

using TextRendererTest = TextClassesTest;

TEST_F(TextRendererTest, OverrideLevelAndDisplayModeReadAsTheyAreStored) {
  run([&] {
    ClassClosure* renderer = top->getClassById(p::cls::TextRenderer);
    const struct {
      const char* value;
      const char* reads;
    } overrides[] = {{"advanced", "off"}, {"on", "on"}, {"default", "default"}, {"off", "off"}};
    for (const auto& c : overrides) {
      set(renderer, "antiAliasType", string(c.value));
      EXPECT_EQ(show(get(renderer, "antiAliasType")), c.reads) << c.value;
    }
    EXPECT_EQ(error([&] { set(renderer, "antiAliasType", kNullObjectAtom); }),
              "TypeError 2007: 2007:antialiasType||");

    const int32_t level = textSeams.movie.maxLevel;
    set(renderer, "maxLevel", number(5));
    EXPECT_EQ(show(get(renderer, "maxLevel")), std::to_string(level)) << "5 is no level";
    set(renderer, "maxLevel", number(7));
    EXPECT_EQ(show(get(renderer, "maxLevel")), "7");

    set(renderer, "displayMode", string("lcd"));
    EXPECT_EQ(show(get(renderer, "displayMode")), "crt");
  });
}

TEST_F(TextRendererTest, TablesOfOldMoviesArePlayerWideAndElementsMustBeSettings) {
  run([&] {
    auto* renderer = static_cast<TextRendererClass*>(top->getClassById(p::cls::TextRenderer));
    root.version = 9;
    ClassClosure* settingsClass = top->getClassById(p::cls::CSMSettings);
    VTable* ivtable = settingsClass->instanceVTable();
    auto* row =
        pin(ScriptObject::createSized<CSMSettingsObject>(ivtable, ivtable, settingsClass->prototypePtr()));
    set(row, "fontSize", number(12));
    set(row, "insideCutoff", number(-0.5));
    set(row, "outsideCutoff", number(0.75));
    ArrayObject* table = pin(top->arrayClass()->newArray());
    table->setUintProperty(0, row->asAtom());
    {
      auto code = runAs(ownContext);
      renderer->setAdvancedAntiAliasingTable(str("Arial"), str("bold"), str("light"), table);
    }
    const text::CSMTable* stored = text::movieCSMTables(textSeams.movie).find("Arial", 1);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->entries().size(), 1u);
    EXPECT_EQ(stored->entries()[0]->fontSize, 12.0f);

    table->setUintProperty(1, string("no row"));
    auto code = runAs(ownContext);
    EXPECT_EQ(
        error([&] { renderer->setAdvancedAntiAliasingTable(str("Arial"), str("bold"), str("dark"), table); }),
        "TypeError 2005: 2005:4|CSMSettings|");
    ASSERT_NE(text::movieCSMTables(textSeams.movie).find("Arial", 1), nullptr);
    EXPECT_EQ(text::movieCSMTables(textSeams.movie).find("Arial", 1)->entries().size(), 1u)
        << "a refused array changes nothing";
    renderer->setAdvancedAntiAliasingTable(str("Arial"), str("bold"), str("dark"), nullptr);
    ASSERT_NE(text::movieCSMTables(textSeams.movie).find("Arial", 1), nullptr);
    EXPECT_TRUE(text::movieCSMTables(textSeams.movie).find("Arial", 1)->entries().empty())
        << "a null table empties the old one and adds no rows";
    EXPECT_EQ(
        error([&] { renderer->setAdvancedAntiAliasingTable(nullptr, str("bold"), str("dark"), table); }),
        "TypeError 2007: 2007:fontName||");
  });
}

}  // namespace
}  // namespace velmora::test
