// The selection and the editing commands: a table of (text, selection,
// command) to (selection, text) over every kind of move with and without
// extending, deletion and typing; what each command needs of the field; the
// key binding table; setSelection's same-selection rule and the caret's
// format by movie version; the command map's names.
#include <gtest/gtest.h>

#include "textfields/FieldRole.h"
#include "textfields/StyleSheet.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

// A sheet without rules: attached, it makes the field styled.
class EmptySheet final : public StyleSheetImpl {
 public:
  // Null for whatever name is asked, so the sheet changes how the field may be edited without
  // styling anything.
  const TextFormatRecord* lookup(const char*) override { return nullptr; }
};

// Builds fields on movies of a chosen version. The fixture owns the movies, since a field gets a
// plain pointer to its movie and has to find it alive for the whole test.
class CommandsTest : public FieldTest {
 protected:
  RichEdit* field(const std::u16string& text, uint32_t extraFlags = 0, int32_t version = 10) {
    auto movie = std::make_unique<player::ScriptPlayer>(fakes.seams());
    movie->version = uint8_t(version);
    // The field is made before the movie goes into the vector. Moving the unique_ptr does not move
    // the player itself, so the pointer the field got stays valid, also when the vector grows.
    RichEdit* f = measuring(movie.get());
    movies.push_back(std::move(movie));
    // Flags go in before the text, so that the insertion already sees a multiline or password
    // field.
    f->addFlags(extraFlags);
    // 20000 twips are 1000 pixels each way, roomy enough that the short texts here neither wrap
    // nor scroll. A test that needs a smaller field sets its own bounds.
    f->geometry().setDefinedBounds(player::SRECT{0, 20000, 0, 20000});
    f->insertString(text, false);
    return f;
  }
  static std::u16string text(RichEdit* f) { return f->getText16(0, f->textLength(), nullptr); }

  player::test::FakeSeams fakes;
  // Declared after the fakes, so the movies are destroyed before the seams they were made from.
  std::vector<std::unique_ptr<player::ScriptPlayer>> movies;
};

// The text has 10 units, and its lines end at 2, 7 and 10, before their breaks.
const std::u16string kLines = u"ab\ncdef\ngh";  // lines start at 0, 3 and 8

