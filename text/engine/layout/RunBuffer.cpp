// The run buffer's operations. Each one that can fail allocates first and
// only then moves entries, so a failure leaves counts matching arrays; an
// out-of-range argument is refused as invalid input.
#include "text/engine/layout/RunBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cts {

// isPrivate compares addresses with this one object, so its identity matters and not just its
// values. The components word 0x10000 reads, by the header's layout, as one component in the high
// half and ligature component 0 in the low half.
const GlyphAttributes kDefaultAttributes = {0, 0x303, 0, 0, 0, nullptr, 0x10000, 0, 0, 0, 0, 0};

namespace {

// Location numbers of the buffer's failure sites.
enum Site : uint32_t {
  // The numbers run on from 1, so kSiteBadKind is 16; a name inserted in the middle renumbers
  // those after it in reported codes.
  kSiteNewBuffer = 1,
  kSiteReserveEntries,
  kSiteReserveBoundaries,
  kSiteTooLarge,
  kSiteMalformed,
  kSiteBadDecoder,
  kSitePrivate,
  kSiteBadIndex,
  kSiteCopies,
  kSiteCaretList,
  kSiteNestedBuffer,
  kSiteTooDeep,
  kSiteGroupAttributes,
  kSiteClusterStops,
  kSiteBox,
  kSiteBadKind,
};

Status memoryFailure(Site site) { return failureCode(site, kRunBufferComponent, kOutOfMemory); }
Status inputFailure(Site site) { return failureCode(site, kRunBufferComponent, kInvalidInput); }

// The walks of the analysis index text positions with 32-bit numbers.
constexpr int64_t kMaxEntries = std::numeric_limits<int32_t>::max() - 1;

// The constant false lets bool operations refuse and return in one statement; void operations
// ignore it and return themselves.
bool refuse(RunBuffer& buffer, Site site) {
  setStatus(buffer.status, inputFailure(site));
  return false;
}

// An empty range is invalid too, so callers may read entry first without a further check.
bool validRange(const RunBuffer& buffer, int64_t first, int64_t end) {
  return first >= 0 && first < end && end <= buffer.count;
}

// Members not set here are zero: kind 0, level 0, no locale row and no font. The const_cast only
// fits the field's type; the shared record must not be written through it, which is why
// setAttribute calls makeAttributesPrivate first.
RunEntry newEntry(uint32_t code) {
  RunEntry entry{};
  entry.code = code;
  entry.fontSize = 2048;
  entry.attributes = const_cast<GlyphAttributes*>(&kDefaultAttributes);
  entry.shaping = kNewEntryShaping;
  return entry;
}

// A private record whose values happen to equal the defaults still counts as private and still has
// to be released.
bool isPrivate(const RunEntry& entry) { return entry.attributes != &kDefaultAttributes; }

void release(RunBuffer& buffer, void* block) { buffer.services->release(buffer.services, block); }

// Releases what entry owns: its private attributes after their caret list, a
// group's nested buffer and box, an inline object's box.
void releaseEntry(RunBuffer& buffer, RunEntry& entry) {
  // The caret list goes first because its only pointer lies in the record released next.
  if (isPrivate(entry)) {
    release(buffer, entry.attributes->caretList);
    release(buffer, entry.attributes);
  }
  // Resetting the pointers makes a second release of the same entry harmless. ligateMarked relies
  // on this: its released entries stay below count, where freeRunBuffer may still visit them.
  entry.attributes = const_cast<GlyphAttributes*>(&kDefaultAttributes);
  const uint32_t entryKind = kKindField.get(entry.flags);
  if (entryKind == kGroupEntry) {
    // freeRunBuffer calls back into this function for each nested entry, so a whole tree of groups
    // goes with its outermost entry. For kinds 0 to 3 the locale row and font are not owned and
    // are left alone.
    freeRunBuffer(static_cast<RunBuffer*>(entry.reference));
    release(buffer, entry.font);
    entry.reference = entry.font = nullptr;
  } else if (entryKind == kInlineObjectEntry) {
    release(buffer, entry.reference);
    entry.reference = nullptr;
  }
}

// Removes entries i+1..j-1 and boundaries i+1..j-1 without releasing them
// (their owner has taken or released what they held).
void shiftDown(RunBuffer& buffer, int64_t i, int64_t j) {
  // With count 6, i 1 and j 4, two entries go: entries 4 and 5 land at 2 and 3, boundaries 4 to 6
  // land at 2 to 4, and count becomes 4. Boundary j survives as the one after entry i.
  const int64_t removed = j - i - 1;
  if (removed <= 0) return;
  std::memmove(buffer.entries + i + 1, buffer.entries + j, size_t(buffer.count - j) * sizeof(RunEntry));
  std::memmove(buffer.boundaries + i + 1, buffer.boundaries + j,
               size_t(buffer.count - j + 1) * sizeof(Boundary));
  buffer.count -= removed;
}

// Copies every field of from except the caret list. The caller owns the record until it stores it
// in an entry.
GlyphAttributes* newAttributes(RunBuffer& buffer, const GlyphAttributes& from, Site site) {
  auto* record = static_cast<GlyphAttributes*>(
      allocateBlock(*buffer.services, sizeof(GlyphAttributes), buffer.status, memoryFailure(site)));
  if (record == nullptr) return nullptr;
  *record = from;
  record->caretList = nullptr;  // a caret list has one owner
  return record;
}

// The height of the groups in entries first..end-1: 0 without groups.
int32_t groupHeight(const RunBuffer& buffer, int64_t first, int64_t end) {
  // A range holding a group that itself holds a plain group has height 2. makeGroup adds this to
  // the buffer's depth before it folds the range.
  int32_t height = 0;
  for (int64_t i = first; i < end; ++i) {
    const RunBuffer* nested = nestedBuffer(buffer, i);
    if (nested != nullptr) height = std::max(height, 1 + groupHeight(*nested, 0, nested->count));
  }
  return height;
}

// Depth is stored in every buffer, so folding a range must raise the nested buffers at all levels
// below it, not only the new one.
void addDepth(RunBuffer& buffer, int32_t delta) {
  buffer.depth += delta;
  for (int64_t i = 0; i < buffer.count; ++i) {
    if (RunBuffer* nested = nestedBuffer(buffer, i)) addDepth(*nested, delta);
  }
}

int64_t caretCount(const RunEntry& entry) {
  return entry.attributes->caretList == nullptr ? 0 : entry.attributes->caretList->count;
}

// The caret list of a merge of the entries at index(0) .. index(n-1): every
// inner boundary (before each merged entry but the first) with a cluster or
// word flag stays a caret position. Null without carets or on failure (the
// status tells them apart).
template <typename Index>
CaretList* mergedCaretList(RunBuffer& buffer, Index index, int64_t n, int64_t after) {
  // This pass must count exactly what the second one writes: the carets each entry already owns,
  // plus one for every flagged boundary between merged entries.
  int64_t carets = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t i = index(k);
    carets += caretCount(buffer.entries[i]);
    if (k > 0 && hasFlag(buffer, i, kClusterBoundary | kWordBoundary)) ++carets;
  }
  if (carets == 0) return nullptr;
  if (carets > int64_t(std::numeric_limits<int32_t>::max())) return nullptr;
  // CaretList already contains one pair, which serves as the closing pair, so only the carets
  // themselves need extra room.
  const size_t size = sizeof(CaretList) + size_t(carets) * sizeof(CaretPair);
  auto* list = static_cast<CaretList*>(
      allocateBlock(*buffer.services, size, buffer.status, memoryFailure(kSiteCaretList)));
  if (list == nullptr) return nullptr;
  list->count = uint32_t(carets);
  uint32_t written = 0;
  // Flags gathered since the last written pair. They go out with the next pair, whether that comes
  // from a flagged boundary, an entry's own list or the closing pair.
  uint32_t flags = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t i = index(k);
    if (k > 0 && hasFlag(buffer, i, kClusterBoundary | kWordBoundary)) {
      // Take entries 0 to 2, where entry 0 has no caret stop and only boundary 1 is flagged. Entry
      // 0 sets the flags to 1, boundary 1 is written as {1, its word}, entry 2 adds no pair, and
      // the closing pair is {0, word of boundary 3}, giving count 1 and two pairs.
      list->pairs[written++] = {flags, buffer.boundaries[i].position};
      flags = 0;
    }
    const CaretList* own = buffer.entries[i].attributes->caretList;
    if (own == nullptr) {
      if (kNoCaretStopField.get(buffer.entries[i].flags) != 0) flags |= 1;
      continue;
    }
    for (uint32_t p = 0; p < own->count; ++p) {
      CaretPair pair = own->pairs[p];
      // What was pending belongs to the stretch before the first caret of this entry's own list,
      // so it joins that pair only.
      if (p == 0) pair.flags |= flags;
      list->pairs[written++] = pair;
    }
    // The list's closing pair is not copied, as its end is now inside the merge; its flags carry
    // on into the next pair.
    flags = own->pairs[own->count].flags;
  }
  list->pairs[written] = {flags, buffer.boundaries[after].position};
  return list;
}

