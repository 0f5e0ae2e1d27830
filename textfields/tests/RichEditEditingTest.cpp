// Changing a field's text: typed input under maxChars and the restriction
// (a surrogate pair kept or dropped whole), pasting into single- and
// multi-line fields, untyped text past the limit, overwrite mode, the
// cancelled text input event, deletion across lines, copy and cut, the
// embedded font's case fallback and the input method's composition, on the
// recording device (7 units a character).
#include <gtest/gtest.h>

#include <cstdio>

#include "base/tests/ExternalTool.h"
#include "textfields/RestrictSet.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class EditingTest : public FieldTest {
 protected:
  RichEdit* field(const std::u16string& text, uint32_t extraFlags = 0, int32_t version = 10) {
    movie.version = uint8_t(version);
    RichEdit* f = measuring(&movie);
    f->addFlags(extraFlags);
    f->geometry().setDefinedBounds(player::SRECT{0, 2000, 0, 1000});
    f->insertString(text, false);
    return f;
  }
  static std::u16string text(RichEdit* f) { return f->getText16(0, f->textLength(), nullptr); }

  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

TEST_F(EditingTest, TypedAndPastedTextKeepsTheLimits) {
  enum Way { kType, kPaste, kReplace };
  struct Case {
    const char* name;
    std::u16string initial;
    uint32_t flags;
    int32_t maxChars;
    const char* restrict;
    Way way;
    std::u16string input;  // pasted as UTF-8
    std::u16string expected;
  } cases[] = {
      {"paste past maxChars", u"abcd", kEditMultiline, 5, nullptr, kPaste, u"xyz", u"abcdx"},
      {"text ignores maxChars", u"", 0, 2, nullptr, kReplace, u"abcdef", u"abcdef"},
      {"CR LF into a single line", u"", 0, 0, nullptr, kPaste, u"a\r\nb", u"ab"},
      {"CR LF into many lines", u"", kEditMultiline, 0, nullptr, kPaste, u"a\r\nb", u"a\nb"},
      {"restricted to capitals", u"", 0, 0, "A-Z", kType, u"a", u"A"},
      {"restriction refuses", u"", 0, 0, "A-Z", kType, u"1", u""},
      {"restriction keeps breaks", u"", kEditMultiline, 0, "a-z", kType, u"x\n1y", u"x\ny"},
      {"everything but lower case", u"", 0, 0, "^a-z", kType, u"b!", u"B!"},
      {"restricted paste", u"", 0, 0, "0-9", kPaste, u"a1b2", u"12"},
      {"emoji at the limit", u"abcd", 0, 5, nullptr, kType, kEmoji, u"abcd"},
      {"emoji that fits", u"abcd", 0, 6, nullptr, kType, kEmoji, u"abcd" + kEmoji},
      {"emoji cut whole", u"ab", 0, 4, nullptr, kType, u"x" + kEmoji + u"y", u"abx"},
      {"emoji refused whole", u"", 0, 0, "a-z", kType, u"a" + kEmoji, u"a"},
      {"lone surrogate", u"", 0, 0, nullptr, kType, u"a\xD800", u"a\xD800"},
      {"text longer than the limit", u"abcdef", 0, 3, nullptr, kType, u"x", u"abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* f = field(c.initial, c.flags);
    f->restriction().setMaxChars(c.maxChars);
    if (c.restrict) f->setRestrict(c.restrict);
    f->selection().collapse(f->textLength());
    host.clipboard = utf8FromUtf16(c.input);
    switch (c.way) {
      case kType:
        EXPECT_TRUE(f->typeText(c.input));
        break;
      case kPaste:
        f->paste();
        break;
      case kReplace:
        f->replaceAllFromBytes(utf8FromUtf16(c.input));
        break;
    }
    EXPECT_EQ(text(f), c.expected);
    EXPECT_EQ(f->selection().end(), f->textLength());
  }
}

TEST_F(EditingTest, RestrictionPatterns) {
  struct Case {
    std::u16string pattern;
    std::u16string allowed, refused;
  } cases[] = {
      {u"A-Z0-9", u"AZ09", u"az-"},
      {u"^", u"a\x1234", u""},
      {u"z-a", u"z", u"am-"},
      {u"\\-", u"-", u"a\\"},
      {u"-c",
       u"\x01"
       u"abc",
       u"d"},
      {u"^a-z", u"A!\xFFFF", u"amz"},
      {u"a\\", u"a", u"\\"},                           // a trailing backslash escapes nothing
      {u"a-", u"a", u"-b"},                            // a trailing hyphen makes no range
      {u"a^b", u"a", u"b^"},                           // a later circumflex refuses what follows
      {u"^ab^c", u"cd", u"ab"},                        // and allows again
      {u"\xFF00-\xFFFF", u"\xFFFF\xFF00", u"\xFEFF"},  // a range to the last unit ends
  };
  for (const Case& c : cases) {
    RestrictSet set;
    set.compile(c.pattern, true, 0);
    for (char16_t a : c.allowed) EXPECT_TRUE(set.isAllowed(a)) << int(a);
    for (char16_t r : c.refused) EXPECT_FALSE(set.isAllowed(r)) << int(r);
  }
  // A pattern of every unit reads no further than its end.
  std::u16string every(0x10000, u'\0');
  for (size_t i = 0; i < every.size(); ++i) every[i] = char16_t(0xFFFF - i);
  RestrictSet all;
  all.compile(every, true, 0);
  EXPECT_TRUE(all.isAllowed(u'a'));
  EXPECT_EQ(all.mode, 0);
  all.fill(false);
  EXPECT_FALSE(all.isAllowed(u'a'));
  all.setAllowed(u'a', true);
  EXPECT_TRUE(all.isAllowed(u'a'));
  EXPECT_FALSE(all.isAllowed(u'b'));
  // A set without a bitmap gets a cleared one when a bit is set.
  RestrictSet fresh;
  fresh.active = true;
  fresh.setAllowed(u'a', true);
  EXPECT_TRUE(fresh.isAllowed(u'a'));
  EXPECT_FALSE(fresh.isAllowed(u'b'));
  RestrictSet empty;
  empty.compile(u"", true, 0);
  EXPECT_FALSE(empty.isAllowed(u'a'));
  empty.compile(u"", false, 0);
  EXPECT_TRUE(empty.isAllowed(u'a'));
  // A null restriction: cleared before version 9, an empty pattern from 9.
  for (int32_t version : {8, 9}) {
    RichEdit* f = field(u"", 0, version);
    f->setRestrict("a");
    f->setRestrict(nullptr);
    EXPECT_EQ(bool(f->restriction().isSet()), version >= 9);
    f->typeChar(u'a');
    EXPECT_EQ(text(f), version >= 9 ? u"" : u"a");
  }
}

// Plain patterns (no escapes, no hyphen at either end) mean what python's
// character classes of the same text mean, over every BMP unit.
TEST(RestrictSetTest, PlainPatternsMatchPythonClasses) {
  const std::u16string patterns[] = {u"A-Z0-9",        u"^a-z",  u"a-zA-Z_",       u"0-9.,",
                                     u"\x0400-\x04FF", u"^0-9 ", u"\xD800-\xDFFF", u"x"};
  std::string command = "python3 " PLUMO_TEST_SCRIPTS "/restrict_classes.py";
  for (const std::u16string& pattern : patterns) {
    command += ' ';
    for (char16_t unit : pattern) {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "%04x", unsigned(unit));
      command += hex;
    }
  }
  const std::vector<std::string> expected = base::test::runToolLines(command);
  ASSERT_EQ(expected.size(), std::size(patterns));
  for (size_t i = 0; i < expected.size(); ++i) {
    RestrictSet set;
    set.compile(patterns[i], true, 0);
    std::string runs;
    for (uint32_t code = 0; code < 0x10000; ++code) {
      if (!set.isAllowed(char16_t(code)) || (code > 0 && set.isAllowed(char16_t(code - 1)))) continue;
      uint32_t last = code;
      while (last < 0xFFFF && set.isAllowed(char16_t(last + 1))) ++last;
      char run[24];
      std::snprintf(run, sizeof(run), "%s%x-%x", runs.empty() ? "" : ",", code, last);
      runs += run;
    }
    EXPECT_EQ(runs.empty() ? "none" : runs, expected[i]) << i;
  }
}

