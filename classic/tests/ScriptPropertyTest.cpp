// Property records and their lookups: the index table exact and ignoring
// case, removal inside a chain, the bounded probe of a full table, the
// record iterator both ways, the extension's flags and the object's
// last-found record and security contexts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/tests/ClassicFixture.h"
#include "classic/values/ClipEventNames.h"
#include "classic/values/ScriptNameHashTable.h"
#include "classic/values/ScriptObject.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {
namespace {

// The helpers fill an index table by hand, so each test decides which records are indexed and in
// which slots.
class ScriptPropertyTest : public test::ClassicTest {
 protected:
  static ScriptAtom atom(const StringRep16* s, AtomTag tag = kAtomName) {
    // An atom is one word that carries the string's address together with the tag.
    return ScriptAtom{ScriptAtom::taggedWord(s, tag)};
  }
  // Stores record `index` under its name where the probe puts it.
  static void index(ScriptVarIndexNameHashTable& table, const std::vector<ScriptProperty>& records,
                    int32_t i) {
    // The table holds record numbers, not names, so the probe compares names through the records.
    // A record must therefore be named before it is indexed.
    int64_t at = table.probe(records.data(), records[i].nameString(), true);
    // A negative slot means that the probe found no room. The assertion leaves this helper only;
    // the calling test goes on.
    ASSERT_GE(at, 0);
    table.slot(at) = i;
  }
};

TEST_F(ScriptPropertyTest, IndexTableFindsNamesExactlyOrIgnoringCase) {
  StringRep16* foo = name(u"foo");
  // Passing foo along ties the two spellings together, which lets a lookup ignoring case match
  // strings at different addresses.
  StringRep16* Foo = name(u"Foo", foo);
  StringRep16* bar = name(u"bar");
  std::vector<ScriptProperty> records(2);
  records[0].setName(atom(Foo));
  records[1].setName(atom(bar));
  ScriptVarIndexNameHashTable table(8);
  index(table, records, 0);
  index(table, records, 1);
  struct Case {
    StringRep16* name;
    bool exact;
    int32_t expected;  // -1 not found
  } cases[] = {{Foo, true, 0}, {foo, false, 0}, {foo, true, -1}, {bar, true, 1}, {bar, false, 1}};
  // Only Foo is stored, so foo is missed when exact and gives record 0 when case is ignored.
  for (const Case& c : cases) {
    int32_t found = -1;
    bool hit = table.lookupIndex(records.data(), atom(c.name), &found, c.exact);
    EXPECT_EQ(hit ? found : -1, c.expected) << c.exact;
  }
  // A string atom and a bound box read the same name.
  int32_t found = -1;
  EXPECT_TRUE(table.lookupIndex(records.data(), atom(bar, kAtomString), &found, true));
  // The exact removal misses because the entry is spelled Foo, and must leave it in place for the
  // next call, which ignores case and turns its slot into a deleted one.
  EXPECT_FALSE(table.removeIndex(records.data(), atom(foo), true));
  EXPECT_TRUE(table.removeIndex(records.data(), atom(foo), false));
  EXPECT_EQ(table.deleted(), 1);
  EXPECT_FALSE(table.lookupIndex(records.data(), atom(Foo), &found, true));
}

// Names made to share one start slot form a chain; removing the first
// leaves the later ones reachable, in both tables.
TEST_F(ScriptPropertyTest, DeletedSlotsDoNotEndTheChain) {
  // The capacity must be a power of two for the mask to work. For example, an address ending in
  // 0x28 shifts to a number ending in binary 101, and masking with 3 gives slot 1.
  constexpr int64_t kCapacity = 4;
  auto start = [](StringRep16* s) { return (reinterpret_cast<uintptr_t>(s) >> 3) & (kCapacity - 1); };
  std::vector<StringRep16*> chain{name(u"n")};
  // The strings share one text and differ only by address, which is what exact lookups tell apart.
  // Allocation repeats until two more begin at the first one's slot.
  while (chain.size() < 3) {
    StringRep16* s = name(u"n");
    if (start(s) == start(chain[0])) chain.push_back(s);
  }
  std::vector<ScriptProperty> records(3);
  ScriptVarIndexNameHashTable indexTable(kCapacity);
  auto* nameTable = new (gc) ScriptNameHashTable(kCapacity);
  for (int32_t i = 0; i < 3; ++i) {
    records[i].setName(atom(chain[i]));
    index(indexTable, records, i);
    nameTable->insert(chain[i], static_cast<uintptr_t>(100 + i), true);
  }
  // The removed name held the slot where all three probes begin. If it were marked empty instead
  // of deleted, the searches for the other two would stop there.
  EXPECT_TRUE(indexTable.removeIndex(records.data(), atom(chain[0]), true));
  EXPECT_TRUE(nameTable->remove(atom(chain[0]), true));
  for (int32_t i = 0; i < 3; ++i) {
    int32_t found = -1;
    uintptr_t value = 0;
    // Name 0 is gone from both tables, while names 1 and 2 still give records 1 and 2 and values
    // 101 and 102.
    EXPECT_EQ(indexTable.lookupIndex(records.data(), atom(chain[i]), &found, true), i > 0) << i;
    EXPECT_EQ(nameTable->find(atom(chain[i]), &value, true), i > 0) << i;
    if (i > 0) {
      EXPECT_EQ(found, i);
      EXPECT_EQ(value, static_cast<uintptr_t>(100 + i));
    }
  }
  delete nameTable;
}

// A table whose every slot is taken (what the store never leaves) answers
// "not found" after one period of the walk instead of looping.
TEST_F(ScriptPropertyTest, AProbeOfAFullTableEnds) {
  ScriptVarIndexNameHashTable table(4);
  std::vector<ScriptProperty> records(1);
  records[0].setName(atom(name(u"taken")));
  // Slot 2 holds record 0 and the other three are deleted. With no empty slot to end a search,
  // only the limit on its steps does.
  for (int64_t i = 0; i < table.capacity(); ++i)
    table.slot(i) = i == 2 ? 0 : ScriptVarIndexNameHashTable::kDeleted;
  int32_t found = -1;
  EXPECT_FALSE(table.lookupIndex(records.data(), atom(name(u"absent")), &found, true));
  // The bounded walk must still get to slot 2 wherever this name's probe begins, so the limit may
  // not cut the walk short.
  EXPECT_TRUE(table.lookupIndex(records.data(), atom(records[0].nameString()), &found, true));
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(table.removeIndex(records.data(), atom(name(u"absent")), false));

  // Derives from the table to reach its slots, and fills them directly to get a state that
  // ordinary inserts would not produce.
  struct FullNameTable : ScriptNameHashTable {
    FullNameTable() : ScriptNameHashTable(4) {
      for (int64_t i = 0; i < m_capacity; ++i) m_slots[i].key = 1;  // every slot deleted
    }
  };
  auto* names = new (gc) FullNameTable();
  uintptr_t value = 0;
  // The probe reports the full table as -1. Both find and remove have to turn that into false
  // before using it as a slot number.
  EXPECT_EQ(names->probe(atom(name(u"absent")), false), -1);
  EXPECT_FALSE(names->find(atom(name(u"absent")), &value, true));
  EXPECT_FALSE(names->remove(atom(name(u"absent")), true));
  delete names;
}

// Record 1 keeps no name, so it counts as free and has to be skipped in both directions: records 0
// and 2 going forward, 2 and 0 going backward.
TEST_F(ScriptPropertyTest, IteratorVisitsLiveRecordsBothWays) {
  std::vector<ScriptProperty> records(3);
  records[0].setName(atom(name(u"a")));
  records[2].setName(atom(name(u"c")));
  auto* object = new (gc) ScriptObject();
  object->m_records = records.data();
  object->m_recordsInUse = 3;
  object->m_recordCapacity = 3;
  for (bool backward : {false, true}) {
    ScriptPropertyIterator it;
    it.init(object, backward);
    std::vector<ScriptProperty*> seen;
    while (ScriptProperty* r = it.next()) seen.push_back(r);
    std::vector<ScriptProperty*> expected{&records[0], &records[2]};
    if (backward) std::swap(expected[0], expected[1]);
    EXPECT_EQ(seen, expected) << backward;
  }
  ScriptPropertyIterator none;
  // A null object is accepted. The direction is still set, and the first call to next ends the
  // iteration.
  none.init(nullptr, true);
  EXPECT_EQ(none.step, -1);
  EXPECT_EQ(none.next(), nullptr);
}

TEST_F(ScriptPropertyTest, NamesAndFlagsThroughTheExtension) {
  StringRep16* width = name(u"width");
  ScriptProperty plain;
  ScriptAtom out;
  plain.nameAtom(out);
  EXPECT_EQ(out.m_data, kAtomUndefined);  // a free record
  EXPECT_FALSE(plain.isLive());
  plain.setName(atom(width));
  // The flags share the word with the string's address and use its low bits, so nameAtom must
  // strip them before it adds the tag.
  plain.name |= 3;
  plain.nameAtom(out);
  EXPECT_EQ(out.m_data, ScriptAtom::taggedWord(width, kAtomName));
  EXPECT_EQ(plain.flags(), 3u);
  // Clearing takes a mask: 3 without bit 1 leaves 2, and the name stays as it was.
  plain.clearFlags(1);
  EXPECT_EQ(plain.flags(), 2u);
  EXPECT_EQ(plain.statusBits(), 0);

  auto* ext = new (gc) ScriptPropertyExtension();
  ext->name = width;
  ext->status = 2;
  ext->attributes = 0x0C;
  ScriptProperty extended;
  // Here the word points to the extension, marked by kExtensionBit, and carries flag 1 itself. The
  // flags are the union of both places: 1 from the word and 0x0C from the attributes make 0x0D.
  extended.name = reinterpret_cast<uintptr_t>(ext) | ScriptProperty::kExtensionBit | 1;
  EXPECT_TRUE(extended.isLive());
  EXPECT_EQ(extended.nameString(), width);
  EXPECT_EQ(extended.flags(), 0x0Du);
  // The mask 0x05 reaches both places, bit 1 in the word and bit 4 in the attributes, which leaves
  // 0x08. The status is separate and keeps its value 2, so bit 0 reads clear and bit 1 set.
  extended.clearFlags(0x05);
  EXPECT_EQ(extended.flags(), 0x08u);
  EXPECT_FALSE(extended.statusBit0());
  EXPECT_TRUE(extended.statusBit1());
  extended.setName(atom(width));  // back to a plain name, flags clear
  EXPECT_EQ(extended.name, reinterpret_cast<uintptr_t>(width));
  // The word itself is not zero here, so isLive has to look through the extension at its name.
  ext->name = nullptr;
  extended.name = reinterpret_cast<uintptr_t>(ext) | ScriptProperty::kExtensionBit;
  EXPECT_FALSE(extended.isLive());
}

TEST_F(ScriptPropertyTest, ObjectLookupAndSecurityContexts) {
  StringRep16* a = name(u"a");
  StringRep16* b = name(u"b");
  std::vector<ScriptProperty> records(3);
  records[0].setName(atom(a));
  records[1].setName(atom(b));
  auto* object = new (gc) ScriptObject();
  object->m_records = records.data();
  object->m_recordsInUse = 2;
  object->m_recordCapacity = 3;
  // There is no index table yet, so the lookup walks the records in use and remembers the hit in
  // m_lastFound.
  EXPECT_EQ(object->lookupRecord(atom(b)), &records[1]);  // by scan
  EXPECT_EQ(object->m_lastFound, &records[1]);
  EXPECT_EQ(object->lookupRecord(atom(name(u"c"))), nullptr);
  EXPECT_EQ(object->lookupRecord(ScriptAtom{kAtomName}), nullptr);  // a bare tag, free record 2 unmatched
  ScriptVarIndexNameHashTable table(4);
  // Record 1 is left out of the index on purpose, to show below that a lookup trusts the table and
  // does not fall back to a scan.
  index(table, records, 0);
  object->m_indexTable = &table;
  // This lookup comes first so that a is the remembered record. If b were still remembered, the
  // next lookup could answer from m_lastFound without asking the table.
  EXPECT_EQ(object->lookupRecord(atom(a)), &records[0]);  // by index
  EXPECT_EQ(object->lookupRecord(atom(b)), nullptr);      // not indexed, not remembered
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* own = contexts.remote(1);
  player::SecurityContext* override = contexts.remote(2);
  EXPECT_FALSE(object->hasSecurityContext());
  object->m_securityContext = own;
  EXPECT_EQ(object->securityContext(), own);
  // Once both are set the override wins over the object's own context.
  object->m_overrideSecurityContext = override;
  EXPECT_EQ(object->securityContext(), override);
  EXPECT_TRUE(object->hasSecurityContext());
}

// Handler names ignoring case; indexes 17 and 19 up name no clip event.
TEST_F(ScriptPropertyTest, ClipEventIndexOfHandlerNames) {
  uintptr_t names[kClipEventNameCount];
  std::vector<StringRep16*> lower;
  for (size_t i = 0; i < kClipEventNameCount; ++i) {
    // Each entry differs in its last letter, so entry 0 is oneventa and entry 16 is oneventq.
    std::u16string text = u"onevent" + std::u16string(1, char16_t(u'a' + i));
    lower.push_back(name(text.c_str()));
    names[i] = ScriptAtom::taggedWord(lower[i], kAtomName);
  }
  struct Case {
    size_t entry;
    int32_t index;
  } cases[] = {{0, 0}, {16, 16}, {17, -1}, {18, 18}, {19, -1}, {25, -1}};
  for (const Case& c : cases) {
    // The mixed-case spelling is tied to its lower-case entry. Entry 17 thus does match by name,
    // and its -1 comes from the index being ruled out, while its neighbours 16 and 18 are
    // returned.
    std::u16string upper = u"onEvent" + std::u16string(1, char16_t(u'A' + c.entry));
    EXPECT_EQ(clipEventIndexOfName(names, atom(name(upper.c_str(), lower[c.entry]))), c.index) << c.entry;
  }
  EXPECT_EQ(clipEventIndexOfName(names, atom(name(u"onother"))), -1);
  // A bare tag carries no string address and must give -1 rather than be read as a name.
  EXPECT_EQ(clipEventIndexOfName(names, ScriptAtom{kAtomName}), -1);
}

}  // namespace
}  // namespace classic::test
