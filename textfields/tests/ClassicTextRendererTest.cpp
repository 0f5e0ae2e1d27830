// The classic TextRenderer native's methods on decoded arguments: table
// replacement with its style and colour words, the override round trip
// (and its target movie), the quality level and the display mode that
// reads back "crt"; wrong argument kinds change nothing.
#include <gtest/gtest.h>

#include "textfields/ClassicTextRenderer.h"
#include "textfields/Marigel.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

using Arg = ClassicTextRendererArg;

// The argument's kind is a tag, so the number slot stays 0 and the table rows stay empty for a
// string.
Arg text(const char* s) { return {Arg::kString, s, 0, {}}; }
Arg number(double n) { return {Arg::kNumber, "", n, {}}; }

TEST(ClassicTextRenderer, MethodsByIndex) {
  // Two movies let the later checks tell the root movie from the calling object's movie.
  FontMovie root(8, {}), other(8, {});
  LockFreeHost host;
  // Declared after the host it points to, so it is destroyed first.
  Marigel marigel(&host, 8);

  Arg table{Arg::kObject, "", 0, {{true, 10.0f, 0.3f, -0.3f}}};
  const Arg set[] = {text("Verdana"), text("bolditalic"), text("light"), table};
  ClassicTextRendererResult r = classicTextRendererCall(marigel, root.movie, nullptr, 0, set);
  EXPECT_TRUE(r.setCallWord);
  EXPECT_TRUE(r.invalidateRoot);
  // "bolditalic" is looked up as style 3.
  const CSMTable* made = movieCSMTables(root.movie).find("Verdana", 3);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->entries().size(), 1u);
  EXPECT_EQ(made->entries()[0]->colorType, kLightText);
  // A number stands where the style word belongs. The table pointer found above is read again
  // after this call, so the existing table must stay in place.
  const Arg wrong[] = {text("Verdana"), number(1), text("light"), table};
  r = classicTextRendererCall(marigel, root.movie, nullptr, 1, wrong);
  EXPECT_FALSE(r.invalidateRoot);
  EXPECT_EQ(made->entries().size(), 1u);

  EXPECT_EQ(*classicTextRendererCall(marigel, root.movie, nullptr, 2, {}).text, "default");
  // Index 3 writes the override and index 2 reads it back. "default" comes last so that the root
  // is back at its default for the check on the other movie below.
  for (const char* mode : {"on", "off", "default"}) {
    const Arg arg[] = {text(mode)};
    classicTextRendererCall(marigel, root.movie, nullptr, 3, arg);
    EXPECT_EQ(*classicTextRendererCall(marigel, root.movie, nullptr, 2, {}).text, mode);
  }
  const Arg on[] = {text("on")};
  // A non-null third argument takes the write instead of the root; the calls passing null act on
  // the root.
  classicTextRendererCall(marigel, root.movie, &other.movie, 3, on);
  EXPECT_EQ(other.movie.antiAliasOverride, kAntiAliasOn);  // the calling object's movie
  EXPECT_EQ(root.movie.antiAliasOverride, kAntiAliasDefault);

  EXPECT_EQ(*classicTextRendererCall(marigel, root.movie, nullptr, 4, {}).number, 4);
  // Only the level left after the last write is checked, so -3 must not keep 7 from being stored.
  for (const double level : {5.0, -3.0, 7.0}) {
    const Arg arg[] = {number(level)};
    classicTextRendererCall(marigel, root.movie, nullptr, 5, arg);
  }
  EXPECT_EQ(root.movie.maxLevel, 7);

  const Arg lcd[] = {text("lcd")};
  r = classicTextRendererCall(marigel, root.movie, nullptr, 11, lcd);
  // The mode is held by the shared renderer, not by one movie, so every root is invalidated.
  EXPECT_TRUE(r.invalidateAllRoots);
  EXPECT_EQ(marigel.displayMode, 0);
  EXPECT_EQ(*classicTextRendererCall(marigel, root.movie, nullptr, 10, {}).text, "crt");
  // An index with no text to return leaves the result's text unset.
  EXPECT_FALSE(classicTextRendererCall(marigel, root.movie, nullptr, 7, {}).text);
}

}  // namespace
}  // namespace text::test
