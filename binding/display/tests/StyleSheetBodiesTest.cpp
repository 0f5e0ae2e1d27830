// StyleSheet's compiled members as scripts call them: the transform table
// (each style property against the format it gives), the copies getStyle
// hands out and setStyle takes in, names lower-cased, parseCSS replacing
// only the styles it names, the partial update a refused align leaves,
// and the refresh of a field that uses the sheet after clear and after a
// malformed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding/text/StyleSheetClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "textfields/TextFormatRecord.h"

namespace velmora::test {
namespace {

// The helpers flatten atoms into one line of text, so a test compares a whole format or style at
// once and sees properties that should not be there as well as those that should.
class StyleSheetBodiesTest : public TextClassesTest {
 protected:
  // The guard has a name so that it lives until the call returns; an unnamed one would end at its
  // own semicolon. A... is deduced from the arguments, so a null must be passed as a typed pointer
  // or an AtomArgument.
  template <class... A>
  Atom call(ScriptObject* o, const char* method, A... args) {
    auto code = runAs(ownContext);
    return top->callMethodWithSignature(o->asAtom(), method, args...);
  }
  // The cast is unchecked, so the class id and the C++ type named here must stay a pair.
  StyleSheetObject* sheet() {
    auto code = runAs(ownContext);
    return pin(
        static_cast<StyleSheetObject*>(top->constructWithSignature(top->getClassById(p::cls::StyleSheet))));
  }
  // An empty list gives an object without properties, which the tests use as an empty style.
  ScriptObject* object(std::initializer_list<std::pair<const char*, Atom>> values) {
    ScriptObject* o = pin(static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, nullptr))));
    for (const auto& [name, value] : values) set(o, name, value);
    return o;
  }
  // The set properties of a format as "name=value ...", or "null".
  std::string formatText(Atom value) {
    // Null has to be caught before the cast, because the reads below need an object.
    if (atomIsNull(value)) return "null";
    auto* tf = static_cast<ScriptObject*>(atomPtr(value));
    std::string out;
    // The order of this list is the order in every expected string: size comes before kerning and
    // color after it, as in "size=14 kerning=false" and "kerning=false color=18". Moving a name
    // breaks the table below.
    for (const char* name : {"align", "size", "underline", "leftMargin", "rightMargin", "leading", "kerning",
                             "letterSpacing", "font", "display", "bold", "italic", "indent", "color"}) {
      // Only "null" counts as unset, so a property set to false or 0 is still shown, as in
      // "bold=false" or "color=0".
      const std::string shown = show(get(tf, name));
      // display reads "block" while unset (the native keeps it always present).
      if (shown != "null" && !(shown == "block" && std::string(name) == "display"))
        out += (out.empty() ? "" : " ") + std::string(name) + "=" + shown;
    }
    return out;
  }
  // The style holds a single property, so whatever else appears in the result was added by
  // transform itself.
  std::string transform(StyleSheetObject* s, const char* property, Atom value) {
    return formatText(call(s, "transform", object({{property, value}})));
  }
  // A style's properties as "name=value ..." in enumeration order; "null".
  // A style's properties as "name=value", sorted (their order is the
  // object's enumeration order, which a collection may change).
  std::string styleText(Atom value) {
    // "null" means there is no such style, while an empty result means a style without properties;
    // the tests rely on the difference.
    if (atomIsNull(value)) return "null";
    auto* o = static_cast<ScriptObject*>(atomPtr(value));
    std::vector<std::string> entries;
    // The index is a cursor: 0 starts the walk, each result is passed back in, and a result of 0
    // ends it.
    for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
      entries.push_back(show(o->nextName(i)) + "=" + show(o->nextValue(i)));
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& entry : entries) out += (out.empty() ? "" : " ") + entry;
    return out;
  }
  // styleNames sorted (their order is the object's enumeration order).
  std::string names(StyleSheetObject* s) {
    // An empty list gives "", which is what the test of clear expects.
    auto* list = static_cast<ArrayObject*>(atomPtr(get(s, "styleNames")));
    std::vector<std::string> sorted;
    for (uint32_t i = 0; i < list->getLength(); ++i) sorted.push_back(show(list->getUintProperty(i)));
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (const std::string& name : sorted) out += (out.empty() ? "" : ",") + name;
    return out;
  }
};

