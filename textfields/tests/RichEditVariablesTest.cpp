// Fields bound to variables over the test host's variables and table:
// an assignment reaches every field of the path and a destroyed one leaves
// the rest bound; the initial text goes into a variable without a value;
// renaming rebinds and reads the new variable; a field at the saved
// focus's depth and path takes the focus over; the read guard is cleared
// however the read ends; the field's text goes back into its variable;
// auto-size shows a new value of the variable before it measures, and a
// moved field reads its variable only when the value is wanted.
#include <gtest/gtest.h>

#include "textfields/FieldRole.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class VariablesTest : public FieldTest {
 protected:
  RichEdit* bound(const char* name, int32_t depth = 0) {
    auto* object = new (gc) player::SObject();
    player::MATRIX identity;
    player::matrixSetIdentity(&identity, &host.raster);
    object->setMatrixPlain(identity);
    object->setDepth(depth);
    RichEdit* f = RichEdit::create(object, &host);
    f->addFlags(kEditHtml | kEditMultiline);
    f->geometry().setDefinedBounds(player::SRECT{0, 4000, 0, 4000});
    f->geometry().setBounds(player::SRECT{0, 4000, 0, 4000});
    f->setVariableName(name);
    return f;
  }
  // What the player does after an assignment: each field of the path reads it.
  void assign(const std::string& path, const std::string& value) {
    host.variables[path] = value;
    auto entry = host.table.find(path);
    if (entry == host.table.end()) return;
    for (RichEdit* f = entry->second; f; f = f->binding().nextSameVariable()) {
      f->binding().setVariableNeedsRead(1);
      f->updateFromVariable();
    }
  }
  static std::u16string text(RichEdit* f) { return f->getText16(0, f->textLength()); }
};

TEST_F(VariablesTest, TwoFieldsOfOneVariableBothShowItsValue) {
  RichEdit* a = bound("score");
  RichEdit* b = bound("score");
  assign("_level0.score", "12");
  EXPECT_EQ(text(a), u"12");
  EXPECT_EQ(text(b), u"12");
  delete b;
  ASSERT_EQ(host.table["_level0.score"], a);
  EXPECT_EQ(a->binding().nextSameVariable(), nullptr);
  assign("_level0.score", "13");
  EXPECT_EQ(text(a), u"13");
  // Without a new assignment the value is not taken again.
  host.variables["_level0.score"] = "99";
  a->updateFromVariable();
  EXPECT_EQ(text(a), u"13");
}

// Auto-size reads an assignment the field has not shown yet, then sizes
// the field to that text; a read value is not taken again.
TEST_F(VariablesTest, AutoSizeShowsTheBoundVariablesNewValueFirst) {
  RichEdit* f = bound("label");
  f->addFlags(kEditReadOnly);
  f->setAutoSize(kAutoSizeLeft);
  f->applyAutoSize();
  const int32_t emptyWidth = f->geometry().bounds().xmax - f->geometry().bounds().xmin;
  host.variables["_level0.label"] = "a much wider value";
  f->binding().setVariableNeedsRead(1);
  const player::SRECT sized = f->applyAutoSize();
  EXPECT_EQ(text(f), u"a much wider value");
  EXPECT_EQ(sized.xmin, 0);
  EXPECT_GT(sized.xmax - sized.xmin, emptyWidth);
  EXPECT_EQ(sized.xmax - sized.xmin, f->textWidth() + 80) << "the text's width plus 2 pixels a side";
  host.variables["_level0.label"] = "x";
  f->applyAutoSize();
  EXPECT_EQ(text(f), u"a much wider value");
}

TEST_F(VariablesTest, TheInitialTextGoesIntoAVariableWithoutAValue) {
  RichEdit* f = bound("name");
  f->binding().setInitialText("hello");
  f->updateFromVariable();
  EXPECT_EQ(text(f), u"hello");
  EXPECT_EQ(host.writes, std::vector<std::string>{"_level0.name=hello"});
  // A variable with a value keeps it and shows it.
  host.writes.clear();
  RichEdit* g = bound("other");
  host.variables["_level0.other"] = "set";
  g->binding().setInitialText("hello");
  g->updateFromVariable();
  EXPECT_EQ(text(g), u"set");
  EXPECT_TRUE(host.writes.empty());
  // Unbound, the initial text is shown once: a later update keeps the text.
  host.resolves = false;
  RichEdit* free = bound("none");
  free->binding().setInitialText("start");
  free->updateFromVariable();
  EXPECT_EQ(text(free), u"start");
  free->setText("typed", true);
  free->updateFromVariable();
  EXPECT_EQ(text(free), u"typed");
}