TEST_F(EditingTest, OverwriteModeReplacesUpToTheLineBreak) {
  host.overwrite = true;
  RichEdit* f = field(u"abcd\nxy", kEditMultiline);
  f->selection().collapse(2);
  f->typeText(u"XYZ");
  EXPECT_EQ(text(f), u"abXYZ\nxy");
  EXPECT_EQ(f->lineCount(), 2);
  // The limit counts what the overwrite replaces.
  RichEdit* g = field(u"abcd");
  g->restriction().setMaxChars(4);
  g->selection().collapse(2);
  g->typeText(u"XYZW");
  EXPECT_EQ(text(g), u"abXY");
}

TEST_F(EditingTest, ACancelledTextInputEventChangesNothing) {
  host.scriptObject = true;
  host.cancelInput = true;
  player::SObject* object = new (gc) player::SObject();
  RichEdit* f = RichEdit::create(object, &host);
  f->insertString(u"abcd", false);
  f->selection().setStart(1);
  f->selection().setEnd(3);
  EXPECT_FALSE(f->typeChar(u'x'));
  host.clipboard = "pasted";
  f->paste();
  EXPECT_EQ(text(f), u"abcd");
  EXPECT_EQ(f->selection().start(), 1);
  EXPECT_EQ(f->selection().end(), 3);
  EXPECT_EQ(host.inputs, (std::vector<std::string>{"x", "pasted"}));
  // Let through, the typed character replaces the selection.
  host.cancelInput = false;
  EXPECT_TRUE(f->typeChar(u'\u00E9'));
  EXPECT_EQ(host.inputs.back(), "\xC3\xA9");
  EXPECT_EQ(text(f), u"a\u00E9d");
  EXPECT_EQ(f->selection().end(), 2);
  // A read-only field takes nothing and answers true.
  f->addFlags(kEditReadOnly);
  EXPECT_TRUE(f->typeChar(u'z'));
  EXPECT_EQ(text(f), u"a\u00E9d");
}

