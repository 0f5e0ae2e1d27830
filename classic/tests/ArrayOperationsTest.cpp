// Array-like objects: the store's "length" upkeep for arrays, push, pop,
// shift and length cuts on arrays and plain objects, elements of
// shared-object data, the named setters (strings read by the running
// code's version, checked against iconv) and the load's byte total.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "classic/tests/StoreFixture.h"
#include "player/movie/ScriptPlayer.h"

namespace classic::test {
namespace {

class ArrayOperationsTest : public VariableStoreTest {
 protected:
  // The kind is set before the first push, so the length upkeep of that kind is what fills the
  // object. Kind 0 gives a plain object.
  ScriptObject* array(const std::vector<int32_t>& values, uint8_t kind = ScriptObject::kArrayKind) {
    ScriptObject* o = object();
    o->setKind(kind);
    for (int32_t v : values) o->pushValue(number(v), 0);
    return o;
  }
  // The elements 0 .. length-1, -1 for a missing one, -2 for undefined.
  std::vector<int32_t> elements(ScriptObject* o) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < o->getLength(); ++i) {
      ScriptAtom name;
      store.indexName(name, i);
      ScriptProperty* record = o->findVariable(name);
      // Any value that is not an integer reads as -2, so the tests using this helper store small
      // integers only.
      out.push_back(!record ? -1 : record->valueAtom().isInteger() ? record->valueAtom().integerValue() : -2);
    }
    return out;
  }
  bool has(ScriptObject* o, int32_t index) {
    ScriptAtom name;
    store.indexName(name, index);
    return o->findVariable(name) != nullptr;
  }
};

TEST_F(ArrayOperationsTest, ArraysKeepTheirLengthOnStores) {
  ScriptObject* o = object();
  o->setKind(ScriptObject::kArrayKind);
  // Storing at index 7 raises the length to one past it, although indexes 0 to 6 do not exist.
  o->setVariable(atomOf(u"7"), number(1), 0);
  EXPECT_EQ(o->getLength(), 8);
  EXPECT_EQ(o->findVariable(atomOf(u"length"))->flags(), kDontEnumerate | kDontDelete);

  ScriptObject* five = array({10, 11, 12, 13, 14});
  // Writing a smaller length to an array deletes the elements from 2 upwards, not just the number.
  five->setVariable(atomOf(u"length"), number(2), 0);
  EXPECT_EQ(elements(five), (std::vector<int32_t>{10, 11}));
  for (int32_t i = 2; i < 5; ++i) EXPECT_FALSE(has(five, i)) << i;

  // Old code reads the leading digits of a name.
  store.version = 6;
  // The digits 9 count as an index here, so the length becomes 10. Under version 7 "12th" is an
  // ordinary name; if it were read as 12, the length would be 13.
  o->setVariable(atomOf(u"9th"), number(1), 0);
  EXPECT_EQ(o->getLength(), 10);
  store.version = 7;
  o->setVariable(atomOf(u"12th"), number(1), 0);
  EXPECT_EQ(o->getLength(), 10);

  // A length that is no number goes through the interpreter's conversion.
  RecordingCalls calls;
  calls.number = 3.9;
  store.calls = &calls;
  ScriptAtom text;
  ScriptAtom::initString(text, nameOf(u"3.9"));
  // The stored text is converted once, and the 3.9 answered by the recorder is cut to 3. Nothing
  // was ever stored at 0, 1 or 2, so all three read as missing.
  o->setVariable(atomOf(u"length"), text, 0);
  EXPECT_EQ(calls.conversions, 1);
  EXPECT_EQ(elements(o), (std::vector<int32_t>{-1, -1, -1}));
}

