// String interning: one pointer through every entry point and for every
// width and buffer kind of a text, the growth rule (doubling and same-size
// rebuilds), texts whose hashes collide, deleted markers after a collection
// and their reuse, many entries through several rebuilds (checked against
// the table's invariants), detaching of substrings, and the number and
// marker forms.
#include "vm/core/strings/StringInternTable.h"

#include <string>
#include <vector>

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using StringInternTableTest = CoreTest;

// Every entry sits where a search for its text ends, with its text's hash
// beside it and its interned flag; count and deleted match the slots.
void expectTableInvariants(AvmCore* core) {
  core->findInternSlot(core->emptyString());  // any rebuild the load asks for happens now
  const StringInternTable& table = core->stringTable();
  uint32_t live = 0, markers = 0;
  for (uint32_t i = 0; i < table.size(); ++i) {
    if (table.slotWord(i) == StringInternTable::kDeleted) ++markers;
    String* entry = table.entry(i);
    if (!entry) continue;
    ++live;
    EXPECT_EQ(table.slots()[i].hash, entry->hashCode()) << i;
    EXPECT_EQ(core->findInternSlot(entry), i);
    EXPECT_TRUE(entry->isInterned());
  }
  EXPECT_EQ(live, table.count());
  EXPECT_EQ(markers, table.deleted());
}

class CollectingInternTest : public CoreTest {
 protected:
  // The tests count the markers and rebuilds around their own collections: no stress.
  CollectingInternTest() {
    mode = gc::kGCModeFull;
    config.gcStressInterval = 0;
  }
  // Interns fresh texts until the table holds count entries.
  void fillTo(uint32_t count, std::vector<String*>* made = nullptr) {
    while (core->stringTable().count() < count) {
      String* s = core->internLatin1(("fill" + std::to_string(next++)).c_str());
      if (made) made->push_back(s);
    }
  }
  int next = 0;
};

TEST_F(StringInternTableTest, EveryEntryPointGivesOnePointer) {
  const char* text = "caf\xc3\xa9";  // UTF-8 of "café"
  String* viaUtf8 = core->internUtf8(text);
  ASSERT_NE(viaUtf8, nullptr);
  EXPECT_TRUE(viaUtf8->isInterned());
  EXPECT_EQ(core->internLatin1("caf\xe9"), viaUtf8);
  EXPECT_EQ(core->internUtf16(u"caf\u00e9"), viaUtf8);
  EXPECT_EQ(core->internString(own("caf\xe9")), viaUtf8);
  EXPECT_EQ(core->internStringAtom(own("caf\xe9")->asAtom()), viaUtf8);
  EXPECT_EQ(core->internAtomString(own("caf\xe9")->asAtom()), viaUtf8);
  EXPECT_EQ(core->findInternedUtf8(text), viaUtf8);
  EXPECT_EQ(core->internConstantCString("caf\xe9"), viaUtf8);
  EXPECT_EQ(core->findInternedUtf8("absent"), nullptr);
  EXPECT_EQ(core->internUtf8("\xff\xfe", true), nullptr);

  String* wide = core->internUtf16(u"\u4e2d\U0001F600");
  EXPECT_EQ(core->internUtf8("\xe4\xb8\xad\xf0\x9f\x98\x80"), wide);
  EXPECT_EQ(core->findInternedUtf8("\xe4\xb8\xad\xf0\x9f\x98\x80"), wide);

  String* constant = core->internConstantCString("staticName");
  EXPECT_TRUE(constant->isStatic());
  EXPECT_EQ(core->internLatin1("staticName"), constant);
}

