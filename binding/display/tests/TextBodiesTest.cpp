// The text classes' compiled members, reached as scripts reach them, on the
// text classes' world (script-made fields over the text-field engine):
// TextFormat's constructor and the plain records, TextField's selection
// text, appendText and its rich-text XML (the round trip between two
// fields through the native class's clipboard calls, the document rules,
// maxChars on a paste, hostile documents), and xmllint reading every
// getXMLText output.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

// The TextFormat properties rich text carries, in attribute order.
constexpr const char* kRichTextFields[] = {"font",          "size",   "color",   "bold",        "italic",
                                           "underline",     "url",    "target",  "align",       "leftMargin",
                                           "rightMargin",   "indent", "leading", "blockIndent", "kerning",
                                           "letterSpacing", "display"};

// The helpers turn fields, runs and selections into strings, so that two fields can be compared
// whole. xmlText also keeps what it reads in outputs, which the last test hands to xmllint once
// its run block is over.
class TextBodiesTest : public TextClassesTest {
 protected:
  // The base class is set up first, because the settings are written through its top and core.
  void SetUp() override {
    TextClassesTest::SetUp();
    // getXMLText writes under the XML settings in force: the defaults.
    inCore([&] {
      // The settings belong to the XML class, not to one document, so they shape all the text
      // written afterwards. The indent of 2 is what the copy test looks for as a line break and
      // two blanks before "<textformat".
      ClassClosure* xml = top->xmlClass();
      set(xml, "prettyPrinting", kTrueAtom);
      set(xml, "prettyIndent", core->intToAtom(2));
      set(xml, "ignoreWhitespace", kTrueAtom);
    });
  }

  // The argument types are deduced, so callers pass a derived object or a null through a
  // static_cast to the type they mean. The named guard stays in force until the call has returned.
  template <class... A>
  Atom call(ScriptObject* o, const char* method, A... args) {
    auto code = runAs(ownContext);
    return top->callMethodWithSignature(o->asAtom(), method, args...);
  }
  // new <class>(values...) with the values as atoms.
  ScriptObject* construct(uint32_t classId, std::vector<Atom> values) {
    auto code = runAs(ownContext);
    // Slot 0 is the receiver and is filled with null; the arguments follow it. The count passed on
    // leaves it out: 13 values make a vector of 14 and a count of 13.
    values.insert(values.begin(), kNullObjectAtom);
    const Atom made = top->getClassById(classId)->construct(int32_t(values.size() - 1), values.data());
    return pin(static_cast<ScriptObject*>(atomPtr(made)));
  }
  // A field holding the text.
  TextFieldObject* fieldWith(const char* text) {
    // The text is set through the property, so the field starts with no selection, as the test of
    // selectedText checks.
    TextFieldObject* f = field();
    set(f, "text", string(text));
    return f;
  }
  void format(TextFieldObject* f, int32_t begin, int32_t end,
              std::initializer_list<std::pair<const char*, Atom>> values) {
    // The base's format() must be named with its class, because the format declared here hides it.
    TextFormatObject* tf = TextClassesTest::format();
    for (const auto& [name, value] : values) set(tf, name, value);
    call(f, "setTextFormat", static_cast<ScriptObject*>(tf), begin, end);
  }
  // Every run as "begin-end name=value ...", the set properties of
  // richTextFields in their order.
  std::vector<std::string> runs(TextFieldObject* f) {
    std::vector<std::string> out;
    // The end is the largest int32_t, which stands for "to the end of the text" whatever its
    // length.
    ArrayObject* list = f->getTextRuns(0, 0x7FFFFFFF);
    for (uint32_t i = 0; i < list->getLength(); ++i) {
      auto* run = static_cast<ScriptObject*>(atomPtr(list->getUintProperty(i)));
      std::string line = show(get(run, "beginIndex")) + "-" + show(get(run, "endIndex"));
      auto* tf = static_cast<ScriptObject*>(atomPtr(get(run, "textFormat")));
      for (const char* name : kRichTextFields) {
        // The display property is not filtered out here, so a run may show "display=block" without
        // it having been set. Comparing two fields still works, since both are read in the same
        // way.
        const std::string value = show(get(tf, name));
        if (value != "null") line += std::string(" ") + name + "=" + value;
      }
      out.push_back(line);
    }
    return out;
  }
  // The default range takes in the whole text. The output is kept before it is returned, so the
  // first call in a test is outputs.front().
  std::string xmlText(TextFieldObject* f, int32_t begin = 0, int32_t end = 0x7FFFFFFF) {
    const std::string written = show(call(f, "getXMLText", begin, end));
    outputs.push_back(written);
    return written;
  }
  // This calls the field's native method, which reports a failure as false instead of raising.
  bool paste(TextFieldObject* f, const std::string& rich) { return f->callPasteRichText(str(rich.c_str())); }
  // The result is the text of the error, or "" when the insert succeeded. The last argument
  // switches on the paste behaviour: maxChars applies and the caret moves.
  std::string insert(TextFieldObject* f, int32_t begin, int32_t end, const std::string& rich, bool pasting) {
    return error([&] { call(f, "insertXMLText", begin, end, str(rich.c_str()), pasting); });
  }
  std::string selection(TextFieldObject* f) {
    return show(get(f, "selectionBeginIndex")) + "," + show(get(f, "selectionEndIndex"));
  }