// The merge shared by ligate and ligateIndices; remove(k) drops the merged
// entries after the first once everything is allocated.
template <typename Index, typename Remove>
void merge(RunBuffer& buffer, Index index, int64_t n, int64_t after, uint32_t code, Remove remove) {
  const int64_t first = index(0);
  // Groups and inline objects own data through reference and font that a single glyph could not
  // take over, so the merge is refused before anything changes.
  for (int64_t k = 0; k < n; ++k) {
    const uint32_t entryKind = kind(buffer, index(k));
    if (entryKind == kGroupEntry || entryKind == kInlineObjectEntry) {
      refuse(buffer, kSiteBadKind);
      return;
    }
  }
  // The list is built while all merged entries still hold their own lists; remove would release
  // those it reads from.
  CaretList* list = mergedCaretList(buffer, index, n, after);
  if (buffer.status != 0) return;
  // Until it is attached, the list belongs to this function and must be released if the first
  // entry cannot get a private record.
  if (list != nullptr && !makeAttributesPrivate(buffer, first)) {
    release(buffer, list);
    return;
  }
  // The result has zero advance only if every merged entry had it; one entry with an advance
  // clears the bit.
  uint32_t zeroAdvance = 1;
  for (int64_t k = 0; k < n; ++k) zeroAdvance &= entryField(buffer, index(k), kZeroAdvanceField);
  RunEntry& result = buffer.entries[first];
  if (list != nullptr) {
    // The first entry's old carets were copied into the new list, so the old one can go.
    release(buffer, result.attributes->caretList);
    result.attributes->caretList = list;
  }
  result.code = code;
  result.flags = kZeroAdvanceField.put(result.flags, zeroAdvance);
  // Nothing can fail from here on. The first entry keeps its place, and its other fields, such as
  // font and level, stand for the whole merge.
  remove();
}

}  // namespace

