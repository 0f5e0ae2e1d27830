// The CSM settings and tables: the built-in set made from its data file,
// the bracket search, the table choice by name, style and font class, the
// movie's override, the effective types, the cutoff corrections with their
// clamps and the script setters; fonts are writer-made DefineFont2 records
// read by the movie's handlers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "textfields/CSMSettings.h"
#include "textfields/CSMTables.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

// The tests follow a cutoff from stored rows to its corrected value: find and findTable pick a
// table, lookupCSMEntries picks the rows around a size, and computeCSMCutoffs turns such a pair
// into adjusted cutoffs. Builtin gives a test its own freshly built set, while FontMovie supplies
// the font characters and the movie, which holds its own tables and the anti-alias override. Movie
// state carries over from step to step within a test, so the order of the setter calls and
// override changes matters there.
struct Builtin {
  Builtin() { set.buildBuiltinTables(); }
  CSMTables set;
};

// Keeps the stored order and any repeated sizes, so checks by index also check the order of the
// rows.
std::vector<float> sizesOf(const CSMTable& table, int32_t colorType) {
  std::vector<float> out;
  for (const auto& e : table.entries())
    if (e->colorType == colorType) out.push_back(e->fontSize);
  return out;
}

TEST(CSMBuiltinTables, FortyNineTablesInListOrderWithPixelSizes) {
  Builtin b;
  ASSERT_EQ(b.set.tables().size(), 49u);
  EXPECT_EQ(b.set.tables().front()->fontName(), "default");
  EXPECT_EQ(b.set.tables().back()->fontName(), "Windgdings");
  b.set.buildBuiltinTables();  // once only
  EXPECT_EQ(b.set.tables().size(), 49u);
  // Rows by letter: A 8, B 9, D 7, O 6, M 7.
  struct Count {
    const char* name;
    int32_t style;
    size_t rows;
  } counts[] = {{"default", 0, 8}, {"Verdana", 0, 9}, {"Arial", 2, 7}, {"Impact", 0, 6}, {"Georgia", 2, 7}};
  // The counts take in both colour classes: Verdana's 9 rows include the 4 light ones checked
  // below.
  for (const Count& c : counts) EXPECT_EQ(b.set.find(c.name, c.style)->entries().size(), c.rows) << c.name;
  const CSMTable* verdana = b.set.find("Verdana", 0);  // rows B
  ASSERT_NE(verdana, nullptr);
  const std::vector<float> light = sizesOf(*verdana, kLightText);
  ASSERT_EQ(light.size(), 4u);
  // Sizes are stored in pixels, which are points times 4/3: 6 points give 8, 9 give 12, 12 give 16
  // and 20 give 26.67.
  EXPECT_FLOAT_EQ(light[0], 8.0f);
  EXPECT_FLOAT_EQ(light[1], 12.0f);
  EXPECT_FLOAT_EQ(light[2], 16.0f);
  EXPECT_FLOAT_EQ(light[3], 26.666668f);
  // The stored order is outside first: B's first row is 6 points, 0.304 / -0.405.
  const CSMEntry& first = *verdana->entries()[0];
  EXPECT_EQ(first.colorType, kDarkText);
  EXPECT_FLOAT_EQ(first.insideCutoff, 0.304f);
  EXPECT_FLOAT_EQ(first.outsideCutoff, -0.405f);
  EXPECT_FLOAT_EQ(first.unit, 1.0f);
  // "default" lists its light rows first; Georgia italic holds 6 points twice.
  EXPECT_EQ(b.set.find("default", 0)->entries()[0]->colorType, kLightText);
  const std::vector<float> georgiaItalic = sizesOf(*b.set.find("Georgia", 2), kLightText);
  ASSERT_GE(georgiaItalic.size(), 2u);
  // Rows of equal size are kept apart, not merged, which is why the bracket search needs a rule
  // for ties.
  EXPECT_EQ(georgiaItalic[0], georgiaItalic[1]);
}

