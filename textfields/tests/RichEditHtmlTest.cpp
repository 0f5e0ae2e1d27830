// The HTML subset of text fields: the writer's cases (nesting of FONT
// elements, escapes, TEXTFORMAT, version 5's bytes), the reader's cases by
// version and field kind (line breaks, mismatched closing tags, sizes,
// colours, link cuts, white space, entities, images, malformed input),
// the same-text rule of setText, a seeded random round trip (write, read,
// write) over runs of every kind whose output xmllint accepts, and style
// sheets through the classic sheet object.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/tests/ExternalTool.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "textfields/HtmlFormatState.h"
#include "textfields/ImageTag.h"
#include "textfields/StyleSheet.h"
#include "textfields/TextFormatRecord.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

// Each test makes a measuring field of one player version, fills it by inserting text or by
// assigning markup, and compares the characters, the formats they index and the markup read back
// with fixed expectations. The fixture keeps the movies behind the fields, while the raster
// player's version is shared through the host, so a test finishes with one version before it makes
// a field of the next. The style sheet tests build script objects on the same heap first and
// attach the sheet before assigning text. A null string reads as empty here, so the string
// comparisons need no null case.
std::string str(const player::PlumoString& s) { return s.c_str() ? s.c_str() : ""; }

// Heights and margins are in twips, 20 to a point, and a character height is negative: -240 is the
// 12 points that SIZE="12" states. The helpers look formats up through a character's indexes, so
// the expectations follow what the field stored for that character.
class HtmlTest : public FieldTest {
 protected:
  // A measuring HTML field of the version in 12-point black Arial.
  RichEdit* field(int32_t version, uint32_t extraFlags = kEditMultiline) {
    // The movie and the raster player each answer for the version, so both get the same number.
    // The raster player belongs to the host and keeps the version of the field made last.
    auto movie = std::make_unique<player::ScriptPlayer>(fakes.seams());
    movie->version = uint8_t(version);
    host.raster.version = version;
    ZVECharFormat format;
    format.setFontName("Arial", version);
    format.height = -240;
    RichEdit* f = RichEdit::createMeasuring(gc, &host, movie.get(), format);
    movies.push_back(std::move(movie));
    // HTML is on for each field made here, and the extra flags decide the rest: passing 0 gives a
    // single-line field, the default a multiline one. A plain field is made by clearing kEditHtml
    // afterwards.
    f->setFlags(kEditHtml | extraFlags);
    // The rectangle lists xmin, xmax, ymin, ymax. At 20000 twips, or 1000 points, a side, it
    // leaves the short texts ample room; the wrapping tests replace it with a narrow one.
    f->geometry().setDefinedBounds(player::SRECT{0, 20000, 0, 20000});
    return f;
  }
  // Appends text in the field's current format after changing it.
  template <class Change>
  static void append(RichEdit* f, std::u16string_view text, Change change) {
    // The change edits the field's own default formats, so it lasts beyond this call. A later
    // append that wants 12 points after a 20-point run has to set -240 again, as the WriterCases
    // fill for the outer FONT does.
    change(*f->defaultCharFormat(), f->defaultParaFormat());
    // The insertion goes in at the selection, so the caret is moved behind the last character
    // first. Without this the text would land wherever an earlier step left the selection.
    f->selection().collapse(f->textLength());
    f->insertString(text, false);
  }
  static void append(RichEdit* f, std::u16string_view text) {
    append(f, text, [](ECharFormat&, EParaFormat&) {});
  }
  static std::u16string text(RichEdit* f) { return f->getText16(0, f->textLength(), nullptr); }
  static const ECharFormat& formatAt(RichEdit* f, int32_t pos) {
    // The character carries an index, which the field resolves to a format. The result is a
    // reference into the field's data, so read it before changing the field again.
    EChar c{};
    f->charAt(pos, &c);
    return *f->charFormatAt(c.charFormat);
  }
  static const EParaFormat& paraAt(RichEdit* f, int32_t pos) {
    EChar c{};
    f->charAt(pos, &c);
    return *f->paraFormatAt(c.paraFormat);
  }
  static std::string html(RichEdit* f) { return str(f->getHtmlText()); }

  player::test::FakeSeams fakes;
  // The fields are given raw movie pointers, so the movies are kept until the test object goes.
  // They are declared after the seams they were built with and are therefore destroyed before
  // them.
  std::vector<std::unique_ptr<player::ScriptPlayer>> movies;
};

// The FONT tag expected for a run in the format that field() sets. Attribute order is part of the
// comparison, and version 5 is expected to write the same letter spacing and kerning attributes.
const std::string kArial12 = R"(<FONT FACE="Arial" SIZE="12" COLOR="#000000" LETTERSPACING="0" KERNING="0">)";

