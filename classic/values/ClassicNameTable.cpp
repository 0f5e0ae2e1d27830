// The interned-name table and the integer-name cache (see the header).
#include "classic/values/ClassicNameTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/Check.h"
#include "classic/values/ScriptNameHashTable.h"
#include "gc/alloc/GCAlloc.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/collector/GC.h"
#include "player/util/NumberText.h"
#include "player/util/TextHelpers.h"

namespace classic {

namespace {

// An entry keeps three tag bits in the string's address: every collected
// item starts on an 8-byte boundary (the item sizes are multiples of 8).
constexpr bool itemsKeepThreeLowBits() {
  return std::all_of(std::begin(gc::kGCItemSizes), std::end(gc::kGCItemSizes),
                     [](uint16_t size) { return size % 8 == 0; });
}
static_assert(itemsKeepThreeLowBits(), "interned-name entries need 8-byte aligned strings");

// The tag comes from the text, not the address: the low bits of the first unit, so "a" (0x61)
// gives 1 and "b" gives 2. It lets a search reject most other names without touching their
// strings.
uintptr_t entryTag(const char16_t* units) { return units[0] & kAtomTagMask; }

uint32_t probeStart(uint32_t hash) { return hash & 0x7fffffffu; }

// The memory must be zeroed, since the probes rely on fresh slots reading as empty.
uintptr_t* newEntries(uint32_t capacity) {
  return static_cast<uintptr_t*>(gc::systemNew(size_t(capacity) * sizeof(uintptr_t), gc::kSystemZero));
}

}  // namespace

ClassicNameTable::ClassicNameTable(gc::GC* collector, uint32_t capacity, int32_t indexCapacity)
    : m_entries(newEntries(capacity)),
      m_capacity(capacity),
      m_indexNames(static_cast<StringRep16**>(
          gc::systemNew(size_t(indexCapacity) * sizeof(StringRep16*), gc::kSystemZero))),
      m_indexCapacity(indexCapacity),
      m_sweepListener(collector, this) {
  // Later capacities stay powers of two, because a rehash either doubles the size or keeps it.
  PLUMO_CHECK(capacity >= 2 && (capacity & (capacity - 1)) == 0);
}

ClassicNameTable::~ClassicNameTable() {
  // Only the arrays belong to the table; the strings are the collector's.
  gc::systemDelete(m_entries);
  gc::systemDelete(m_indexNames);
}

// Answers the slot holding an equal name, or else the slot where it may be inserted; the caller
// tells them apart by entryString. It may rehash, so slots from earlier searches are no longer
// valid.
uint32_t ClassicNameTable::findSlot(const char16_t* units, uint32_t hash, uint8_t codePage) {
  // Deleted marks count towards the load, as they lengthen probes too. At capacity 8 with six
  // slots used, 7 * 5 = 35 exceeds 32 and a rehash follows. With six live names the table grows to
  // 16; with two live and four deleted it stays at 8 and only sheds the marks.
  if ((uint64_t(m_count) + m_deleted + 1) * 5 > uint64_t(m_capacity) * 4)
    rehash(m_capacity < uint64_t(2) * m_count ? 2 * m_capacity : m_capacity);
  const uintptr_t tag = entryTag(units);
  int64_t firstDeleted = -1;
  for (NameProbe probe = NameProbe::fromStart(probeStart(hash), m_capacity); probe.more(); probe.advance()) {
    const uintptr_t entry = m_entries[probe.slot()];
    if (entry == kEmptyEntry) return static_cast<uint32_t>(firstDeleted >= 0 ? firstDeleted : probe.slot());
    if (entry == kDeletedEntry) {
      // The slot is remembered for reuse, but the walk goes on, since an equal name may sit
      // further along and must not be entered twice.
      if (firstDeleted < 0) firstDeleted = probe.slot();
    } else if ((entry & kAtomTagMask) == tag &&
               StringRep16::compareWithBuffer(entryString(entry), units, codePage) == 0) {
      return static_cast<uint32_t>(probe.slot());
    }
  }
  // The load stays below four fifths, so the walk always meets an empty slot.
  PLUMO_CHECK(firstDeleted >= 0);
  return static_cast<uint32_t>(firstDeleted);
}

void ClassicNameTable::rehash(uint32_t capacity) {
  // The bound keeps the doubled capacity within 32 bits.
  PLUMO_CHECK(capacity <= (1u << 30));
  uintptr_t* old = m_entries;
  const uint32_t oldCapacity = m_capacity;
  m_entries = newEntries(capacity);
  m_capacity = capacity;
  m_deleted = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    StringRep16* string = entryString(old[i]);
    // Empty and deleted entries are both skipped, which is why the deleted count restarts at 0
    // while m_count stays.
    if (!string) continue;
    NameProbe probe = NameProbe::fromStart(probeStart(player::hashWideName(string->buffer())), capacity);
    while (m_entries[probe.slot()] != kEmptyEntry) probe.advance();
    // The entry moves whole: address and tag depend on the string, not on the capacity.
    m_entries[probe.slot()] = old[i];
  }
  gc::systemDelete(old);
}