TEST(CSMTable, BracketsBySizeWithinTheColourClass) {
  CSMTable table("T", 0);
  for (float size : {8.0f, 12.0f, 12.0f, 20.0f}) {
    // The colour class stays at its default, which has to be kDarkText for the searches below to
    // see these rows.
    CSMEntry e;
    e.fontSize = size;
    table.append(e);
  }
  // At 10 pixels this row lies between the dark 8 and 12. A search that ignored the class would
  // return it as the lower entry for size 11.
  CSMEntry light;
  light.fontSize = 10;
  light.colorType = kLightText;
  table.append(light);
  const auto& rows = table.entries();
  struct Case {
    float size;
    const CSMEntry* lower;
    const CSMEntry* upper;
  } cases[] = {
      {4, nullptr, rows[0].get()},         // below every entry: only upper
      {8, rows[0].get(), rows[1].get()},   // equal to an entry: it is the lower
      {12, rows[2].get(), rows[3].get()},  // two of one size: the later is the lower
      {11, rows[0].get(), rows[1].get()},  // two of one size above: the earlier is the upper
      {30, rows[3].get(), nullptr},        // above every entry
  };
  for (const Case& c : cases) {
    const CSMEntry *lower = nullptr, *upper = nullptr;
    table.findBracket(c.size, kDarkText, &lower, &upper);
    // Addresses are compared because the two 12-pixel rows have the same content, and only their
    // identity shows which one was chosen.
    EXPECT_EQ(lower, c.lower) << c.size;
    EXPECT_EQ(upper, c.upper) << c.size;
  }
}

TEST(CSMTables, FindsTheStyleOrABoldItalicStandIn) {
  Builtin b;
  const CSMTable* arialBold = b.set.find("Arial", 1);
  EXPECT_EQ(arialBold, nullptr);  // no bold, no bold italic table; findTable then takes style 0
  CSMTables own;
  // Style 3 is created first, so a request for style 0 has to pass over it to reach the exact
  // match. A request for style 2 finds no exact table and gets 3, although style 0 exists too.
  own.findOrCreate("F", 3);
  own.findOrCreate("F", 0);
  EXPECT_EQ(own.find("F", 2)->fontStyle(), 3);
  EXPECT_EQ(own.find("F", 0)->fontStyle(), 0);
  EXPECT_EQ(own.find("f", 0), nullptr);  // case-sensitive
}

moviewriter::FontDef namedFont(const std::string& name, bool bold = false) {
  moviewriter::FontDef font = squareFont({'A'});
  font.name = name;
  font.bold = bold;
  return font;
}

TEST(CSMTables, ChoosesAFontsTableByNameStyleAndClass) {
  Builtin b;
  struct Case {
    const char* name;
    bool bold;
    int32_t fontClass;
    const char* table;
    int32_t style;
  } cases[] = {
      {"Verdana", false, 1, "Verdana", 0},     {"Arial", true, 1, "Arial", 0},
      {"Georgia", false, 1, "Georgia", 0},     {"Nothing", false, 1, "Arial", 0},
      {"Nothing", false, 2, "Arial Black", 0}, {"Nothing", false, 0, "Courier New", 0},
      {"Nothing", false, 5, "default", 0},
  };
  for (const Case& c : cases) {
    // Each case has its own movie and font, so a table choice cached in one font record cannot
    // reach the next case.
    FontMovie m(10, {moviewriter::defineFont2(1, namedFont(c.name, c.bold), 2)});
    player::CharacterDefinition* font = m.font(1);
    ASSERT_NE(font, nullptr);
    font->kindData.font.csmTableHint = c.fontClass;
    // A table of the font's name wins over its class: Georgia with class 1 stays Georgia, while
    // "Nothing" with class 1 ends at Arial. Bold Arial has neither a style 1 nor a style 3 table,
    // so it falls to style 0.
    const CSMTable* table = findTable(b.set, &m.movie, c.name, font);
    ASSERT_NE(table, nullptr) << c.name;
    EXPECT_EQ(table->fontName(), c.table) << c.name << " class " << c.fontClass;
    EXPECT_EQ(table->fontStyle(), c.style) << c.name;
  }
}