TEST_F(EditingTest, DeletionJoinsLinesAndKeepsPairs) {
  RichEdit* f = field(u"one\ntwo\nthree", kEditMultiline);
  ASSERT_EQ(f->lineCount(), 3);
  f->deleteRange(2, 9);
  EXPECT_EQ(text(f), u"onhree");
  EXPECT_EQ(f->lineCount(), 1);
  EXPECT_EQ(f->textLength(), 6);
  RichEdit* g = field(u"a" + kEmoji + u"b");
  g->deleteRange(2, 3);  // the pair's second half: both go
  EXPECT_EQ(text(g), u"ab");
  g->deleteRange(0, 99);
  EXPECT_EQ(text(g), u"");
  EXPECT_EQ(g->lineCount(), 1);
  EXPECT_EQ(g->textLength(), 0);
}

TEST_F(EditingTest, CopyCutAndPasteGoThroughTheClipboard) {
  RichEdit* f = field(u"ab\ncd", kEditMultiline);
  f->selection().setStart(1);
  f->selection().setEnd(4);
  f->copy();
  EXPECT_EQ(host.clipboard, "b\rc");
  f->cut();
  EXPECT_EQ(text(f), u"ad");
  EXPECT_EQ(f->selection().end(), 1);
  host.clipboard = "XY";
  f->paste();
  EXPECT_EQ(text(f), u"aXYd");
  // An empty selection copies nothing.
  host.clipboard = "kept";
  f->copy();
  EXPECT_EQ(host.clipboard, "kept");
}

TEST_F(EditingTest, CompositionReplacesItsRangeUntilCommitted) {
  player::SObject* object = new (gc) player::SObject();
  host.scriptObject = true;
  RichEdit* f = RichEdit::create(object, &host);
  f->insertString(u"[]", false);
  f->selection().collapse(1);
  f->selection().setComposition(1);
  f->compositionUpdate(u"ka", 2, 2);
  EXPECT_EQ(text(f), u"[ka]");
  EXPECT_EQ(f->selection().compositionStart(), 1);
  EXPECT_EQ(f->selection().compositionEnd(), 3);
  f->compositionUpdate(u"\u304B", 0, 1);
  EXPECT_EQ(text(f), u"[\u304B]");
  EXPECT_EQ(f->selection().start(), 1);
  EXPECT_EQ(f->selection().end(), 2);
  f->endComposition(u"\u304B");
  EXPECT_EQ(text(f), u"[\u304B]");
  EXPECT_EQ(f->selection().compositionStart(), f->selection().compositionEnd());
  EXPECT_EQ(host.textChanges, 1);
  EXPECT_EQ(f->selection().end(), 2);
  // Carets and ranges from the input method outside the text are held in it.
  f->selection().setCompositionStart(-7);
  f->selection().setCompositionEnd(99);
  f->compositionUpdate(u"xy", -5, 99);
  EXPECT_EQ(text(f), u"xy");
  EXPECT_EQ(f->selection().start(), 0);
  EXPECT_EQ(f->selection().end(), 2);
}

// A font "Probe" of ' ', 'A' and 'É'.
moviewriter::FontDef caseFont() { return squareFont({u' ', u'A', u'\u00C9'}); }

TEST_F(EditingTest, EmbeddedFontsTakeTheOtherCaseOrDrop) {
  for (uint8_t version : {uint8_t(5), uint8_t(8)}) {
    SCOPED_TRACE(int(version));
    FontMovie fonts(version, {moviewriter::defineFont2(1, caseFont(), 2)});
    ZVECharFormat format;
    format.setAll("Probe", -240, 0, player::SRGB::fromWord(0xFF000000u), version);
    RichEdit* f = RichEdit::createMeasuring(gc, &host, &fonts.movie, format);
    ASSERT_TRUE(f->embedFonts());
    f->typeText(u"a\u00E9z");
    EXPECT_EQ(text(f), u"A\u00C9");
    // Untyped text keeps what the font lacks from version 6 on.
    f->insertString(u"z", false);
    EXPECT_EQ(text(f), version >= 6 ? u"A\u00C9z" : u"A\u00C9");
  }
}

}  // namespace
}  // namespace text::test