  // Every getXMLText output of the test, for xmllint.
  std::vector<std::string> outputs;
};

// A document of the given runs, each "(" text ")" with its attributes.
std::string richText(std::initializer_list<std::pair<const char*, const char*>> runs,
                     const char* root = "<plumorichtext version=\"1\">") {
  // The text is wrapped in brackets because the reader drops the first and last character of an
  // element's text: "(xy)" inserts "xy". The brackets keep blanks at the ends from being lost as
  // white space. The text is not escaped here, so it must already be valid XML.
  std::string out = root;
  for (const auto& [attributes, text] : runs)
    out += std::string("<textformat ") + attributes + ">(" + text + ")</textformat>";
  // The closing tag takes its name from the root, from behind "<" up to the first blank:
  // "<plumorichtext version=..." gives "plumorichtext". A root passed in therefore needs at least
  // one attribute after its name.
  const std::string open(root);
  return out + "</" + open.substr(1, open.find(' ') - 1) + ">";
}

TEST_F(TextBodiesTest, TextFormatsConstructorSetsWhatIsNotNull) {
  run([&] {
    // With no arguments nothing may be set, so each property has to read null.
    ScriptObject* empty = construct(p::cls::TextFormat, {});
    // display reads "block" while unset (the native keeps it always present).
    for (const char* name : kRichTextFields)
      if (std::string(name) != "display") {
        EXPECT_EQ(show(get(empty, name)), "null") << name;
      }
    EXPECT_EQ(show(get(empty, "tabStops")), "null");
    EXPECT_EQ(show(get(empty, "bullet")), "null");

    const Atom n = kNullObjectAtom;
    // The values stand in the constructor's order, which the reads below follow: font, size,
    // color, bold, italic, underline, url, target, align, the two margins, indent and leading.
    // Falsy values are mixed in because the constructor must skip null only, and the number 1 for
    // underline must read back as true.
    ScriptObject* all =
        construct(p::cls::TextFormat, {string("Arial"), number(0), string("12"), kFalseAtom, kTrueAtom,
                                       number(1), string("http://a/"), string("_blank"), string("right"),
                                       number(2.5), number(3), number(-4), number(5)});
    EXPECT_EQ(show(get(all, "font")), "Arial");
    EXPECT_EQ(show(get(all, "size")), "0") << "0 is a size, not null";
    EXPECT_EQ(show(get(all, "color")), "12") << "the string 12 goes through the setter";
    EXPECT_EQ(show(get(all, "bold")), "false") << "false is set, not left unset";
    EXPECT_EQ(show(get(all, "italic")), "true");
    EXPECT_EQ(show(get(all, "underline")), "true");
    EXPECT_EQ(show(get(all, "url")), "http://a/");
    EXPECT_EQ(show(get(all, "target")), "_blank");
    EXPECT_EQ(show(get(all, "align")), "right");
    EXPECT_EQ(show(get(all, "leftMargin")), "2") << "halves round to even";
    EXPECT_EQ(show(get(all, "rightMargin")), "3");
    EXPECT_EQ(show(get(all, "indent")), "-4");
    EXPECT_EQ(show(get(all, "leading")), "5");
    for (const char* unset : {"bullet", "blockIndent", "kerning", "letterSpacing", "tabStops"})
      EXPECT_EQ(show(get(all, unset)), "null") << unset << " is no constructor parameter";

    // Nine values reach as far as align, the ninth parameter; the ones after it are simply left
    // off.
    ScriptObject* sized = construct(p::cls::TextFormat, {n, string("12"), n, n, n, n, n, n, n});
    EXPECT_EQ(show(get(sized, "size")), "12");
    EXPECT_EQ(show(get(sized, "align")), "null") << "a null align leaves it unset";
    // A value that is not null does go through the align setter, so a bad one makes the
    // constructor itself raise.
    EXPECT_EQ(error([&] {
                construct(p::cls::TextFormat, {n, n, n, n, n, n, n, n, string("middle")});
              }),
              "ArgumentError 2008: 2008:align||");
  });
}