TEST(CSMTables, MovieTablesComeFirstButNotForDefineFont4OrUnderAnOverride) {
  Builtin b;
  FontMovie m(10, {moviewriter::defineFont2(1, namedFont("Verdana"), 2)});
  player::CharacterDefinition* font = m.font(1);
  const ClassicCSMElement rows[] = {{true, 10.0f, 0.1f, -0.1f}};
  setTableFromClassicArray(m.movie, "Verdana", 0, kDarkText, std::span<const ClassicCSMElement>(rows));
  const CSMTable* table = findTable(b.set, &m.movie, "Verdana", font);
  ASSERT_NE(table, nullptr);
  // The built-in set also has a Verdana table of style 0, so only the address proves that the
  // movie's table was taken.
  EXPECT_EQ(table, movieCSMTables(m.movie).find("Verdana", 0));

  const CSMEntry *lower = nullptr, *upper = nullptr;
  // The movie's only dark row is at 10 pixels, below the requested 12, so it comes back as the
  // lower entry.
  lookupCSMEntries(b.set, table, &m.movie, 12, kDarkText, &lower, &upper);
  ASSERT_NE(lower, nullptr);
  EXPECT_FLOAT_EQ(lower->insideCutoff, 0.1f);
  for (const int32_t forced : {kAntiAliasOn, kAntiAliasOff}) {
    m.movie.antiAliasOverride = forced;
    // The table passed in is still the movie's. The override therefore acts inside the lookup as
    // well, and a table chosen earlier does not get round it.
    lookupCSMEntries(b.set, table, &m.movie, 12, kDarkText, &lower, &upper);
    ASSERT_NE(lower, nullptr);
    EXPECT_FLOAT_EQ(lower->insideCutoff, 0.56f);  // built-in rows B at 9 points (12 px)
  }
  m.movie.antiAliasOverride = kAntiAliasDefault;
  // No row of the class in the movie's table: the built-in table of the name serves an object.
  lookupCSMEntries(b.set, table, &m.movie, 12, kLightText, &lower, &upper);
  ASSERT_NE(lower, nullptr);
  EXPECT_FLOAT_EQ(lower->insideCutoff, 0.255f);
  // Without a movie the same request has no fallback. Both results are set to null, not left at
  // the rows found by the call before.
  lookupCSMEntries(b.set, table, nullptr, 12, kLightText, &lower, &upper);
  EXPECT_EQ(lower, nullptr);
  EXPECT_EQ(upper, nullptr);

  // Both the movie and the built-in set still hold a Verdana table, yet the new tag code leads to
  // Arial, so the font's name is not used for this tag.
  font->tagCode = player::kDefineFont4Tag;
  table = findTable(b.set, &m.movie, "Verdana", font);
  EXPECT_EQ(table, b.set.find("Arial", 0));
}

TEST(CSMSettings, ReadsTheTextSettingsRecord) {
  // The flags byte is 64 + 16 + 5 = 0x55: the anti-alias type is read from bit 6 up and the grid
  // fit from bit 3 up, and the low three bits must not leak into either.
  uint8_t record[9] = {uint8_t(1 << 6 | 2 << 3 | 5)};
  const uint32_t thickness = std::bit_cast<uint32_t>(300.0f), sharpness = std::bit_cast<uint32_t>(-1000.0f);
  // Both floats are stored low byte first, thickness at bytes 1 to 4 and sharpness at 5 to 8. For
  // example, 300.0f is 0x43960000 and is written as 00 00 96 43.
  for (int i = 0; i < 4; ++i) {
    record[1 + i] = uint8_t(thickness >> (8 * i));
    record[5 + i] = uint8_t(sharpness >> (8 * i));
  }
  CSMSettings full(record, 9, nullptr, 4);
  EXPECT_EQ(full.antiAliasType, 1);
  EXPECT_EQ(full.gridFitType, 2);
  EXPECT_EQ(full.thickness, 300.0f);
  EXPECT_EQ(full.sharpness, -1000.0f);
  EXPECT_EQ(full.characterId, 4);
  CSMSettings none(nullptr, 0, nullptr, 4);
  EXPECT_EQ(none.antiAliasType, 0);
  EXPECT_EQ(none.gridFitType, 7);
  // The buffer still holds all nine bytes, so the given length alone decides: 3 ends inside the
  // thickness, which is then not read at all.
  CSMSettings shortRecord(record, 3, nullptr, 4);  // flags only: the floats keep 0
  EXPECT_EQ(shortRecord.antiAliasType, 1);
  EXPECT_EQ(shortRecord.thickness, 0.0f);
}