// One text in each width and buffer kind hashes alike and interns to one
// entry, whichever form enters the table first. The 16-bit master holds a
// unit above 255 outside the range, so the substring is 16-bit text whose
// units all fit a byte. Lengths cover every tail of the eight-unit blocks.
TEST_F(StringInternTableTest, EveryWidthAndKindOfATextIsOneEntry) {
  // The static form reads its text in place, so the text outlives the core.
  static const char kAlphabet[] =
      "m_field\xe9\xff"
      "0123456789ABCDEFGHIJ";
  for (int32_t length = 0; length <= 20; ++length) {
    const std::string text(kAlphabet, length);
    const std::u16string units = latin1Units(text);
    String* master8 = own(("<" + text + "> and more than twenty-four units around it").c_str());
    String* master16 = own16(u"\u4e2d" + units + u"\u4e2d");
    String* forms[] = {
        own(text.c_str()),
        own16(units),
        newConstantString(core, {kAlphabet, size_t(length)}, kWidth8, true),
        master8->substring(1, 1 + length),
        master16->substring(1, 1 + length),
    };
    const uint32_t expected = String::hashUnits(reinterpret_cast<const uint8_t*>(text.data()), length);
    for (String* form : forms) {
      ASSERT_EQ(unitsOf(form), units) << length;
      EXPECT_EQ(form->hashCode(), expected) << "length " << length << " width " << form->width();
    }
    String* entry = core->internString(forms[length % std::size(forms)]);
    for (String* form : forms) EXPECT_EQ(core->internString(form), entry) << length;
    EXPECT_EQ(core->internLatin1({text.data(), size_t(length)}), entry);
    EXPECT_EQ(core->internUtf16({units.data(), size_t(length)}), entry);
  }
  expectTableInvariants(core);
}

TEST_F(StringInternTableTest, NumberAndMarkerForms) {
  struct Case {
    String* interned;
    const char* text;
  };
  const Case cases[] = {
      {core->internIntString(INT32_MIN), "-2147483648"},
      {core->internIntString(0), "0"},
      {core->internUintString(4294967295u), "4294967295"},
      {core->internUintString(2147483648u), "2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitsOf(c.interned), latin1Units(c.text));
    EXPECT_EQ(core->internLatin1(c.text), c.interned);
  }
  String* marked = core->newStringFromUtf16(u"name\ue001");
  EXPECT_EQ(core->internWithoutVersionMarker(marked), core->internLatin1("name"));
  String* plain = own("name\xe9");
  EXPECT_EQ(core->internWithoutVersionMarker(plain), plain);
  EXPECT_FALSE(plain->isInterned());
}

TEST_F(StringInternTableTest, ShortSubstringsDetachWhenInterned) {
  String* master = own("0123456789012345678901234567890123456789");
  String* shortPart = core->internString(master->substring(0, 5));
  EXPECT_FALSE(shortPart->isDependent());
  String* longPart = core->internString(master->substring(0, 39));
  EXPECT_TRUE(longPart->isDependent()) << "within 24 units of its master it keeps sharing";
}

TEST_F(StringInternTableTest, DoublesBeforeThe820thEntry) {
  const StringInternTable& table = core->stringTable();
  int next = 0;
  while (table.count() < 819) core->internLatin1(("grow" + std::to_string(next++)).c_str());
  EXPECT_EQ(table.size(), 1024u);
  EXPECT_EQ(table.deleted(), 0u);
  String* last = core->internLatin1("the820th");
  EXPECT_EQ(table.size(), 2048u);
  EXPECT_EQ(table.count(), 820u);
  for (int i = 0; i < next; i += 97) {
    EXPECT_TRUE(core->findInternedUtf8("grow" + std::to_string(i)));
  }
  EXPECT_EQ(core->internLatin1("the820th"), last);
}

TEST_F(CollectingInternTest, DeadEntriesBecomeMarkersAndTheFirstIsReused) {
  const StringInternTable& table = core->stringTable();
  const uint32_t slot = core->findInternSlot(own("mortal"));
  core->internLatin1("mortal");
  ASSERT_NE(table.entry(slot), nullptr);
  const uint32_t live = table.count();
  gc->collect(false);
  EXPECT_EQ(table.slotWord(slot), StringInternTable::kDeleted);
  EXPECT_EQ(table.deleted(), 1u);
  EXPECT_EQ(table.count(), live - 1);
  EXPECT_NE(core->internLatin1("length"), nullptr) << "core constants survive";
  String* again = core->internLatin1("mortal");
  EXPECT_EQ(table.entry(slot), again);
  EXPECT_EQ(table.deleted(), 0u);
}

TEST_F(CollectingInternTest, MarkersForceARebuildAtTheSameSize) {
  std::vector<String*> made;
  fillTo(819, &made);
  // Keep every second fill string; the rest die at the collection.
  std::vector<String*> kept;
  for (size_t i = 0; i < made.size(); i += 2) kept.push_back(made[i]);
  gc::GCRoot keep(gc, kept.data(), kept.size() * sizeof(String*));
  made.clear();
  const StringInternTable& table = core->stringTable();
  ASSERT_EQ(table.size(), 1024u);
  gc->collect(false);
  ASSERT_GT(table.deleted(), 0u);
  EXPECT_EQ(table.count() + table.deleted(), 819u);
  core->internLatin1("afterTheSweep");
  EXPECT_EQ(table.size(), 1024u);
  EXPECT_EQ(table.deleted(), 0u);
  for (String* s : kept)
    EXPECT_EQ(core->internLatin1({reinterpret_cast<const char*>(s->chars8()), size_t(s->length())}), s);
}

// Texts whose full 32-bit hashes are equal (found by a search over such
// names with the hash written in python): the stored hash lets each probe
// through, the text tells them apart, also across a deleted marker.
TEST_F(CollectingInternTest, TextsWithEqualHashesStayDistinct) {
  const char* const pairs[][2] = {{"clash56838", "clash100279"}, {"clash2971", "clash126892"}};
  String* kept[2] = {};
  gc::GCRoot keep(gc, kept, sizeof(kept));
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(own(pairs[p][0])->hashCode(), own(pairs[p][1])->hashCode());
    String* first = core->internLatin1(pairs[p][0]);
    kept[p] = core->internLatin1(pairs[p][1]);
    EXPECT_NE(first, kept[p]);
    EXPECT_EQ(core->internLatin1(pairs[p][0]), first);
    EXPECT_EQ(core->internString(own(pairs[p][1])), kept[p]);
  }
  // The first of each pair dies and leaves a marker on the second's path.
  const uint32_t deletedBefore = core->stringTable().deleted();
  gc->collect(false);
  EXPECT_GE(core->stringTable().deleted(), deletedBefore + 2);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(core->findInternedUtf8(pairs[p][0]), nullptr);
    EXPECT_EQ(core->internLatin1(pairs[p][1]), kept[p]);
    String* again = core->internLatin1(pairs[p][0]);
    EXPECT_NE(again, kept[p]);
    EXPECT_EQ(unitsOf(again), latin1Units(pairs[p][0]));
  }
  expectTableInvariants(core);
}

