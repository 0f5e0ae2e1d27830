// The property-list reader and writer: agreement with python3's plistlib
// both ways, the XML forms a hand-edited file may use, and the bounds on
// malformed or oversize input.
#include "host/shell/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/shell/tests/ShellTestSupport.h"

namespace shell::test {
namespace {

// Every kind of value, with text that needs escaping.
PlistValue sample() {
  PlistValue inner = PlistValue::dictionary();
  inner.set("empty", PlistValue::dictionary());
  inner.set("none", PlistValue::array());
  PlistValue root = PlistValue::dictionary();
  root.set("text", PlistValue::string("a < b & c > d \"q\" 'a'\n\ttab \xC3\xA9\xE2\x82\xAC"));
  root.set("blank", PlistValue::string(""));
  // One past 2^53 in magnitude, so a double can't hold it; a reader or writer that went through
  // one would change the last digit.
  root.set("integer", PlistValue::integer(-9007199254740993LL));
  root.set("big", PlistValue::integer(INT64_MAX));
  // 0.1 has no exact binary form, so the writer must print enough digits for the same double to
  // come back.
  root.set("real", PlistValue::real(0.1));
  root.set("tiny", PlistValue::real(-2.5e-300));
  root.set("yes", PlistValue::boolean(true));
  root.set("no", PlistValue::boolean(false));
  // Seconds since the Unix epoch in UTC. It has to name the same instant as "when" in
  // kPythonSample, so change both together.
  root.set("when", PlistValue::date(1797364038));
  // The length is explicit because the data starts with a zero byte, which would otherwise end the
  // string at once: 3 raw bytes and 10 letters make 13.
  root.set("bytes", PlistValue::data(std::string("\x00\x01\xFFplumo-data", 13)));
  root.set("list", PlistValue::array({PlistValue::integer(1), PlistValue::string("two"), inner}));
  // Keys need escaping as much as values do.
  root.set("k&y", PlistValue::string("x"));
  return root;
}

// The same value built by plistlib, so python compares what it read from us.
constexpr char kPythonSample[] = R"(
import datetime, plistlib, sys
expected = {
  "text": "a < b & c > d \"q\" 'a'\n\ttab \u00e9\u20ac", "blank": "",
  "integer": -9007199254740993, "big": 2**63 - 1, "real": 0.1, "tiny": -2.5e-300,
  "yes": True, "no": False, "when": datetime.datetime(2026, 12, 15, 19, 47, 18),
  "bytes": b"\x00\x01\xffplumo-data",
  "list": [1, "two", {"empty": {}, "none": []}], "k&y": "x",
}
with open(sys.argv[1], "rb") as f:
  ours = plistlib.load(f)
if ours != expected:
  print("mismatch", ours)
  sys.exit(1)
with open(sys.argv[2], "wb") as f:
  plistlib.dump(expected, f)
)";

TEST(PropertyListTest, RoundTripAgreesWithPlistlib) {
  TempFolder folder;
  const std::string script = folder.write("check.py", kPythonSample);
  const std::string ours = folder.path + "/ours.plist";
  const std::string theirs = folder.path + "/theirs.plist";
  ASSERT_TRUE(writePropertyListFile(ours, sample()));
  const std::string command = "python3 " + script + " " + ours + " " + theirs;
  // The script writes theirs.plist only after our file compared equal, so nothing below can run if
  // this fails.
  ASSERT_EQ(std::system(command.c_str()), 0) << "plistlib disagrees with our writer";
  const std::optional<PlistValue> read = readPropertyListFile(theirs);
  ASSERT_TRUE(read.has_value()) << "we cannot read plistlib's document";
  // plistlib sorts dictionary keys by default, while sample() adds them in another order, so this
  // equality must not depend on key order.
  EXPECT_TRUE(*read == sample());
  // And our own output reads back the same.
  const std::optional<PlistValue> again = readPropertyListFile(ours);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(*again == sample());
}

TEST(PropertyListTest, HandWrittenForms) {
  const std::optional<PlistValue> value = readPropertyList(
      "\xEF\xBB\xBF"
      "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
      "<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
      "<plist version=\"1.0\"><dict>\r\n"
      "  <key>a</key><string>&#65;&#x42;&lt;&amp;&quot;&apos;<![CDATA[<raw>&]]></string>\n"
      "  <key>crlf</key><string>one\r\ntwo\rthree</string>\n"
      "  <key>empty</key><string/>\n"
      "  <key>hex</key><integer>0x1F</integer>\n"
      "  <key>data</key><data>\n    AAEC\n    Aw==\n  </data>\n"
      "  <key>a</key><true/>\n"
      "</dict></plist>\n");
  ASSERT_TRUE(value.has_value());
  // Key "a" appears twice, first as a string and last as true.
  EXPECT_TRUE(value->find("a")->is(PlistValue::Kind::Boolean)) << "a repeated key keeps the last value";
  EXPECT_EQ(value->entries().front().first, "a") << "and its first place";
  // XML line-end rules turn both "\r\n" and a lone "\r" into "\n".
  EXPECT_EQ(value->find("crlf")->text(), "one\ntwo\nthree");
  EXPECT_EQ(value->find("empty")->text(), "");
  EXPECT_EQ(value->find("hex")->integerValue(), 31);
  // The base64 is split over indented lines; with the white space skipped, "AAECAw==" decodes to
  // the bytes 0, 1, 2 and 3.
  EXPECT_EQ(value->find("data")->text(), std::string("\x00\x01\x02\x03", 4));
  // The repeated key above replaced this string, so the same text is read again as a document of
  // its own. The decimal and hexadecimal references give "A" and "B", and inside CDATA the markup
  // and the ampersand stay as they are.
  const std::optional<PlistValue> text =
      readPropertyList("<plist><string>&#65;&#x42;&lt;&amp;&quot;&apos;<![CDATA[<raw>&]]></string></plist>");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->text(), "AB<&\"'<raw>&");
}