TEST_F(TextBodiesTest, RecordsStoreTheirArgumentsUnchanged) {
  run([&] {
    // The null format is stored as it is; no default TextFormat is made for it.
    ScriptObject* textRun = construct(p::cls::TextRun, {number(3), number(7), kNullObjectAtom});
    EXPECT_EQ(show(get(textRun, "beginIndex")) + " " + show(get(textRun, "endIndex")) + " " +
                  show(get(textRun, "textFormat")),
              "3 7 null");
    // The order is x first, descent fifth and leading last. NaN goes into the first and last slots
    // and must come back unchanged.
    ScriptObject* metrics = construct(p::cls::TextLineMetrics,
                                      {number(NAN), number(1), number(2), number(3), number(4), number(NAN)});
    // NaN is not equal to itself, so it is tested with isnan and not by comparing values.
    EXPECT_TRUE(std::isnan(atomToNumber(get(metrics, "x"))));
    EXPECT_TRUE(std::isnan(atomToNumber(get(metrics, "leading"))));
    EXPECT_EQ(show(get(metrics, "descent")), "4");
    // Six different numbers show a swapped parameter at once: the fourth must be textFieldHeight
    // and the sixth descent.
    ScriptObject* extent =
        construct(p::cls::TextExtent, {number(1), number(2), number(3), number(4), number(5), number(6.5)});
    EXPECT_EQ(show(get(extent, "textFieldHeight")) + " " + show(get(extent, "descent")), "4 6.5");
    ScriptObject* csm = construct(p::cls::CSMSettings, {number(12), number(0.25), number(-0.5)});
    EXPECT_EQ(show(get(csm, "fontSize")) + " " + show(get(csm, "insideCutoff")) + " " +
                  show(get(csm, "outsideCutoff")),
              "12 0.25 -0.5");
    // The second row has negative ends with the start behind the end. It must read back as -3 and
    // -9, neither swapped nor clamped, and its two flags are the reverse of the first row's so
    // that a mix-up shows.
    struct {
      double start, end;
      Atom selected, converted;
      const char* reads;
    } ranges[] = {{2, 5, kTrueAtom, kFalseAtom, "2 5 true false"},
                  {-3, -9, kFalseAtom, kTrueAtom, "-3 -9 false true"}};
    for (const auto& r : ranges) {
      ScriptObject* range = construct(p::cls::CompositionAttributeRange,
                                      {number(r.start), number(r.end), r.selected, r.converted});
      EXPECT_EQ(show(get(range, "relativeStart")) + " " + show(get(range, "relativeEnd")) + " " +
                    show(get(range, "selected")) + " " + show(get(range, "converted")),
                r.reads);
    }
  });
}