// Thousands of entries through several doublings, a collection that kills
// two of every three, and more doublings that clear the markers: the
// survivors are found by every entry point, the dead texts intern anew.
TEST_F(CollectingInternTest, ManyEntriesSurviveRebuildsAndPurges) {
  constexpr int kTexts = 12000;
  std::vector<String*> strings(2 * kTexts, nullptr);
  gc::GCRoot keep(gc, strings.data(), strings.size() * sizeof(String*));
  const auto name = [](int i) { return (i % 2 ? "get_x" : "m_field") + std::to_string(i); };
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = name(i);
    const std::u16string units = latin1Units(text);
    switch (i % 3) {
      case 0:
        strings[i] = core->internLatin1(text.c_str());
        break;
      case 1:
        strings[i] = core->internUtf16(units);
        break;
      default:
        strings[i] = core->internString(own16(units));
        break;
    }
  }
  EXPECT_EQ(core->stringTable().size(), 16384u);
  expectTableInvariants(core);
  for (int i = 0; i < kTexts; ++i) {
    if (i % 3) strings[i] = nullptr;
  }
  gc->collect(false);
  EXPECT_GE(core->stringTable().deleted(), uint32_t(kTexts / 3 * 2));
  for (int i = kTexts; i < 2 * kTexts; ++i) strings[i] = core->internLatin1(name(i).c_str());
  EXPECT_EQ(core->stringTable().size(), 32768u);
  EXPECT_EQ(core->stringTable().deleted(), 0u) << "the rebuilds cleared the markers";
  expectTableInvariants(core);
  for (int i = 0; i < 2 * kTexts; ++i) {
    const std::string text = name(i);
    if (!strings[i]) {
      EXPECT_EQ(core->findInternedUtf8(text.c_str()), nullptr) << text;
      continue;
    }
    const std::u16string units = latin1Units(text);
    ASSERT_EQ(core->internLatin1(text.c_str()), strings[i]) << text;
    EXPECT_EQ(core->internUtf16(units), strings[i]) << text;
  }
}

}  // namespace
}  // namespace velmora::test