// Start is the fixed side and end the caret, so start may be the larger. A plain move collapses a
// range to the side it heads for: 5..2 goes to 2 with MoveLeft and to 5 with MoveRight. The
// extending character, word and line commands move the end, as 6..6 becoming 6..3. The extending
// paragraph and document commands move the edge they are named for: 5..6 becomes 3..6.
TEST_F(CommandsTest, CommandsMoveTheSelectionAndChangeTheText) {
  struct Case {
    std::u16string text;
    uint32_t flags;
    int32_t start, end;
    const char* command;
    bool performed;
    int32_t expectedStart, expectedEnd;
    std::u16string expectedText;  // empty: unchanged
  } cases[] = {
      // characters
      {u"abcdef", 0, 5, 2, "MoveLeft", true, 2, 2, u""},
      {u"abcdef", 0, 5, 2, "MoveRight", true, 5, 5, u""},
      {u"abcdef", 0, 3, 3, "MoveLeft", true, 2, 2, u""},
      {u"abcdef", 0, 3, 3, "MoveRight", true, 4, 4, u""},
      {u"abcdef", 0, 0, 0, "MoveLeft", true, 0, 0, u""},
      {u"abcdef", 0, 6, 6, "MoveRight", true, 6, 6, u""},
      {u"abcdef", 0, 4, 2, "MoveLeftAndModifySelection", true, 4, 1, u""},
      {u"abcdef", 0, 2, 2, "MoveRightAndModifySelection", true, 2, 3, u""},
      // a surrogate pair is crossed whole
      {u"a" + kEmoji + u"b", 0, 3, 3, "MoveLeft", true, 1, 1, u""},
      {u"a" + kEmoji + u"b", 0, 1, 1, "MoveRight", true, 3, 3, u""},
      {u"a" + kEmoji + u"b", 0, 3, 3, "MoveLeftAndModifySelection", true, 3, 1, u""},
      {u"a" + kEmoji + u"b", 0, 3, 3, "BackwardDelete", true, 1, 1, u"ab"},
      {u"a" + kEmoji + u"b", 0, 1, 1, "ForwardDelete", true, 1, 1, u"ab"},
      {u"a" + kEmoji + u"b", kEditMultiline, 3, 3, "MoveUp", true, 3, 3, u""},
      // words
      {u"ab  cd", 0, 1, 1, "MoveWordRight", true, 4, 4, u""},
      {u"ab  cd", 0, 1, 1, "MoveWordRightAndModifySelection", true, 1, 4, u""},
      {u"ab cd ef", 0, 7, 7, "MoveWordLeft", true, 6, 6, u""},
      {u"ab cd", 0, 3, 3, "MoveWordLeft", true, 0, 0, u""},
      {u"ab cd", 0, 5, 3, "MoveWordLeftAndModifySelection", true, 5, 0, u""},
      {u"ab cd", 0, 0, 0, "DeleteWordForward", true, 0, 0, u" cd"},  // to the word's end
      {u"ab cd", 0, 5, 5, "DeleteWordBackward", true, 3, 3, u"ab "},
      // lines
      {kLines, kEditMultiline, 4, 4, "MoveUp", true, 1, 1, u""},
      {kLines, kEditMultiline, 4, 4, "MoveDown", true, 9, 9, u""},
      {kLines, kEditMultiline, 6, 6, "MoveDown", true, 10, 10, u""},
      {kLines, kEditMultiline, 6, 6, "MoveUp", true, 2, 2, u""},
      {kLines, kEditMultiline, 6, 6, "MoveUpAndModifySelection", true, 6, 2, u""},
      {kLines, kEditMultiline, 1, 1, "MoveDownAndModifySelection", true, 1, 4, u""},
      {kLines, kEditMultiline, 6, 6, "MoveToBeginningOfLine", true, 3, 3, u""},
      {kLines, kEditMultiline, 4, 4, "MoveToEndOfLine", true, 7, 7, u""},
      {kLines, kEditMultiline, 6, 6, "MoveToBeginningOfLineAndModifySelection", true, 6, 3, u""},
      {kLines, kEditMultiline, 4, 4, "MoveToEndOfLineAndModifySelection", true, 4, 7, u""},
      // paragraphs
      {kLines, kEditMultiline, 5, 5, "MoveToBeginningOfParagraph", true, 3, 3, u""},
      {kLines, kEditMultiline, 5, 5, "MoveToEndOfParagraph", true, 7, 7, u""},
      {kLines, kEditMultiline, 5, 6, "MoveToBeginningOfParagraphAndModifySelection", true, 3, 6, u""},
      {kLines, kEditMultiline, 4, 5, "MoveToEndOfParagraphAndModifySelection", true, 4, 7, u""},
      {kLines, kEditMultiline, 3, 3, "MoveBackwardAndToBeginningOfParagraph", true, 0, 0, u""},
      {kLines, kEditMultiline, 7, 7, "MoveForwardAndToEndOfParagraph", true, 10, 10, u""},
      {kLines, kEditMultiline, 4, 4, "MoveForwardAndToEndOfParagraphAndModifySelection", true, 5, 7, u""},
      // the document
      {kLines, kEditMultiline, 5, 5, "MoveToBeginningOfDocument", true, 0, 0, u""},
      {kLines, kEditMultiline, 5, 5, "MoveToEndOfDocument", true, 10, 10, u""},
      {kLines, kEditMultiline, 5, 5, "MoveToBeginningOfDocumentAndModifySelection", true, 0, 5, u""},
      {kLines, kEditMultiline, 5, 5, "MoveToEndOfDocumentAndModifySelection", true, 5, 10, u""},
      {u"abc", 0, 1, 1, "SelectAll", true, 0, 3, u""},
      // typing and deleting
      {u"ab", 0, 2, 2, "InsertNewline", false, 2, 2, u""},
      {u"ab", kEditMultiline, 2, 2, "InsertNewline", true, 3, 3, u"ab\n"},
      {u"ab", 0, 1, 1, "InsertSpace", true, 2, 2, u"a b"},
      {u"ab", 0, 1, 1, "InsertNonBreakingSpace", true, 2, 2, u"a\u00A0b"},
      {u"abc", 0, 0, 0, "BackwardDelete", false, 0, 0, u""},
      {u"abc", 0, 3, 3, "BackwardDelete", true, 2, 2, u"ab"},
      {u"abc", 0, 3, 1, "BackwardDelete", true, 1, 1, u"a"},
      {u"abc", 0, 0, 0, "ForwardDelete", true, 0, 0, u"bc"},
      {u"abc", 0, 3, 3, "ForwardDelete", false, 3, 3, u""},
      {u"abcd", 0, 3, 1, "Clear", true, 1, 1, u"ad"},
      {u"abcd", 0, 2, 2, "Clear", false, 2, 2, u""},
      {u"abcd", 0, 1, 3, "Cut", true, 1, 1, u"ad"},
      // unknown names
      {u"abc", 0, 1, 1, "moveleft", false, 1, 1, u""},
      {u"abc", 0, 1, 1, "NoSuchCommand", false, 1, 1, u""},
  };
  // Vertical moves keep the column and cut it to the line's length: from 6, column 3 of the second
  // line, down gives 10 and up gives 2. A move at the edge of the text counts as performed
  // although nothing changes, while a deletion with nothing to delete does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SCOPED_TRACE(c.start);
    RichEdit* f = field(c.text, c.flags);
    // Forced, so the selection is set even where the caret already stands there after the
    // insertion.
    f->setSelection(c.start, c.end, kSelectForce);
    EXPECT_EQ(f->doCommand(c.command), c.performed);
    EXPECT_EQ(f->selection().start(), c.expectedStart);
    EXPECT_EQ(f->selection().end(), c.expectedEnd);
    // Since an empty expectation stands for the unchanged text, this table cannot express a
    // command that empties the field.
    EXPECT_EQ(text(f), c.expectedText.empty() ? c.text : c.expectedText);
  }
}

