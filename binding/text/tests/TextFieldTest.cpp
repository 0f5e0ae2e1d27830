// TextField on a script-made field with a real engine: what a new field
// is, the property setters' clamps, names and colours through the bound
// accessors, the selection an unfocused field remembers, the index checks
// of the format, run and metrics queries, and the engine's change
// notification reaching a listener whose error is reported, not thrown.
#include <gtest/gtest.h>

#include <cmath>

#include "binding/text/StyleSheetClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "textfields/RichEdit.h"

namespace velmora::test {
namespace {

using TextFieldTest = TextClassesTest;

TEST_F(TextFieldTest, AScriptMadeFieldIsDynamicHtmlAndAHundredPixelsSquare) {
  run([&] {
    TextFieldObject* f = field();
    ASSERT_NE(f->editor(), nullptr);
    EXPECT_EQ(show(get(f, "type")), "dynamic");
    EXPECT_TRUE(f->editor()->flags() & text::kEditHtml);
    const player::SRECT bounds = f->editor()->geometry().bounds();
    EXPECT_EQ(bounds.xmax - bounds.xmin, 2000);
    EXPECT_EQ(bounds.ymax - bounds.ymin, 2000);
    EXPECT_EQ(show(get(f, "scrollV")), "1");
    EXPECT_EQ(show(get(f, "restrict")), "null");
    EXPECT_EQ(show(get(f, "text")), "");
    EXPECT_FALSE(f->isVerticalTextLayout());
  });
}

TEST_F(TextFieldTest, AFieldWithoutAnEngineRefusesItsNativesWithAnError) {
  host.makeEditor = nullptr;
  run([&] {
    TextFieldObject* f = field();
    EXPECT_EQ(f->editor(), nullptr);
    EXPECT_EQ(error([&] { get(f, "text"); }), "Error 2037: 2037:||");
    EXPECT_EQ(error([&] { set(f, "border", kTrueAtom); }), "Error 2037: 2037:||");
  });
}

TEST_F(TextFieldTest, SettersClampStoreAndNameAsTheyRead) {
  run([&] {
    TextFieldObject* f = field();
    struct Case {
      const char* name;
      Atom value;
      const char* reads;
    } cases[] = {
        {"thickness", number(250), "200"},
        {"thickness", number(-250), "-200"},
        {"thickness", number(NAN), "0"},
        {"sharpness", number(500), "400"},
        {"sharpness", number(-401), "-400"},
        {"sharpness", number(12.5), "12.5"},
        {"antiAliasType", string("foo"), "normal"},
        {"antiAliasType", string("advanced"), "advanced"},
        {"gridFitType", string("subpixel"), "subpixel"},
        {"gridFitType", string("foo"), "none"},
        {"backgroundColor", number(0x12345678), "3430008"},
        {"borderColor", number(0xFF00FF), "16711935"},
        {"textColor", number(0x7F102030), "1056816"},
        {"mouseWheelEnabled", kTrueAtom, "false"},
        {"type", string("input"), "input"},
        {"autoSize", string("center"), "center"},
        {"maxChars", number(7), "7"},
        {"selectable", kFalseAtom, "false"},
        {"restrict", string("a-z"), "a-z"},
        {"restrict", kNullObjectAtom, "null"},
        {"text", string("one\ntwo"), "one\rtwo"},
    };
    for (const Case& c : cases) {
      set(f, c.name, c.value);
      EXPECT_EQ(show(get(f, c.name)), c.reads) << c.name << " = " << show(c.value);
    }
    EXPECT_EQ(f->editor()->backgroundColor().word(), 0xFF345678u) << "alpha 0xFF with the low 24 bits";
    EXPECT_TRUE(f->editor()->flags() & text::kEditNoSelect);
    EXPECT_EQ(error([&] { set(f, "type", string("static")); }), "ArgumentError 2008: 2008:type||");
    EXPECT_EQ(error([&] { set(f, "autoSize", string("LEFT")); }), "ArgumentError 2008: 2008:autoSize||");
    EXPECT_EQ(error([&] { set(f, "antiAliasType", kNullObjectAtom); }),
              "TypeError 2007: 2007:antiAliasType||");
    EXPECT_EQ(error([&] { set(f, "text", kNullObjectAtom); }), "TypeError 2007: 2007:text||");
  });
}

TEST_F(TextFieldTest, AnUnfocusedFieldRemembersTheSelectionItIsGiven) {
  run([&] {
    TextFieldObject* f = field();
    set(f, "text", string("hello world"));
    f->editor()->setSelection(1, 1, 0);
    f->setSelection(2, 5);
    EXPECT_EQ(show(get(f, "selectionBeginIndex")), "2");
    EXPECT_EQ(show(get(f, "selectionEndIndex")), "5");
    EXPECT_EQ(f->editor()->selection().start(), 1) << "the visible selection stays";
    EXPECT_EQ(f->editor()->selection().end(), 1);
  });
}

TEST_F(TextFieldTest, QueriesCheckTheirIndexes) {
  run([&] {
    TextFieldObject* f = field();
    EXPECT_EQ(error([&] { f->getTextFormat(-1, -1); }), "") << "the only range of an empty field";
    EXPECT_EQ(error([&] { f->getTextFormat(0, -1); }), "RangeError 2006: 2006:||");
    set(f, "text", string("0123456789"));
    const struct {
      int32_t begin, end;
      bool valid;
    } formats[] = {{-1, -1, true},  {3, -1, true},   {3, 3, true},  {9, 10, true},
                   {-2, -1, false}, {10, -1, false}, {0, 0, false}, {0, 11, false}};
    for (const auto& c : formats) {
      EXPECT_EQ(error([&] { f->getTextFormat(c.begin, c.end); }).empty(), c.valid)
          << c.begin << ", " << c.end;
    }
    TextFormatObject* bold = format();
    set(bold, "bold", kTrueAtom);
    EXPECT_EQ(error([&] { f->setTextFormat(bold, 0, 0); }), "RangeError 2006: 2006:||");
    EXPECT_EQ(error([&] { f->setTextFormat(bold, 5, 3); }), "") << "an empty range changes nothing";
    EXPECT_EQ(error([&] { f->setTextFormat(nullptr, 0, 1); }), "TypeError 2007: 2007:format||");
    f->setTextFormat(bold, 2, 4);
    EXPECT_EQ(show(get(f->getTextFormat(2, 4), "bold")), "true");
    EXPECT_EQ(show(get(f->getTextFormat(3, 3), "bold")), "null") << "an empty range sets nothing";
    EXPECT_EQ(show(get(f->getTextFormat(-1, -1), "bold")), "null") << "the range differs";

    EXPECT_EQ(error([&] { f->getTextRuns(5, 2); }), "ArgumentError 2005: 2005:0|TextField|");
    ArrayObject* runs = f->getTextRuns(-3, 1000);
    ASSERT_EQ(runs->getLength(), 3u);
    EXPECT_EQ(show(get(static_cast<ScriptObject*>(atomPtr(runs->getUintProperty(2))), "endIndex")), "10");
    EXPECT_EQ(error([&] { f->getLineMetrics(f->numLines()); }), "RangeError 2006: 2006:||");
    EXPECT_EQ(error([&] { f->getLineMetrics(-1); }), "RangeError 2006: 2006:||");
    EXPECT_EQ(error([&] { f->getLineLength(1); }), "RangeError 2006: 2006:||");
    EXPECT_GT(atomToNumber(get(f->getLineMetrics(0), "height")), 0);
  });
}

TEST_F(TextFieldTest, ReplaceTextKeepsTheSelectionAndRefusesBadIndexesQuietly) {
  run([&] {
    TextFieldObject* f = field();
    set(f, "text", string("abcdef"));
    f->replaceText(4, 2, str("x"));
    f->replaceText(-1, 2, str("x"));
    EXPECT_EQ(show(get(f, "text")), "abcdef");
    f->replaceText(1, 3, str("XY Z"));
    EXPECT_EQ(show(get(f, "text")), "aXY Zdef");
  });
}

TEST_F(TextFieldTest, AFieldWithAStyleSheetRefusesFormatAndTextEdits) {
  run([&] {
    TextFieldObject* f = field();
    set(f, "text", string("abc"));
    ClassClosure* cls = top->getClassById(p::cls::StyleSheet);
    VTable* ivtable = cls->instanceVTable();
    auto* sheet = pin(ScriptObject::createSized<StyleSheetObject>(ivtable, ivtable, cls->prototypePtr()));
    set(f, "styleSheet", sheet->asAtom());
    EXPECT_EQ(get(f, "styleSheet"), sheet->asAtom());
    EXPECT_EQ(error([&] { f->setTextFormat(format(), -1, -1); }), "IllegalOperationError 2009: 2009:||");
    EXPECT_EQ(error([&] { f->replaceSelectedText(str("x")); }), "IllegalOperationError 2009: 2009:||");
    EXPECT_EQ(error([&] { f->replaceText(0, 1, str("x")); }), "IllegalOperationError 2009: 2009:||");
    set(f, "styleSheet", kNullObjectAtom);
    EXPECT_EQ(show(get(f, "styleSheet")), "null");
    EXPECT_EQ(error([&] { f->replaceText(0, 1, str("x")); }), "");
  });
}

TEST_F(TextFieldTest, StylesApplyAndAnUpdateParsesTheFieldsOfTheSheetAgain) {
  run([&] {
    TextFieldObject* f = field();
    list->insertChildAt(stageNode(), f->coreObject(), 1, false);
    ClassClosure* cls = top->getClassById(p::cls::StyleSheet);
    VTable* ivtable = cls->instanceVTable();
    auto* sheet = pin(ScriptObject::createSized<StyleSheetObject>(ivtable, ivtable, cls->prototypePtr()));
    ScriptObject* styles =
        pin(static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, nullptr))));
    TextFormatObject* style = format();
    set(style, "bold", kTrueAtom);
    set(styles, "p", style->asAtom());
    sheet->setStyles(styles->asAtom());
    set(f, "styleSheet", sheet->asAtom());
    set(f, "htmlText", string("<p>abc</p>"));
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "true");
    set(style, "bold", kFalseAtom);
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "true") << "styles are read when the text is parsed";
    sheet->update();
    EXPECT_EQ(show(get(f->getTextFormat(0, 1), "bold")), "false");
  });
}