TEST_F(StyleSheetBodiesTest, TransformTurnsEachStylePropertyIntoItsFormatProperty) {
  run([&] {
    StyleSheetObject* s = sheet();
    // transform sets kerning even when the style does not mention it, which is why each row of the
    // table carries a kerning value.
    EXPECT_EQ(formatText(call(s, "transform", object({}))), "kerning=false") << "an empty style";
    EXPECT_EQ(formatText(call(s, "transform", AtomArgument{kNullObjectAtom})), "null");
    // A refused value either leaves the property unset or sets a fallback. Sizes "0", "-3" and
    // "px" and the weight "700" set nothing, but a colour that is not "#" with at most six digits
    // becomes 0. "#FF0000" is 255 * 65536 = 16711680 and "#12" is 0x12 = 18. Units are dropped, so
    // "14px" gives 14 and "-2em" gives -2; "7.5" as a margin gives 7, while letterSpacing keeps
    // 1.5.
    const struct {
      const char* property;
      const char* value;
      const char* format;
    } cases[] = {
        {"fontSize", "14px", "size=14 kerning=false"},
        {"fontSize", "0", "kerning=false"},
        {"fontSize", "px", "kerning=false"},
        {"fontSize", "-3", "kerning=false"},
        {"color", "#FF0000", "kerning=false color=16711680"},
        {"color", "#12", "kerning=false color=18"},
        {"color", "red", "kerning=false color=0"},
        {"color", "#FF00000", "kerning=false color=0"},
        {"color", "FF0000", "kerning=false color=0"},
        {"fontFamily", "Arial, sans-serif", "kerning=false font=Arial,_sans"},
        {"fontFamily", "\"Times\", serif, mono", "kerning=false font=Times,_serif,_typewriter"},
        {"textAlign", "center", "align=center kerning=false"},
        {"fontWeight", "bold", "kerning=false bold=true"},
        {"fontWeight", "normal", "kerning=false bold=false"},
        {"fontWeight", "700", "kerning=false"},
        {"fontStyle", "italic", "kerning=false italic=true"},
        {"fontStyle", "oblique", "kerning=false"},
        {"textDecoration", "underline", "underline=true kerning=false"},
        {"textDecoration", "none", "underline=false kerning=false"},
        {"textDecoration", "line-through", "kerning=false"},
        {"marginLeft", "5px", "leftMargin=5 kerning=false"},
        {"marginRight", "7.5", "rightMargin=7 kerning=false"},
        {"leading", "3", "leading=3 kerning=false"},
        {"textIndent", "-2em", "kerning=false indent=-2"},
        {"kerning", "true", "kerning=true"},
        {"kerning", "false", "kerning=false"},
        {"kerning", "2", "kerning=true"},
        {"kerning", "abc", "kerning=false"},
        {"letterSpacing", "1.5em", "kerning=false letterSpacing=1.5"},
        {"display", "inline", "kerning=false display=inline"},
        {"other", "x", "kerning=false"},
    };
    for (const auto& c : cases)
      EXPECT_EQ(transform(s, c.property, string(c.value)), c.format) << c.property << ": " << c.value;
    // The value is matched by case: "center" passes in the table, "Center" is refused. The error
    // names align, the format's property, not textAlign.
    EXPECT_EQ(error([&] { transform(s, "textAlign", string("Center")); }),
              "ArgumentError 2008: 2008:align||");
  });
}

TEST_F(StyleSheetBodiesTest, StylesAreLowerCaseCopies) {
  run([&] {
    StyleSheetObject* s = sheet();
    ScriptObject* style = object({{"fontSize", string("14px")}, {"color", string("#00FF00")}});
    // The name goes in as "P", and the object is changed after the call to show that the sheet
    // kept its own copy.
    call(s, "setStyle", str("P"), style);
    set(style, "fontSize", string("20px"));
    EXPECT_EQ(names(s), "p");
    for (const char* name : {"p", "P"})
      EXPECT_EQ(styleText(call(s, "getStyle", str(name))), "color=#00FF00 fontSize=14px");
    // This is the other direction: changing the object handed out must not reach the stored style.
    Atom handed = call(s, "getStyle", str("p"));
    set(static_cast<ScriptObject*>(atomPtr(handed)), "color", string("#0000FF"));
    // The atoms are compared, so this checks that the two results are different objects, not that
    // their contents differ.
    EXPECT_NE(handed, call(s, "getStyle", str("p"))) << "a fresh copy each time";
    EXPECT_EQ(styleText(call(s, "getStyle", str("p"))), "color=#00FF00 fontSize=14px");
    // This looks up the stored format directly, without a script call; it gives null where the
    // sheet has no format for the name.
    const text::TextFormatRecord* stored = s->getStyleFormat("p");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->size, 14) << "the format made when the style was set";

    EXPECT_EQ(show(call(s, "getStyle", str("none"))), "null");
    // The first 14 characters are exactly "TypeError 1009", so the rest of the message is left out
    // of the comparison.
    EXPECT_EQ(error([&] { call(s, "getStyle", static_cast<String*>(nullptr)); }).substr(0, 14),
              "TypeError 1009");
    EXPECT_EQ(error([&] { call(s, "setStyle", static_cast<String*>(nullptr), style); }).substr(0, 14),
              "TypeError 1009");

    // null stores an empty style; a string stores none (no format).
    call(s, "setStyle", str("empty"), static_cast<ScriptObject*>(nullptr));
    EXPECT_EQ(styleText(call(s, "getStyle", str("empty"))), "");
    ASSERT_NE(s->getStyleFormat("empty"), nullptr);
    // The name is listed although it has no format, so a name in styleNames does not promise a
    // result from getStyleFormat.
    call(s, "setStyle", str("word"), str("text"));
    EXPECT_EQ(names(s), "empty,p,word");
    EXPECT_EQ(s->getStyleFormat("word"), nullptr);
    EXPECT_EQ(styleText(call(s, "getStyle", str("word"))), "");
  });
}