// Works with the page size the field reports and not with a fixed number, so the test does not
// depend on the font's line height.
TEST_F(CommandsTest, PagesScrollAndMoveTheCaretByTheVisibleLines) {
  std::u16string lines;
  for (int i = 0; i < 30; ++i) lines += u"line" + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
  lines += u"end";
  RichEdit* f = field(lines, kEditMultiline);
  const int32_t lineHeight = f->computeLineMetrics(0).height;
  {
    player::SRECT rect = f->geometry().definedBounds();
    // Five and a half lines high, so that the last line is cut and the field has to settle on a
    // count of visible lines.
    rect.ymax = f->geometry().definedBounds().ymin + lineHeight * 5 + lineHeight / 2;
    f->geometry().setDefinedBounds(rect);
  }
  const int32_t page = f->visibleLineCount();
  ASSERT_GT(page, 1);
  f->setSelection(2, 2, kSelectForce);  // line 0, column 2
  EXPECT_TRUE(f->doCommand("MoveDownByPageAndModifyCaret"));
  // The caret keeps column 2 while it moves by a page, and the text scrolls by the same number of
  // lines.
  EXPECT_EQ(f->selection().end(), f->lineStartPos(page) + 2);
  EXPECT_EQ(f->selection().start(), f->selection().end());
  EXPECT_EQ(f->scrollV(), page);
  EXPECT_TRUE(f->doCommand("MovePageDownAndModifySelection"));
  EXPECT_EQ(f->selection().start(), f->lineStartPos(page) + 2);
  EXPECT_EQ(f->selection().end(), f->lineStartPos(2 * page) + 2);
  // Without extending, the range collapses at the new caret, one page above the old end.
  EXPECT_TRUE(f->doCommand("MoveUpByPageAndModifyCaret"));
  EXPECT_EQ(f->selection().end(), f->lineStartPos(page) + 2);
  // Before the first line the caret goes to 0, past the last to the end.
  EXPECT_TRUE(f->doCommand("MovePageUpAndModifySelection"));
  EXPECT_TRUE(f->doCommand("MovePageUpAndModifySelection"));
  EXPECT_EQ(f->selection().end(), 0);
  f->setSelection(f->lineStartPos(29), f->lineStartPos(29), kSelectForce);
  EXPECT_TRUE(f->doCommand("MoveDownByPageAndModifyCaret"));
  EXPECT_EQ(f->selection().end(), f->textLength());
}