TEST_F(HtmlTest, WriterCases) {
  using Fill = void (*)(RichEdit*);
  // The fills are lambdas without captures, which is what lets them convert to the plain function
  // pointer type. Each gets a fresh field, so no default format carries over from the case before.
  const struct Case {
    const char* name;
    int32_t version;
    Fill fill;
    std::string expected;
  } cases[] = {
      {"empty field", 10, [](RichEdit*) {}, ""},
      {"one plain paragraph", 10, [](RichEdit* f) { append(f, u"ab"); },
       R"(<P ALIGN="LEFT">)" + kArial12 + "ab</FONT></P>"},
      {"a text ending with a line break", 10, [](RichEdit* f) { append(f, u"ab\n"); },
       R"(<P ALIGN="LEFT">)" + kArial12 + "ab</FONT></P>"},
      {"a bold-only change", 10,
       [](RichEdit* f) {
         append(f, u"a");
         // Bold is no FONT attribute, so the open FONT stays and a B is nested in it.
         append(f, u"b", [](ECharFormat& c, EParaFormat&) { c.flags |= kFormatBold; });
       },
       R"(<P ALIGN="LEFT">)" + kArial12 + "a<B>b</B></FONT></P>"},
      {"back to the outer FONT", 10,
       [](RichEdit* f) {
         append(f, u"a");
         // The inner FONT names just what differs from the outer one, here the size: -400 twips
         // give SIZE="20". When the third run is back at -240, the inner FONT is closed and the
         // outer one serves again, with no third FONT opened.
         append(f, u"b", [](ECharFormat& c, EParaFormat&) { c.height = -400; });
         append(f, u"c", [](ECharFormat& c, EParaFormat&) { c.height = -240; });
       },
       R"(<P ALIGN="LEFT">)" + kArial12 + R"(a<FONT SIZE="20">b</FONT>c</FONT></P>)"},
      {"escapes and a non-breaking space", 10, [](RichEdit* f) { append(f, u"a<b x&y \"'>\u00A0"); },
       R"(<P ALIGN="LEFT">)" + kArial12 + "a&lt;b x&amp;y &quot;&apos;&gt;\xC2\xA0</FONT></P>"},
      {"a link, italic and underlined", 10,
       [](RichEdit* f) {
         // The expected nesting is A, then I, then U around the text, inside the FONT. The
         // ampersand of the address is escaped in the attribute just as it would be in text.
         append(f, u"k", [](ECharFormat& c, EParaFormat&) {
           c.setURL("http://a/?x=1&y=2", true);
           c.setTarget("_blank");
           c.flags |= kFormatItalic | kFormatUnderline;
         });
       },
       R"(<P ALIGN="LEFT">)" + kArial12 +
           R"(<A HREF="http://a/?x=1&amp;y=2" TARGET="_blank"><I><U>k</U></I></A></FONT></P>)"},
      {"margin and tab stops", 10,
       [](RichEdit* f) {
         append(f, u"t", [](ECharFormat&, EParaFormat& p) {
           // The margin is converted, 100 twips giving LEFTMARGIN="5", but tab stops are written
           // with the numbers they were set from, 40 and 80.
           p.leftMargin = 100;
           p.setTabStopsFromText("40,80");
         });
       },
       R"(<TEXTFORMAT LEFTMARGIN="5" TABSTOPS="40,80"><P ALIGN="LEFT">)" + kArial12 +
           "t</FONT></P></TEXTFORMAT>"},
      {"a bullet after a centred paragraph", 10,
       [](RichEdit* f) {
         append(f, u"c\n", [](ECharFormat&, EParaFormat& p) { p.align = kAlignCenter; });
         append(f, u"d", [](ECharFormat&, EParaFormat& p) {
           // The centred alignment is still in the default paragraph format from the append
           // before, so it has to be put back to left. The bulleted paragraph is then written as
           // LI in place of P.
           p.align = kAlignLeft;
           p.bullet = true;
         });
       },
       R"(<P ALIGN="CENTER">)" + kArial12 + "c</FONT></P><LI>" + kArial12 + "d</FONT></LI>"},
      {"version 5: no TEXTFORMAT or LI, two raw bytes", 5,
       [](RichEdit* f) {
         // Version 5 writes U+4E2D as its two raw bytes 4E 2D and U+00E9 as the one byte E9. The
         // margin and the bullet are set to show that they leave no trace in the markup.
         append(f, u"\u4E2D\u00E9", [](ECharFormat&, EParaFormat& p) {
           p.leftMargin = 100;
           p.bullet = true;
         });
       },
       R"(<P ALIGN="LEFT">)" + kArial12 + "\x4E\x2D\xE9</FONT></P>"},
      {"version 10: a pair as one sequence", 10, [](RichEdit* f) { append(f, u"\U0001F600"); },
       R"(<P ALIGN="LEFT">)" + kArial12 + "\xF0\x9F\x98\x80</FONT></P>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* f = field(c.version);
    c.fill(f);
    EXPECT_EQ(html(f), c.expected);
  }
}

TEST_F(HtmlTest, WriterKeepsTheFontStackBoundedAndBalanced) {
  // 300 runs of as many colours nest FONTs past the stack's 256: each FONT
  // opened is closed again, so the paragraph reads back run for run.
  RichEdit* f = field(10);
  // The word holds alpha in its top byte and the colour in the low 24 bits, so 1 to 300 give 300
  // distinct opaque colours.
  const auto colour = [](uint32_t n) { return player::SRGB::fromWord(0xFF000000u | n); };
  for (uint32_t i = 1; i <= 300; ++i) {
    append(f, u"x", [&](ECharFormat& c, EParaFormat&) { c.color = colour(i); });
  }
  // The paragraph's break in its first run's format, as the reader gives it.
  append(f, u"\n", [&](ECharFormat& c, EParaFormat&) { c.color = colour(1); });
  const std::string first = html(f);
  size_t opened = 0, closed = 0;
  // The search text has no closing bracket because attributes follow the name. It does not match a
  // closing tag, whose slash comes before the name, so the two counts stay separate.
  for (size_t at = first.find("<FONT"); at != std::string::npos; at = first.find("<FONT", at + 1)) ++opened;
  for (size_t at = first.find("</FONT>"); at != std::string::npos; at = first.find("</FONT>", at + 1))
    ++closed;
  EXPECT_EQ(opened, closed);
  RichEdit* back = field(10);
  back->setText(first, true);
  // Balanced tags alone would not show a run that lost its colour. Writing the parsed field again
  // and getting the same markup does, since each of the 300 runs states its colour there.
  EXPECT_EQ(html(back), first);
}

// The flags are the extra ones handed to field(), so 0 stands for a single-line field.
struct ReadCase {
  const char* name;
  int32_t version;
  uint32_t flags;
  std::string input;
  std::u16string expected;
};

TEST_F(HtmlTest, ReaderTextByVersionAndFieldKind) {
  // Several cases differ in version alone. A closing P gives a line break in multiline fields; a
  // single-line field drops it in version 8 but keeps it in version 6. The line break between two
  // paragraphs vanishes in versions 6 and 7 and becomes an empty line in version 8.
  const ReadCase cases[] = {
      {"paragraphs, many lines, v8", 8, kEditMultiline, "<p>a</p><p>b</p>", u"a\nb\n"},
      {"paragraphs, one line, v8", 8, 0, "<p>a</p><p>b</p>", u"ab"},
      {"paragraphs, one line, v6", 6, 0, "<p>a</p><p>b</p>", u"a\nb\n"},
      {"white between paragraphs, v7", 7, kEditMultiline, "<p>a</p>\n <p>b</p>", u"a\nb\n"},
      {"white between paragraphs, v6", 6, kEditMultiline, "<p>a</p>\n <p>b</p>", u"a\nb\n"},
      {"white between paragraphs, v8", 8, kEditMultiline, "<p>a</p>\n<p>b</p>", u"a\n\nb\n"},
      {"br, sbr (a CR, which the text leaves out) and tab", 10, kEditMultiline, "a<br>b<sbr>c<tab>d",
       u"a\nbc\td"},
      {"sbr in a single line", 10, 0, "a<sbr>b<br>c", u"abc"},
      {"character references", 10, 0, "&#x41;&#66;", u"AB"},
      {"unknown entity", 10, 0, "&foo;", u"&foo;"},
      {"ampersand alone", 10, 0, "a & b", u"a & b"},
      {"named entities in any case", 10, 0, "&LT;&amp;&Gt;&quot;&apos;", u"<&>\"'"},
      {"nbsp in UTF-8 text", 10, 0, "\xC3\xA9&nbsp;x", u"\u00E9\u00A0x"},
      {"nbsp after a lone lead byte", 10, 0, "\xE2&nbsp;", u"\u00E2\u00A0"},
      {"nbsp in an attribute", 10, 0, "<font face=\"a&nbsp;b\">x</font>", u"x"},
      {"nbsp in code-page text", 5, 0, "&nbsp;\xE9", u"\u00A0\u00E9"},
      {"unquoted attribute ends the parse", 10, 0, "ab<font size=3>cd", u"ab"},
      {"unterminated tag", 10, 0, "ab<font size=\"3\"", u"ab"},
      {"unknown tags are ignored", 10, 0, "a<zz>b</zz><!DOCTYPE x><![CDATA[q]]><?xml version=\"1.0\"?>c",
       u"abc"},
      {"comments are skipped", 10, 0, "a<!-- <b>x</b> -->b", u"ab"},
      {"a lone surrogate reference", 10, 0, "a&#xD800;b", u"a\uFFFDb"},
      {"img without src", 10, 0, "a<img width=\"3\">b", u"ab"},
      {"img in version 6", 6, 0, "a<img src=\"x.png\">b", u"ab"},
      {"img in version 7", 7, 0, "a<img src=\"x.png\">b", u"a b"},
      {"list items", 10, kEditMultiline, "a<li>b</li><li>c</li>", u"a\nb\nc\n"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* f = field(c.version, c.flags);
    // True marks the text as HTML. It is parsed because the field has kEditHtml; a field without
    // that flag takes the tags as characters, as the plain field in
    // SameTextChangesOnlyTheLinkOrTheSavedFormat shows.
    f->setText(c.input, true);
    EXPECT_EQ(text(f), c.expected);
  }
}

TEST_F(HtmlTest, ReaderFormats) {
  RichEdit* f = field(10);
  f->setText("<b>x<i>y</b>z</i>w", true);
  ASSERT_EQ(text(f), u"xyzw");
  EXPECT_EQ(formatAt(f, 0).flags & (kFormatBold | kFormatItalic), kFormatBold);
  EXPECT_EQ(formatAt(f, 2).flags & (kFormatBold | kFormatItalic), kFormatBold | kFormatItalic);
  EXPECT_EQ(formatAt(f, 3).flags & (kFormatBold | kFormatItalic), kFormatBold);

  // Signed sizes are relative to the field's 12 points: "+2" gives 14 points, or -280, and "-2"
  // gives 10, or -200. Results are held between 1 and 127 points, so "0" ends at -20 and "200" at
  // -2540. A value with no number keeps 12 points.
  const struct {
    const char* size;
    int32_t height;
  } sizes[] = {{"+2", -280}, {"-2", -200},  {"200", -2540},
               {"0", -20},   {" 14", -280}, {"99999999999999999999", -2540},
               {"x", -240}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.size);
    RichEdit* g = field(10);
    g->setText(std::string("<font size=\"") + s.size + "\">a</font>", true);
    EXPECT_EQ(formatAt(g, 0).height, s.height);
  }

  // Colour names are not read, so "red" gives black, the field's own colour. Of a long hex value
  // the last six digits count: the 19 digits ending in ef0123 give EF0123, and "#0000ff80" gives
  // 00FF80. Alpha comes out as FF in each case.
  const struct {
    const char* color;
    uint32_t word;
  } colors[] = {{"red", 0xFF000000u},
                {"#ff0000", 0xFFFF0000u},
                {"#", 0xFF000000u},
                {"#123456789abcdef0123", 0xFFEF0123u},
                {"#0000ff80", 0xFF00FF80u}};
  for (const auto& c : colors) {
    SCOPED_TRACE(c.color);
    RichEdit* g = field(10);
    g->setText(std::string("<font color=\"") + c.color + "\">a</font>", true);
    EXPECT_EQ(formatAt(g, 0).color.word(), c.word);
  }

  RichEdit* spaced = field(8);
  spaced->setText(
      R"(<font letterspacing="1.25" kerning="true" face="Serif">a</font><font kerning="0">b</font>)", true);
  // 1.25 points times 20 is 25 twips, so fractions of a point survive in letter spacing.
  EXPECT_EQ(formatAt(spaced, 0).letterSpacing, 25);
  EXPECT_TRUE(formatAt(spaced, 0).flags & kFormatKerning);
  EXPECT_STREQ(formatAt(spaced, 0).fontNameUtf8.c_str(), "Serif");
  EXPECT_FALSE(formatAt(spaced, 1).flags & kFormatKerning);
  RichEdit* old = field(7);
  old->setText(R"(<font letterspacing="3" kerning="1">a</font>)", true);
  // Version 7 ignores both attributes; had it read the 3, the spacing would be 60.
  EXPECT_EQ(formatAt(old, 0).letterSpacing, 0);
  EXPECT_FALSE(formatAt(old, 0).flags & kFormatKerning);

  const std::string longUrl(200, 'u'), longTarget(40, 't');
  for (int32_t version : {7, 8}) {
    SCOPED_TRACE(version);
    RichEdit* g = field(version);
    g->setText("<a href=\"" + longUrl + "\" target=\"" + longTarget + "\">a</a>b", true);
    // Version 7 cuts the address at 128 characters and version 8 keeps all 200, while the target
    // is cut at 31 in both. The character after the closing tag must be free of the link.
    EXPECT_EQ(formatAt(g, 0).url.length(), version == 7 ? 128 : 200);
    EXPECT_EQ(std::string(formatAt(g, 0).target), longTarget.substr(0, 31));
    EXPECT_EQ(formatAt(g, 1).url.length(), 0);
  }

  RichEdit* layout = field(10);
  layout->setText(
      R"(<textformat leftmargin="5" rightmargin="-2" indent="3" blockindent="4" leading="-1" tabstops="40,80">)"
      R"(<p align="Center">a</p></textformat><p align="bogus">b</p>)",
      true);
  // The attributes are in points, so 5 becomes 100 and -2 becomes -40, except the tab stops, which
  // stay 40 and 80. The alignment value is accepted with a capital letter.
  const EParaFormat& p = paraAt(layout, 0);
  EXPECT_EQ(p.leftMargin, 100);
  EXPECT_EQ(p.rightMargin, -40);
  EXPECT_EQ(p.indent, 60);
  EXPECT_EQ(p.blockIndent, 80);
  EXPECT_EQ(p.leading, -20);
  EXPECT_EQ(p.tabStops, (std::vector<int32_t>{40, 80}));
  EXPECT_EQ(p.align, kAlignCenter);
  // The text is "a", a break, "b" and a break, so position 2 is the b. It lies behind the closing
  // TEXTFORMAT and has no margin, and its unknown alignment value leaves it left-aligned.
  EXPECT_EQ(paraAt(layout, 2).leftMargin, 0);
  EXPECT_EQ(paraAt(layout, 2).align, kAlignLeft);
}

TEST_F(HtmlTest, CondenseWhiteDropsLeadingWhiteSpace) {
  const struct {
    int32_t version;
    bool condense;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {8, true, "<p>  a</p>", u"a\n"},
      {8, true, "x <b> y</b>", u"x y"},
      {8, false, "x <b> y</b>", u"x  y"},
      {7, true, "<p>  a</p>", u"  a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    RichEdit* f = field(c.version);
    // Set before the assignment, because white space is dropped while the markup is read. In "x
    // <b> y</b>" the space before the tag survives and the one after it goes, so condensing works
    // across tags. Version 7 keeps the spaces even when asked to condense.
    f->setCondenseWhite(c.condense);
    f->setText(c.input, true);
    EXPECT_EQ(text(f), c.expected);
  }
}

TEST_F(HtmlTest, ImageTagsRecordTheirAttributes) {
  RichEdit* f = field(10);
  f->setText(R"(<img src="pic.JPEG" width="20" alt="A&amp;B" align="Right" checkPolicyFile="TRUE">x)"
             R"(<a href="u" target="t"><img src="b.gif" height="5" hspace="2" id="n" align="right"></a>)",
             true);
  // Each image takes one character, a space, in the text: the first is at 0, the x at 1 and the
  // second at 2. The tags form a list in that order.
  EXPECT_EQ(text(f), u" x ");
  ASSERT_NE(f->images().first(), nullptr);
  const ImageTag& first = *f->images().first();
  EXPECT_EQ(first.textPosition, 0);
  EXPECT_EQ(str(first.source), "pic.JPEG");
  EXPECT_FALSE(first.isMedia);
  EXPECT_TRUE(first.atFieldStart);
  EXPECT_EQ(first.width, 20);
  EXPECT_EQ(first.height, 0);
  EXPECT_EQ(str(first.altText), "A&B");
  // The value "Right" with a capital is not taken as right and falls back to left, whereas the
  // second tag's "right" is honoured. The policy attribute, by contrast, accepts "TRUE" in
  // capitals.
  EXPECT_EQ(first.align, kImageAlignLeft);
  // 8 is the spacing used when the tag gives none. The second image shows the two sides are
  // independent: its hspace is the 2 it states, its vspace the default 8.
  EXPECT_EQ(first.hspace, 8);
  EXPECT_TRUE(first.checkPolicyFile);
  EXPECT_EQ(str(first.linkUrl), "");
  // The image's character keeps the tag rewritten, not as typed: names in upper case, the
  // alignment that was settled on, and no HEIGHT because none was given. The writer tests rely on
  // this form when they plant images by hand.
  EXPECT_EQ(str(formatAt(f, 0).extraText),
            R"(<IMG SRC="pic.JPEG" WIDTH="20" ALT="A&amp;B" ALIGN="left" CHECKPOLICYFILE="true">)");
  // An image's character gets a height of 2 points, and the text after it is back at the field's
  // 12.
  EXPECT_EQ(formatAt(f, 0).height, -40);
  EXPECT_EQ(formatAt(f, 1).height, -240);
  ASSERT_NE(first.next, nullptr);
  const ImageTag& second = *first.next;
  EXPECT_EQ(second.textPosition, 2);
  EXPECT_TRUE(second.isMedia);
  EXPECT_FALSE(second.atFieldStart);
  EXPECT_EQ(second.align, kImageAlignRight);
  EXPECT_EQ(second.hspace, 2);
  EXPECT_EQ(second.vspace, 8);
  EXPECT_EQ(str(second.id), "n");
  EXPECT_EQ(str(second.linkUrl), "u");
  EXPECT_EQ(str(second.linkTarget), "t");
  EXPECT_EQ(second.next, nullptr);

  // The sandbox is the movie's: asked while its context is current.
  EXPECT_TRUE(host.sandboxAskedInScope);
  EXPECT_FALSE(host.inSecurityScope);
  host.applicationSandbox = true;
  RichEdit* refused = field(10);
  // Read after the field is made, so the difference counts the assignment alone. The context is
  // entered once even though the image is then refused, and a refused image leaves neither a tag
  // nor a space.
  const int32_t scopes = host.securityScopes;
  refused->setText(R"(a<img src="b.png">b)", true);
  EXPECT_EQ(host.securityScopes, scopes + 1);
  EXPECT_EQ(text(refused), u"ab");
  EXPECT_EQ(refused->images().first(), nullptr);
  host.applicationSandbox = false;
}

TEST_F(HtmlTest, SameTextChangesOnlyTheLinkOrTheSavedFormat) {
  RichEdit* f = field(8);
  const std::string input = R"(<p><img src="a.png">x</p>)";
  f->setText(input, true);
  const std::string written = html(f);
  ImageTag* image = f->images().first();
  // A mark on the default format that a skipped parse must still remove. The unchanged address of
  // the first image tag shows that nothing was parsed again, and the empty link shows that the
  // assignment was not simply ignored.
  f->defaultCharFormat()->setURL("kept", true);
  f->setText(written, true);
  EXPECT_EQ(f->images().first(), image);  // not parsed again
  EXPECT_EQ(f->defaultCharFormat()->url.length(), 0);

  RichEdit* v9 = field(9);
  v9->setText(input, true);
  // The saved format starts as a copy of the default one, so bold is the sole difference between
  // them. After the same text is assigned, bold in the default format shows the saved one was
  // taken, and the mark that asked for it is cleared.
  v9->text().savedFormat()->assign(*v9->defaultCharFormat());
  v9->text().savedFormat()->flags |= kFormatBold;
  v9->text().setFormatFromText(true);
  v9->setText(html(v9), true);
  EXPECT_TRUE(v9->defaultCharFormat()->flags & kFormatBold);
  EXPECT_EQ(v9->text().formatFromText(), 0);

  // Plain fields compare CR and LF alike.
  RichEdit* plain = field(10);
  plain->clearFlags(kEditHtml);
  plain->setText("a\rb", false);
  EXPECT_EQ(text(plain), u"a\nb");
  EXPECT_EQ(html(plain), "a\rb");
  // The caret is put in the middle to show that neither of the two assignments below moves it: the
  // first equals the text apart from the break character, the second replaces it.
  plain->selection().collapse(1);
  plain->setText("a\nb", true);
  EXPECT_EQ(text(plain), u"a\nb");
  plain->setText("abc<b>", true);
  EXPECT_EQ(text(plain), u"abc<b>");
  EXPECT_EQ(plain->selection().end(), 1);  // the selection is kept, clamped
}

TEST_F(HtmlTest, DeepNestingAndMalformedInputEndQuietly) {
  std::string deep = "x";
  // 50,000 tags of each kind alternate. Each FONT asks for one point more than the one around it,
  // so the size would pass 50,000 points and is held at 127, the -2540 expected below.
  for (int i = 0; i < 100000; ++i) deep += i % 2 ? "<b>" : "<font size=\"+1\">";
  deep += "y";
  for (int i = 0; i < 100000; ++i) deep += i % 2 ? "</b>" : "</font>";
  deep += "z";
  RichEdit* f = field(10);
  f->setText(deep, true);
  EXPECT_EQ(text(f), u"xyz");
  EXPECT_EQ(formatAt(f, 1).height, -2540);
  EXPECT_EQ(formatAt(f, 2).height, -240);
  EXPECT_FALSE(formatAt(f, 2).flags & kFormatBold);

  const std::string inputs[] = {
      "<p align=\"left\"",
      "<font size=\"3\" face>a",
      "<font color='#12'>a<",
      "<a href=\"x<y\">b</a>",
      std::string("<textformat tabstops=\"") + std::string(5000, ',') + "9\">t",
      "\xFF\xFE\xC0<b>\x80</b>",
      "</p></li></b></zz></>",
      "<![CDATA[open",
      "<!DOCTYPE <<a>",
      "<?xml",
      "&#99999999999;&#x;&#;",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 40));
    for (int32_t version : {5, 7, 10}) {
      RichEdit* g = field(version);
      g->setText(input, true);
      // The hold on layout during a parse must be released even when the input ends the parse
      // early. A count left above zero would keep later changes from being laid out.
      EXPECT_EQ(g->layoutCache().deferRelayout(), 0);
      // None of these inputs may give more characters than it has bytes, in the code-page version
      // or the UTF-8 ones.
      EXPECT_LE(g->textLength(), int32_t(input.size()));
    }
  }
}

// The lines of a parse are those of its whole text laid out at once, and
// the layout work of a version-7 parse grows with its text, not with the
// square of it: twice the runs measure about twice the characters (the
// field relaid each inserted run's paragraph once measured four times as
// many), on one line or on many.
TEST_F(HtmlTest, AParseLaysItsTextOutOnceAsAWhole) {
  auto lineStarts = [](RichEdit* f) {
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < f->lineCount(); ++i) starts.push_back(f->lineStartPos(i));
    return starts;
  };
  const std::string texts[] = {
      "<p>quick <b>brown</b> fox <font size=\"20\">jumps</font> over</p><p>the lazy dog</p>",
      "<font "
      "face=\"Arial\">aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</font><b>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</b>",
      "one two<br>three <i>four five six seven eight</i> nine&nbsp;ten <u>eleven twelve</u><li>x y z</li>",
  };
  for (int32_t version : {7, 8, 10}) {
    for (const std::string& html : texts) {
      SCOPED_TRACE(::testing::Message() << "v" << version << " " << html.substr(0, 30));
      RichEdit* f = field(version, kEditMultiline | kEditWordWrap);
      f->geometry().setDefinedBounds(
          player::SRECT{0, 7 * 12, 0, 20000});  // twelve characters of the fake device
      f->setText(html, true);
      const std::vector<int32_t> parsed = lineStarts(f);
      // Makes sure the narrow field did wrap, since comparing a single line start would prove
      // little.
      EXPECT_GT(parsed.size(), 2u);
      // Lays the finished text out again from its start. The line starts must stay where the parse
      // put them.
      f->relayout(0, 0);
      EXPECT_EQ(lineStarts(f), parsed);
    }
  }
  // Runs of eight letters with no break: one line, or lines of ten
  // characters each composed once (a layout that composed the paragraph
  // again from each of its lines measured the square of their count).
  auto measured = [&](int32_t runs, int32_t lineUnits) {
    std::string html;
    for (int32_t i = 0; i < runs; ++i) html += "<b>abcd</b><i>efgh</i>";
    RichEdit* f = field(7, kEditMultiline | kEditWordWrap);
    f->geometry().setDefinedBounds(player::SRECT{0, 7 * lineUnits, 0, 20000});
    auto* device = static_cast<ZVEDevice*>(f->device());
    // Cleared after the field is made, so the log holds what the assignment measured and nothing
    // from the setup.
    device->log.clear();
    f->setText(html, true);
    EXPECT_EQ(f->textLength(), runs * 8);
    int64_t characters = 0;
    for (const std::string& line : device->log)
      if (line.starts_with("measure ")) characters += std::stoll(line.substr(8));
    // The device logs "measure " followed by a count, and the number starts after those eight
    // characters. Summing the counts gives the layout work in characters, which does not depend on
    // the speed of the machine.
    return characters;
  };
  for (int32_t lineUnits : {100000, 10}) {
    // 150 runs are 1200 characters and 300 are 2400. Work that grows with the text doubles and
    // work that grows with its square quadruples, so the limit of three lies between the two.
    const int64_t once = measured(150, lineUnits), twice = measured(300, lineUnits);
    EXPECT_GT(once, 0);
    EXPECT_LT(twice, once * 3) << lineUnits << ": " << once << " then " << twice;
  }
}