RunBuffer* newRunBuffer(MemoryServices& services, Status& status) {
  auto* buffer = static_cast<RunBuffer*>(
      allocateBlock(services, sizeof(RunBuffer), status, memoryFailure(kSiteNewBuffer)));
  if (buffer == nullptr) return nullptr;
  *buffer = RunBuffer{};
  // The services pointer is kept for every later allocation and release, so the services must
  // outlive the buffer.
  buffer->services = &services;
  return buffer;
}

void freeRunBuffer(RunBuffer* buffer) {
  if (buffer == nullptr) return;
  // Only entries below count own anything; room beyond it is never visited. makeGroup relies on
  // this when it frees a nested buffer whose count is still 0.
  for (int64_t i = 0; i < buffer->count; ++i) releaseEntry(*buffer, buffer->entries[i]);
  release(*buffer, buffer->entries);
  release(*buffer, buffer->boundaries);
  release(*buffer, buffer->clusterStops);
  // The record itself goes last, since the releases above read their services and pointers from
  // it.
  release(*buffer, buffer);
}

bool reserve(RunBuffer& buffer, int64_t n) {
  if (buffer.status != 0) return false;
  if (n < 0 || n > kMaxEntries) return refuse(buffer, kSiteTooLarge);
  // The test on boundaries makes even n = 0 allocate on a new buffer, so that boundary 0 exists
  // for a text without characters.
  if (buffer.capacity >= n && buffer.boundaries != nullptr) return true;
  // Growth is exact, with no spare room; reserving a larger n ahead of many small insertions
  // avoids reallocating for each.
  const int64_t capacity = std::max(n, buffer.capacity);
  void* entries = buffer.entries;
  if (capacity > buffer.capacity || entries == nullptr) {
    if (!reallocateBlock(*buffer.services, entries, std::max<size_t>(1, size_t(capacity)) * sizeof(RunEntry),
                         buffer.status, memoryFailure(kSiteReserveEntries)))
      return false;
    // Stored at once, because the old block may be gone after reallocation. If the boundaries then
    // fail, capacity keeps its old value and the larger entry array does no harm.
    buffer.entries = static_cast<RunEntry*>(entries);
  }
  void* boundaries = buffer.boundaries;
  if (!reallocateBlock(*buffer.services, boundaries, size_t(capacity + 1) * sizeof(Boundary), buffer.status,
                       memoryFailure(kSiteReserveBoundaries)))
    return false;
  // Only a first allocation sets boundary 0; later ones keep what it holds.
  if (buffer.boundaries == nullptr) {
    static_cast<Boundary*>(boundaries)[0] = {0, kNewBoundaryGap};
  }
  buffer.boundaries = static_cast<Boundary*>(boundaries);
  buffer.capacity = capacity;
  return true;
}