TEST_F(TextFieldTest, ImageReferencesAreDirectChildrenByName) {
  run([&] {
    TextFieldObject* f = field();
    auto* child = object(f->coreObject());
    auto* grandchild = object(child->coreObject());
    {
      auto code = runAs(ownContext);
      set(child, "name", string("img"));
      set(grandchild, "name", string("deep"));
    }
    EXPECT_EQ(f->getImageReference(str("img")), child);
    EXPECT_EQ(f->getImageReference(str("deep")), nullptr) << "a grandchild is no image of the field";
    EXPECT_EQ(error([&] { f->getImageReference(nullptr); }), "TypeError 2007: 2007:name||");
  });
}

TEST_F(TextFieldTest, TheRichTextCallsReachTheCompiledMethodsAndReportTheirErrors) {
  run([&] {
    TextFieldObject* f = field();
    EXPECT_EQ(error([&] { EXPECT_EQ(f->callPasteRichText(nullptr), false); }), "");
    EXPECT_NE(traced().find("2007"), std::string::npos) << traced();
    // The class found both methods by their package-internal names: the
    // copy writes the empty field's document, the paste of a document
    // without a version answers false by itself, and nothing is reported.
    const std::string before = traced();
    String* copied = nullptr;
    EXPECT_EQ(error([&] { copied = f->callCopyRichText(); }), "");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(text(copied), "<plumorichtext version=\"1\"/>");
    EXPECT_EQ(error([&] { EXPECT_FALSE(f->callPasteRichText(str("<textformat/>"))); }), "");
    EXPECT_EQ(traced(), before);
  });
}