// Margins, indents and tab stops as wide as a word holds lay a wrapping
// field out without overflowing its sums (the sanitizers check).
TEST_F(HtmlTest, ExtremeTextFormatValuesLayOutQuietly) {
  // Turning 2147483647 points into twips multiplies by 20, which already exceeds 32 bits. The
  // conversion is therefore tried along with the sums of margins and indents.
  const std::string html =
      "<textformat leftmargin=\"2147483647\" rightmargin=\"2147483647\" indent=\"2147483647\" "
      "blockindent=\"2147483647\" leading=\"-2147483648\" tabstops=\"2147483647\">ab cd\tef</textformat>"
      "<textformat indent=\"-2147483648\" leftmargin=\"-2147483648\">gh ij</textformat>";
  for (int32_t version : {6, 7, 8, 10}) {
    SCOPED_TRACE(version);
    RichEdit* f = field(version, kEditMultiline | kEditWordWrap);
    f->geometry().setDefinedBounds(player::SRECT{0, 7 * 12, 0, 20000});
    f->setText(html, true);
    EXPECT_EQ(text(f).substr(0, 8), u"ab cd\tef");
    f->relayout(0, 0);
    EXPECT_GE(f->lineCount(), 1);
  }
}

// Random runs of every kind in paragraphs of random formats: writing,
// reading the result back and writing again gives the same text, and the
// output of UTF-8 versions is well-formed XML.
TEST_F(HtmlTest, RandomRunsRoundTrip) {
  std::mt19937 random(152);
  // Gives 0 to n - 1, so n must be positive. The fixed seed lets a failing trial be repeated with
  // the same build.
  const auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  const char* fonts[] = {"Arial", "Times New Roman", "_sans", "Verdana"};
  const char16_t letters[] = u"abcXYZ 019&<>\"'\u00A0\u00E9";
  const char16_t wide[] = u"\u4E2D\u05D0";
  std::string document = "<root>";
  for (int32_t version : {5, 7, 8, 10}) {
    for (int32_t trial = 0; trial < 6; ++trial) {
      SCOPED_TRACE(::testing::Message() << "v" << version << " trial " << trial);
      // IMG is written as the void tag it is read as, so only output
      // without images is XML.
      const bool withImages = trial % 2 == 0;
      RichEdit* f = field(version);
      const int32_t paragraphs = 1 + pick(4);
      for (int32_t p = 0; p < paragraphs; ++p) {
        EParaFormat para;
        para.align = pick(4);
        if (pick(2)) {
          // Margins, indent and leading are whole points, multiples of 20 twips, as the markup
          // states them in points. The indent runs from -10 to 9 points, which covers hanging
          // first lines.
          para.leftMargin = 20 * pick(50);
          para.indent = 20 * (pick(20) - 10);
          para.leading = 20 * pick(5);
        }
        if (pick(3) == 0) para.setTabStopsFromText(pick(2) ? "10,20,300" : "64");
        para.bullet = pick(4) == 0;
        const int32_t runs = 1 + pick(12);
        std::unique_ptr<ECharFormat> firstRun;
        for (int32_t r = 0; r < runs; ++r) {
          // Version 6 drops IMG when reading, so images start at version 7.
          const bool image = withImages && version >= 7 && pick(6) == 0;
          const bool link = pick(4) == 0 && !(image && version <= 7);
          // Appending nothing serves to set the default formats alone. The characters are built
          // afterwards and inserted by the append below, which leaves those formats as they are.
          append(f, u"", [&](ECharFormat& c, EParaFormat& pf) {
            pf = para;
            // The third argument is the flag word, and 0 clears the bold, italic and underline of
            // the run before. Sizes stay within the 1 to 127 points the reader allows, and alpha
            // is FF because the markup cannot carry another.
            c.setAll(fonts[pick(4)], -20 * (1 + pick(127)), 0, player::SRGB::fromWord(0xFF000000u | random()),
                     version);
            if (version >= 8) {
              // Earlier versions ignore letter spacing and kerning when reading, so setting them
              // there would make the second writing differ from the first.
              c.letterSpacing = pick(41) - 20;
              if (pick(2)) c.flags |= kFormatKerning;
            }
            if (link) {
              c.setURL(pick(2) ? "http://a.b/?q=1&r=2" : "event:go", true);
              c.setTarget(pick(2) ? "_self" : "");
            }
            if (image) {
              // The image's character is given the height and the rewritten tag that the reader
              // itself produces, so the parsed field can write the same markup.
              c.height = -40;
              c.extraText.replaceText(pick(2) ? R"(<IMG SRC="a.png" WIDTH="10">)"
                                              : R"(<IMG SRC="sym" ALIGN="right">)");
            } else {
              c.flags |= uint32_t(pick(2)) * kFormatBold | uint32_t(pick(2)) * kFormatItalic |
                         uint32_t(pick(2)) * kFormatUnderline;
            }
          });
          std::u16string units;
          if (image) {
            units = u" ";
          } else {
            // Versions 6 and 7 drop text of white space alone, so a run holds a letter.
            units.push_back(u'a' + char16_t(pick(26)));
            for (int32_t n = pick(6); n > 0; --n) {
              // Wide characters start at version 6. Version 5 would write U+4E2D as the bytes 4E
              // 2D, which read back as the two characters "N-". The size less one keeps the
              // terminating zero out of the choice.
              units.push_back(version >= 6 && pick(5) == 0 ? wide[pick(2)]
                                                           : letters[pick(int32_t(std::size(letters)) - 1)]);
            }
            if (version >= 6 && pick(8) == 0) units += u"\U0001F600";
          }
          append(f, units);
          // Copied here because the following runs overwrite the default format, and the
          // paragraph's break needs the first run's values.
          if (!firstRun) {
            firstRun = host.makeCharFormat();
            firstRun->assign(*f->defaultCharFormat());
          }
        }
        // The paragraph's break in the format the reader gives it: a list
        // item's in the field's own format, a P's in the outermost FONT's
        // (the first run's font, size, colour, spacing and kerning).
        append(f, u"\n", [&](ECharFormat& c, EParaFormat&) {
          // Version 5 writes no LI, so its bulleted paragraphs come back as P and take the other
          // branch. The values set here are the ones field() starts with.
          if (para.bullet && version >= 6) {
            c.setAll("Arial", -240, 0, player::SRGB::fromWord(0xFF000000u), version);
            c.letterSpacing = 0;
            return;
          }
          const char* name = version <= 5 ? firstRun->fontNameAnsi.c_str() : firstRun->fontNameUtf8.c_str();
          // Of the flags just kerning is carried over, as it is a FONT attribute. Bold, italic and
          // underline have their own elements, which are closed before the break.
          c.setAll(name, firstRun->height, firstRun->flags & kFormatKerning, firstRun->color, version);
          c.letterSpacing = firstRun->letterSpacing;
        });
      }
      const std::string first = html(f);
      RichEdit* back = field(version);
      back->setText(first, true);
      EXPECT_EQ(text(back), text(f));
      // Equal text would not show a lost format, so the markup is compared as well.
      EXPECT_EQ(html(back), first);
      // Version 5 writes code-page bytes that are not valid UTF-8, so its output stays out of the
      // document. The fragments need the root element around them because each may hold several
      // paragraphs.
      if (version >= 6 && !withImages) document += first;
    }
  }
  document += "</root>";
  const std::string path = ::testing::TempDir() + "richedit_html_round_trip.xml";
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before xmllint opens it.
  std::ofstream(path, std::ios::binary) << document;
  // The shell prints the exit status last, so the final line is "0" when the document is
  // well-formed. Error output is merged in, which makes the first line the most useful one to
  // report.
  const std::vector<std::string> lines =
      base::test::runToolLines("xmllint --noout " + path + " 2>&1; echo $?");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "0") << lines.front();
}