// Decodes the range twice, first to check and count, then to store, so decode must give the same
// results both times. textIndex is the position given to source[begin]; later positions grow by
// the code units each character consumed.
void appendText(RunBuffer& buffer, const char16_t* source, int32_t begin, int32_t end, TextDecoder decode,
                int32_t textIndex) {
  if (buffer.status != 0) return;
  if (begin < 0 || end < begin || (source == nullptr && end > begin)) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  // Count first, so a malformed sequence or a decoder that does not advance
  // appends nothing.
  int64_t added = 0;
  for (int32_t position = begin; position < end; ++added) {
    const int32_t before = position;
    const uint32_t code = decode(source, &position, end);
    // A decoder that stands still would loop forever here, and one that passes end would read
    // beyond the range.
    if (position <= before || position > end) {
      refuse(buffer, kSiteBadDecoder);
      return;
    }
    if (code > 0x10FFFF) {
      refuse(buffer, kSiteMalformed);
      return;
    }
  }
  if (!reserve(buffer, buffer.count + added)) return;
  uint32_t index = uint32_t(textIndex);
  for (int32_t position = begin; position < end;) {
    const int32_t before = position;
    const uint32_t code = decode(source, &position, end);
    // This replaces the closing boundary left by an earlier append, so the joint takes its text
    // index from this call and loses flags set there before.
    buffer.boundaries[buffer.count] = {kCharacterBoundary | kTextIndexField.put(0, index), kNewBoundaryGap};
    buffer.entries[buffer.count++] = newEntry(code);
    // A character of two code units moves the index by 2: one such character appended at index 5
    // gets boundary 5 before it and 7 after it.
    index += uint32_t(position - before);
  }
  // Written for an empty range as well, so the buffer always ends with a boundary carrying the
  // current text index.
  buffer.boundaries[buffer.count] = {kCharacterBoundary | kTextIndexField.put(0, index), kNewBoundaryGap};
}

void deleteEntry(RunBuffer& buffer, int64_t i) {
  if (i < 0 || i >= buffer.count) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  releaseEntry(buffer, buffer.entries[i]);
  std::memmove(buffer.entries + i, buffer.entries + i + 1, size_t(buffer.count - i - 1) * sizeof(RunEntry));
  // Boundary 0 stays: deleting the first entry drops the boundary after it.
  const int64_t dropped = i == 0 ? 1 : i;
  // For i above 0 the boundary before the entry goes and the one after it stays, matching what a
  // merge into an earlier entry needs.
  std::memmove(buffer.boundaries + dropped, buffer.boundaries + dropped + 1,
               size_t(buffer.count - dropped) * sizeof(Boundary));
  --buffer.count;
}

void closeGap(RunBuffer& buffer, int64_t i, int64_t j) {
  if (i < 0 || j <= i || j > buffer.count) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  // Entry i itself stays. With j = i + 1 there is nothing between, and the call changes nothing.
  for (int64_t k = i + 1; k < j; ++k) releaseEntry(buffer, buffer.entries[k]);
  shiftDown(buffer, i, j);
}

