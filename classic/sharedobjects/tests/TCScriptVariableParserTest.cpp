// The AMF0 codec: golden bytes per marker from the python encoder written
// from the published format, references and their clearing, strict
// arrays, the short/long string boundary, read-back of what was written,
// onMetaData of ffmpeg-made FLV files, and hostile input.
#include "classic/sharedobjects/TCScriptVariableParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/tests/ExternalTool.h"
#include "classic/sharedobjects/tests/AmfFixture.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "classic/values/ClassicDate.h"

namespace classic::test {
namespace {

using platform::test::ZoneScope;

// Each expression goes to the shell in single quotes, so a backslash such as the one in \xe9
// reaches the script unchanged, and an expression must not contain a single quote itself.
std::vector<std::string> oracle(const std::vector<std::string>& expressions) {
  std::string command = "python3 " PLUMO_AMF_SCRIPTS "/amf0_oracle.py";
  for (const std::string& e : expressions) command += " '" + e + "'";
  return base::test::runToolLines(command);
}

TEST_F(AmfTest, GoldenBytesPerMarker) {
  ZoneScope zone("America/New_York");
  struct Case {
    ScriptAtom value;
    const char* expression;
    // Asks the writer for a strict array where the array's names allow it; the two array cases
    // that set it show both outcomes.
    bool strict = false;
  };
  // Of the four variables only a and b are expected in the bytes: the function f and the
  // non-enumerable hidden are left out.
  ScriptObject* plain = object();
  set(plain, "a", number(1));
  set(plain, "b", string("x"));
  set(plain, "f", value(native([](ScriptObject*, void*) {})));
  plain->setVariable(name("hidden"), number(2), kDontEnumerate);

  // The object takes table place 0 before its members are written, so its own member can already
  // refer to it as Ref(0).
  ScriptObject* self = object();
  set(self, "self", value(self));

  // The outer object is place 0 and this one place 1, so x holds it in full and y becomes Ref(1).
  ScriptObject* shared = object();
  set(shared, "k", number(1));
  ScriptObject* twice = object();
  set(twice, "x", value(shared));
  set(twice, "y", value(shared));

  // Index 1 is never set. The strict form has no names to skip it with, so an undefined stands in
  // its place.
  ScriptObject* holes = arrayOf({});
  set(holes, "0", string("a"));
  set(holes, "2", string("c"));
  // The name x is no index, so this array is written as an ECMA array even when strict is asked
  // for. The leading 1 is the array length, not the number of pairs, which is 2.
  ScriptObject* named = arrayOf({string("a")});
  set(named, "x", number(1));

  ScriptObject* withClass = typed();
  set(withClass, "v", number(1));
  ScriptObject* odd = object();
  odd->setKind(30);
  // New York is 300 minutes behind UTC at time 0 and 240 at 1.5e12, in July under daylight saving,
  // so the pair shows that the offset is worked out for each date.
  ScriptObject* winter = date(0);
  ScriptObject* summer = date(1.5e12);

  // 65535 is the longest length a 16-bit field can hold; one character more needs the long string
  // form.
  const std::string s65535(65535, 'a'), s65536(65536, 'a');
  Case cases[] = {
      {number(1.5), "1.5"},
      {number(7), "7"},
      {ScriptAtom{kAtomTrue}, "True"},
      {ScriptAtom{kAtomFalse}, "False"},
      {string("h\xc3\xa9llo"), "\"h\\xe9llo\""},
      {ScriptAtom{kAtomNull}, "Null()"},
      {ScriptAtom(), "Undef()"},
      {value(plain), "Obj([(\"a\", 1), (\"b\", \"x\")])"},
      {value(self), "Obj([(\"self\", Ref(0))])"},
      {value(twice), "Obj([(\"x\", Obj([(\"k\", 1)])), (\"y\", Ref(1))])"},
      {value(arrayOf({string("p"), string("q")})), "Ecma(2, [(\"0\", \"p\"), (\"1\", \"q\")])"},
      {value(holes), "Strict([\"a\", Undef(), \"c\"])", true},
      {value(named), "Ecma(1, [(\"0\", \"a\"), (\"x\", 1)])", true},
      {value(withClass), "Obj([(\"v\", 1)], cls=\"Registered\")"},
      {value(odd), "Unsupported()"},
      {value(winter), "Date(0, 300)"},
      {value(summer), "Date(1.5e12, 240)"},
      {string(s65535.c_str()), "\"a\" * 65535"},
      {string(s65536.c_str()), "\"a\" * 65536"},
  };
  std::vector<std::string> expressions;
  for (const Case& c : cases) expressions.push_back(c.expression);
  const auto lines = oracle(expressions);
  // The loop below indexes lines by case, so a missing line has to stop the test here.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string got = hex(encode(cases[i].value, cases[i].strict));
    // The long strings give over 130,000 hex digits. Comparing a prefix and the size first keeps
    // failure messages readable, and the full comparison then goes through EXPECT_TRUE, which
    // doesn't print both strings.
    EXPECT_EQ(got.substr(0, 200), lines[i].substr(0, 200)) << cases[i].expression;
    EXPECT_EQ(got.size(), lines[i].size()) << cases[i].expression;
    EXPECT_TRUE(got == lines[i]) << cases[i].expression;
  }
  // East of Greenwich the zone field is 0.
  ZoneScope east("Europe/Berlin");
  EXPECT_EQ(hex(encode(value(winter))),
            "0b"
            "0000000000000000"
            "0000");
}

TEST_F(AmfTest, ReferencesRepeatUntilCleared) {
  ScriptObject* o = object();
  set(o, "k", number(1));
  TCScriptVariableParser writer(*amfHost, false);
  ScriptAtom v = value(o);
  writer.writeValue(v, false);
  // The size of the object written in full, used as the unit for the positions below.
  const int32_t first = writer.buffer().position();
  writer.writeValue(v, false);
  // A reference is the marker and a 16-bit table place, 3 bytes in all.
  EXPECT_EQ(writer.buffer().position(), first + 3);
  EXPECT_EQ(writer.buffer().data()[first], kAmfReference);
  // While an object is in the table its native index holds its place; clearing sets it back to -1.
  EXPECT_EQ(o->nativeIndex(), 0);
  writer.clearReferences();
  EXPECT_EQ(o->nativeIndex(), -1);
  EXPECT_EQ(writer.referenceCount(), 0);
  writer.writeValue(v, false);
  // Full object, reference, full object again: the cleared table no longer knows it.
  EXPECT_EQ(writer.buffer().position(), 2 * first + 3);
  EXPECT_EQ(writer.buffer().data()[first + 3], kAmfObject);
  // An object whose native index merely looks like a table place is
  // written in full.
  ScriptObject* other = object();
  other->setNativeIndex(0);
  ScriptAtom w = value(other);
  TCScriptVariableParser fresh(*amfHost, false);
  EXPECT_EQ(fresh.writeValue(w, true), kAmfObject);
}

TEST_F(AmfTest, ReadBackGivesTheValuesWritten) {
  ScriptObject* root = object();
  set(root, "self", value(root));
  set(root, "n", number(-2.5));
  set(root, "s", string("text"));
  set(root, "list", value(arrayOf({number(1), string("two")})));
  ScriptObject* when = date(1234567890123);
  set(root, "when", value(when));
  ScriptObject* withClass = typed();
  set(withClass, "v", number(3));
  set(root, "typed", value(withClass));

  const ScriptAtom& back = decode(encode(value(root)));
  ScriptObject* r = objectOfAtom(back);
  ASSERT_NE(r, nullptr);
  // The reference must resolve to the new object, which therefore has to be in the reader's table
  // before its members are read.
  EXPECT_EQ(objectOfAtom(get(r, "self")), r);
  EXPECT_EQ(get(r, "n").numberValue(), -2.5);
  EXPECT_EQ(text(get(r, "s")), "text");
  ScriptObject* list = objectOfAtom(get(r, "list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind(), ScriptObject::kArrayKind);
  EXPECT_EQ(list->getLength(), 2);
  EXPECT_EQ(text(get(list, "1")), "two");
  double t = 0;
  ASSERT_TRUE(dateValueOf(objectOfAtom(get(r, "when")), t));
  EXPECT_EQ(t, 1234567890123);
  ScriptObject* typedBack = objectOfAtom(get(r, "typed"));
  ASSERT_NE(typedBack, nullptr);
  // The golden bytes of such an object carry only v and the class name, so constructor and
  // constructed must come from the reading side.
  EXPECT_EQ(objectOfAtom(get(typedBack, "constructor")), registeredClass);
  EXPECT_EQ(get(typedBack, "constructed").numberValue(), 1);
  EXPECT_EQ(get(typedBack, "v").numberValue(), 3);

  // Marker 4 reads as a plain string; 14 leaves the slot as it was.
  EXPECT_EQ(text(decode({4, 0, 2, 'm', 'c'})), "mc");
  int32_t marker = 0;
  EXPECT_EQ(decode({14}, nullptr, &marker).m_data, kAtomUndefined);
  EXPECT_EQ(marker, kAmfRecordSet);
  // A strict array with its hole.
  const ScriptAtom& strict = decode({10, 0, 0, 0, 3, 2, 0, 1, 'a', 6, 2, 0, 1, 'c'});
  ScriptObject* a = objectOfAtom(strict);
  ASSERT_NE(a, nullptr);
  // The undefined element (marker 6) still counts towards the length.
  EXPECT_EQ(a->getLength(), 3);
  EXPECT_EQ(text(get(a, "2")), "c");
}

TEST_F(AmfTest, OverlongNamesAndFarReferencesAreRefused) {
  const std::string longName(65536, 'n');
  TCScriptVariableParser writer(*amfHost, false);
  ScriptAtom v = number(1);
  ScriptAtom n = string(longName.c_str());
  EXPECT_EQ(writer.serializeNamedVariable(v, n, true), TCScriptVariableParser::kRefused);
  // The name is one byte too long for its 16-bit length, and the refusal leaves no partial output.
  EXPECT_EQ(writer.buffer().position(), 0);

  // Element 65537 repeats element 65536, whose table place (65537) has no
  // 16-bit reference: the element is left out, the rest is written.
  ScriptObject* list = arrayOf({});
  ScriptObject* last = nullptr;
  // The list itself takes place 0, so element i gets place i + 1, and last ends up as element
  // 65536.
  for (int32_t i = 0; i < 65537; ++i) {
    last = object();
    list->pushValue(value(last), 0);
  }
  list->pushValue(value(last), 0);
  const ScriptAtom& back = decode(encode(value(list)));
  ScriptObject* read = objectOfAtom(back);
  ASSERT_NE(read, nullptr);
  EXPECT_NE(objectOfAtom(get(read, "65536")), nullptr);
  EXPECT_EQ(get(read, "65537").m_data, kAtomUndefined);
}

TEST_F(AmfTest, HostileInputFailsCleanly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool error;
  };
  std::vector<uint8_t> deep;
  // Each four bytes open an object and name its member a, whose value is the next object, which
  // makes 100,000 levels.
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {3, 0, 1, 'a'});
  // Sizes that the input can't back up are errors. The ECMA length is only a claim, since the
  // empty name and the 9 end the array, and a bad reference or unknown marker doesn't raise the
  // flag either.
  Case cases[] = {
      {"long string of 4 GiB", {12, 0xff, 0xff, 0xff, 0xff, 'a'}, true},
      {"XML of 4 GiB", {15, 0xff, 0xff, 0xff, 0xff}, true},
      {"strict array of 4 G elements", {10, 0xff, 0xff, 0xff, 0xff, 5, 5}, true},
      {"ECMA array of 4 G length, ended", {8, 0xff, 0xff, 0xff, 0xff, 0, 0, 9}, false},
      {"reference past the table", {7, 0, 5}, false},
      {"unknown marker", {0x20, 1, 2}, false},
      {"empty", {}, true},
      {"deep nesting", deep, true},
  };
  for (const Case& c : cases) {
    bool error = false;
    const ScriptAtom& v = decode(c.bytes, &error);
    EXPECT_EQ(error, c.error) << c.what;
    (void)v;
  }
  // Every cut of a rich value fails with the error flag and no crash.
  ScriptObject* root = object();
  set(root, "self", value(root));
  set(root, "list", value(arrayOf({number(1), string("two"), ScriptAtom{kAtomNull}})));
  ScriptObject* when = date(5);
  set(root, "when", value(when));
  const std::vector<uint8_t> whole = encode(value(root));
  // The cut stops one byte short of the whole, so every prefix lacks at least the final end
  // marker.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    bool error = false;
    decode(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), &error);
    EXPECT_TRUE(error) << cut;
  }
}