TEST_F(TextBodiesTest, SelectedTextAndAppendText) {
  run([&] {
    TextFieldObject* f = fieldWith("hello world");
    EXPECT_EQ(show(get(f, "selectedText")), "") << "no selection";
    // The end index is exclusive: 6 to 11 covers the characters 6 to 10, "world".
    call(f, "setSelection", 6, 11);
    EXPECT_EQ(show(get(f, "selectedText")), "world");
    // The text is added at the end and does not replace the selected "world".
    call(f, "appendText", str("!"));
    EXPECT_EQ(show(get(f, "text")), "hello world!");
    // An empty string is a valid argument that changes nothing, whereas null raises.
    call(f, "appendText", str(""));
    EXPECT_EQ(show(get(f, "text")), "hello world!");
    EXPECT_EQ(error([&] { call(f, "appendText", static_cast<String*>(nullptr)); }),
              "TypeError 2007: 2007:text||")
        << "replaceText's own check";
  });
}

TEST_F(TextBodiesTest, RichTextCopiedFromOneFieldPastesRunsAndFormatsIntoAnother) {
  run([&] {
    // The text has 24 characters and the formats cut it at 6 and 16, so blanks fall on the edges
    // of runs, and "<&>" has to be escaped on the way out and restored on the way in.
    TextFieldObject* from = fieldWith(" bold  plain <&> linked ");
    // The three sizes 14, 11 and 9 keep neighbouring runs from being alike. kerning and underline
    // are set to false to show that false is carried over and not taken for unset.
    format(from, 0, 6, {{"bold", kTrueAtom}, {"size", number(14)}, {"kerning", kFalseAtom}});
    format(from, 6, 16,
           {{"italic", kTrueAtom},
            {"color", number(0xFF0000)},
            {"letterSpacing", number(1.5)},
            {"size", number(11)}});
    format(from, 16, 24,
           {{"url", string("http://example.com/?a=1&b=2")},
            {"target", string("_self")},
            {"underline", kFalseAtom},
            {"size", number(9)}});
    // The runs are noted before the copy and serve as the expected value for the other field.
    const std::vector<std::string> copied = runs(from);
    ASSERT_GE(copied.size(), 3u);

    // The copy takes the selection, so the whole text is selected to make it match getXMLText over
    // its default range.
    call(from, "setSelection", 0, 24);
    String* rich = from->callCopyRichText();
    ASSERT_NE(rich, nullptr) << traced();
    EXPECT_EQ(text(rich), xmlText(from));
    // A false value is written out as an attribute; leaving it out would make it unset after the
    // paste.
    EXPECT_NE(text(rich).find("kerning=\"false\""), std::string::npos) << text(rich);
    EXPECT_NE(text(rich).find("\n  <textformat "), std::string::npos) << "each run on a line of its own";

    TextFieldObject* to = field();
    EXPECT_TRUE(to->callPasteRichText(rich)) << traced();
    EXPECT_EQ(show(get(to, "text")), " bold  plain <&> linked ") << "blanks at both ends of runs survive";
    EXPECT_EQ(runs(to), copied);
    EXPECT_EQ(selection(to), "24,24") << "the caret behind the last run";
    // Writing the pasted field again gives the same document, so nothing is lost or added in a
    // full round trip.
    EXPECT_EQ(xmlText(to), text(rich));

    // Over a selection, the paste replaces it.
    call(to, "setSelection", 1, 5);
    // The selection 1 to 5 is "bold". Four characters replace four, so the caret ends at 1 + 4 = 5
    // and the blanks around the word stay.
    EXPECT_TRUE(paste(to, richText({{"bold=\"true\"", "BOLD"}})));
    EXPECT_EQ(show(get(to, "text")), " BOLD  plain <&> linked ");
    EXPECT_EQ(selection(to), "5,5");
  });
}