// The index to is counted after the move, which is why it may be at most count - moved. Entries
// and gaps are turned in place, so nothing is allocated and no ownership changes.
void moveEntry(RunBuffer& buffer, int64_t first, int64_t end, int64_t to) {
  const int64_t moved = end - first;
  if ((moved != 1 && moved != 2) || !validRange(buffer, first, end) || to < 0 || to > buffer.count - moved) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  if (to == first) return;
  // The region lo..hi-1 turns around; the gaps inside the moved block and
  // inside the shifted entries travel with them, the one gap where they met
  // becomes the gap where they meet again, and the outer two stay.
  const bool forward = to > first;
  const int64_t lo = forward ? first : to;
  const int64_t hi = forward ? to + moved : first + moved;
  const int64_t shifted = hi - lo - moved;
  RunEntry* entries = buffer.entries;
  Boundary* gaps = buffer.boundaries + lo + 1;        // the hi - lo - 1 inner gaps
  const int64_t leading = forward ? moved : shifted;  // entries before the junction
  // Moving entry 0 of A B C D to index 2 gives lo 0, hi 3 and leading 1, and the order becomes B C
  // A D.
  std::rotate(entries + lo, entries + lo + leading, entries + hi);
  // Inner gaps: leading - 1 gaps, the junction, the trailing gaps. After the
  // turn: trailing gaps, the junction, leading gaps.
  const int64_t inner = hi - lo - 1;
  // In that example gaps 1 and 2 swap: the gap between B and C moves to the front with them, and
  // the old gap between A and B becomes the one between C and A.
  std::rotate(gaps, gaps + leading, gaps + inner);  // junction last
  std::rotate(gaps + inner - leading, gaps + inner - 1, gaps + inner);
}

void substituteMultiple(RunBuffer& buffer, int64_t i, const uint32_t* codes, int64_t n) {
  if (buffer.status != 0) return;
  if (i < 0 || i >= buffer.count || n < 1 || codes == nullptr) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  if (kind(buffer, i) == kGroupEntry || kind(buffer, i) == kInlineObjectEntry) {
    refuse(buffer, kSiteBadKind);
    return;
  }
  // Subtracting from the limit instead of adding n to count keeps a huge n from overflowing.
  if (n > kMaxEntries - buffer.count) {
    refuse(buffer, kSiteTooLarge);
    return;
  }
  const int64_t extra = n - 1;
  // The private copies and the room come first.
  GlyphAttributes** copies = nullptr;
  // Entries on the shared record can go on sharing it, and a single code needs no new entry, so
  // copies are made only for a private record that is really multiplied.
  const bool copyAttributes = isPrivate(buffer.entries[i]) && extra > 0;
  if (copyAttributes) {
    copies = static_cast<GlyphAttributes**>(allocateBlock(*buffer.services, size_t(extra) * sizeof(void*),
                                                          buffer.status, memoryFailure(kSiteCopies)));
    if (copies == nullptr) return;
    for (int64_t k = 0; k < extra; ++k) {
      copies[k] = newAttributes(buffer, *buffer.entries[i].attributes, kSiteCopies);
      if (copies[k] != nullptr) continue;
      for (int64_t m = 0; m < k; ++m) release(buffer, copies[m]);
      release(buffer, copies);
      return;
    }
  }
  if (!reserve(buffer, buffer.count + extra)) {
    for (int64_t k = 0; copies != nullptr && k < extra; ++k) release(buffer, copies[k]);
    release(buffer, copies);
    return;
  }
  RunEntry* entries = buffer.entries;
  Boundary* boundaries = buffer.boundaries;
  // With count 5, i 1 and n 3, entries 2 to 4 move to 4 to 6 and boundaries 2 to 5 move to 4 to 7.
  // Places 2 and 3 are then filled below.
  std::memmove(entries + i + n, entries + i + 1, size_t(buffer.count - i - 1) * sizeof(RunEntry));
  std::memmove(boundaries + i + n, boundaries + i + 1, size_t(buffer.count - i) * sizeof(Boundary));
  // No cluster, word or character flag is set, so the new glyphs stay within the cluster of the
  // original entry; break class 1 forbids a line break between them.
  const Boundary inner = {
      0, kLigatureLevelField.put(0, 4) | kBreakClassField.put(0, 1) | kKerningField.put(0, 1)};
  for (int64_t k = 1; k < n; ++k) {
    entries[i + k] = entries[i];
    // Without its own record each new entry would share the first one's and release it again
    // later. The copies carry no caret list, so the carets stay with the first glyph.
    if (copies != nullptr) entries[i + k].attributes = copies[k - 1];
    boundaries[i + k] = inner;
  }
  for (int64_t k = 0; k < n; ++k) entries[i + k].code = codes[k];
  buffer.count += extra;
  // Only the array of pointers is released; the records now belong to the entries.
  release(buffer, copies);
}

void ligate(RunBuffer& buffer, int64_t first, int64_t end, uint32_t code) {
  if (buffer.status != 0) return;
  if (!validRange(buffer, first, end)) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  // A range of one entry is allowed: it gets the new code and closeGap finds nothing to drop.
  merge(
      buffer, [first](int64_t k) { return first + k; }, end - first, end, code,
      [&buffer, first, end] { closeGap(buffer, first, end); });
}