TEST(CSMSettings, EffectiveTypesByOverrideVersionAndDefault) {
  // With 999 the settings' own type counts: 0 and 1 pass through, while 3 becomes 1 in version 8
  // and 0 in version 7. An override of 0 or 1 replaces the type whatever the version.
  struct Case {
    int32_t override_, version, type, want;
  } cases[] = {
      {999, 8, 3, 1}, {999, 7, 3, 0}, {999, 6, 1, 1}, {999, 10, 0, 0},
      {1, 6, 0, 1},   {0, 10, 1, 0},  {0, 10, 3, 0},
  };
  for (const Case& c : cases) {
    FontMovie m(uint8_t(c.version), {});
    m.movie.antiAliasOverride = c.override_;
    // These settings have no owner to lead to a movie, so the movie is passed to the call below.
    CSMSettings s(nullptr, 0, nullptr, 0);
    s.antiAliasType = c.type;
    EXPECT_EQ(effectiveAntiAliasType(s, &m.movie), c.want)
        << c.override_ << " v" << c.version << " " << c.type;
  }
  CSMSettings s(nullptr, 0, nullptr, 0);
  // Settings made without a record have grid fit 7, which defers to the second argument. Any
  // renderer default there resolves to pixel fitting, while 0 is returned as it is; the settings'
  // own 2 further down wins over the argument.
  EXPECT_EQ(effectiveGridFitType(s, kGridFitRendererDefault), kGridFitPixel);
  EXPECT_EQ(effectiveGridFitType(s, 0), 0);
  s.gridFitType = 2;
  EXPECT_EQ(effectiveGridFitType(s, kGridFitRendererDefault), 2);
}

TEST(CSMCutoffs, InterpolatesAndCorrectsWithClampedSharpnessAndThickness) {
  CSMEntry lower, upper;
  lower.fontSize = 10;
  lower.insideCutoff = 0.4f;
  lower.outsideCutoff = -0.4f;
  upper.fontSize = 20;
  upper.insideCutoff = 0.6f;
  upper.outsideCutoff = -0.6f;
  // Size 15 is halfway from 10 to 20, so 0.4 and 0.6 give 0.5. Corrections scale with the size:
  // sharpness 100 at size 10 moves both cutoffs 0.05 towards zero, to 0.35 and -0.35. Thickness
  // moves both the same way: 300 is held to 200 and lowers them by 0.2, to 0.2 and -0.6. NaN
  // counts as no correction.
  struct Case {
    float sharpness, thickness, size;
    const CSMEntry *lower, *upper;
    float inside, outside;
  } cases[] = {
      {0, 0, 15, &lower, &upper, 0.5f, -0.5f},
      {0, 0, 5, nullptr, &upper, 0.6f, -0.6f},  // only upper: its own cutoffs
      {100, 0, 10, &lower, nullptr, 0.4f - 0.005f * 10, -0.4f + 0.005f * 10},
      {-1000, 0, 10, &lower, nullptr, 0.4f + 0.02f * 10, -0.4f - 0.02f * 10},  // acts as -400
      {0, 300, 10, &lower, nullptr, 0.4f - 0.02f * 10, -0.4f - 0.02f * 10},    // acts as 200
      {NAN, NAN, 10, &lower, nullptr, 0.4f, -0.4f},
  };
  for (const Case& c : cases) {
    CSMEntry out;
    computeCSMCutoffs(c.sharpness, c.thickness, c.size, &out, c.lower, c.upper);
    EXPECT_NEAR(out.adjustedInside, c.inside, 1e-6) << c.sharpness << " " << c.thickness << " " << c.size;
    EXPECT_NEAR(out.adjustedOutside, c.outside, 1e-6) << c.sharpness << " " << c.thickness << " " << c.size;
    // The copy keeps the entry's own pair.
    const CSMEntry* own = c.lower ? c.lower : c.upper;
    // The corrected values go into separate fields, so the stored cutoffs can be corrected again
    // for other settings without errors adding up.
    EXPECT_EQ(out.insideCutoff, own->insideCutoff);
  }
}

