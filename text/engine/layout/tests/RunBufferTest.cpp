// The run buffer: its edge rows, and seeded operation sequences after which
// every invariant holds, also when the n-th allocation fails for every n.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/RunBuffer.h"
#include "text/engine/layout/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using Buffer = testing::TestBuffer;

// Counts match arrays, groups hold their nested buffers one level deeper,
// attributes are the shared record or private with a well-formed caret list,
// and the blocks the buffer owns are exactly the live ones.
long checkInvariants(const RunBuffer& buffer, int32_t depth) {
  // Spare capacity is allowed. Each check is an EXPECT, so the walk goes on after a mismatch and
  // still returns a block total to compare.
  EXPECT_LE(buffer.count, buffer.capacity);
  EXPECT_EQ(buffer.depth, depth);
  EXPECT_LE(depth, kMaxGroupDepth);
  // Starts at one for the buffer record itself; each comparison then adds 1 for an array that
  // exists and 0 for one that does not.
  long blocks =
      1 + (buffer.entries != nullptr) + (buffer.boundaries != nullptr) + (buffer.clusterStops != nullptr);
  // The stop array must exist exactly while there are stops, so a count of zero with an array
  // still held fails here.
  EXPECT_EQ(buffer.clusterStopCount > 0, buffer.clusterStops != nullptr);
  // An empty buffer may lack its boundaries, for example when the first append failed, so the
  // array is required only once there are entries.
  if (buffer.count > 0) {
    EXPECT_NE(buffer.boundaries, nullptr);
  }
  for (int64_t i = 0; i < buffer.count; ++i) {
    const RunEntry& entry = buffer.entries[i];
    EXPECT_LE(kind(buffer, i), 5u);
    // The default record is shared and belongs to no entry, so it is not counted. Another record
    // counts once per entry pointing at it; two entries sharing one would push the total above the
    // live count.
    if (entry.attributes != &kDefaultAttributes) {
      ++blocks;
      if (entry.attributes->caretList != nullptr) {
        ++blocks;
        EXPECT_GT(entry.attributes->caretList->count, 0u);
      }
    }
    if (kind(buffer, i) == kGroupEntry) {
      EXPECT_NE(entry.reference, nullptr);
      // The nested call starts at one for its own record, so the group's buffer needs no extra
      // count here.
      if (entry.reference != nullptr) blocks += checkInvariants(*nestedBuffer(buffer, i), depth + 1);
      // In a group entry a font pointer counts as a block the entry owns. Entries of other kinds
      // also carry fonts, but those are not counted.
      blocks += entry.font != nullptr;
    }
    if (kind(buffer, i) == kInlineObjectEntry) blocks += entry.reference != nullptr;
  }
  return blocks;
}

TEST(RunBufferTest, AppendRows) {
  {
    Buffer b;
    // Even an empty text sets up the closing boundary, and it records the text index: 9 with the
    // top bit set.
    b.append(u"", 9);
    ASSERT_EQ(b.buffer->count, 0);
    EXPECT_EQ(b.buffer->boundaries[0].position, 0x80000000u | 9);
    EXPECT_EQ(b.buffer->boundaries[0].gap, kNewBoundaryGap);
  }
  Buffer b;
  b.append(u"ab", 5);
  ASSERT_EQ(b.buffer->count, 2);
  EXPECT_EQ(b.buffer->capacity, 2);  // no slack after one append
  // Two entries have three boundaries, so the indices run 5, 6, 7, the last one standing behind
  // the text.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.buffer->boundaries[i].position, 0x80000000u | uint32_t(5 + i));
  for (int i = 0; i < 2; ++i) {
    const RunEntry& e = b.buffer->entries[i];
    EXPECT_EQ(e.code, uint32_t(u"ab"[i]));
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(e.fontSize, 2048);
    EXPECT_EQ(e.shaping, kNewEntryShaping);
    EXPECT_EQ(e.attributes, &kDefaultAttributes);
  }
  // A pair is one entry of two units; a lone surrogate refuses the whole text.
  b.append(u"\U0001D11Ex", 7);
  // The pair and the x add two entries to the first two. Boundary 3 stands at 7 + 2 = 9 because
  // the pair covers two units, and boundary 4 at 10.
  ASSERT_EQ(b.buffer->count, 4);
  EXPECT_EQ(b.buffer->entries[2].code, 0x1D11Eu);
  EXPECT_EQ(textIndex(*b.buffer, 3), 9u);
  EXPECT_EQ(textIndex(*b.buffer, 4), 10u);
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  appendText(*b.buffer, lone, 0, 3, UCD_NextCodePoint, 10);
  // The valid 'a' in front of the lone surrogate is not kept either: the count stays 4.
  EXPECT_EQ(statusKind(b.buffer->status), kInvalidInput);
  EXPECT_EQ(b.buffer->count, 4);
}