// onMetaData of FLV files made by ffmpeg, an AMF0 writer of its own.
TEST_F(AmfTest, FlvMetadataFromFfmpegDecodes) {
  const std::string path = base::test::scratchPath("amf0_meta.flv");
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -f lavfi -i "
      "sine=duration=1 -c:v flv -c:a adpcm_swf -ar 22050 -f flv " +
      path + " && echo done";
  // The word done is printed only if ffmpeg succeeded, so a failed run stops the test here.
  ASSERT_EQ(base::test::runToolLines(command), std::vector<std::string>{"done"});
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // The 9-byte header, the first previous-tag size, then the script tag's
  // 11-byte header and its body.
  ASSERT_GT(file.size(), 24u);
  // 9 + 4 = 13 is the offset of the first tag's type byte, and 18 means script data. The body
  // follows its 11-byte header, at 24.
  ASSERT_EQ(file[13], 18);
  // The body size is a 24-bit big-endian number.
  const size_t bodySize = size_t(file[14]) << 16 | size_t(file[15]) << 8 | file[16];
  ASSERT_LE(24 + bodySize, file.size());
  TCScriptVariableParser reader(file.data() + 24, bodySize, *amfHost, false);
  HeldAtom event, data;
  // The body holds two values in a row, the event name and then its data, so one reader must take
  // them in this order.
  EXPECT_EQ(reader.readValue(event.atom, true), kAmfString);
  EXPECT_EQ(text(event.atom), "onMetaData");
  EXPECT_EQ(reader.readValue(data.atom, true), kAmfEcmaArray);
  EXPECT_FALSE(reader.buffer().failed());
  ScriptObject* meta = objectOfAtom(data.atom);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(get(meta, "width").numberValue(), 64);
  EXPECT_EQ(get(meta, "height").numberValue(), 48);
  EXPECT_EQ(get(meta, "framerate").numberValue(), 10);
  EXPECT_EQ(get(meta, "audiosamplerate").numberValue(), 22050);
  // The written duration needn't be exactly the second asked for, hence the tolerance.
  EXPECT_NEAR(get(meta, "duration").numberValue(), 1.0, 0.2);
  EXPECT_EQ(get(meta, "stereo").m_data, kAtomFalse);
  // rfind from position 0 is a prefix test, so the version after Lavf doesn't matter.
  EXPECT_EQ(text(get(meta, "encoder")).rfind("Lavf", 0), 0u);
}

}  // namespace
}  // namespace classic::test