TEST_F(TextBodiesTest, AnEmptyFieldWritesTheBareRoot) {
  run([&] {
    // No text is set, so there is no run to write, and both ways of writing must still give a
    // document and not null or "".
    TextFieldObject* f = field();
    EXPECT_EQ(xmlText(f), "<plumorichtext version=\"1\"/>");
    EXPECT_EQ(text(f->callCopyRichText()), "<plumorichtext version=\"1\"/>");
  });
}

TEST_F(TextBodiesTest, TheDocumentsVersionRootAndElementsDecide) {
  run([&] {
    const std::string run = "<textformat bold=\"true\">(xy)</textformat>";
    // The rows act on "abcdef" from 1 to 3, that is on "bc". Here error is the start of the
    // expected message, with "" for success, and text is what the field holds afterwards. A
    // successful document without a textformat element still removes the range and leaves "adef".
    // Version "1.0" is refused, since only the text "1" matches. The rows with a bad attribute
    // leave "abcdef", so a run's format is read before the text is touched.
    struct Case {
      std::string rich;
      const char* error;
      const char* text;
    } cases[] = {
        {"<plumorichtext version=\"1.0\">" + run + "</plumorichtext>", "Error 2138: 2138:||", "abcdef"},
        {"<plumorichtext>" + run + "</plumorichtext>", "Error 2138: 2138:||", "abcdef"},
        {"<other version=\"1\">" + run + "</other>", "", "axydef"},
        {"<other version=\"1\"><deep><textformat>(xy)</textformat></deep></other>", "", "axydef"},
        {"<plumorichtext version=\"1\"/>", "", "adef"},
        {"<plumorichtext version=\"1\"><p>(xy)</p></plumorichtext>", "", "adef"},
        {"<plumorichtext version=\"1\">", "TypeError 1085: ", "abcdef"},
        {"<plumorichtext version=\"1\"><textformat nosuch=\"1\">(xy)</textformat></plumorichtext>",
         "ReferenceError 1056: ", "abcdef"},
        {"<plumorichtext version=\"1\"><textformat align=\"middle\">(xy)</textformat></plumorichtext>",
         "ArgumentError 2008: 2008:align||", "abcdef"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.rich);
      TextFieldObject* f = fieldWith("abcdef");
      const std::string failure = insert(f, 1, 3, c.rich, false);
      // Only the start is compared, because some messages carry more detail. An empty expectation
      // matches anything, so the next check is what proves that no error came.
      EXPECT_EQ(failure.substr(0, std::string(c.error).size()), c.error) << failure;
      EXPECT_EQ(failure.empty(), std::string(c.error).empty()) << failure;
      EXPECT_EQ(show(get(f, "text")), c.text);
      // A fresh field is needed, because the insert above may already have changed the first one.
      TextFieldObject* pasted = fieldWith("abcdef");
      call(pasted, "setSelection", 1, 3);
      EXPECT_EQ(paste(pasted, c.rich), failure.empty()) << "pasteRichText answers false for every Error";
    }
  });
}