TEST(RunBufferTest, AttributesAreCopiedOnWrite) {
  Buffer b;
  b.append(u"xy", 0);
  const long before = b.memory.live;
  // Entry 0 already has the shift 0, so this write must not cost a private record.
  setAttribute(*b.buffer, 0, &GlyphAttributes::baselineShift, 0);
  EXPECT_EQ(b.memory.live, before);
  setAttribute(*b.buffer, 0, &GlyphAttributes::baselineShift, 5);
  EXPECT_EQ(b.memory.live, before + 1);
  EXPECT_EQ(attributes(*b.buffer, 0).baselineShift, 5);
  // A field nobody wrote still has its default, which shows that the whole shared record was
  // copied and not just the changed field.
  EXPECT_EQ(attributes(*b.buffer, 0).baselines, 0x303u);
  EXPECT_EQ(attributes(*b.buffer, 1).baselineShift, 0);
  // A failed copy sets kind 1 and leaves the shared record.
  b.memory.failAt = b.memory.calls + 1;
  // With failAt one past the calls made so far, the allocation for this entry's private record is
  // the one that fails.
  setAttribute(*b.buffer, 1, &GlyphAttributes::xPlacement, 3);
  // The location is read back from the status itself, so the comparison pins only the component
  // and the kind.
  EXPECT_EQ(b.buffer->status,
            failureCode(statusLocation(b.buffer->status), kRunBufferComponent, kOutOfMemory));
  EXPECT_EQ(b.buffer->entries[1].attributes, &kDefaultAttributes);
}

TEST(RunBufferTest, MultipleSubstitutionAndLigatureRows) {
  Buffer b;
  b.append(u"f", 0);
  const uint32_t codes[] = {7, 8, 9};
  substituteMultiple(*b.buffer, 0, codes, 3);
  ASSERT_EQ(b.buffer->count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.buffer->entries[i].code, codes[i]);
  // The boundaries between the new entries have no text behind them: their position is 0, without
  // the top bit that appended boundaries carry, and their gaps get fixed field values.
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(b.buffer->boundaries[i].position, 0u);
    EXPECT_EQ(gapField(*b.buffer, i, kLigatureLevelField), 4u);
    EXPECT_EQ(gapField(*b.buffer, i, kBreakClassField), 1u);
    EXPECT_EQ(gapField(*b.buffer, i, kKerningField), 1u);
  }
  // The boundary that followed the f has moved from 1 to 3 and kept its character flag.
  EXPECT_TRUE(hasFlag(*b.buffer, 3, kCharacterBoundary));

  Buffer l;
  l.append(u"fi", 0);
  // Set on the first component to show that the ligature does not inherit it.
  setEntryField(*l.buffer, 0, kZeroAdvanceField, 1);
  ligate(*l.buffer, 0, 2, 99);
  ASSERT_EQ(l.buffer->count, 1);
  EXPECT_EQ(l.buffer->entries[0].code, 99u);
  EXPECT_EQ(entryField(*l.buffer, 0, kZeroAdvanceField), 0u);
  // The closing boundary keeps text index 2, so the one remaining entry covers both characters.
  EXPECT_EQ(textIndex(*l.buffer, 1), 2u);

  // Merged cluster boundaries stay carets: "ffi" with clusters at every gap.
  Buffer c;
  c.append(u"ffi", 0);
  // With all four boundaries flagged, ligating swallows the inner two, at 1 and 2, and these must
  // survive as carets.
  for (int i = 0; i <= 3; ++i) setFlag(*c.buffer, i, kClusterBoundary, true);
  setEntryField(*c.buffer, 1, kNoCaretStopField, 1);
  ligate(*c.buffer, 0, 3, 5);
  const CaretList* list = attributes(*c.buffer, 0).caretList;
  ASSERT_NE(list, nullptr);
  // The count covers the two merged boundaries; the pairs array holds one more item, which closes
  // the list at the ligature's end, text index 3.
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(kTextIndexField.get(list->pairs[0].boundary), 1u);
  EXPECT_EQ(list->pairs[0].flags, 0u);
  EXPECT_EQ(kTextIndexField.get(list->pairs[1].boundary), 2u);
  EXPECT_EQ(list->pairs[1].flags, 1u);  // the middle f had no caret stop
  EXPECT_EQ(kTextIndexField.get(list->pairs[2].boundary), 3u);
}