// The depth counts arrays and leaves out the plist element: nested(2) is one array inside another.
std::string nested(int depth) {
  std::string text = "<plist>";
  for (int i = 0; i < depth; ++i) text += "<array>";
  for (int i = 0; i < depth; ++i) text += "</array>";
  return text + "</plist>";
}

TEST(PropertyListTest, MalformedAndOversizeInputIsRefused) {
  // The limit itself is still accepted; the first refused text is one array deeper, so the pair
  // pins the exact boundary.
  EXPECT_TRUE(readPropertyList(nested(kMaxPlistDepth)).has_value());
  // Each text breaks one rule, and reading must yield no value rather than a partial one. Among
  // the integers, the twenty nines overflow 64 bits, 0x8000000000000000 is one more than
  // INT64_MAX, and "0x-5" has its sign after the prefix.
  const std::string refused[] = {
      nested(kMaxPlistDepth + 1),
      "",
      "<dict></dict>",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>a</string></dict></plist>",
      "<plist><unknown/></plist>",
      "<plist><integer>12x</integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><real>1.5e</real></plist>",
      "<plist><date>2026-13-01T00:00:00Z</date></plist>",
      "<plist><date>2026-01-01 00:00:00</date></plist>",
      "<plist><data>A===</data></plist>",
      "<plist><data>A*B=</data></plist>",
      "<plist><string>&bogus;</string></plist>",
      "<plist><string>&#0;</string></plist>",
      "<plist><string>open",
      "<plist><string>a</string></plist>trailing",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist><!-- unterminated <string>a</string></plist>",
      "<plist><dict><!-- unterminated",
      "<plist><array><!-- unterminated",
      "<plist><integer>0x-5</integer></plist>",
      "<plist><integer>0x8000000000000000</integer></plist>",
  };
  for (const std::string& text : refused) EXPECT_FALSE(readPropertyList(text).has_value()) << text;
  // The text alone fills the byte limit, so the tags around it push the document over.
  std::string huge = "<plist><string>" + std::string(kMaxPlistBytes, 'x') + "</string></plist>";
  EXPECT_FALSE(readPropertyList(huge).has_value());
}

TEST(PropertyListTest, WriterRefusesControlCharactersAndKeepsCarriageReturns) {
  // XML 1.0 can't carry U+0001, not even as a character reference, so the writer returns nothing
  // instead of a document that readers would reject.
  EXPECT_FALSE(writePropertyList(PlistValue::string(std::string("a\x01", 2))).has_value());
  // A raw carriage return would come back as "\n" through the line-end rule, so the writer has to
  // encode it in a form that survives reading.
  const std::optional<std::string> text = writePropertyList(PlistValue::string("a\rb"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(readPropertyList(*text)->text(), "a\rb");
}

TEST(PropertyListTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  TempFolder folder;
  const std::string path = folder.write("defaults.plist", "old");
  PlistValue value = PlistValue::dictionary();
  value.set("k", PlistValue::integer(7));
  ASSERT_TRUE(writePropertyListFile(path, value));
  EXPECT_EQ(readPropertyListFile(path)->find("k")->integerValue(), 7);
  // Counting the folder's entries catches a temporary file left beside the target; just
  // defaults.plist may remain.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path)) ++files;
  EXPECT_EQ(files, 1u);
  // The writer doesn't create a missing parent folder; it reports failure.
  EXPECT_FALSE(writePropertyListFile(folder.path + "/missing/x.plist", value));
}

}  // namespace
}  // namespace shell::test