TEST_F(TextBodiesTest, IndexesAreSwappedAndAttributesReadAsTheirSettersTakeThem) {
  run([&] {
    TextFieldObject* f = fieldWith("0123456789AB");
    call(f, "setSelection", 1, 2);
    // "0123456789AB" loses its characters 4 to 9 and gets "xy" in their place, which gives
    // "0123xyAB".
    EXPECT_EQ(
        insert(f, 10, 4, richText({{"kerning=\"false\" bold=\"TRUE\" size=\"12.5\" url=\"event:x\"", "xy"}}),
               false),
        "");
    EXPECT_EQ(show(get(f, "text")), "0123xyAB") << "10 and 4 act on 4 to 10";
    // Without the paste flag the selection is what the two natives leave.
    TextFieldObject* twin = fieldWith("0123456789AB");
    call(twin, "setSelection", 1, 2);
    // These are the same two steps done by hand: replace 4 to 10, then format 4 to 6, where 6 is 4
    // plus the two new characters.
    call(twin, "replaceText", 4, 10, str("xy"));
    call(twin, "setTextFormat", static_cast<ScriptObject*>(TextClassesTest::format()), 4, 6);
    EXPECT_EQ(selection(f), selection(twin));
    const std::vector<std::string> after = runs(f);
    std::string inserted;
    // Finding the prefix at position 0 means "starts with", which picks the run that covers
    // exactly the inserted "xy".
    for (const std::string& r : after)
      if (r.rfind("4-6", 0) == 0) inserted = r;
    EXPECT_NE(inserted.find("bold=false"), std::string::npos) << "only the text true is true: " << inserted;
    EXPECT_NE(inserted.find("kerning=false"), std::string::npos) << inserted;
    EXPECT_NE(inserted.find("size=12"), std::string::npos) << inserted;
    EXPECT_NE(inserted.find("url=event:x"), std::string::npos)
        << "a url attribute makes a link: " << inserted;
    // Runs before a failure stay.
    EXPECT_EQ(insert(f, 0, 0, richText({{"bold=\"true\"", "k"}, {"align=\"middle\"", "z"}}), false),
              "ArgumentError 2008: 2008:align||");
    EXPECT_EQ(show(get(f, "text")), "k0123xyAB");
  });
}

TEST_F(TextBodiesTest, MaxCharsLimitsAPasteOnly) {
  run([&] {
    const std::string five = richText({{"bold=\"true\"", "abcde"}});
    TextFieldObject* f = fieldWith("12345678");
    set(f, "maxChars", number(10));
    // The caret is put behind the last character, so the paste adds text and replaces none: 10 - 8
    // leaves room for 2.
    call(f, "setSelection", 8, 8);
    EXPECT_TRUE(paste(f, five));
    EXPECT_EQ(show(get(f, "text")), "12345678ab") << "room for 2 of 5";
    EXPECT_EQ(selection(f), "10,10");
    EXPECT_TRUE(paste(f, five)) << "a full field takes nothing and returns";
    EXPECT_EQ(show(get(f, "text")), "12345678ab");
    // Ten characters are present and three are selected, so the room is 10 - 10 + 3 = 3, and "abc"
    // takes the place of "123".
    call(f, "setSelection", 0, 3);
    EXPECT_TRUE(paste(f, five)) << "the selection's characters make room";
    EXPECT_EQ(show(get(f, "text")), "abc45678ab");
    // All five characters go in and the field holds 15, beyond its maxChars of 10.
    EXPECT_EQ(insert(f, 0, 0, five, false), "");
    EXPECT_EQ(show(get(f, "text")), "abcdeabc45678ab") << "without the paste flag maxChars is not applied";

    // The second run of a paste finds the room the first one left.
    TextFieldObject* g = fieldWith("1234567");
    set(g, "maxChars", number(10));
    call(g, "setSelection", 7, 7);
    // The room is 10 - 7 = 3. "ab" uses two, so only the "c" of "cdef" fits.
    EXPECT_TRUE(paste(g, richText({{"bold=\"true\"", "ab"}, {"italic=\"true\"", "cdef"}})));
    EXPECT_EQ(show(get(g, "text")), "1234567abc");
  });
}