// Ligatures marked and compacted once leave the buffer that ligating each
// at once leaves: entries, attributes, caret lists and boundaries.
TEST(RunBufferTest, MarkedLigaturesCompactToWhatLigatingAtOnceLeaves) {
  const std::u16string text = u"ffi ffl abcde";
  // Indices refer to the original 13 entries. The second ligature skips entry 5, which must
  // survive, and the fourth starts right behind the third.
  const std::vector<std::vector<int64_t>> ligatures = {{0, 1, 2}, {4, 6}, {8, 9, 10}, {11, 12}};
  auto prepare = [&](Buffer& b) {
    b.append(text, 0);
    // Boundaries 2, 5, 8 and 11 are left unflagged, so the ligatures merge flagged and unflagged
    // boundaries and their caret lists differ.
    for (int64_t i = 0; i <= b.buffer->count; ++i) setFlag(*b.buffer, i, kClusterBoundary, i % 3 != 2);
    setEntryField(*b.buffer, 1, kNoCaretStopField, 1);
    // Entries 6 and 9 are later components of their ligatures, so their private records have to be
    // dealt with in both procedures.
    setAttribute(*b.buffer, 6, &GlyphAttributes::xPlacement, 7);
    setAttribute(*b.buffer, 9, &GlyphAttributes::yPlacement, 3);
  };
  Buffer now, marked;
  prepare(now);
  prepare(marked);
  std::vector<uint8_t> removed(size_t(marked.buffer->count), 0);
  int64_t dropped = 0;
  for (const std::vector<int64_t>& indices : ligatures) {
    std::vector<int64_t> shifted = indices;
    // The buffer ligated at once has already shrunk, so original indices move down by the entries
    // dropped so far: {4, 6} becomes {2, 4} after the first ligature removed two.
    for (int64_t& i : shifted) i -= dropped;
    const uint32_t code = uint32_t(100 + indices[0]);
    // {8, 9, 10} spans 2, which is 3 - 1, so the range call serves; {4, 6} spans 2 but has only
    // two members and needs the index list.
    const bool consecutive = indices.back() - indices.front() == int64_t(indices.size()) - 1;
    if (consecutive) {
      ligate(*now.buffer, shifted.front(), shifted.back() + 1, code);
    } else {
      ligateIndices(*now.buffer, shifted.data(), int64_t(shifted.size()), code);
    }
    // Takes the original indices, since marking leaves each entry in place until compactRemoved
    // runs.
    ligateMarked(*marked.buffer, indices.data(), int64_t(indices.size()), code, removed.data());
    dropped += int64_t(indices.size()) - 1;
  }
  EXPECT_EQ(marked.buffer->count, int64_t(text.size()));
  // The four ligatures drop 2 + 1 + 2 + 1 = 6 entries, leaving 7 of 13.
  EXPECT_EQ(compactRemoved(*marked.buffer, removed.data(), 1), dropped);
  ASSERT_EQ(marked.buffer->count, now.buffer->count);
  for (int64_t i = 0; i < now.buffer->count; ++i) {
    SCOPED_TRACE(i);
    const RunEntry& a = now.buffer->entries[i];
    const RunEntry& b = marked.buffer->entries[i];
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.flags, b.flags);
    // Values are compared and not pointers, because private records belong to their own buffer.
    EXPECT_EQ(a.attributes->xPlacement, b.attributes->xPlacement);
    EXPECT_EQ(a.attributes->yPlacement, b.attributes->yPlacement);
    const CaretList* x = a.attributes->caretList;
    const CaretList* y = b.attributes->caretList;
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x != nullptr) {
      ASSERT_EQ(x->count, y->count);
      // Runs up to and including count to cover the closing pair.
      for (uint32_t k = 0; k <= x->count; ++k) {
        EXPECT_EQ(x->pairs[k].flags, y->pairs[k].flags);
        EXPECT_EQ(x->pairs[k].boundary, y->pairs[k].boundary);
      }
    }
  }
  for (int64_t i = 0; i <= now.buffer->count; ++i) {
    EXPECT_EQ(now.buffer->boundaries[i].position, marked.buffer->boundaries[i].position) << i;
    EXPECT_EQ(now.buffer->boundaries[i].gap, marked.buffer->boundaries[i].gap) << i;
  }
  EXPECT_EQ(checkInvariants(*marked.buffer, 0), marked.memory.live);
  EXPECT_EQ(now.memory.live, marked.memory.live);
}