namespace {

// Whether the indices (at least one) name entries of the buffer in rising
// order; a refusal of the buffer otherwise.
bool ligatureIndicesValid(RunBuffer& buffer, const int64_t* indices, int64_t n) {
  // Strictly rising order also rules out duplicates, which would otherwise be merged and released
  // twice.
  bool valid = indices != nullptr && n >= 1;
  for (int64_t k = 0; valid && k < n; ++k)
    valid = indices[k] >= 0 && indices[k] < buffer.count && (k == 0 || indices[k] > indices[k - 1]);
  if (!valid) refuse(buffer, kSiteBadIndex);
  return valid;
}

}  // namespace

void ligateIndices(RunBuffer& buffer, const int64_t* indices, int64_t n, uint32_t code) {
  if (buffer.status != 0 || !ligatureIndicesValid(buffer, indices, n)) return;
  merge(
      buffer, [indices](int64_t k) { return indices[k]; }, n, indices[n - 1] + 1, code,
      [&buffer, indices, n] {
        // Deleting from the last index down keeps the smaller indices valid. Entries lying between
        // the merged ones stay and follow the ligature.
        for (int64_t k = n - 1; k > 0; --k) deleteEntry(buffer, indices[k]);
      });
}

void ligateMarked(RunBuffer& buffer, const int64_t* indices, int64_t n, uint32_t code, uint8_t* removed) {
  if (buffer.status != 0) return;
  if (removed == nullptr) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  if (!ligatureIndicesValid(buffer, indices, n)) return;
  merge(
      buffer, [indices](int64_t k) { return indices[k]; }, n, indices[n - 1] + 1, code,
      [&buffer, indices, n, removed] {
        // Starts at 1 to keep the ligature itself. As the indices rise from 0 or more, entry 0 is
        // never marked, which fits compactRemoved's demand that from be at least 1.
        for (int64_t k = 1; k < n; ++k) {
          releaseEntry(buffer, buffer.entries[indices[k]]);
          removed[indices[k]] = 1;
        }
      });
}

// Releases nothing, since ligateMarked has already done so; a mark on an entry that still owns
// data would lose that data. Unusable arguments answer 0 without setting the status.
int64_t compactRemoved(RunBuffer& buffer, const uint8_t* removed, int64_t from) {
  if (removed == nullptr || from < 1 || from > buffer.count) return 0;
  // With count 6, from 1 and marks on 2 and 4, entry 3 moves to 2 and entry 5 to 3, each with the
  // boundary before it. Then kept is 4, boundary 6 becomes boundary 4, and the answer is 2.
  int64_t kept = from;
  for (int64_t i = from; i < buffer.count; ++i) {
    if (removed[i] != 0) continue;
    if (kept != i) {
      buffer.entries[kept] = buffer.entries[i];
      buffer.boundaries[kept] = buffer.boundaries[i];
    }
    ++kept;
  }
  const int64_t dropped = buffer.count - kept;
  if (dropped > 0) buffer.boundaries[kept] = buffer.boundaries[buffer.count];
  buffer.count = kept;
  return dropped;
}

void makeGroup(RunBuffer& buffer, int64_t first, int64_t end) {
  if (buffer.status != 0) return;
  if (!validRange(buffer, first, end)) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  // Folding a range of height 1 in a paragraph's buffer gives 0 + 1 + 1 = 2 levels. The limit also
  // bounds the recursion of the functions that walk nested groups.
  if (buffer.depth + 1 + groupHeight(buffer, first, end) > kMaxGroupDepth) {
    refuse(buffer, kSiteTooDeep);
    return;
  }
  Status nestedStatus = 0;
  RunBuffer* nested = newRunBuffer(*buffer.services, nestedStatus);
  if (nested == nullptr) {
    setStatus(buffer.status, memoryFailure(kSiteNestedBuffer));
    return;
  }
  const int64_t moved = end - first;
  GlyphAttributes* groupAttributes = nullptr;
  if (!reserve(*nested, moved) || (isPrivate(buffer.entries[first]) &&
                                   (groupAttributes = newAttributes(buffer, *buffer.entries[first].attributes,
                                                                    kSiteGroupAttributes)) == nullptr)) {
    // A failed reserve was recorded in the nested buffer, which is about to be freed, so it has to
    // be reported on the outer one.
    setStatus(buffer.status, memoryFailure(kSiteNestedBuffer));
    freeRunBuffer(nested);
    return;
  }
  // The bitwise copy hands ownership to the nested buffer. The outer entries must therefore not be
  // released: the first is overwritten as the group and shiftDown drops the rest.
  std::memcpy(nested->entries, buffer.entries + first, size_t(moved) * sizeof(RunEntry));
  // Both outer boundaries are copied, so they exist in the nested buffer as well as around the
  // group.
  std::memcpy(nested->boundaries, buffer.boundaries + first, size_t(moved + 1) * sizeof(Boundary));
  nested->count = moved;
  // The new buffer starts at the outer depth, and addDepth then raises it and all groups inside it
  // by one.
  nested->depth = buffer.depth;
  addDepth(*nested, 1);
  RunEntry& group = buffer.entries[first];
  group.flags = kKindField.put(group.flags, kGroupEntry);
  group.attributes =
      groupAttributes != nullptr ? groupAttributes : const_cast<GlyphAttributes*>(&kDefaultAttributes);
  group.reference = nested;
  group.font = nullptr;
  shiftDown(buffer, first, end);
}