TEST_F(ArrayOperationsTest, PushPopShiftAndLength) {
  // Plain object: push makes "length" (0x3); array: the store raises it once.
  ScriptObject* plain = array({5}, 0);
  EXPECT_EQ(elements(plain), (std::vector<int32_t>{5}));
  EXPECT_EQ(plain->findVariable(atomOf(u"length"))->flags(), kDontEnumerate | kDontDelete);
  ScriptObject* two = array({5, 6});
  EXPECT_EQ(two->getLength(), 2);

  // setLength(2): an array of 5 drops 2..4, a plain object keeps them.
  ScriptObject* five = array({0, 1, 2, 3, 4});
  five->setLength(2, false);
  EXPECT_EQ(elements(five), (std::vector<int32_t>{0, 1}));
  EXPECT_FALSE(has(five, 4));
  ScriptObject* plainFive = array({0, 1, 2, 3, 4}, 0);
  plainFive->setLength(2, false);
  EXPECT_EQ(plainFive->getLength(), 2);
  EXPECT_TRUE(has(plainFive, 4));

  ScriptObject* abc = array({1, 2, 3});
  // A negative shift drops elements at the front, moves the rest down and removes the freed last
  // place, so index 2 is gone.
  abc->shiftElements(-1);
  EXPECT_EQ(elements(abc), (std::vector<int32_t>{2, 3}));
  EXPECT_FALSE(has(abc, 2));
  ScriptObject* a = array({1});
  // A positive shift opens places at the front. They hold a stored undefined, which is why they
  // read -2 and not -1.
  a->shiftElements(2);
  EXPECT_EQ(elements(a), (std::vector<int32_t>{-2, -2, 1}));

  // pop after the last element was deleted: out untouched, length lowered.
  ScriptObject* holed = array({1, 2, 3});
  ScriptAtom last;
  store.indexName(last, 2);
  // Deleting the last element leaves the length at 3, so the next pop looks at a place with no
  // record.
  ASSERT_TRUE(holed->deleteVariable(last));
  // The value -7 occurs nowhere in the array, so finding it afterwards proves that pop did not
  // write to the output.
  ScriptAtom out = number(-7);
  holed->popValue(out);
  EXPECT_EQ(out.m_data, number(-7).m_data);
  EXPECT_EQ(holed->getLength(), 2);
  holed->popValue(out);
  EXPECT_EQ(out.m_data, number(2).m_data);
  EXPECT_EQ(elements(holed), (std::vector<int32_t>{1}));

  // getElement outside 0..length-1 leaves the output.
  for (int32_t index : {-1, 1, 5}) {
    ScriptAtom kept = number(42);
    holed->getElement(index, kept);
    EXPECT_EQ(kept.m_data, number(42).m_data) << index;
  }
  ScriptAtom first;
  holed->getElement(0, first);
  EXPECT_EQ(first.m_data, number(1).m_data);
}

// A length of 2^31-1 cut to 0 walks only the records there are.
TEST_F(ArrayOperationsTest, AHugeLengthCutDeletesOnlyLiveElements) {
  ScriptObject* o = object();
  o->setKind(ScriptObject::kArrayKind);
  ScriptAtom huge;
  ScriptAtom::initNumber(huge, double(INT32_MAX), store);
  o->setVariable(atomOf(u"length"), huge, 0);
  // Both indexes lie below the huge length, so storing them does not change it.
  o->setVariable(atomOf(u"1000000"), number(1), 0);
  o->setVariable(atomOf(u"3"), number(1), 0);
  o->setVariable(atomOf(u"name"), number(1), 0);
  EXPECT_EQ(o->getLength(), INT32_MAX);
  o->setLength(0, false);
  EXPECT_EQ(o->getLength(), 0);
  // The two elements are gone, while "name" survives because it is no index. A loop over every
  // index up to the old length would take about two billion steps.
  EXPECT_EQ(order(o), (std::vector<std::u16string>{u"length", u"name"}));
}

TEST_F(ArrayOperationsTest, SharedObjectDataDeletesThroughTheSharedCode) {
  RecordingSharedData shared;
  store.shared = &shared;
  // Two routes lead to the shared deletion: the kind of this object, and the shared object list
  // attached to the ordinary array below.
  ScriptObject* data = array({1, 2, 3}, ScriptObject::kSharedDataKind);
  data->shiftElements(-1);
  EXPECT_EQ(shared.deleted, (std::vector<std::string>{"0"}));
  ScriptObject* listed = array({1, 2});
  *listed->sharedObjectList() = new ScriptSharedObjectNode();
  ScriptAtom out;
  listed->popValue(out);
  listed->setLength(0, false);
  // The record accumulates: "0" from the shift above, then "1" from popping the second element,
  // then "0" from cutting the remaining one.
  EXPECT_EQ(shared.deleted, (std::vector<std::string>{"0", "1", "0"}));
  EXPECT_EQ(listed->getLength(), 0);
  delete listed;  // frees the list
}