TEST_F(VariablesTest, RenamingRebindsAndReadsTheNewVariable) {
  RichEdit* f = bound("a");
  host.variables["_level0.b"] = "bee";
  f->setVariableName("b");
  EXPECT_EQ(host.table.count("_level0.a"), 0u);
  EXPECT_EQ(host.table["_level0.b"], f);
  EXPECT_EQ(text(f), u"bee");
  // The field's text goes into its variable.
  f->setText("new", true);
  f->writeVariable();
  EXPECT_EQ(host.variables["_level0.b"], std::string(f->getHtmlText().c_str()));
}

TEST_F(VariablesTest, AFieldAtTheSavedDepthAndPathTakesTheFocusOver) {
  struct Case {
    int32_t depth;
    const char* path;
    bool taken;
  } cases[] = {{3, "_LEVEL0.Score", true}, {4, "_level0.score", false}, {3, "_level0.scores", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host.variables["_level0.score"] = "abcdef";
    host.saved = SavedFieldFocus{c.depth, c.path, 1, 4, 0, 0, 0};
    host.focusTaker = nullptr;
    RichEdit* f = bound("score", 3);
    f->updateFromVariable();
    EXPECT_EQ(host.focusTaker, c.taken ? f : nullptr);
    EXPECT_EQ(f->selection().start(), c.taken ? 1 : 0);
    EXPECT_EQ(f->selection().end(), c.taken ? 4 : 0);
    delete f;
  }
  host.saved.reset();
}

// What the field role gives the display list of the focused field, the
// field that replaces it after a rebuild takes back.
TEST_F(VariablesTest, TheFocusStateSavedByTheRoleIsTheOneAFieldTakesOver) {
  struct NoMaker final : FieldMaker {
    RichEdit* makeEditor(player::SObject*) override { return nullptr; }
  } maker;
  FieldRole role(maker);
  host.variables["_level0.score"] = "abcdef";
  RichEdit* before = bound("score", 3);
  before->updateFromVariable();
  before->setSelection(4, 2, kSelectNoScroll);
  const char* path = nullptr;
  int32_t values[SavedFieldFocus::kValueCount] = {};
  role.editorFocusState(before, &path, values);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "_level0.score");
  host.saved = SavedFieldFocus::fromValues(3, path, values);
  delete before;

  host.focusTaker = nullptr;
  RichEdit* after = bound("score", 3);
  after->updateFromVariable();
  EXPECT_EQ(host.focusTaker, after);
  EXPECT_EQ(after->selection().start(), 4);
  EXPECT_EQ(after->selection().end(), 2);
  delete after;
  host.saved.reset();

  RichEdit* unbound = bound("");
  role.editorFocusState(unbound, &path, values);
  EXPECT_EQ(path, nullptr);
  delete unbound;
}

TEST_F(VariablesTest, TheReadGuardIsClearedHoweverTheReadEnds) {
  RichEdit* f = bound("v");
  // While a read runs, another does nothing.
  f->binding().setReadingVariable(1);
  const int32_t reads = host.variableReads;
  f->updateFromVariable();
  EXPECT_EQ(host.variableReads, reads);
  f->binding().setReadingVariable(0);
  host.failRead = true;
  f->binding().setVariableNeedsRead(1);
  EXPECT_THROW(f->updateFromVariable(), std::runtime_error);
  EXPECT_EQ(f->binding().readingVariable(), 0);
  host.failRead = false;
  f->binding().setVariableNeedsRead(1);
  f->updateFromVariable();
  EXPECT_EQ(host.variableReads, reads + 2);
}

// Each move of an auto-sized field sizes it again, which reads the
// variable only when its value is to be taken or the initial text may be
// due; an assignment after the moves is still shown.
TEST_F(VariablesTest, AMovedFieldReadsItsVariableOnlyWhenTheValueIsWanted) {
  struct Case {
    const char* initialText;
    int32_t readsPerMove;
  } cases[] = {{"", 0}, {"start", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initialText);
    host.variables["_level0.label"] = "a value";
    RichEdit* f = bound("label");
    f->binding().setInitialText(c.initialText);
    f->addFlags(kEditReadOnly);
    f->setAutoSize(kAutoSizeLeft);
    f->binding().setVariableNeedsRead(1);
    f->applyAutoSize();
    ASSERT_EQ(text(f), u"a value");
    const int32_t reads = host.variableReads;
    for (int32_t i = 1; i <= 5; ++i) {
      player::MATRIX m = f->displayObject()->matrix();
      m.tx += 200;
      f->displayObject()->setMatrixPlain(m);
      f->applyAutoSize();
    }
    EXPECT_EQ(host.variableReads - reads, 5 * c.readsPerMove);
    assign("_level0.label", "another");
    f->applyAutoSize();
    EXPECT_EQ(text(f), u"another");
    delete f;
  }
}

}  // namespace
}  // namespace text::test
