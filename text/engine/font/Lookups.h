// The glyph substitution and positioning lookups: 'GSUB' types 1 to 7 and
// 'GPOS' types 1 to 9 run over a range of a cts::RunBuffer (entry indexes
// are glyph positions, entry codes glyph ids, values in font units), with a
// caller's filter that may veto each application.
//
// Invariant: a crafted font can neither overflow the stack nor loop.
// Contextual lookups nest at most kMaxLookupNesting deep, and one
// FCM_ApplyLookups call tries at most kLookupWorkPerEntry subtables and added
// glyphs for each entry of its range (plus kLookupWorkFloor). Past the
// nesting limit the nested lookup is not applied, past the budget nothing
// more is; either sets kind 4. Every application moves the position forward.
// An allocation failure (kind 1) stops the application with the run whole.
//
// Two choices where the table semantics leave room:
// - Right-to-left cursive attachment (the exit glyph's level odd): the exit
//   glyph gets x placement = -exit x, y placement = -exit y, x advance = its
//   x advance - its old x placement - exit x, y advance = its y advance +
//   exit y - its old y placement; the entry glyph keeps its placements and
//   gets x advance = entry x + its x placement, y advance = entry y + its y
//   placement.
// - Chaining rules of format 3 with more than one backtrack coverage, in a
//   font whose tool test passes (FCM_TestToolVersion for 'GSUB'): backtrack
//   coverage k is tested against the entry at index backtrackCount - 1 - p,
//   p being the index of the k-th glyph before the current one that the
//   lookup flag does not ignore; the rule fails when that index lies before
//   the context start or at or after the current position.
// A zero anchor offset means the attachment does not apply (nothing moves,
// no failure); an anchor of another format than 1 to 3 is kind 7.
#pragma once

#include <cstdint>

#include "text/engine/font/LayoutTables.h"

namespace cts {

inline constexpr int32_t kMaxLookupNesting = 8;
inline constexpr int64_t kLookupWorkPerEntry = 1 << 12;
inline constexpr int64_t kLookupWorkFloor = 1 << 12;

using FCM_ToolTest = int (*)(ZVS_FCM_Font_* font);

// What one FCM_ApplyLookups call may still spend, shared by every context
// copy of the call.
struct FCM_LookupBudget {
  int64_t remaining;
  bool exhausted;
};

// The entries a top-level pass of a ligature lookup has merged away but not
// yet dropped (the run buffer's ligateMarked): the pass reads only entries
// at and after its position, so they are dropped once at its end.
struct FCM_Removals {
  uint8_t* marks;  // a byte an entry of the run; null until the first ligature
  int64_t count;   // entries marked
};

// One application's context; nested lookups run on copies.
struct FCM_LookupContext {
  RunBuffer* run;
  FCM_FeatureFilter* filterRecord;
  FCM_FilterCallback filter;  // null allows every application
  uint32_t tableTag;
  FCM_TableReader* table;
  Status* status;
  FCM_TableReader* gdef;  // may be null
  ZVS_FCM_Font_* toolArgument;
  FCM_ToolTest toolTest;  // null for 'GPOS'
  int64_t current;
  uint32_t coverageIndex;  // kNotCovered when not covered
  int64_t contextStart;    // lowest position backtrack and base searches reach
  int64_t contextEnd;      // limit of look-ahead
  int64_t rangeStart;
  int64_t rangeEnd;  // exclusive; follows length changes
  uint64_t subtable;
  uint32_t lookupFlag;
  const uint32_t* requestPositions;
  int64_t requestCount;
  MemoryServices* memory;
  uint32_t markSet;  // the lookup's mark filtering set, or kNoMarkSet
  int32_t depth;     // 0 for the lookups of the list, one more per nesting
  FCM_LookupBudget* budget;
  const FCM_LayoutCache* cache;  // the font's, or null
  FCM_Removals* removals;        // null: ligatures remove their entries at once
  // The subtable's cached rows, or null (then its tables are searched).
  const FCM_SubtableRows* rows;
};

struct FCM_LookupResult {
  int applied;
  int64_t next;
  int64_t lengthChange;  // glyphs added minus glyphs removed
};

// Runs the lookups of the list over entries rangeStart .. rangeEnd - 1 and
// answers the final range end. A missing status word, memory, run or table,
// another table tag, a missing list or a range outside the run is kind 3
// with result 0.
int64_t FCM_ApplyLookups(MemoryServices* memory, Status* status, RunBuffer* run, uint32_t tableTag,
                         FCM_TableReader* table, FCM_TableReader* gdef, const FCM_LookupList* lookups,
                         int64_t contextStart, int64_t contextEnd, int64_t rangeStart, int64_t rangeEnd,
                         FCM_FeatureFilter* filter, FCM_ToolTest toolTest, ZVS_FCM_Font_* toolArgument);
// The lookup set (FCM_LookupSets) of the lookup at offset lookup of table,
// charged to budget: kEveryGlyph when a subtable does not read cleanly, is
// not one the driver runs, or the budget is spent; null when memory is
// refused; else a block of memory's own.
const FCM_GlyphSet* FCM_BuildLookupSet(MemoryServices* memory, FCM_TableReader* table, uint32_t tableTag,
                                       uint64_t lookup, int64_t& budget);
// Applies the subtable at context.subtable, of the given lookup type, at
// context.current.
void FCM_ApplySubtable(FCM_LookupResult& result, FCM_LookupContext& context, uint32_t lookupType);
// Applies recordCount SubstLookupRecords or PosLookupRecords at
// recordOffset to the matched positions.
void FCM_ApplyNestedLookups(FCM_LookupResult& result, FCM_LookupContext& context, uint32_t recordCount,
                            uint64_t recordOffset, const int64_t* matched, int64_t matchedCount);
// Moves glyphs so that the anchor of the entry at first meets the anchor of
// the entry at second (mark attachment: first is the base; cursive: first is
// the exit glyph).
void FCM_Attach(FCM_LookupContext& context, int64_t first, uint64_t firstAnchor, int64_t second,
                uint64_t secondAnchor, int cursive, int rightToLeft);

}  // namespace cts