// A classic StyleSheet object whose "_styles" holds TextFormat objects.
class StyleSheetTest : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    // The base set-up has to run first, because the names and both script objects are made on its
    // heap.
    names = std::make_unique<classic::ClassicPlayerNames>(gc);
    sheet = new (gc) classic::ScriptObject(*names, 8);
    sheet->setKind(ClassicStyleSheetImpl::kStyleSheetKind);
    styles = new (gc) classic::ScriptObject(*names, 8);
    classic::ScriptAtom atom;
    classic::ScriptAtom::setObject(atom, styles, *names);
    sheet->setVariableNamed("_styles", atom, 0);
    classic::ScriptAtom::setUndefined(atom);
  }
  void TearDown() override {
    impl = nullptr;
    // The names were made with the heap, so they are released before the base class takes it down.
    names.reset();
    HtmlTest::TearDown();
  }
  // A TextFormat object under the selector; kind 0 makes it a plain object.
  TextFormatRecord* style(const char* selector, uint8_t kind = ClassicStyleSheetImpl::kTextFormatKind) {
    auto* object = new (gc) classic::ScriptObject(*names, 4);
    object->setKind(kind);
    TextFormatRecord* record = TextFormatRecord::create(*names);
    object->setNativeData(record);
    classic::ScriptAtom atom;
    classic::ScriptAtom::setObject(atom, object, *names);
    styles->setVariableNamed(selector, atom, 0);
    classic::ScriptAtom::setUndefined(atom);
    return record;
  }
  RichEdit* styled(int32_t version = 10) {
    RichEdit* f = field(version);
    // The sheet is wrapped once per test, and later fields share it. It is attached before any
    // text is assigned, so the first parse already sees the styles.
    if (!impl) impl = ClassicStyleSheetImpl::create(*names, sheet);
    f->setStyleSheet(impl);
    return f;
  }

  std::unique_ptr<classic::ClassicPlayerNames> names;
  classic::ScriptObject* sheet = nullptr;
  classic::ScriptObject* styles = nullptr;
  ClassicStyleSheetImpl* impl = nullptr;
};