// Replaces the stop list with at most n stops from boundaries begin to end, both included; further
// ones are dropped. The old list survives a failed allocation.
void buildClusterStops(RunBuffer& buffer, int64_t begin, int64_t end, int64_t n) {
  if (buffer.status != 0) return;
  if (begin < 0 || end < begin || end > buffer.count || n < 0 || n > kMaxEntries) {
    refuse(buffer, kSiteBadIndex);
    return;
  }
  uint32_t* stops = nullptr;
  if (n > 0) {
    stops = static_cast<uint32_t*>(allocateBlock(*buffer.services, size_t(n) * sizeof(uint32_t),
                                                 buffer.status, memoryFailure(kSiteClusterStops)));
    if (stops == nullptr) return;
  }
  int64_t written = 0;
  // Flagged boundaries of this buffer, and the inner ones of its groups.
  struct Collect {
    uint32_t* stops;
    int64_t n;
    int64_t& written;
    void add(uint32_t word) {
      if (written < n) stops[written++] = word;
    }
    void walk(const RunBuffer& from, int64_t b, int64_t e, bool outer) {
      for (int64_t i = b; i <= e; ++i) {
        // A nested buffer's first and last boundaries repeat those around its group entry, so only
        // inner ones count there; otherwise such stops would appear twice.
        if ((outer || (i > b && i < e)) && (from.boundaries[i].position & kClusterBoundary)) {
          add(from.boundaries[i].position);
        }
        if (i < e) {
          if (const RunBuffer* nested = nestedBuffer(from, i)) walk(*nested, 0, nested->count, false);
        }
      }
    }
  } collect{stops, n, written};
  collect.walk(buffer, begin, end, true);
  // In logical order the stops are sorted already; reordered entries are not.
  const auto byIndex = [](uint32_t a, uint32_t b) { return kTextIndexField.get(a) < kTextIndexField.get(b); };
  // The search in findClusterStop needs rising text indices. Stops with equal indices keep the
  // order in which the walk met them.
  if (!std::is_sorted(stops, stops + written, byIndex)) std::stable_sort(stops, stops + written, byIndex);
  release(buffer, buffer.clusterStops);
  buffer.clusterStops = written > 0 ? stops : nullptr;
  if (written == 0) release(buffer, stops);
  buffer.clusterStopCount = written;
}

// The search starts after i, so for i below end the result is greater than i and a loop over
// clusters advances.
int64_t nextClusterEnd(const RunBuffer& buffer, int64_t i, int64_t end) {
  for (int64_t j = i + 1; j < end; ++j) {
    if (hasFlag(buffer, j, kClusterBoundary)) return j;
  }
  return end;
}

// Fonts are compared by pointer, so two font objects with equal content still end a run.
int64_t runEndSameFont(const RunBuffer& buffer, int64_t i, int64_t end) {
  for (int64_t j = i + 1; j < end; ++j) {
    if (buffer.entries[j].font != buffer.entries[j - 1].font) return j;
  }
  return end;
}

int64_t runEndSameSize(const RunBuffer& buffer, int64_t i, int64_t end) {
  for (int64_t j = i + 1; j < end; ++j) {
    if (buffer.entries[j].fontSize != buffer.entries[j - 1].fontSize) return j;
  }
  return end;
}

