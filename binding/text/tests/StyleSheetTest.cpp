// The CSS reader on its own (rules, font lists and colours from content
// text, each case against what it must give) and the StyleSheet natives
// that turn its rules into style objects and look styles up for the
// engine.
#include <gtest/gtest.h>

#include <string>

#include "textfields/CssReader.h"
#include "binding/text/StyleSheetClasses.h"
#include "binding/text/tests/TextClassesFixture.h"

namespace velmora::test {
namespace {

// The rules as "sel1,sel2{key=value;...}" one after another; "null" for none.
std::string rulesText(std::string_view css) {
  const auto rules = text::readCssRules(css);
  // A refused sheet gives "null", while a sheet without rules gives "", so the cases can tell the
  // two apart.
  if (!rules) return "null";
  std::string out;
  for (const text::CssRule& rule : *rules) {
    for (size_t i = 0; i < rule.selectors.size(); ++i) out += (i ? "," : "") + rule.selectors[i];
    out += "{";
    for (const auto& [key, value] : rule.declarations) out += key + "=" + value + ";";
    out += "}";
  }
  return out;
}

TEST(CssReader, RulesFollowTheReadersSteps) {
  // Selectors are lowered in case and font-size becomes fontSize. White space before the closing
  // mark stays, so "color: red }" gives "red " and "color :" gives "color ". A missing closing
  // brace is forgiven after a finished declaration, but not in the middle of a key or value.
  const struct {
    const char* css;
    const char* rules;
  } cases[] = {
      {"", ""},
      {" /* only a comment */ \n", ""},
      {"/* unterminated", ""},
      {"p{color:#FF0000}", "p{color=#FF0000;}"},
      {"P, H1 { font-size: 12px; }", "p,h1{fontSize=12px;}"},
      {"p { color: red }", "p{color=red ;}"},
      {"p { color : red; }", "p{color =red;}"},
      {"p { text-align: left; x-: 1; }", "p{textAlign=left;x-=1;}"},
      {"p {}", "p{}"},
      {"p { }", "null"},
      {"p {\n}", "null"},
      {"p em { }", "null"},
      {"/* c */ p { color: red; /* d */ }", "p{color=red;}"},
      {"p { /* c */ color: red }", "null"},
      {"p { color: red", "null"},
      {"p { color: red;", "p{color=red;}"},
      {"p { color", "null"},
      {"p { color:", "null"},
      {"p {", "p{}"},
      {"p,", "p{}"},
      {"p", "null"},
      {"a{b:c}d{e:f}", "a{b=c;}d{e=f;}"},
  };
  for (const auto& c : cases) EXPECT_EQ(rulesText(c.css), c.rules) << c.css;

  // Builds s0 to s15, the sixteen selectors one rule may have; the seventeenth makes the reader
  // refuse the sheet.
  std::string sixteen = "s0";
  for (int i = 1; i < 16; ++i) sixteen += ",s" + std::to_string(i);
  EXPECT_NE(rulesText(sixteen + "{}"), "null");
  EXPECT_EQ(rulesText(sixteen + ",s16{}"), "null");
}

TEST(CssReader, FontListsAndColours) {
  // Generic names map to the player's underscore names in either case. Text after a closing quote
  // ends the list, so "A" x, B gives A alone, and an open quote runs to the end of the text.
  const struct {
    const char* text;
    const char* names;
  } fonts[] = {
      {"Arial, sans-serif", "Arial,_sans"},
      {"\"Times New Roman\", serif", "Times New Roman,_serif"},
      {"MONO", "_typewriter"},
      {"Arial , Verdana", "Arial ,Verdana"},
      {"", "null"},
      {"\"\", ,", "null"},
      {"\"A\" x, B", "A"},
      {"\"open", "open"},
  };
  for (const auto& c : fonts) EXPECT_EQ(text::readCssFontFamily(c.text).value_or("null"), c.names) << c.text;

  // The digits are read as one number, so #fff is 0xFFF and is not widened to 0xFFFFFF. Trailing
  // space is allowed, but a seventh digit or a stray character gives 0, the same value as black.
  const struct {
    const char* text;
    uint32_t color;
  } colors[] = {{"#fff", 0xFFF}, {"#1234567", 0},       {"#12 ", 0x12}, {"12", 0},
                {"#12 3", 0},    {"#AbCdEf", 0xABCDEF}, {"#", 0},       {"#12g", 0}};
  for (const auto& c : colors) EXPECT_EQ(text::readCssColor(c.text), c.color) << c.text;
}

using StyleSheetTest = TextClassesTest;

TEST_F(StyleSheetTest, ParsedRulesGiveOneStyleObjectForEachSelector) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::StyleSheet);
    VTable* ivtable = cls->instanceVTable();
    auto* sheet = pin(ScriptObject::createSized<StyleSheetObject>(ivtable, ivtable, cls->prototypePtr()));
    EXPECT_EQ(sheet->parseCSSInternal(nullptr), kNullObjectAtom);
    // Unreadable text answers null just as a null argument does, whereas the empty sheet further
    // down gives an object without styles.
    EXPECT_EQ(sheet->parseCSSInternal(str("p { }")), kNullObjectAtom);
    const Atom parsed = sheet->parseCSSInternal(str("P, H1 { font-size: 12px; }"));
    ASSERT_TRUE(atomIsObject(parsed));
    auto* styles = static_cast<ScriptObject*>(atomPtr(parsed));
    const Atom p = get(styles, "p"), h1 = get(styles, "h1");
    ASSERT_TRUE(atomIsObject(p) && atomIsObject(h1));
    EXPECT_NE(p, h1) << "each selector has its own style object";
    // Read from the second selector, to show that its separate object carries the declarations
    // too.
    EXPECT_EQ(show(get(static_cast<ScriptObject*>(atomPtr(h1)), "fontSize")), "12px");
    EXPECT_TRUE(atomIsObject(sheet->parseCSSInternal(str(""))));

    EXPECT_EQ(error([&] { sheet->setStyles(kNullObjectAtom); }), "ArgumentError 2005: 2005:0|Object|");
    // The engine's lookup: a TextFormat answers its record, anything else
    // is reported and answers none.
    ScriptObject* map = pin(static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, nullptr))));
    TextFormatObject* f = format();
    set(map, "em", f->asAtom());
    set(map, "bad", string("x"));
    // The map is accepted with the string under "bad" in it; the value's type is judged only when
    // that style is looked up.
    sheet->setStyles(map->asAtom());
    StyleSheetObjectImpl* impl = new (gc) StyleSheetObjectImpl(sheet);
    // The name is lowered before the search, so "EM" finds "em". The pointer is the format's own
    // record, not a copy.
    EXPECT_EQ(impl->lookup("EM"), &f->record());
    EXPECT_EQ(impl->lookup("none"), nullptr);
    // Nothing is thrown to the caller; the 2005 turns up in the trace output instead.
    EXPECT_EQ(error([&] { EXPECT_EQ(impl->lookup("bad"), nullptr); }), "");
    EXPECT_NE(traced().find("2005"), std::string::npos) << traced();
  });
}

}  // namespace
}  // namespace velmora::test