TEST(CSMSetters, ReplaceTheMovieTableAndCheckTheElements) {
  FontMovie m(10, {moviewriter::defineFont2(1, namedFont("Verdana"), 2)});
  player::CharacterDefinition* font = m.font(1);
  const ClassicCSMElement classic[] = {{true, 8.0f, 0.3f, {}}, {false, {}, {}, {}}, {true, {}, {}, -0.7f}};
  font->kindData.font.csmTable = font;  // any cached choice
  EXPECT_TRUE(setTableFromClassicArray(m.movie, "Verdana", 0, kLightText, std::span(classic)));
  // The setter drops the font's cached table, since a choice made before the movie's tables
  // changed may no longer be the right one.
  EXPECT_EQ(font->kindData.font.csmTable, nullptr);
  const CSMTable* table = movieCSMTables(m.movie).find("Verdana", 0);
  ASSERT_EQ(table->entries().size(), 2u);
  // The middle element is marked absent and gives no row. In the other two, a missing number takes
  // its value from kDefaultCSMEntry, and the colour class comes from the call, not from the
  // element.
  CSMEntry first = kDefaultCSMEntry, second = kDefaultCSMEntry;
  first.fontSize = 8.0f;
  first.insideCutoff = 0.3f;
  first.colorType = kLightText;
  second.outsideCutoff = -0.7f;
  second.colorType = kLightText;
  EXPECT_EQ(*table->entries()[0], first);
  EXPECT_EQ(*table->entries()[1], second);
  // A missing array returns false but still removes the rows, unlike the rejected list further
  // down, which leaves them in place.
  EXPECT_FALSE(setTableFromClassicArray(m.movie, "Verdana", 0, kLightText, std::nullopt));
  EXPECT_TRUE(table->entries().empty());  // cleared, still the same table
  EXPECT_EQ(movieCSMTables(m.movie).tables().size(), 1u);

  const std::optional<CSMSettingsValues> good[] = {CSMSettingsValues{9, 0.2f, -0.2f}};
  // The earlier table pointer is used again here, which works because the setters refill the
  // movie's table in place instead of making a new one.
  ASSERT_TRUE(setAdvancedAntiAliasingTable(m.movie, "Verdana", 0, kDarkText, std::span(good)));
  ASSERT_EQ(table->entries().size(), 1u);
  const std::optional<CSMSettingsValues> bad[] = {CSMSettingsValues{9, 0.2f, -0.2f}, std::nullopt};
  // The first element is valid and the second is missing, so the whole list has to be checked
  // before any row is replaced.
  EXPECT_FALSE(setAdvancedAntiAliasingTable(m.movie, "Verdana", 0, kDarkText, std::span(bad)));
  EXPECT_EQ(table->entries().size(), 1u);  // nothing changed

  // The result tells whether the level changed: a new movie is already at 4, so setting 4 returns
  // false just as the rejected 5 does.
  EXPECT_FALSE(setMaxLevel(m.movie, 4));  // unchanged
  EXPECT_FALSE(setMaxLevel(m.movie, 5));  // not a level
  EXPECT_TRUE(setMaxLevel(m.movie, 7));
  EXPECT_EQ(m.movie.maxLevel, 7);
}

}  // namespace
}  // namespace text::test