TEST(RunBufferTest, ClusterStops) {
  Buffer b;
  b.append(u"a", 0);
  analyseParagraph(*b.buffer, 0, 1, 0);
  EXPECT_EQ(b.buffer->clusterStopCount, 2);
  Buffer one;
  one.append(u"", 0);
  // Without entries or an analysis there is no stop to find, and the answer is -1.
  EXPECT_EQ(findClusterStop(*one.buffer, 0, false, false), -1);
  Buffer w;
  w.append(u"ab cd", 0);
  analyseParagraph(*w.buffer, 0, w.buffer->count, 0);
  EXPECT_EQ(w.buffer->clusterStopCount, 6);
  EXPECT_EQ(findClusterStop(*w.buffer, 0, false, false), 1);
  // With the third argument set the search passes the stop at 1 and halts at 2, the end of "ab".
  // With the fourth also set it runs backwards, from 4 to the start of "cd" at 3.
  EXPECT_EQ(findClusterStop(*w.buffer, 0, true, false), 2);
  EXPECT_EQ(findClusterStop(*w.buffer, 4, true, true), 3);
  EXPECT_EQ(findClusterStop(*w.buffer, 5, true, false), -1);
}

TEST(RunBufferTest, MovesCarryTheirGaps) {
  Buffer b;
  b.append(u"abcd", 0);
  // Numbering the gaps makes the path of each one visible after the moves.
  for (int i = 0; i <= 4; ++i) b.buffer->boundaries[i].gap = uint32_t(i);
  // Gap 2 stood before c and now stands behind it, between c and a. The outer gaps 0 and 4 stay,
  // and a and b keep gap 1 between them.
  moveEntry(*b.buffer, 2, 3, 0);  // c to the front: c a b d
  const uint32_t codes[] = {'c', 'a', 'b', 'd'};
  const uint32_t gaps[] = {0, 2, 1, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.buffer->entries[i].code, codes[i]);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(b.buffer->boundaries[i].gap, gaps[i]) << i;
  // The target counts positions with the moved pair taken out, so 2 means behind b and d. Gap 2
  // travels inside the pair, and gap 1, which separated the pair from b, now joins d to c.
  moveEntry(*b.buffer, 0, 2, 2);  // the pair c a behind b d: b d c a
  const uint32_t codes2[] = {'b', 'd', 'c', 'a'};
  const uint32_t gaps2[] = {0, 3, 1, 2, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.buffer->entries[i].code, codes2[i]);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(b.buffer->boundaries[i].gap, gaps2[i]) << i;
}

TEST(RunBufferTest, GroupsNestAtMost64Deep) {
  Buffer b;
  b.append(u"xy", 0);
  for (int level = 0; level < kMaxGroupDepth; ++level) {
    // Wraps all that the outer buffer holds, so each pass pushes the earlier groups one level
    // deeper.
    makeGroup(*b.buffer, 0, b.buffer->count);
    ASSERT_EQ(b.buffer->status, 0u) << level;
  }
  makeGroup(*b.buffer, 0, 1);
  EXPECT_EQ(statusKind(b.buffer->status), kInvalidInput);
  // The refused wrap must leave neither a lost block nor a half-made group.
  EXPECT_EQ(checkInvariants(*b.buffer, 0), b.memory.live);
}