int64_t findClusterStop(const RunBuffer& buffer, int64_t textIndex, bool words, bool backward) {
  const int64_t n = buffer.clusterStopCount;
  // A single stop encloses no cluster, so there is nothing to move across.
  if (n < 2) return -1;
  const uint32_t* stops = buffer.clusterStops;
  const uint32_t flag = words ? kWordBoundary : kClusterBoundary;
  // The last stop at or before textIndex contains it.
  int64_t low = 0;
  int64_t high = n;
  // Finds the first stop beyond textIndex. With stops at 0, 3 and 7 and textIndex 3, low ends at 2
  // and the containing stop is number 1.
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (int64_t(kTextIndexField.get(stops[middle])) <= textIndex) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const int64_t containing = low - 1;
  if (backward) {
    int64_t k = containing;
    // Standing exactly on a stop, going backward must leave it: in the example 3 answers 0, while
    // 4 answers 3.
    if (k >= 0 && int64_t(kTextIndexField.get(stops[k])) == textIndex) --k;
    for (; k >= 0; --k) {
      if (stops[k] & flag) return kTextIndexField.get(stops[k]);
    }
    return -1;
  }
  // Going forward from 3 answers 7. Since the list holds only cluster stops, a word search finds a
  // word boundary only where the cluster flag was set too.
  for (int64_t k = containing + 1; k < n; ++k) {
    if (stops[k] & flag) return kTextIndexField.get(stops[k]);
  }
  return -1;
}

bool makeAttributesPrivate(RunBuffer& buffer, int64_t i) {
  if (i < 0 || i >= buffer.count) return refuse(buffer, kSiteBadIndex);
  RunEntry& entry = buffer.entries[i];
  // Tested before the status, so an entry that already has its record stays editable after an
  // earlier failure; only a new allocation is held back.
  if (isPrivate(entry)) return true;
  if (buffer.status != 0) return false;
  GlyphAttributes* record = newAttributes(buffer, kDefaultAttributes, kSitePrivate);
  if (record == nullptr) return false;
  entry.attributes = record;
  return true;
}

void setKind(RunBuffer& buffer, int64_t i, uint32_t newKind) {
  if (i < 0 || i >= buffer.count || newKind > kInlineObjectEntry || newKind == kGroupEntry ||
      kind(buffer, i) == kGroupEntry) {
    refuse(buffer, kSiteBadKind);
    return;
  }
  RunEntry& entry = buffer.entries[i];
  const uint32_t oldKind = kind(buffer, i);
  // Crossing between inline object and glyph changes what reference and font mean, so both are
  // cleared. A change among kinds 0 to 3 keeps the locale row and font.
  if ((oldKind == kInlineObjectEntry) != (newKind == kInlineObjectEntry)) {
    if (oldKind == kInlineObjectEntry) release(buffer, entry.reference);
    entry.reference = nullptr;
    entry.font = nullptr;
  }
  entry.flags = kKindField.put(entry.flags, newKind);
}

void setInlineBox(RunBuffer& buffer, int64_t i, const InlineObjectBox& box) {
  if (i < 0 || i >= buffer.count || kind(buffer, i) != kInlineObjectEntry) {
    refuse(buffer, kSiteBadKind);
    return;
  }
  RunEntry& entry = buffer.entries[i];
  // An existing box is overwritten in place and needs no allocation, so it can be updated even
  // after the status is set.
  if (entry.reference == nullptr) {
    if (buffer.status != 0) return;
    entry.reference =
        allocateBlock(*buffer.services, sizeof(InlineObjectBox), buffer.status, memoryFailure(kSiteBox));
    if (entry.reference == nullptr) return;
  }
  *static_cast<InlineObjectBox*>(entry.reference) = box;
}

void setGroupBox(RunBuffer& buffer, int64_t i, const GroupBox& box) {
  if (i < 0 || i >= buffer.count || kind(buffer, i) != kGroupEntry) {
    refuse(buffer, kSiteBadKind);
    return;
  }
  RunEntry& entry = buffer.entries[i];
  // A group's box lives in the font word because reference already holds its nested buffer;
  // releaseEntry frees both.
  if (entry.font == nullptr) {
    if (buffer.status != 0) return;
    entry.font = allocateBlock(*buffer.services, sizeof(GroupBox), buffer.status, memoryFailure(kSiteBox));
    if (entry.font == nullptr) return;
  }
  *static_cast<GroupBox*>(entry.font) = box;
}

}  // namespace cts