// A password field keeps its text off the clipboard but can be cleared and pasted into. A styled
// field refuses commands that change the text, yet still copies and moves. A field without
// selection refuses moves but takes typing, and a read-only one still copies.
TEST_F(CommandsTest, EachCommandAsksWhatItNeedsOfTheField) {
  enum Kind { kPassword, kStyled, kNotSelectable, kReadOnly };
  struct Case {
    Kind kind;
    const char* command;
    bool performed;
  } cases[] = {
      {kPassword, "Copy", false},
      {kPassword, "Cut", false},
      {kPassword, "Clear", true},
      {kPassword, "Paste", true},
      {kStyled, "InsertSpace", false},
      {kStyled, "BackwardDelete", false},
      {kStyled, "Clear", false},
      {kStyled, "Paste", false},
      {kStyled, "Copy", true},
      {kStyled, "MoveLeft", true},
      {kStyled, "SelectAll", true},
      {kNotSelectable, "MoveLeft", false},
      {kNotSelectable, "MoveToEndOfDocument", false},
      {kNotSelectable, "SelectAll", false},
      {kNotSelectable, "InsertSpace", true},
      {kReadOnly, "ForwardDelete", false},
      {kReadOnly, "Cut", false},
      {kReadOnly, "Copy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SCOPED_TRACE(int(c.kind));
    // Filled anew for each case, because Paste needs text there and an earlier Copy may have
    // replaced it.
    host.clipboard = "xy";
    // Indexed by Kind, so the order has to match the enum. The styled kind has no flag: it comes
    // from the sheet attached below.
    const uint32_t kindFlags[] = {kEditPassword, 0, kEditNoSelect, kEditReadOnly};
    const uint32_t flags = kindFlags[c.kind];
    RichEdit* f = field(u"abcd", flags);
    if (c.kind == kStyled) f->setStyleSheet(new (gc) EmptySheet());
    // Read after the sheet is attached, so that the comparison covers the command alone.
    const std::u16string before = text(f);
    f->setSelection(1, 3, kSelectForce);
    EXPECT_EQ(f->doCommand(c.command), c.performed);
    // A refused command must leave both the text and the selection as they were; for a performed
    // one the table checks the result value alone.
    if (!c.performed) {
      EXPECT_EQ(text(f), before);
      EXPECT_EQ(f->selection().start(), 1);
      EXPECT_EQ(f->selection().end(), 3);
    }
  }
  // Paste needs text on the clipboard.
  host.clipboard.clear();
  // The field has no restricting flag, so the empty clipboard is what makes both the query and the
  // command say no.
  EXPECT_FALSE(field(u"ab")->canPaste());
  EXPECT_FALSE(field(u"ab")->doCommand("Paste"));
}

// The mode belongs to the host and not to a field: toggled through f, it makes typing in g replace
// the next character, so xyz becomes Qyz. The command reports false although it takes effect, so
// its result does not tell whether the mode changed.
TEST_F(CommandsTest, ToggleInsertFlipsThePlayersOverwriteMode) {
  RichEdit* f = field(u"abc");
  RichEdit* g = field(u"xyz");
  EXPECT_FALSE(f->doCommand("ToggleInsert"));
  EXPECT_TRUE(host.overwrite);
  g->setSelection(0, 0, kSelectForce);
  g->typeChar(u'Q');
  EXPECT_EQ(text(g), u"Qyz");
  EXPECT_FALSE(g->doCommand("ToggleInsert"));
  EXPECT_FALSE(host.overwrite);
}

// The key's second value is 1 for a key code and 0 for a typed character; then come shift,
// control, option and command. The caret starts at 3, the beginning of the second line, so moves
// to the left have to cross a break. Option and Up goes back from 3 to 2 and then to the start of
// that paragraph, 0.
TEST_F(CommandsTest, KeysRunTheirBoundCommands) {
  struct Case {
    KeyEventRecord key;
    int32_t expectedStart, expectedEnd;
    std::u16string expectedText;
    bool handled;
  } cases[] = {
      {{kKeyLeft, 1}, 2, 2, kLines, true},
      {{kKeyLeft, 1, 1}, 3, 2, kLines, true},
      {{kKeyLeft, 1, 0, 0, 1}, 0, 0, kLines, true},       // option: a word
      {{kKeyLeft, 1, 1, 0, 1}, 3, 0, kLines, true},       // option and Shift
      {{kKeyLeft, 1, 0, 1}, 3, 3, kLines, true},          // control: the line's start
      {{kKeyRight, 1, 1, 0, 0, 1}, 3, 7, kLines, true},   // command and Shift: its end
      {{kKeyUp, 1, 0, 0, 1}, 0, 0, kLines, true},         // option: back, then the paragraph
      {{kKeyDown, 1, 0, 0, 0, 1}, 10, 10, kLines, true},  // command: the document's end
      {{kKeyHome, 1, 1}, 0, 3, kLines, true},
      {{kKeyEnd, 1}, 10, 10, kLines, true},
      {{kKeyBackspace, 1}, 2, 2, u"abcdef\ngh", true},
      {{kKeyDelete, 1, 0, 0, 1}, 3, 3, u"ab\ngh", true},  // option: a word forward, its break too
      {{kKeySpace, 1, 1, 0, 1}, 4, 4, u"ab\n\u00A0cdef\ngh", true},
      {{kKeyLeft, 1, 0, 1, 1}, 3, 3, kLines, false},  // control and option: unbound
      {{u'x', 0}, 4, 4, u"ab\nxcdef\ngh", true},
      {{u'x', 0, 0, 0, 0, 1}, 3, 3, kLines, false},  // a character with command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.code);
    // Puts the modifiers into one number for the failure message: 5 means shift and option.
    SCOPED_TRACE(int(c.key.shift) + 2 * c.key.control + 4 * c.key.option + 8 * c.key.command);
    RichEdit* f = field(kLines, kEditMultiline);
    f->setSelection(3, 3, kSelectForce);
    // The result says whether the key was used. An unbound combination returns false and must
    // leave the selection and text alone, which the checks below cover as well.
    EXPECT_EQ(f->keyDown(c.key), c.handled);
    EXPECT_EQ(f->selection().start(), c.expectedStart);
    EXPECT_EQ(f->selection().end(), c.expectedEnd);
    EXPECT_EQ(text(f), c.expectedText);
  }
  RichEdit* readOnly = field(u"ab", kEditReadOnly);
  // A plain character is refused by a read-only field and reported as not handled, so the caller
  // can still use the key.
  EXPECT_FALSE(readOnly->keyDown({u'x', 0}));
  EXPECT_EQ(text(readOnly), u"ab");
}

// Whether the caret takes the format of the character before it depends on the movie version and
// on dragging. From version 9 it does; in version 8 it does while dragging; in version 7 not even
// then.
TEST_F(CommandsTest, SetSelectionTakesTheCaretFormatByVersion) {
  // "a" bold, "b" plain; the caret between them.
  struct Case {
    int32_t version;
    bool dragging;
    bool boldTyped;
  } cases[] = {{10, false, true}, {9, false, true}, {8, false, false}, {8, true, true}, {7, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    RichEdit* f = field(u"", 0, c.version);
    // Inserted text gets the field's current default format, so changing the flags between two
    // insertions gives two runs.
    f->defaultCharFormat()->flags = kFormatBold;
    f->insertString(u"a", false);
    f->defaultCharFormat()->flags = 0;
    f->insertString(u"b", false);
    // Moves the caret away first. The next call then is a real change, without which no format
    // would be taken.
    f->setSelection(0, 0, kSelectForce);
    f->pointer().setDragState(c.dragging);
    f->setSelection(1, 1, kSelectTakeFormat);
    // Lowered before typing, so the drag state influences the selection call and not the typed
    // character.
    f->pointer().setDragState(0);
    f->typeChar(u'x');
    EXPECT_EQ(text(f), u"axb");
    // The character stores an index of its format, which is resolved through the field to see what
    // the typed x received.
    EChar x{};
    ASSERT_TRUE(f->charAt(1, &x));
    EXPECT_EQ(bool(f->charFormatAt(x.charFormat)->flags & kFormatBold), c.boldTyped);
  }
  // From version 9 the paragraph format is taken too; the first take
  // saves the field's own formats.
  RichEdit* f = field(u"", 0, 9);
  // The text goes in right-aligned and plain, then the defaults turn to left and italic. The two
  // sides differ in both formats, so it shows which one ends up current and which one saved.
  f->defaultParaFormat().align = kAlignRight;
  f->insertString(u"ab", false);
  f->defaultParaFormat().align = kAlignLeft;
  f->defaultCharFormat()->flags = kFormatItalic;
  // Without the take flag this moves the caret but leaves the defaults alone, so the next call is
  // the first take.
  f->setSelection(0, 0, kSelectForce);
  f->setSelection(2, 2, kSelectTakeFormat);
  EXPECT_EQ(f->defaultParaFormat().align, kAlignRight);
  // The field's own left alignment and italic are kept aside while the defaults follow the text at
  // the caret.
  EXPECT_EQ(f->text().savedParaFormat().align, kAlignLeft);
  EXPECT_TRUE(f->text().savedFormat()->flags & kFormatItalic);
  EXPECT_FALSE(f->defaultCharFormat()->flags & kFormatItalic);
}

// Covers what a selection call does beside moving the caret: taking a format, clamping,
// remembering and restoring. The italic flag serves as a marker: the text is plain, so the flag
// disappears as soon as a format is taken.
TEST_F(CommandsTest, TheSameSelectionTwiceTakesNothingUnlessForced) {
  RichEdit* f = field(u"ab");
  f->setSelection(2, 2, 0);
  // Unchanged: no format is taken, even with the flag.
  f->defaultCharFormat()->flags = kFormatItalic;
  f->setSelection(2, 2, kSelectTakeFormat);
  EXPECT_TRUE(f->defaultCharFormat()->flags & kFormatItalic);
  // Forcing does not change this: with the selection still 2..2 the marker stays, so force and
  // take together are no way to reload the format at the caret.
  f->setSelection(2, 2, kSelectTakeFormat | kSelectForce);
  EXPECT_TRUE(f->defaultCharFormat()->flags & kFormatItalic);
  // A changed one takes it.
  f->setSelection(1, 1, kSelectTakeFormat);
  // The caret really moved, from 2 to 1, so the plain format of the text replaces the marker.
  EXPECT_FALSE(f->defaultCharFormat()->flags & kFormatItalic);
  // Clamped to the text; remembered when not 0..0 or on request.
  f->setSelection(-5, 99, 0);
  // -5 is raised to 0 and 99 lowered to the text's length, 2.
  EXPECT_EQ(f->selection().start(), 0);
  EXPECT_EQ(f->selection().end(), 2);
  EXPECT_EQ(f->selection().rememberedEnd(), 2);
  f->setSelection(0, 0, 0);
  // A collapse to 0..0 keeps the remembered pair, so a field that loses its selection this way can
  // get it back later.
  EXPECT_EQ(f->selection().rememberedEnd(), 2);
  f->setSelection(1, 1, 0);
  f->setSelection(0, 0, kSelectRemember);
  EXPECT_EQ(f->selection().rememberedEnd(), 0);
  // Restore: the remembered pair, or everything when both are negative.
  f->selection().setRemembered(-1);
  // Both remembered ends are -1 here, which selects the whole text, 0..2.
  f->restoreSelection();
  EXPECT_EQ(f->selection().start(), 0);
  EXPECT_EQ(f->selection().end(), 2);
  f->selection().setRememberedStart(1);
  f->selection().setRememberedEnd(2);
  // Forcing 0..0 does not overwrite the remembered 1..2, so the restore below brings that pair
  // back.
  f->setSelection(0, 0, kSelectForce);
  f->restoreSelection();
  EXPECT_EQ(f->selection().start(), 1);
  // Focus lost without alwaysShowSelection: the selection becomes 0..0.
  f->focusChanged(false);
  EXPECT_EQ(f->selection().end(), 0);
  // With this set, losing the focus leaves 1..2 in place.
  f->selection().setAlwaysShown(1);
  f->setSelection(1, 2, 0);
  f->focusChanged(false);
  EXPECT_EQ(f->selection().end(), 2);
}

// A field role's maker that makes nothing: the fields come from the fixture.
struct NoMaker final : FieldMaker {
  // The role needs a maker to exist, but these tests hand it finished fields and do not ask it to
  // make one.
  RichEdit* makeEditor(player::SObject*) override { return nullptr; }
};

// The display list shows and hides a field's focus through the field role:
// the field it leaves remembers and drops its selection, and the input
// method follows the focused field.
TEST_F(CommandsTest, TheDisplaysFocusChangeReachesTheField) {
  NoMaker maker;
  FieldRole role(maker);
  RichEdit* f = field(u"abc");
  host.inputMethod = true;
  // Both have to be set for the input method to follow the field: the host offers one, and this
  // field is the focused one.
  host.focused = f;
  // Flags of 0 are enough to have 1..3 remembered, as it is not 0..0. Leaving the field below then
  // collapses the selection without losing that pair.
  f->setSelection(1, 3, 0);
  role.editorShowFocus(f, false);
  EXPECT_EQ(f->selection().start(), 0);
  EXPECT_EQ(f->selection().end(), 0);
  EXPECT_EQ(f->selection().rememberedStart(), 1);
  EXPECT_EQ(f->selection().rememberedEnd(), 3);
  role.editorShowFocus(f, true);
  // The list spans both focus changes and its order counts: a call too many or in another place
  // fails the comparison.
  EXPECT_EQ(host.inputMethodCalls, (std::vector<std::string>{"off", "modern", "on"}));
}

// The host gets a frame when the field is focused, editable and served by native input, and when
// the rectangle differs from the last one sent. The count of frames therefore tells which updates
// went through.
TEST_F(CommandsTest, TheNativeTextFrameFollowsOnlyTheFocusedEditableField) {
  RichEdit* f = field(u"ab");
  f->geometry().setBounds(player::SRECT{0, 100, 0, 50});
  host.nativeInput = true;
  f->updateNativeTextFrame();  // not focused
  EXPECT_TRUE(host.nativeFrames.empty());
  host.focused = f;
  f->updateNativeTextFrame();
  f->updateNativeTextFrame();  // unchanged: not moved again
  ASSERT_EQ(host.nativeFrames.size(), 1u);
  // The host reports positions 10 to the right of and 20 below the field's own: xmin 0 becomes 10
  // and ymax 50 becomes 70.
  EXPECT_EQ(host.nativeFrames[0].xmin, 10);
  EXPECT_EQ(host.nativeFrames[0].ymax, 70);
  {
    player::SRECT rect = f->geometry().bounds();
    // One changed edge is enough for the frame to be sent again.
    rect.xmax = 200;
    f->geometry().setBounds(rect);
  }
  f->updateNativeTextFrame();
  EXPECT_EQ(host.nativeFrames.size(), 2u);
  // Read-only or without the controller: the frame is forgotten, so the
  // next time the view is moved again.
  f->addFlags(kEditReadOnly);
  f->updateNativeTextFrame();
  EXPECT_TRUE(player::rectIsEmpty(f->geometry().lastNativeFrame()));
  f->clearFlags(kEditReadOnly);
  f->updateNativeTextFrame();
  // The bounds have not changed since the second frame. The third is sent because the read-only
  // update emptied the stored one.
  EXPECT_EQ(host.nativeFrames.size(), 3u);
  host.nativeInput = false;
  f->updateNativeTextFrame();
  EXPECT_TRUE(player::rectIsEmpty(f->geometry().lastNativeFrame()));
  // Forgetting the frame sends nothing to the host, so the count stands.
  EXPECT_EQ(host.nativeFrames.size(), 3u);
  // The display's walk asks through the field role when the field was not
  // drawn (a cached ancestor moved).
  NoMaker maker;
  FieldRole role(maker);
  host.nativeInput = true;
  // The update before it emptied the stored frame, so the refresh finds a difference and moves the
  // view once more.
  role.editorRefreshTextInput(f);
  EXPECT_EQ(host.nativeFrames.size(), 4u);
}

TEST_F(CommandsTest, AccessorsOfTheField) {
  // A field of no movie takes the player's effective version, once.
  host.raster.version = 7;
  RichEdit* f = measuring(nullptr);
  // The first question stores the version, so the change to 10 below no longer reaches this field.
  EXPECT_EQ(f->movieVersion(), 7);
  host.raster.version = 10;
  EXPECT_EQ(f->movieVersion(), 7);
  // The host stands at 10 here, so the 9 comes from the field's own movie.
  EXPECT_EQ(field(u"", 0, 9)->movieVersion(), 9);
  f->pointer().setDragAnchor(8);
  f->pointer().setDragPosition(3);
  int32_t low = 0, high = 0;
  // The drag went backward, from 8 to 3; the smaller position comes out first whatever the
  // direction.
  f->orderedDragRange(&low, &high);
  EXPECT_EQ(low, 3);
  EXPECT_EQ(high, 8);
  f->selection().setCompositionStart(2);
  f->selection().setCompositionEnd(5);
  // Passes the stored start and end out through the two pointers, here 2 and 5.
  f->getCompositionRange(&low, &high);
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 5);
}

// A null name is refused like an unknown one. The host hands out the same map at each call, so
// commands found in it stay comparable by address.
TEST_F(CommandsTest, TheCommandMapIsMadeOnceAndComparesNamesExactly) {
  RichEdit* f = field(u"abc");
  EXPECT_FALSE(f->doCommand(nullptr));
  CommandMap& map = host.commandMap();
  EXPECT_EQ(&map, &host.commandMap());
  // The count is fixed here, so adding or removing a command means changing this number too.
  EXPECT_EQ(map.count(), 45);
  EXPECT_EQ(CommandMap().chainCount(), CommandMap::kBuckets);
  ASSERT_NE(map.find("MoveLeft"), nullptr);
  EXPECT_STREQ(map.find("MoveLeft")->name, "MoveLeft");
  EXPECT_EQ(map.find("MOVELEFT"), nullptr);
  // A prefix of a known name finds nothing, so names are compared to their end, and by case as the
  // line above shows.
  EXPECT_EQ(map.find("MoveLef"), nullptr);
}

}  // namespace
}  // namespace text::test