TEST_F(StyleSheetTest, ClassTagAndUnknownTagStyles) {
  TextFormatRecord* big = style(".big");
  big->size = 30;
  big->setMask |= kTextFormatSize;
  TextFormatRecord* hidden = style("p");
  hidden->display = kDisplayNone;
  TextFormatRecord* inlineNote = style("note");
  inlineNote->display = kDisplayInline;
  inlineNote->bold = 1;
  inlineNote->setMask |= kTextFormatBold;
  TextFormatRecord* block = style("box");
  block->italic = 1;
  block->setMask |= kTextFormatItalic;
  // This rule has a complete record but the wrong kind. Were the kind not checked, the character
  // at position 5 below would be 50 points high instead of 12.
  TextFormatRecord* notFormat = style(".odd", 0);
  notFormat->size = 50;
  notFormat->setMask |= kTextFormatSize;

  // A hidden paragraph loses its text but keeps its break. An unknown tag adds a break after its
  // content when its rule does not make it inline, and adds none when it has no rule.
  const struct {
    const char* name;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {"display none on p", "<p>hidden</p>after", u"\nafter"},
      {"class Big finds .big", "<span class=\"Big\">x</span>y", u"xy"},
      {"an inline unknown tag", "a<note>b</note>c", u"abc"},
      {"a block unknown tag", "a<box>b</box>c", u"ab\nc"},
      {"an unknown tag without a rule", "a<zz>b</zz>c", u"abc"},
      {"a rule that is no TextFormat", "<span class=\"odd\">x</span>", u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* f = styled();
    f->setText(c.input, false);  // a style sheet reads even plain assignments as HTML
    EXPECT_EQ(text(f), c.expected);
    EXPECT_EQ(html(f), c.input);  // the kept source
    EXPECT_FALSE(f->isEditable());
  }
  RichEdit* f = styled();
  // The text is x, y, b, i, a break and o, at positions 0 to 5. The class rule's 30 points give
  // -600, and y shows that it ends with the span.
  f->setText(R"(<span class="Big">x</span>y<note>b</note><box>i</box><span class="odd">o</span>)", true);
  EXPECT_EQ(formatAt(f, 0).height, -600);
  EXPECT_EQ(formatAt(f, 1).height, -240);
  EXPECT_TRUE(formatAt(f, 2).flags & kFormatBold);
  EXPECT_TRUE(formatAt(f, 3).flags & kFormatItalic);
  EXPECT_TRUE(formatAt(f, 4).flags & kFormatItalic);  // the box's line break
  EXPECT_EQ(formatAt(f, 5).height, -240);
}

// The link under the pointer takes the sheet's hover style, or its active
// style while the button is down; leaving it restores its formats and
// layout even after the style changed their size.
TEST_F(StyleSheetTest, HoverRestylesTheLinkUntilThePointerLeaves) {
  TextFormatRecord* hover = style("A:hover");
  hover->size = 30;
  hover->setMask |= kTextFormatSize;
  TextFormatRecord* active = style("A:active");
  active->bold = 1;
  active->setMask |= kTextFormatBold;
  RichEdit* f = styled();
  f->setText(R"(<a href="u">link</a> tail)", true);
  ASSERT_EQ(text(f).substr(0, 9), u"link tail");
  // Measured before any hover, to be compared once the pointer has left: the 30-point style makes
  // the line higher, so equal heights show that the layout was restored too.
  const int32_t lineHeight = f->computeLineMetrics(0).height;
  // Halfway between the left edges of the second and third characters, so the point lies well
  // inside the link and not on a boundary.
  const double x = (f->charIndexToX(0, 1, nullptr, false) + f->charIndexToX(0, 2, nullptr, false)) / 2;
  const int32_t y = lineHeight / 2;
  f->updateHover(int32_t(x), y);
  EXPECT_EQ(f->pointer().hoverLink().state, 1);
  EXPECT_EQ(f->pointer().hoverLink().start, 0);
  // The end is exclusive: the link covers characters 0 to 3, and the space at 4 keeps its 12
  // points.
  EXPECT_EQ(f->pointer().hoverLink().end, 4);
  EXPECT_EQ(formatAt(f, 0).height, -600);
  EXPECT_EQ(formatAt(f, 3).height, -600);
  EXPECT_EQ(formatAt(f, 4).height, -240);
  host.buttonDown = true;
  f->updateHover(int32_t(x), y);
  EXPECT_EQ(f->pointer().hoverLink().state, 2);
  EXPECT_EQ(formatAt(f, 0).height, -240);  // the hover style is undone first
  EXPECT_TRUE(formatAt(f, 0).flags & kFormatBold);
  host.buttonDown = false;
  // A negative x lies left of the field, so no link is under the pointer. State 0 with start -1
  // stands for no hovered link.
  f->updateHover(-100, y);  // outside the field
  EXPECT_EQ(f->pointer().hoverLink().state, 0);
  EXPECT_EQ(f->pointer().hoverLink().start, -1);
  EXPECT_TRUE(f->pointer().hoverLink().savedChars.empty());
  EXPECT_EQ(formatAt(f, 0).height, -240);
  EXPECT_FALSE(formatAt(f, 0).flags & kFormatBold);
  EXPECT_EQ(f->computeLineMetrics(0).height, lineHeight);
  EXPECT_EQ(html(f), R"(<a href="u">link</a> tail)");  // the kept source
  // Text replaced under a hovered link keeps its new characters when the
  // pointer leaves.
  f->updateHover(int32_t(x), y);
  ASSERT_EQ(f->pointer().hoverLink().state, 1);
  f->setText("plain words", true);
  f->updateHover(-100, y);
  EXPECT_EQ(text(f).substr(0, 11), u"plain words");
  EXPECT_EQ(f->pointer().hoverLink().state, 0);
}

TEST_F(StyleSheetTest, AttachingReparsesAndDetachingKeepsTheText) {
  RichEdit* f = field(10);
  f->clearFlags(kEditHtml);
  append(f, u"ab", [](ECharFormat& c, EParaFormat&) { c.color = player::SRGB::fromWord(0x80112233u); });
  impl = ClassicStyleSheetImpl::create(*names, sheet);
  // Attaching turns the field's content into markup and parses it. The closing P then adds a
  // break, so "ab" becomes "ab" with a line break, and the generated markup is what the field
  // keeps as its source.
  f->setStyleSheet(impl);
  EXPECT_TRUE(f->hasStyleSheet());
  EXPECT_EQ(text(f), u"ab\n");
  // The colour's alpha is not part of the HTML subset.
  EXPECT_EQ(formatAt(f, 0).color.word(), 0xFF112233u);
  const std::string source = html(f);
  EXPECT_EQ(
      source,
      R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#112233" LETTERSPACING="0" KERNING="0">ab</FONT></P>)");
  // Detaching does not undo the parse: the added break stays, and the field can be edited again.
  f->setStyleSheet(nullptr);
  EXPECT_EQ(text(f), u"ab\n");
  EXPECT_TRUE(f->isEditable());

  // A sheet whose object is not a StyleSheet answers no style.
  sheet->setKind(0);
  TextFormatRecord* p = style("p");
  p->bold = 1;
  p->setMask |= kTextFormatBold;
  RichEdit* g = styled();
  g->setText("<p>x</p>", true);
  EXPECT_FALSE(formatAt(g, 0).flags & kFormatBold);
}

}  // namespace
}  // namespace text::test