// A seeded sequence of operations, then the invariants and an analysis.
void runSequence(Buffer& b, uint32_t seed) {
  // A fixed seed makes the run repeatable, so a rerun issues the same memory calls up to the one
  // chosen to fail.
  std::mt19937 random(seed);
  const std::u16string texts[] = {u"ab c", u"\u05D0\u05D1 12", u"\u0915\u094D\u0937", u"\u202Bx\u202C",
                                  u"\r\n"};
  for (int step = 0; step < 40; ++step) {
    RunBuffer& buffer = *b.buffer;
    const int64_t n = buffer.count;
    // A bound of zero or less gives 0 without drawing a number, so callers still have to check
    // that index 0 exists.
    const auto pick = [&](int64_t bound) { return bound <= 0 ? 0 : int64_t(random() % uint64_t(bound)); };
    // Groups are neither split nor merged.
    const auto text = [&](int64_t i) { return i < n && kind(buffer, i) != kGroupEntry; };
    switch (random() % 9) {
      case 0:
      case 1:
        b.append(texts[random() % 5], int32_t(pick(100)));
        break;
      case 2:
        if (n > 0) setAttribute(buffer, pick(n), &GlyphAttributes::baselineShift, int32_t(pick(4)));
        break;
      case 3:
        // On an empty buffer pick gives 0 and text(0) is false, which keeps the call away.
        if (const int64_t i = pick(n); text(i)) {
          const uint32_t codes[] = {1, 2, 3};
          substituteMultiple(buffer, i, codes, 1 + pick(3));
        }
        break;
      case 4:
        if (const int64_t first = pick(n - 1); text(first) && text(first + 1))
          ligate(buffer, first, first + 2, 4);
        break;
      case 5:
        // Ligates two entries around a third that stays; that middle entry may be a group, so only
        // the outer two are tested.
        if (const int64_t first = pick(n - 2); text(first) && text(first + 2)) {
          const int64_t indices[] = {first, first + 2};
          ligateIndices(buffer, indices, 2, 5);
        }
        break;
      case 6:
        if (n > 0) {
          const int64_t first = pick(n);
          makeGroup(buffer, first, first + 1 + pick(n - first));
        }
        break;
      case 7:
        if (n > 0) deleteEntry(buffer, pick(n));
        break;
      case 8:
        if (n > 1) {
          // Two entries move only when at least three exist. The target bound then counts the
          // remaining positions, the end included: 4 entries with 2 moved allow 0 to 2.
          const int64_t moved = n > 2 && random() % 2 ? 2 : 1;
          const int64_t first = pick(n - moved + 1);
          moveEntry(buffer, first, first + moved, pick(n - moved + 1));
        }
        break;
    }
    // Stops at the first failure and leaves the status for the caller to inspect.
    if (buffer.status != 0) return;
  }
  // Odd seeds analyse at paragraph level 1, right to left, and even ones at level 0.
  analyseParagraph(*b.buffer, 0, b.buffer->count, seed & 1);
  findBreakOpportunities(*b.buffer, 0, b.buffer->count, nullptr);
}

TEST(RunBufferTest, OperationSequencesKeepTheInvariants) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    long calls = 0;
    {
      Buffer b;
      runSequence(b, seed);
      EXPECT_EQ(b.buffer->status & 0xff, 0u) << seed;
      EXPECT_EQ(checkInvariants(*b.buffer, 0), b.memory.live) << seed;
      // The number of calls in the clean run bounds the failure loop below.
      calls = b.memory.calls;
    }
    // The same sequence with the n-th allocation failing, for each n.
    for (long failAt = 2; failAt <= calls; ++failAt) {
      Buffer b;
      // The buffer was already allocated while b was constructed, before failAt could be set,
      // which is why the loop begins at call 2. Just this one call fails; later ones succeed
      // again.
      b.memory.failAt = failAt;
      runSequence(b, seed);
      EXPECT_EQ(statusKind(b.buffer->status), kOutOfMemory) << seed << " " << failAt;
      // After a failure the structure must still be whole and each live block still reachable from
      // the buffer.
      EXPECT_EQ(checkInvariants(*b.buffer, 0), b.memory.live) << seed << " " << failAt;
    }
  }
}

}  // namespace
}  // namespace cts