// The slot must come from a findSlot for this same text, with no allocation or other table change
// since.
StringRep16* ClassicNameTable::insert(ClassicPlayerServices& player, uint32_t slot, StringRep16* string) {
  const char16_t* units = string->buffer();
  const auto address = reinterpret_cast<uintptr_t>(string);
  PLUMO_DCHECK((address & kAtomTagMask) == 0);
  // Reusing a deleted slot moves it from one count to the other, so the load does not change.
  if (m_entries[slot] == kDeletedEntry) --m_deleted;
  m_entries[slot] = address | entryTag(units);
  ++m_count;
  int32_t value = 0;
  if (player::parseDecimalIntegerWide(units, &value)) string->attachDecimalValue(value);
  string->markInterned();
  // May intern the lower-case copy, which may rehash: the slot is not used again.
  string->makeLowercaseTwin(player);
  return string;
}

StringRep16* ClassicNameTable::intern(ClassicPlayerServices& player, StringRep16* string) {
  // The empty string never enters the table; all empty names share the player's own.
  if (string->length() == 0) return player.emptyString();
  const char16_t* units = string->buffer();
  const uint32_t slot = findSlot(units, player::hashWideName(units), string->codePage());
  // The string already held wins over the one passed in, so callers must go on with the returned
  // pointer.
  if (StringRep16* held = entryString(m_entries[slot])) return held;
  return insert(player, slot, string);
}

StringRep16* ClassicNameTable::find(StringRep16* string) {
  if (string->length() == 0) return nullptr;
  const char16_t* units = string->buffer();
  // The search may rehash: the slot is read from the array it leaves.
  const uint32_t slot = findSlot(units, player::hashWideName(units), string->codePage());
  // A vacant slot gives null, so a failed search adds nothing.
  return entryString(m_entries[slot]);
}

StringRep16* ClassicNameTable::internUnits(ClassicPlayerServices& player, const char16_t* units,
                                           bool oldRules) {
  if (!units || !units[0]) return player.emptyString();
  // The code page serves both the comparison and the new string, so the two searches below agree.
  const uint8_t codePage = oldRules ? 1 : 0;
  const uint32_t hash = player::hashWideName(units);
  const uint32_t slot = findSlot(units, hash, codePage);
  if (StringRep16* held = entryString(m_entries[slot])) return held;
  auto* string = new (player.gc()) StringRep16(units, -1, codePage);
  // The allocation may have run a collection that deleted entries: search again.
  return insert(player, findSlot(units, hash, codePage), string);
}

StringRep16* ClassicNameTable::internDecimal(ClassicPlayerServices& player, int32_t n, bool oldRules) {
  char16_t units[player::kRadixTextUnits];
  player::intToWideStringRadix(n, units, 10);
  return internUnits(player, units, oldRules);
}

StringRep16* ClassicNameTable::indexName(ClassicPlayerServices& player, int32_t n, bool oldRules) {
  if (n < 0) return internDecimal(player, n, oldRules);
  if (n >= m_indexCapacity) {
    // The cache grows by a quarter at a time, and only if that is enough for n. From 100 it grows
    // to 125 for n = 110, but 125 itself is interned without caching, so one large index cannot
    // force a large array.
    const int32_t grown = static_cast<int32_t>(int64_t(m_indexCapacity) * 5 / 4);
    if (n >= grown || n >= kIndexCacheLimit) return internDecimal(player, n, oldRules);
    auto* names =
        static_cast<StringRep16**>(gc::systemNew(size_t(grown) * sizeof(StringRep16*), gc::kSystemZero));
    std::memcpy(names, m_indexNames, size_t(m_indexCapacity) * sizeof(StringRep16*));
    gc::systemDelete(m_indexNames);
    m_indexNames = names;
    m_indexCapacity = grown;
  }
  if (StringRep16* cached = m_indexNames[n]) return cached;
  StringRep16* name = internDecimal(player, n, oldRules);
  // The cache does not keep the name alive; purgeUnmarked drops it when the collector finds it
  // unused.
  m_indexNames[n] = name;
  return name;
}

// Must run once marking is done and before unmarked strings are freed, because it reads each
// string's mark. Being in the table does not itself keep a name alive.
void ClassicNameTable::purgeUnmarked() {
  for (uint32_t i = 0; i < m_capacity; ++i) {
    StringRep16* string = entryString(m_entries[i]);
    if (!string || gc::GC::isMarked(string)) continue;
    // The slot becomes deleted, not empty: an empty slot ends a probe, and names stored beyond it
    // could no longer be found.
    m_entries[i] = kDeletedEntry;
    ++m_deleted;
    --m_count;
  }
  for (int32_t i = 0; i < m_indexCapacity; ++i) {
    // A cleared cell is filled again by the next indexName for that number.
    if (m_indexNames[i] && !gc::GC::isMarked(m_indexNames[i])) m_indexNames[i] = nullptr;
  }
}

}  // namespace classic