std::u16string iconvToUtf16(const char* from, const std::string& text) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would appear as an
  // extra character.
  iconv_t cd = iconv_open("UTF-16LE", from);
  EXPECT_NE(cd, iconv_t(-1));
  std::string in = text;
  std::u16string out(text.size() * 2 + 4, u'\0');
  char* inp = in.data();
  size_t inLeft = in.size();
  auto* outp = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size() * 2;
  iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // iconv counts the space left in bytes, so it is halved to get UTF-16 units before the unused
  // tail is cut.
  out.resize(out.size() - outLeft / 2);
  return out;
}

TEST_F(ArrayOperationsTest, NamedSettersAndTheBytesTotal) {
  ScriptObject* o = object();
  EXPECT_TRUE(o->setBooleanNamed("flag", true));
  EXPECT_EQ(valueOf(o, u"flag").m_data, kAtomTrue);
  EXPECT_TRUE(o->setNumberNamed("half", 0.5));
  EXPECT_EQ(valueOf(o, u"half").numberValue(), 0.5);
  // A whole number given as a double is stored as an integer atom, while 0.5 above stays a number.
  EXPECT_TRUE(o->setNumberNamed("whole", 3.0));
  EXPECT_TRUE(valueOf(o, u"whole").isInteger());
  o->setVariable(atomOf(u"fixed"), number(1), kReadOnly);
  // A read-only property refuses the write, and the setter reports that by returning false.
  EXPECT_FALSE(o->setStringNamed("fixed", "x"));

  // "é" in UTF-8: version 6 reads one character, version 5 the system code
  // page's two, so the two readings differ.
  const std::string text = "\xC3\xA9";
  const std::u16string utf8Reading = iconvToUtf16("UTF-8", text);
  store.version = 6;
  ASSERT_TRUE(o->setStringNamed("s6", text.c_str()));
  auto* s6 = static_cast<StringRep16*>(valueOf(o, u"s6").untaggedPointer());
  EXPECT_EQ(std::u16string(s6->buffer(), size_t(s6->length())), utf8Reading);
  // Page 0 goes with text already decoded. The version 5 string below carries page 1 and keeps
  // each byte, 0xC3 and 0xA9, in a unit of its own.
  EXPECT_EQ(s6->codePage(), 0);
  store.version = 5;
  ASSERT_TRUE(o->setStringNamed("s5", text.c_str()));
  auto* s5 = static_cast<StringRep16*>(valueOf(o, u"s5").untaggedPointer());
  EXPECT_EQ(s5->codePage(), 1) << "read in the code page when shown";
  EXPECT_EQ(std::u16string(s5->buffer(), size_t(s5->length())), (std::u16string{0xC3, 0xA9}));
  EXPECT_NE(iconvToUtf16("MACINTOSH", text), utf8Reading);

  // A negative total is stored as 0; other totals are kept as they are.
  for (const auto& [bytes, stored] : {std::pair{-1, 0}, std::pair{1234, 1234}}) {
    ScriptObject* target = object();
    setBytesTotal(target, bytes);
    ScriptProperty* record = target->findVariable(atomOf(u"_bytesTotal"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->valueAtom().m_data, number(stored).m_data);
    EXPECT_EQ(record->flags(), kDontEnumerate | kDontDelete);
  }
}

TEST_F(ArrayOperationsTest, InitialPropertiesGoToTheDisplayOrTheTimeline) {
  RecordingDisplay display;
  store.display = &display;
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread clip(&movie, seams);
  auto* clipObject = new (gc) ThreadScriptObject(store, &clip);
  ScriptObject* pending = object();
  pending->setVariable(atomOf(u"_x"), number(5), 0);
  pending->setVariable(atomOf(u"hidden"), number(6), kDontEnumerate);
  pending->setVariable(atomOf(u"speed"), number(7), 0);
  // Three outcomes: "_x" goes to the display as property 0 and is not stored on the clip's object,
  // "hidden" is skipped because it is not enumerable, and "speed" becomes an ordinary variable.
  applyInitProperties(&clip, clipObject, pending);
  EXPECT_EQ(display.sets, (std::vector<std::pair<int32_t, uintptr_t>>{{0, number(5).m_data}}));
  EXPECT_EQ(order(clipObject), (std::vector<std::u16string>{u"speed"}));
  // Deleted while the clip it was built on is still alive, since locals are destroyed only when
  // the test returns.
  delete clipObject;
}

}  // namespace
}  // namespace classic::test
