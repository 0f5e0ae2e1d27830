// String interning: one pointer through every entry point, the growth rule
// (doubling and same-size rebuilds), deleted markers after a collection and
// their reuse, detaching of substrings, and the number and marker forms.
#include "vm/core/StringInternTable.h"

#include <string>
#include <vector>

#include "vm/core/AvmCore.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::testing {
namespace {

using StringInternTableTest = CoreTest;

class CollectingInternTest : public CoreTest {
 protected:
  // The tests count the table's rebuilds around their own collections (and
  // a full collection at every one of their many interns takes minutes).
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
  String* viaUtf8 = core->internUtf8(reinterpret_cast<const uint8_t*>(text));
  ASSERT_NE(viaUtf8, nullptr);
  EXPECT_TRUE(viaUtf8->isInterned());
  EXPECT_EQ(core->internLatin1("caf\xe9"), viaUtf8);
  EXPECT_EQ(core->internUtf16(u"caf\u00e9"), viaUtf8);
  EXPECT_EQ(core->internString(own("caf\xe9")), viaUtf8);
  EXPECT_EQ(core->internStringAtom(own("caf\xe9")->asAtom()), viaUtf8);
  EXPECT_EQ(core->internAtomString(own("caf\xe9")->asAtom()), viaUtf8);
  EXPECT_EQ(core->findInternedUtf8(reinterpret_cast<const uint8_t*>(text)), viaUtf8);
  EXPECT_EQ(core->internConstantCString("caf\xe9"), viaUtf8);
  EXPECT_EQ(core->findInternedUtf8(reinterpret_cast<const uint8_t*>("absent")), nullptr);
  EXPECT_EQ(core->internUtf8(reinterpret_cast<const uint8_t*>("\xff\xfe"), 2, true), nullptr);

  String* wide = core->internUtf16(u"\u4e2d\U0001F600");
  EXPECT_EQ(core->internUtf8(reinterpret_cast<const uint8_t*>("\xe4\xb8\xad\xf0\x9f\x98\x80")), wide);
  EXPECT_EQ(core->findInternedUtf8(reinterpret_cast<const uint8_t*>("\xe4\xb8\xad\xf0\x9f\x98\x80")), wide);

  String* constant = core->internConstantCString("staticName");
  EXPECT_TRUE(constant->isStatic());
  EXPECT_EQ(core->internLatin1("staticName"), constant);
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
  String* marked = core->newStringFromUtf16(u"name\ue001", -1);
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
    EXPECT_TRUE(core->findInternedUtf8(reinterpret_cast<const uint8_t*>(("grow" + std::to_string(i)).c_str())));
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
  for (String* s : kept) EXPECT_EQ(core->internLatin1(reinterpret_cast<const char*>(s->chars8()), s->length()), s);
}

}  // namespace
}  // namespace velmora::testing