TEST_F(StyleSheetBodiesTest, ParseCSSReplacesOnlyTheStylesItNames) {
  run([&] {
    StyleSheetObject* s = sheet();
    call(s, "setStyle", str("h1"), object({{"fontWeight", string("bold")}}));
    call(s, "setStyle", str("p"), object({{"fontSize", string("14px")}, {"color", string("#00FF00")}}));
    // One text covers three cases: p exists and is replaced, em is new and is added, h1 is not
    // named and stays. The upper-case P must find the stored p.
    call(s, "parseCSS", str("P { color: #FF0000; } em { font-style: italic; }"));
    EXPECT_EQ(names(s), "em,h1,p");
    EXPECT_EQ(styleText(call(s, "getStyle", str("p"))), "color=#FF0000") << "replaced whole, not merged";
    EXPECT_EQ(styleText(call(s, "getStyle", str("h1"))), "fontWeight=bold");
    EXPECT_EQ(s->getStyleFormat("p")->color, 0xFF0000u);
    // The call is not wrapped in error(), because a malformed text is expected to return without
    // raising.
    call(s, "parseCSS", str("p { color"));
    EXPECT_EQ(styleText(call(s, "getStyle", str("p"))), "color=#FF0000")
        << "a malformed text changes nothing";
    // A null text is accepted too, unlike a null name in getStyle or setStyle, which raises 1009.
    call(s, "parseCSS", static_cast<String*>(nullptr));
    EXPECT_EQ(names(s), "em,h1,p");
  });
}

// A refused align leaves the new style in _css and the old format in
// _styles, and refreshes nothing.
TEST_F(StyleSheetBodiesTest, ARefusedAlignIsAPartialUpdate) {
  run([&] {
    StyleSheetObject* s = sheet();
    // A valid style comes first so that there is an earlier format whose survival can be seen.
    call(s, "setStyle", str("p"), object({{"textAlign", string("right")}}));
    EXPECT_EQ(error([&] {
                call(s, "setStyle", str("p"), object({{"textAlign", string("Center")}}));
              }),
              "ArgumentError 2008: 2008:align||");
    EXPECT_EQ(styleText(call(s, "getStyle", str("p"))), "textAlign=Center");
    EXPECT_EQ(s->getStyleFormat("p")->align, 1) << "the earlier format (right) stays";
    // parseCSS fails in the same way: text-align is stored as textAlign with the refused value
    // before the format is made, so getStyle moves from "Center" to "Left".
    EXPECT_EQ(error([&] { call(s, "parseCSS", str("p { text-align: Left; }")); }),
              "ArgumentError 2008: 2008:align||");
    EXPECT_EQ(styleText(call(s, "getStyle", str("p"))), "textAlign=Left");
  });
}

TEST_F(StyleSheetBodiesTest, ClearAndAMalformedTextRefreshTheFieldsOfTheSheet) {
  run([&] {
    TextFieldObject* f = field();
    list->insertChildAt(stageNode(), f->coreObject(), 1, false);
    StyleSheetObject* s = sheet();
    call(s, "parseCSS", str("p { font-weight: bold; }"));
    set(f, "styleSheet", s->asAtom());
    set(f, "htmlText", string("<p>abc</p>"));
    // The range 0 to 1 reads the format of the first character, here the "a" of the paragraph.
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "true");

    // The stored format changed behind the sheet's back shows only after a
    // refresh, which a malformed text still makes.
    auto* styles = static_cast<ScriptObject*>(atomPtr(s->styles()));
    set(static_cast<ScriptObject*>(atomPtr(get(styles, "p"))), "bold", kFalseAtom);
    // The field still shows bold, so it works from what it applied earlier and does not look at
    // the sheet on a read.
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "true");
    call(s, "parseCSS", str("p {"));
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "false");

    // Bold is switched on again so that the false read at the end can come only from clear.
    call(s, "parseCSS", str("p { font-weight: bold; }"));
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "true");
    call(s, "clear");
    EXPECT_EQ(names(s), "");
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "false") << "cleared and refreshed";
  });
}

}  // namespace
}  // namespace velmora::test