// A pasted document is untrusted: only the XML class reads it, so a
// document type declares nothing (its entity is never fetched) and an
// unknown reference stays text; a deep nest fails as an Error.
TEST_F(TextBodiesTest, HostilePastesReadNothingOutsideTheText) {
  run([&] {
    TextFieldObject* f = fieldWith("keep");
    call(f, "setSelection", 0, 4);
    // The result is not checked, because this case is only about the field's text, which must not
    // hold content from the named file whether or not the paste is accepted.
    paste(f,
          "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><plumorichtext version=\"1\">"
          "<textformat>(&x;)</textformat></plumorichtext>");
    EXPECT_EQ(show(get(f, "text")).find("root:"), std::string::npos) << show(get(f, "text"));
    TextFieldObject* g = fieldWith("keep");
    call(g, "setSelection", 0, 4);
    // Here the paste must succeed, and the reference stands in the text letter for letter once the
    // brackets are dropped.
    EXPECT_TRUE(
        paste(g, "<plumorichtext version=\"1\"><textformat>(&unknown;)</textformat></plumorichtext>"));
    EXPECT_EQ(show(get(g, "text")), "&unknown;");
  });
}

// The elements are found below any depth; the walk needs no native stack
// per level.
TEST_F(TextBodiesTest, ADeepNestIsReadWithoutExhaustingTheStack) {
  run([&] {
    std::string deep = "<plumorichtext version=\"1\">";
    // The tags opened here must be closed in equal number below, otherwise the document fails as
    // malformed and the depth is never put to the test.
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    deep += "<textformat>(x)</textformat>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    deep += "</plumorichtext>";
    TextFieldObject* f = fieldWith("keep");
    call(f, "setSelection", 0, 4);
    EXPECT_TRUE(paste(f, deep));
    // The elements around the run add nothing to the text; only the content of textformat arrives.
    EXPECT_EQ(show(get(f, "text")), "x");
  });
}

TEST_F(TextBodiesTest, ManyOpeningBracketsFailAsAnError) {
  run([&] {
    TextFieldObject* f = fieldWith("keep");
    call(f, "setSelection", 0, 4);
    // The input is 65536 characters long. It must end as an ordinary false, and the selected
    // "keep" must survive, so parsing comes before any change to the field.
    EXPECT_FALSE(paste(f, std::string(1 << 16, '<')));
    EXPECT_EQ(show(get(f, "text")), "keep");
  });
}

TEST_F(TextBodiesTest, EveryWrittenDocumentIsWellFormed) {
  run([&] {
    // The 16 characters include the ones XML has to escape, both kinds of quote, the sequence
    // "]]>", which may not stand in plain XML text, and a tab.
    TextFieldObject* f = fieldWith("a<b>&c\"d'e]]>f\tg");
    format(f, 0, 16, {{"size", number(12)}});
    // Quotes, "<" and "&" are also put into font and url, because attribute values need escaping
    // of their own.
    format(f, 0, 3, {{"font", string("Times \"New\" <Roman>")}, {"url", string("a&b<c>\"d")}});
    format(f, 3, 9, {{"bold", kTrueAtom}, {"color", number(-1)}});
    xmlText(f);
    // The range 2 to 7 crosses the border between formats at 3, so it starts in the middle of a
    // run; 5 to 5 is an empty range.
    xmlText(f, 2, 7);
    xmlText(f, 5, 5);
    TextFieldObject* back = field();
    // The first output is the one for the whole text, so the xmlText call without a range must
    // stay ahead of the other two.
    EXPECT_TRUE(back->callPasteRichText(str(outputs.front().c_str()))) << traced();
    EXPECT_EQ(show(get(back, "text")), show(get(f, "text")));
    EXPECT_EQ(runs(back), runs(f));
  });
  // This guards the loop below, which would pass without checking anything if no document had been
  // kept.
  ASSERT_FALSE(outputs.empty());
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string path = base::test::scratchPath("text_bodies_" + std::to_string(i) + ".xml");
    std::ofstream(path, std::ios::binary) << outputs[i];
    // Error messages are merged into the output and the exit status is printed after them, so the
    // last line is the status and "0" means well formed. On a failure the first line shows
    // xmllint's first message.
    const std::vector<std::string> lines =
        base::test::runToolLines("xmllint --noout " + path + " 2>&1; echo $?");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0") << outputs[i] << "\n" << lines.front();
  }
}

}  // namespace
}  // namespace velmora::test