TEST_F(TextFieldTest, AUsersRichCopyAndPasteCarryTheFormatsThroughTheClipboard) {
  FieldClipboard clipboard;
  fieldHost.setClipboard(&clipboard);
  run([&] {
    TextFieldObject* from = field();
    TextFieldObject* to = field();
    for (TextFieldObject* f : {from, to}) {
      set(f, "type", string("input"));
      set(f, "useRichTextClipboard", kTrueAtom);
    }
    set(from, "htmlText", string("<b>bold</b> plain"));
    from->editor()->setSelection(0, 4, text::kSelectNoScroll);
    from->editor()->copy();
    EXPECT_EQ(clipboard.text, "bold");
    ASSERT_TRUE(clipboard.hasRichText);
    EXPECT_NE(clipboard.richText.find("bold"), std::string::npos) << clipboard.richText;

    to->editor()->paste();
    EXPECT_EQ(show(get(to, "text")), "bold");
    Atom bold = kNullObjectAtom;
    EXPECT_EQ(error([&] {
                ScriptObject* format = to->getTextFormat(0, 4);
                bold = get(format, "bold");
              }),
              "");
    EXPECT_EQ(show(bold), "true") << "the rich paste kept the copied format";

    // A plain copy leaves no rich document: the paste is the plain text.
    set(from, "useRichTextClipboard", kFalseAtom);
    from->editor()->setSelection(5, 10, text::kSelectNoScroll);
    from->editor()->copy();
    EXPECT_EQ(clipboard.text, "plain");
    EXPECT_FALSE(clipboard.hasRichText);
    to->editor()->setSelection(0, 4, text::kSelectNoScroll);
    to->editor()->paste();
    EXPECT_EQ(show(get(to, "text")), "plain");
  });
  fieldHost.setClipboard(nullptr);
}

TEST_F(TextFieldTest, AnErrorInAChangeListenerIsReportedWhileTheEngineGoesOn) {
  run([&] {
    TextFieldObject* f = field();
    int heard = 0;
    {
      auto code = runAs(ownContext);
      f->addEventListener(str("change"), listener([&](EventObject*) {
                                           ++heard;
                                           top->throwRangeError(kIndexOutOfBoundsError);
                                         })->asAtom(),
                          false, 0, false);
    }
    list->insertChildAt(stageNode(), f->coreObject(), 1, false);
    list->setFocusObject(f->coreObject());
    set(f, "type", string("input"));
    EXPECT_EQ(error([&] { EXPECT_TRUE(f->insertText(u"hi")); }), "");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(show(get(f, "text")), "hi");
    fieldHost.dispatchTextChange(f->coreObject());
    EXPECT_EQ(heard, 2) << "the engine's notification reaches the same listener";
    EXPECT_NE(traced().find("2006"), std::string::npos) << traced();
  });
}

}  // namespace
}  // namespace velmora::test
