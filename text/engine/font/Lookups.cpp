// The lookup driver and the subtable operations. Each subtable try reports
// into a status word of its own that the driver then merges, so a failure
// stops the try that met it and the application goes on with the next one;
// the run's own failures (allocation) stop everything.
#include "text/engine/font/Lookups.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/engine/layout/RunBuffer.h"

namespace cts {

namespace {
namespace lookup_internal {

// Numbers run on from 32 (kLookupSiteRemovals is 41) and go into the status words that
// lookupFailure builds, so a site inserted in the middle renumbers the failures reported by those
// after it.
enum LookupSite : uint32_t {
  kLookupSiteArguments = 32,
  kLookupSiteUnsupported,
  kLookupSiteExtension,
  kLookupSiteEmptySequence,
  kLookupSiteAnchorFormat,
  kLookupSitePositions,
  kLookupSiteSequence,
  kLookupSiteTooDeep,
  kLookupSiteBudget,
  kLookupSiteRemovals,
};

Status lookupFailure(LookupSite site, uint32_t kind) { return failureCode(site, kLayoutModule, kind); }

// Never a 16-bit glyph id: groups and inline objects match nothing.
constexpr uint32_t kNoGlyph = 0x10000;
// A Positions object carries 64 * 8 = 512 bytes of these inline, and a matched rule's object stays
// alive while its nested lookups run, so the stack cost of this number is multiplied by the
// nesting depth.
constexpr size_t kFramePositions = 64;

// The values are the type numbers stored in a 'GSUB' lookup header, so they are fixed by the font
// format. They overlap the 'GPOS' numbers below with other meanings (7 is an extension here and a
// context rule there), so a type is compared only after the table tag is known.
enum LookupType : uint32_t {
  kSingle = 1,
  kMultiple = 2,
  kAlternate = 3,
  kLigature = 4,
  kContext = 5,
  kChaining = 6,
  kSubstitutionExtension = 7,
};
enum PositionType : uint32_t {
  kSingleAdjustment = 1,
  kPairAdjustment = 2,
  kCursive = 3,
  kMarkToBase = 4,
  kMarkToLigature = 5,
  kMarkToMark = 6,
  kPositionContext = 7,
  kPositionChaining = 8,
  kPositionExtension = 9,
};

// Pairs a reader with the status word its reads report to. It owns neither, and the word is bound
// by reference when the object is made, so it must not outlive that word or be kept across a
// change of it.
struct Table {
  FCM_TableReader* reader;
  Status& status;
  uint32_t u16(uint64_t at) const { return FCM_ReadU16(reader, status, at); }
  int32_t s16(uint64_t at) const { return FCM_ReadS16(reader, status, at); }
  uint32_t u32(uint64_t at) const { return FCM_ReadU32(reader, status, at); }
};

// Binds to the word c.status points at now. tryLookup points c.status at a fresh local word for
// each subtable, so a Table is made inside the operation that uses it and not carried from one try
// to the next.
Table table(FCM_LookupContext& c) { return {c.table, *c.status}; }
// Tests both words: the current try's own, for bad table data, and the run's, for refused memory.
// Either one ends the operation in progress, but only the run's also ends the loops over
// subtables, lookups and positions.
bool failed(const FCM_LookupContext& c) { return *c.status != 0 || c.run->status != 0; }

uint32_t glyphAt(const FCM_LookupContext& c, int64_t p) {
  const uint32_t k = kind(*c.run, p);
  return k == kGroupEntry || k == kInlineObjectEntry ? kNoGlyph : c.run->entries[p].code;
}

// The lookup flag's test of glyph (the flag not 0) from the font's cached
// classes: 1 ignored, 0 not, -1 when the tables must answer (no cached
// classes, or a mark under a mark attachment type or filtering set). The
// cached answers are FCM_IsGlyphSkipped's, which reads nothing for them.
inline int cachedFlagTest(const FCM_LookupContext& c, uint32_t glyph) {
  if (c.cache == nullptr || !c.cache->glyphClassesReady || c.gdef == nullptr) return -1;
  // A glyph at or past the cached limit has class 0, which none of the three ignore bits below
  // names, so such a glyph is not ignored.
  const uint32_t glyphClass = glyph < c.cache->glyphClassLimit ? c.cache->glyphClasses[glyph] : 0;
  if ((glyphClass == kBaseGlyph && (c.lookupFlag & kIgnoreBaseGlyphs) != 0) ||
      (glyphClass == kLigatureGlyph && (c.lookupFlag & kIgnoreLigatures) != 0) ||
      (glyphClass == kMarkGlyph && (c.lookupFlag & kIgnoreMarks) != 0))
    return 1;
  // The attachment type and the filtering set concern marks only, so other classes are settled
  // here. With flag 0x0100, a base glyph answers 0 at once, while a mark goes on to -1 because its
  // attachment class has to be read.
  if (glyphClass != kMarkGlyph || (c.lookupFlag & (kMarkAttachmentTypeMask | kUseMarkFilteringSet)) == 0)
    return 0;
  return -1;
}

// Used inside a subtable try: a failed read goes into the try's own status word and so ends that
// try. skippedHere is the variant for the driver, where a failure must not keep the lookup from
// being tried.
bool skipped(FCM_LookupContext& c, int64_t p) {
  if (c.lookupFlag == 0) return false;
  const uint32_t glyph = glyphAt(c, p);
  const int cached = cachedFlagTest(c, glyph);
  if (cached >= 0) return cached != 0;
  return FCM_IsGlyphSkipped(c.gdef, *c.status, c.lookupFlag, glyph, c.markSet, c.cache) != 0;
}

// The next position after p that the lookup flag does not ignore, below
// limit; -1 when none.
int64_t nextPosition(FCM_LookupContext& c, int64_t p, int64_t limit) {
  // The failure test runs before each step, not after the last one, so a read that fails inside
  // skipped can still let q be returned. Callers therefore test failed(c) before they change
  // anything based on the answer.
  for (int64_t q = p + 1; q < limit && !failed(c); ++q)
    if (!skipped(c, q)) return q;
  return -1;
}
// Here floor is included, while limit in nextPosition is excluded. Callers pass contextStart, so
// the walk may leave the range being changed and read the entries before it.
int64_t previousPosition(FCM_LookupContext& c, int64_t p, int64_t floor) {
  for (int64_t q = p - 1; q >= floor && !failed(c); --q)
    if (!skipped(c, q)) return q;
  return -1;
}

uint32_t glyphClass(FCM_LookupContext& c, int64_t p) {
  return FCM_GetGlyphClass(c.gdef, *c.status, glyphAt(c, p), c.cache);
}

// The components attribute holds two numbers: the low 16 bits say which component of a ligature a
// mark belongs to, counted from 0, and the high 16 bits say how many components the glyph itself
// stands for. In 0x00030001 the number is 1 and the count 3.
uint32_t componentOf(const RunBuffer& run, int64_t p) { return attributes(run, p).components & 0xFFFF; }

// Asked after a match is complete and before the first change to the run, so a refusal leaves the
// run as it was. Without a filter each application is allowed. Ligatures and context rules go on
// to their next candidate after a refusal; the other operations give up the subtable.
bool allowed(FCM_LookupContext& c, const int64_t* positions, int64_t count) {
  return c.filter == nullptr ||
         c.filter(c.filterRecord, *c.run, positions, count, c.requestPositions, c.requestCount) != 0;
}

// Charges the call's budget; false (and kind 4 once) when it is spent.
bool spend(FCM_LookupContext& c, int64_t units) {
  // The budget is shared through a pointer by all lookups of one call, nested ones included. Once
  // a charge is refused the exhausted flag sticks: with 3 units left a charge of 5 fails, and a
  // later charge of 1 fails too, without setting the status again.
  FCM_LookupBudget& budget = *c.budget;
  if (!budget.exhausted && budget.remaining >= units) {
    budget.remaining -= units;
    return true;
  }
  if (!budget.exhausted) setStatus(*c.status, lookupFailure(kLookupSiteBudget, kUnsupportedFormat));
  budget.exhausted = true;
  return false;
}

// Matched positions: 64 in the frame, more through the memory services.
// Allocation failures go to the run's status, like the run's own, so that
// nothing more is applied after one.
class Positions {
 public:
  explicit Positions(FCM_LookupContext& c) : c_(c) {}
  ~Positions() {
    // Only a grown block belongs to the memory services; the inline array goes away with the
    // object.
    if (data_ != frame_) c_.memory->release(c_.memory, data_);
  }
  // data_ may point into the object's own frame_, so a member-wise copy would point into the other
  // object, and two copies of a grown block would both release it.
  Positions(const Positions&) = delete;
  Positions& operator=(const Positions&) = delete;

  bool push(int64_t p) {
    if (size_ == capacity_ && !grow()) return false;
    data_[size_++] = p;
    return true;
  }
  void clear() { size_ = 0; }
  int64_t size() const { return size_; }
  const int64_t* data() const { return data_; }
  int64_t operator[](int64_t k) const { return data_[k]; }
  // Needs at least one position. matchInput pushes the current glyph before anything else, so this
  // holds after each successful match.
  int64_t back() const { return data_[size_ - 1]; }

 private:
  // Doubles the capacity: 64, 128, 256 and so on. The inline array did not come from the memory
  // services, so the first growth asks with a null block and copies the 512 inline bytes by hand;
  // later growths hand over the old block.
  bool grow() {
    const size_t capacity = size_t(capacity_) * 2;
    void* block = data_ == frame_ ? nullptr : data_;
    if (!reallocateBlock(*c_.memory, block, capacity * sizeof(int64_t), c_.run->status,
                         lookupFailure(kLookupSitePositions, kOutOfMemory)))
      return false;
    if (data_ == frame_) std::memcpy(block, frame_, sizeof(frame_));
    data_ = static_cast<int64_t*>(block);
    capacity_ = int64_t(capacity);
    return true;
  }

  FCM_LookupContext& c_;
  int64_t frame_[kFramePositions];
  int64_t* data_ = frame_;
  int64_t size_ = 0;
  int64_t capacity_ = kFramePositions;
};

// Matches count - 1 further input values after the current glyph, each at
// the next position the flag does not ignore before the range end; matches(k,
// glyph) tests value k (k from 1).
template <typename Matches>
bool matchInput(FCM_LookupContext& c, uint32_t count, Positions& positions, Matches matches) {
  // One Positions object serves all candidates of a set, so what a failed candidate left must go
  // first. Position 0 is the current glyph, which the caller has already tested through its
  // coverage or class, so matches starts at k = 1 and a count of 1 succeeds at once.
  positions.clear();
  if (!positions.push(c.current)) return false;
  int64_t p = c.current;
  for (uint32_t k = 1; k < count; ++k) {
    p = nextPosition(c, p, c.rangeEnd);
    // matches reads the table, and a failed read can look like a real value, so failed(c) is
    // tested before the position is kept. The final test after the loop covers a failure that was
    // already there when there was nothing to loop over.
    if (p < 0 || !matches(k, glyphAt(c, p)) || failed(c) || !positions.push(p)) return false;
  }
  return !failed(c);
}

// Backtrack value k against the k-th unignored glyph before the current one,
// not below the context start.
template <typename Matches>
bool matchBacktrack(FCM_LookupContext& c, uint32_t count, Matches matches) {
  // Value 0 is tested against the nearest unignored glyph before the current one and value 1
  // against the one before that, so the values are stored in the reverse of text order. With A B
  // before the current glyph, value 0 must match B.
  int64_t p = c.current;
  for (uint32_t k = 0; k < count; ++k) {
    p = previousPosition(c, p, c.contextStart);
    if (p < 0 || !matches(k, glyphAt(c, p)) || failed(c)) return false;
  }
  return true;
}

template <typename Matches>
bool matchLookahead(FCM_LookupContext& c, int64_t last, uint32_t count, Matches matches) {
  // Starts after the last matched input glyph and runs to contextEnd, not rangeEnd: lookahead
  // glyphs are only tested, so they may lie past the range that may be changed, while input glyphs
  // may not.
  int64_t p = last;
  for (uint32_t k = 0; k < count; ++k) {
    p = nextPosition(c, p, c.contextEnd);
    if (p < 0 || !matches(k, glyphAt(c, p)) || failed(c)) return false;
  }
  return true;
}

// The tool-tested fonts' backtrack order (see the header).
template <typename Matches>
bool matchToolBacktrack(FCM_LookupContext& c, uint32_t count, Matches matches) {
  int64_t p = c.current;
  for (uint32_t k = 0; k < count; ++k) {
    p = previousPosition(c, p, c.contextStart);
    if (p < 0 || failed(c)) return false;
    const int64_t tested = int64_t(count) - 1 - p;
    if (tested < c.contextStart || tested >= c.current || !matches(k, glyphAt(c, tested)) || failed(c))
      return false;
  }
  return true;
}

void setGlyph(FCM_LookupContext& c, int64_t p, uint32_t glyph) { c.run->entries[p].code = glyph & 0xFFFF; }

// Value records.
struct Values {
  int32_t xPlacement = 0, yPlacement = 0, xAdvance = 0, yAdvance = 0;
};
// Two bytes for each of the format's low eight bits that is set (counted
// by halves, so no library call is needed).
uint64_t valueSize(uint32_t format) {
  // All eight low bits count, also the four that readValues does not read, since their fields
  // still take up room in the record and strides depend on it. For format 0x05 the halves give 5,
  // then 1 + 1 = 2 set bits, so 4 bytes; for 0xFF the answer is 16.
  uint32_t bits = format & 0xFF;
  bits = bits - ((bits >> 1) & 0x55);
  bits = (bits & 0x33) + ((bits >> 2) & 0x33);
  return 2 * uint64_t((bits + (bits >> 4)) & 0x0F);
}

Values readValues(const Table& t, uint64_t at, uint32_t format) {
  Values v;
  int32_t* fields[] = {&v.xPlacement, &v.yPlacement, &v.xAdvance, &v.yAdvance};
  // Only fields whose bit is set are present, packed without gaps, so the offset moves on only for
  // those. Format 0x05 reads xPlacement at the start and xAdvance 2 bytes later. Fields left out
  // stay 0, and addValues then adds nothing for them.
  for (uint32_t bit = 0; bit < 4; ++bit) {
    if ((format & (1u << bit)) == 0) continue;
    *fields[bit] = t.s16(at);
    at += 2;
  }
  return v;
}

void addValues(FCM_LookupContext& c, int64_t p, const Values& v) {
  // A record of zeros leaves the entry untouched, so no attribute is written for it.
  if (v.xPlacement == 0 && v.yPlacement == 0 && v.xAdvance == 0 && v.yAdvance == 0) return;
  RunBuffer& run = *c.run;
  const GlyphAttributes& a = attributes(run, p);
  // Both y sums are taken through the reference before the first setAttribute, and nothing reads
  // through it once the run's attributes have begun to change. Keep that order when adding fields.
  const int32_t yPlacement = a.yPlacement + v.yPlacement;
  const int32_t yAdvance = a.yAdvance + v.yAdvance;
  setAttribute(run, p, &GlyphAttributes::xPlacement, a.xPlacement + v.xPlacement);
  setAttribute(run, p, &GlyphAttributes::yPlacement, yPlacement);
  setAttribute(run, p, &GlyphAttributes::yAdvance, yAdvance);
  // The horizontal advance lives in the entry itself, unlike the placements and the vertical
  // advance, which are attributes.
  run.entries[p].advance += v.xAdvance;
  if (v.yPlacement != 0) setShapingField(run, p, kVerticalUnadjustedField, 0);
}

// The nested records after a matched rule, then the result.
void applyRule(FCM_LookupResult& result, FCM_LookupContext& c, uint32_t recordCount, uint64_t records,
               const Positions& positions) {
  FCM_ApplyNestedLookups(result, c, recordCount, records, positions.data(), positions.size());
}

// The class of glyph in the ClassDef at classDef: a cached row of the
// subtable answers for it, else the search.
uint32_t classOf(FCM_LookupContext& c, uint32_t glyph, uint64_t classDef) {
  // Rows are matched by the ClassDef's offset and not by its role, so a lookahead ClassDef that
  // shares its table with the input one is answered from the same row. A row with null values was
  // not needed or could not be kept, and its queries go to the search.
  if (c.rows != nullptr)
    for (const FCM_GlyphRow& row : c.rows->classes)
      if (row.values != nullptr && row.offset == classDef) return FCM_RowValue(row, glyph);
  return FCM_GetClass(c.table, *c.status, glyph, classDef);
}

// --- 'GSUB' ---

void applySingleSubstitution(FCM_LookupResult& r, FCM_LookupContext& c, uint32_t format) {
  const Table t = table(c);
  const uint32_t glyph = glyphAt(c, c.current);
  uint32_t replacement = 0;
  if (format == 1) {
    // The delta is signed and the sum is taken modulo 65536: glyph 5 with delta -3 gives 2, and
    // glyph 10 with delta -20 gives 65526.
    replacement = (glyph + uint32_t(t.s16(c.subtable + 4))) & 0xFFFF;
  } else {
    // The replacement array is indexed by coverage index, so an index at or past its stored length
    // has no entry and the subtable does nothing, without reporting a failure.
    if (c.coverageIndex >= t.u16(c.subtable + 4)) return;
    replacement = t.u16(c.subtable + 6 + 2 * uint64_t(c.coverageIndex));
  }
  // The reads are checked before the replacement is used, since a failed read can answer 0 and
  // glyph 0 would otherwise be written into the run.
  if (failed(c) || !allowed(c, &c.current, 1)) return;
  setGlyph(c, c.current, replacement);
  r.applied = 1;
}

void applyMultiple(FCM_LookupResult& r, FCM_LookupContext& c) {
  const Table t = table(c);
  if (c.coverageIndex >= t.u16(c.subtable + 4)) return;
  const uint64_t sequence = c.subtable + t.u16(c.subtable + 6 + 2 * uint64_t(c.coverageIndex));
  const uint32_t count = t.u16(sequence);
  if (failed(c)) return;
  if (count == 0) {
    setStatus(*c.status, lookupFailure(kLookupSiteEmptySequence, kUnusableFont));
    return;
  }
  // With a count of 3 the last glyph starts at sequence + 6, which is what this reads. The probe
  // comes before the charge, the filter and the allocation, so a count that runs past the table
  // costs one failed read and not a block sized by it.
  t.u16(sequence + 2 * uint64_t(count));  // the last glyph lies in the table
  // Growth is charged by the entries it adds, on top of the unit applySubtableBody took for the
  // try, so repeated expansion of a run is bounded by the call's budget.
  if (failed(c) || !spend(c, int64_t(count) - 1) || !allowed(c, &c.current, 1)) return;
  auto* glyphs =
      static_cast<uint32_t*>(allocateBlock(*c.memory, size_t(count) * sizeof(uint32_t), c.run->status,
                                           lookupFailure(kLookupSiteSequence, kOutOfMemory)));
  if (glyphs == nullptr) return;
  for (uint32_t k = 0; k < count; ++k) glyphs[k] = t.u16(sequence + 2 + 2 * uint64_t(k));
  substituteMultiple(*c.run, c.current, glyphs, count);
  c.memory->release(c.memory, glyphs);
  if (failed(c)) return;
  // The position moves past all inserted glyphs, so this lookup does not expand its own output.
  // With current 4 and a count of 3, next is 7 and the length change is 2, which the callers add
  // to their range and context ends.
  r = {1, c.current + count, int64_t(count) - 1};
}

void applyAlternate(FCM_LookupResult& r, FCM_LookupContext& c) {
  const Table t = table(c);
  if (c.coverageIndex >= t.u16(c.subtable + 4)) return;
  const uint64_t set = c.subtable + t.u16(c.subtable + 6 + 2 * uint64_t(c.coverageIndex));
  // An empty set offers no alternate and the glyph stays. Otherwise the first alternate is taken;
  // the other ones are not looked at.
  if (t.u16(set) == 0) return;
  const uint32_t replacement = t.u16(set + 2);
  if (failed(c) || !allowed(c, &c.current, 1)) return;
  setGlyph(c, c.current, replacement);
  r.applied = 1;
}

// Numbers the marks that follow each component and merges the components.
void ligateComponents(FCM_LookupResult& r, FCM_LookupContext& c, uint32_t ligature,
                      const Positions& positions, bool consecutive) {
  RunBuffer& run = *c.run;
  const bool ligatureClass =
      c.gdef != nullptr && FCM_GetGlyphClass(c.gdef, *c.status, ligature) == kLigatureGlyph;
  const int64_t n = positions.size();
  // Counts the components of the glyphs joined so far. A mark's new number is its old number plus
  // the total of the components before its own glyph, so marks stay on the part of the ligature
  // they followed.
  uint32_t total = 0;
  for (int64_t k = 0; k < n && !failed(c); ++k) {
    const int64_t end = k + 1 < n ? positions[k + 1] : c.rangeEnd;
    // Covers the marks directly after component k, up to the next matched position or, for the
    // last component, the range end. The first glyph that is not a mark ends the walk, so later
    // text is not renumbered.
    for (int64_t q = positions[k] + 1; q < end && glyphClass(c, q) == kMarkGlyph && !failed(c); ++q) {
      // Joining a ligature of 2 components with a single glyph: a mark on the first glyph with
      // number 1 keeps 1 + 0 = 1, a mark after the second glyph gets 0 + 2 = 2, and the new
      // ligature counts 3. When the result is not classed as a ligature, its marks are reset to 0.
      const uint32_t number = ligatureClass ? componentOf(run, q) + total : 0;
      // A number that does not fit beside the count in the high half is left as it was.
      if (number > 0xFFFE) continue;
      setAttribute(run, q, &GlyphAttributes::components,
                   (attributes(run, q).components & 0xFFFF0000u) | number);
    }
    total += attributes(run, positions[k]).components >> 16;
  }
  if (failed(c)) return;
  const int64_t first = positions[0];
  const int64_t last = positions.back();
  FCM_Removals* removals = c.removals;
  // One byte per entry is enough for the whole pass: removals are kept only for lookups made up of
  // ligature subtables, and these leave the marked entries in place, so the run's length does not
  // change before the pass ends.
  if (removals != nullptr && removals->marks == nullptr) {
    // Made at the pass's first ligature, before any entry is marked; when
    // refused, the run's failure stops the application with the run whole.
    const size_t size = size_t(std::max<int64_t>(run.count, 1));
    removals->marks = static_cast<uint8_t*>(
        allocateBlock(*c.memory, size, run.status, lookupFailure(kLookupSiteRemovals, kOutOfMemory)));
    if (removals->marks == nullptr) return;
    std::memset(removals->marks, 0, size);
  }
  const bool marked = removals != nullptr && removals->marks != nullptr;
  // Three ways to join: marking when the pass collects its removals, replacing a whole stretch
  // when the matched glyphs are neighbours, and replacing by position when ignored glyphs such as
  // marks stand between them and must survive.
  if (marked) {
    ligateMarked(run, positions.data(), n, ligature, removals->marks);
  } else if (consecutive) {
    ligate(run, first, last + 1, ligature);
  } else {
    ligateIndices(run, positions.data(), n, ligature);
  }
  if (failed(c)) return;
  // The first position now holds the ligature. Its count goes into the high half and its low half
  // is kept, so a later join or mark attachment sees the merged components. A count that does not
  // fit is not stored.
  const uint32_t components = ligatureClass ? total : 1;
  if (components < 0xFFFF)
    setAttribute(run, first, &GlyphAttributes::components,
                 (attributes(run, first).components & 0xFFFF) | (components << 16));
  if (marked) {
    // The marked entries keep their places until the pass ends.
    removals->count += n - 1;
    r = {1, last + 1, 0};
    return;
  }
  // The run has already shrunk by n - 1 entries. With positions 5, 6 and 8, next is 9 - 2 = 7 and
  // the length change is -2, so the scan goes on with the entry after the old position 8.
  r = {1, last + 1 - (n - 1), 1 - n};
}

void applyLigature(FCM_LookupResult& r, FCM_LookupContext& c) {
  const Table t = table(c);
  if (c.coverageIndex >= t.u16(c.subtable + 4)) return;
  const uint64_t set = c.subtable + t.u16(c.subtable + 6 + 2 * uint64_t(c.coverageIndex));
  const uint32_t count = t.u16(set);
  Positions positions(c);
  // Ligatures are tried in the font's order and the first that matches and is allowed wins, so a
  // longer one has to be listed ahead of a shorter one that shares its start.
  for (uint32_t l = 0; l < count && !failed(c); ++l) {
    const uint64_t ligature = set + t.u16(set + 2 + 2 * uint64_t(l));
    const uint32_t components = t.u16(ligature + 2);
    if (components == 0) continue;
    if (!matchInput(c, components, positions, [&](uint32_t k, uint32_t glyph) {
          // The stored component list leaves out the first glyph, which coverage has already
          // matched, so value 1 sits at ligature + 4, right after the ligature glyph and the
          // count.
          return t.u16(ligature + 2 + 2 * uint64_t(k)) == glyph;
        }))
      continue;
    if (!allowed(c, positions.data(), positions.size())) continue;
    // Neighbours span exactly size - 1: positions 3, 4, 5 give 5 - 3 = 2 for three glyphs, while 3
    // and 5 give 2 for two glyphs and so have an ignored entry between them.
    const bool consecutive = positions.back() - positions[0] == positions.size() - 1;
    ligateComponents(r, c, t.u16(ligature), positions, consecutive);
    return;
  }
}

// --- contextual rules ---

// How a rule's values are matched: against glyphs (format 1) or classes of
// the three ClassDefs (format 2).
struct RuleMatch {
  FCM_LookupContext& c;
  Table t;
  uint32_t format;
  // Only format 2 fills these offsets; in format 1 they stay 0 and value compares the glyph
  // itself, so they are not read.
  uint64_t backtrackClasses, inputClasses, lookaheadClasses;
  bool value(uint64_t classDef, uint64_t at, uint32_t glyph) const {
    const uint32_t expected = t.u16(at);
    if (format == 1) return expected == glyph;
    return classOf(c, glyph, classDef) == expected;
  }
};

// Tries the rules of a rule set in order; the first match runs its records.
void applyRuleSet(FCM_LookupResult& r, FCM_LookupContext& c, const RuleMatch& m, uint64_t set,
                  bool chaining) {
  const Table& t = m.t;
  const uint32_t count = t.u16(set);
  Positions positions(c);
  for (uint32_t k = 0; k < count && !failed(c); ++k) {
    const uint64_t rule = set + t.u16(set + 2 + 2 * uint64_t(k));
    uint64_t at = rule;
    // A chaining rule stores the backtrack, input and lookahead parts one after the other, each
    // with its own count, then the nested records. No part can be found without walking over those
    // before it, which is why at is carried along.
    if (chaining) {
      const uint32_t backtrack = t.u16(at);
      const uint64_t values = at + 2;
      if (!matchBacktrack(c, backtrack, [&](uint32_t i, uint32_t glyph) {
            return m.value(m.backtrackClasses, values + 2 * uint64_t(i), glyph);
          }))
        continue;
      at = values + 2 * uint64_t(backtrack);
    }
    const uint32_t input = t.u16(at);
    // The input count includes the current glyph, so 0 is malformed. Passing the rule also keeps
    // the input - 1 below from going under zero.
    if (input == 0) continue;
    uint64_t inputValues = at + 2;
    uint32_t records = 0;
    // A plain context rule puts its record count before the input values, a chaining rule after
    // the lookahead values, so the values start at a different offset in each.
    if (!chaining) {
      records = t.u16(at + 2);
      inputValues = at + 4;
    }
    if (!matchInput(c, input, positions, [&](uint32_t i, uint32_t glyph) {
          return m.value(m.inputClasses, inputValues + 2 * uint64_t(i - 1), glyph);
        }))
      continue;
    // Only input - 1 values are stored: an input count of 3 takes 4 bytes. For a plain rule at is
    // now the first nested record; for a chaining rule it is the lookahead count.
    at = inputValues + 2 * (uint64_t(input) - 1);
    if (chaining) {
      const uint32_t lookahead = t.u16(at);
      const uint64_t values = at + 2;
      if (!matchLookahead(c, positions.back(), lookahead, [&](uint32_t i, uint32_t glyph) {
            return m.value(m.lookaheadClasses, values + 2 * uint64_t(i), glyph);
          }))
        continue;
      at = values + 2 * uint64_t(lookahead);
      records = t.u16(at);
      at += 2;
    }
    // A refused rule gives way to the next one in the set, while a matched and allowed rule ends
    // the search, even when it has no nested records.
    if (failed(c) || !allowed(c, positions.data(), positions.size())) continue;
    applyRule(r, c, records, at, positions);
    return;
  }
}

void applyContextFormats12(FCM_LookupResult& r, FCM_LookupContext& c, uint32_t format, bool chaining) {
  const Table t = table(c);
  const uint64_t s = c.subtable;
  RuleMatch m{c, t, format, 0, 0, 0};
  // Format 1 picks the rule set by the coverage index. In format 2 coverage only decides whether
  // the subtable applies, and the set is picked by the current glyph's class in the input
  // ClassDef, so the index is replaced further down.
  uint32_t index = c.coverageIndex;
  uint64_t sets = s + 6;
  uint32_t setCount = t.u16(s + 4);
  if (format == 2) {
    if (chaining) {
      m.backtrackClasses = s + t.u16(s + 4);
      m.inputClasses = s + t.u16(s + 6);
      m.lookaheadClasses = s + t.u16(s + 8);
      setCount = t.u16(s + 10);
      sets = s + 12;
    } else {
      m.inputClasses = s + t.u16(s + 4);
      setCount = t.u16(s + 6);
      sets = s + 8;
    }
    index = classOf(c, glyphAt(c, c.current), m.inputClasses);
  }
  if (failed(c) || index >= setCount) return;
  const uint32_t set = t.u16(sets + 2 * uint64_t(index));
  // A zero offset means that there are no rules for this glyph or class. Followed as it stands it
  // would read the subtable's own header as a rule set.
  if (set == 0 || failed(c)) return;
  applyRuleSet(r, c, m, s + set, chaining);
}

bool covered(FCM_LookupContext& c, uint64_t coverage, uint32_t glyph) {
  return FCM_GetCoverageIndex(c.table, *c.status, glyph, coverage) != kNotCovered;
}

void applyContextFormat3(FCM_LookupResult& r, FCM_LookupContext& c, bool chaining) {
  const Table t = table(c);
  const uint64_t s = c.subtable;
  auto coverageAt = [&](uint64_t at) { return s + t.u16(at); };
  uint64_t at = s + 2;
  uint32_t backtrack = 0;
  uint64_t backtrackCoverages = 0;
  if (chaining) {
    backtrack = t.u16(at);
    backtrackCoverages = at + 2;
    at = backtrackCoverages + 2 * uint64_t(backtrack);
  }
  const uint32_t input = t.u16(at);
  uint64_t inputCoverages = at + 2;
  uint32_t records = 0;
  if (!chaining) {
    records = t.u16(at + 2);
    inputCoverages = at + 4;
  }
  if (input == 0 || failed(c)) return;
  // This is the end of the input coverages: the lookahead count of a chaining rule, or the first
  // nested record of a plain one.
  at = inputCoverages + 2 * uint64_t(input);
  Positions positions(c);
  // Format 3 has no single coverage for the subtable, so applySubtableBody calls this before any
  // coverage test and the current glyph is tested here against the first input coverage.
  // matchInput then starts with the second.
  if (!covered(c, coverageAt(inputCoverages), glyphAt(c, c.current)) ||
      !matchInput(c, input, positions, [&](uint32_t k, uint32_t glyph) {
        return covered(c, coverageAt(inputCoverages + 2 * uint64_t(k)), glyph);
      }))
    return;
  if (chaining) {
    auto backtrackMatches = [&](uint32_t k, uint32_t glyph) {
      return covered(c, coverageAt(backtrackCoverages + 2 * uint64_t(k)), glyph);
    };
    const bool toolOrder = c.toolTest != nullptr && backtrack > 1 && c.toolTest(c.toolArgument) != 0;
    if (toolOrder ? !matchToolBacktrack(c, backtrack, backtrackMatches)
                  : !matchBacktrack(c, backtrack, backtrackMatches))
      return;
    const uint32_t lookahead = t.u16(at);
    const uint64_t lookaheadCoverages = at + 2;
    if (!matchLookahead(c, positions.back(), lookahead, [&](uint32_t k, uint32_t glyph) {
          return covered(c, coverageAt(lookaheadCoverages + 2 * uint64_t(k)), glyph);
        }))
      return;
    at = lookaheadCoverages + 2 * uint64_t(lookahead);
    records = t.u16(at);
    at += 2;
  }
  if (failed(c) || !allowed(c, positions.data(), positions.size())) return;
  applyRule(r, c, records, at, positions);
}

// --- 'GPOS' ---

void applySingleAdjustment(FCM_LookupResult& r, FCM_LookupContext& c, uint32_t format) {
  const Table t = table(c);
  const uint32_t valueFormat = t.u16(c.subtable + 4);
  // Format 1 has one value record at 6 shared by all covered glyphs. Format 2 has a count there
  // and one record per coverage index from 8 on: with 2-byte records, index 3 is read at 8 + 6 =
  // 14.
  uint64_t at = c.subtable + 6;
  if (format == 2) {
    if (c.coverageIndex >= t.u16(c.subtable + 6)) return;
    at = c.subtable + 8 + valueSize(valueFormat) * c.coverageIndex;
  }
  const Values values = readValues(t, at, valueFormat);
  if (failed(c) || !allowed(c, &c.current, 1)) return;
  addValues(c, c.current, values);
  r.applied = 1;
}

void applyPair(FCM_LookupResult& r, FCM_LookupContext& c, uint32_t format) {
  const Table t = table(c);
  const uint64_t s = c.subtable;
  // Both glyphs may be changed, so the second has to lie inside the range and not just in the
  // context.
  const int64_t second = nextPosition(c, c.current, c.rangeEnd);
  if (second < 0) return;
  const uint32_t format1 = t.u16(s + 4);
  const uint32_t format2 = t.u16(s + 6);
  const uint64_t size1 = valueSize(format1);
  const uint64_t size2 = valueSize(format2);
  uint64_t record = 0;
  if (format == 1) {
    if (c.coverageIndex >= t.u16(s + 8)) return;
    const uint64_t set = s + t.u16(s + 10 + 2 * uint64_t(c.coverageIndex));
    const uint32_t count = t.u16(set);
    const uint32_t glyph = glyphAt(c, second);
    // Each record is the second glyph's id followed by its two value records, so the stride
    // depends on the formats: with one 2-byte field for the first glyph and none for the second it
    // is 4 bytes.
    const uint64_t stride = 2 + size1 + size2;
    // Records the reader holds are scanned in place, in the same order.
    const uint8_t* held = failed(c) ? nullptr : FCM_HeldBytes(c.table, set + 2, stride * count);
    for (uint32_t k = 0; held != nullptr && k < count; ++k) {
      const uint8_t* at = held + stride * k;
      if ((uint32_t(at[0]) << 8 | at[1]) != glyph) continue;
      record = set + 2 + stride * k + 2;
      break;
    }
    // Runs only when the bytes are not all in memory, through the checked reads, so that a count
    // running past the table stops at the first failed read.
    for (uint32_t k = 0; held == nullptr && k < count && !failed(c); ++k) {
      const uint64_t at = set + 2 + stride * k;
      if (t.u16(at) != glyph) continue;
      record = at + 2;
      break;
    }
  } else {
    const uint32_t class1 = classOf(c, glyphAt(c, c.current), s + t.u16(s + 8));
    const uint32_t class2 = classOf(c, glyphAt(c, second), s + t.u16(s + 10));
    const uint64_t class2Count = t.u16(s + 14);
    // The records form a grid, one row per first class and one column per second class: with
    // class1 = 2, class2 = 1 and 4 second classes, the record is number 9, which with 2 bytes per
    // record lies at s + 16 + 18.
    record = s + 16 + (size1 + size2) * (uint64_t(class1) * class2Count + class2);
  }
  // An offset of 0 stands for no match; a found record lies past the subtable's header, so it
  // cannot be 0.
  if (record == 0 || failed(c)) return;
  const Values first = readValues(t, record, format1);
  const Values next = readValues(t, record + size1, format2);
  const int64_t touched[] = {c.current, second};
  if (failed(c) || !allowed(c, touched, 2)) return;
  addValues(c, c.current, first);
  addValues(c, second, next);
  // When the second glyph has a value format of its own it is used up and the scan goes on after
  // it. Otherwise it stays available as the first glyph of the next pair, so in A V A both pairs
  // can be adjusted.
  r = {1, format2 != 0 ? second + 1 : second, 0};
}

void applyCursive(FCM_LookupContext& c) {
  const Table t = table(c);
  const uint64_t s = c.subtable;
  // No result is handed in, so applied stays 0 even after a join: tryLookup goes on to the
  // remaining subtables and the position then moves on by one, which lets the entry glyph of this
  // join be the exit glyph of the next.
  const int64_t next = nextPosition(c, c.current, c.rangeEnd);
  if (next < 0) return;
  const uint32_t count = t.u16(s + 4);
  const uint32_t entryIndex = FCM_GetCoverageIndex(c.table, *c.status, glyphAt(c, next), s + t.u16(s + 2));
  if (entryIndex == kNotCovered || entryIndex >= count || c.coverageIndex >= count || failed(c)) return;
  // Each record is an entry anchor and an exit anchor offset, 4 bytes in all. The current glyph
  // gives its exit and the following one its entry: index 2 has its entry at s + 14 and its exit
  // at s + 16.
  const uint32_t exitAnchor = t.u16(s + 8 + 4 * uint64_t(c.coverageIndex));
  const uint32_t entryAnchor = t.u16(s + 6 + 4 * uint64_t(entryIndex));
  const int64_t touched[] = {c.current, next};
  // A zero offset means that the glyph has no anchor on that side, so there is nothing to join.
  if (exitAnchor == 0 || entryAnchor == 0 || failed(c) || !allowed(c, touched, 2)) return;
  FCM_Attach(c, c.current, s + exitAnchor, next, s + entryAnchor, 1, int(c.lookupFlag & kRightToLeft));
}

void applyMark(FCM_LookupResult& r, FCM_LookupContext& c, uint32_t type) {
  const Table t = table(c);
  const uint64_t s = c.subtable;
  int64_t base = -1;
  // Looks back for the glyph to attach to, as far as the context start, so the base may lie before
  // the range. For bases and ligatures other marks are passed over, so a second mark finds the
  // same base; for mark-to-mark the nearest unignored glyph is taken.
  for (int64_t q = c.current - 1; q >= c.contextStart && !failed(c); --q) {
    if (skipped(c, q) || (type != kMarkToMark && glyphClass(c, q) == kMarkGlyph)) continue;
    base = q;
    break;
  }
  if (base < 0 || failed(c)) return;
  const uint32_t baseIndex = FCM_GetCoverageIndex(c.table, *c.status, glyphAt(c, base), s + t.u16(s + 4));
  if (baseIndex == kNotCovered || failed(c)) return;
  const uint32_t component = componentOf(*c.run, c.current);
  // Two marks stack only when they belong to the same component; otherwise a mark on one part of a
  // ligature would be placed over a mark on another.
  if (type == kMarkToMark && componentOf(*c.run, base) != component) return;
  const uint32_t classCount = t.u16(s + 6);
  const uint64_t markArray = s + t.u16(s + 8);
  const uint64_t baseArray = s + t.u16(s + 10);
  if (c.coverageIndex >= t.u16(markArray)) return;
  const uint64_t markRecord = markArray + 2 + 4 * uint64_t(c.coverageIndex);
  const uint32_t markClass = t.u16(markRecord);
  const uint32_t markAnchor = t.u16(markRecord + 2);
  if (markClass >= classCount || baseIndex >= t.u16(baseArray) || failed(c)) return;
  uint64_t anchorBase = baseArray;
  // The anchors form a grid of one row per base and one column per mark class: base 2, class 1 and
  // 3 classes give entry 7, read at baseArray + 2 + 14.
  uint64_t anchorRecord = baseArray + 2 + 2 * (uint64_t(baseIndex) * classCount + markClass);
  // For ligatures the base array holds offsets to one table per ligature, whose rows are
  // components. The anchor offsets are relative to that inner table, so anchorBase moves along
  // with the record.
  if (type == kMarkToLigature) {
    anchorBase = baseArray + t.u16(baseArray + 2 + 2 * uint64_t(baseIndex));
    const uint32_t components = t.u16(anchorBase);
    // Also keeps components - 1 from wrapping around. With 3 components, a mark numbered 5 is
    // placed on row 2, the last.
    if (components == 0 || failed(c)) return;
    // A mark numbered past the ligature's components sits on its last one.
    const uint64_t k = std::min(component, components - 1);
    anchorRecord = anchorBase + 2 + 2 * (k * classCount + markClass);
  }
  const uint32_t baseAnchor = t.u16(anchorRecord);
  const int64_t touched[] = {base, c.current};
  if (failed(c) || markAnchor == 0 || baseAnchor == 0 || !allowed(c, touched, 2)) return;
  FCM_Attach(c, base, anchorBase + baseAnchor, c.current, markArray + markAnchor, 0, 0);
  // FCM_Attach has no return value and reports an unusable anchor through the status word, so only
  // this test keeps such a mark from counting as applied.
  if (failed(c)) return;
  r.applied = 1;
}

bool isExtension(uint32_t tableTag, uint32_t type) {
  return type == (tableTag == kGsubTag ? uint32_t(kSubstitutionExtension) : uint32_t(kPositionExtension));
}

// Whether the driver can run this type and format.
bool supported(uint32_t tableTag, uint32_t type, uint32_t format) {
  // applySubtableBody and the set builder both rely on this list. The default branches there stand
  // for ligatures and mark attachment, so a type accepted here without a case of its own would be
  // run as one of those.
  if (tableTag == kGsubTag) {
    switch (type) {
      case kSingle:
        return format == 1 || format == 2;
      case kMultiple:
      case kAlternate:
      case kLigature:
        return format == 1;
      case kContext:
      case kChaining:
        return format >= 1 && format <= 3;
      default:
        return false;
    }
  }
  switch (type) {
    case kSingleAdjustment:
    case kPairAdjustment:
      return format == 1 || format == 2;
    case kCursive:
    case kMarkToBase:
    case kMarkToLigature:
    case kMarkToMark:
      return format == 1;
    case kPositionContext:
    case kPositionChaining:
      return format >= 1 && format <= 3;
    default:
      return false;
  }
}

// Reads a lookup's header into the context: its flag and mark set.
struct LookupHeader {
  uint32_t type, flag, subtableCount, markSet;
};
LookupHeader readLookup(const Table& t, uint64_t lookup) {
  LookupHeader h{t.u16(lookup), t.u16(lookup + 2), t.u16(lookup + 4), kNoMarkSet};
  // The mark filtering set follows the subtable offsets and is stored only when the flag bit is
  // set, so its place depends on the subtable count: with 3 subtables it is at lookup + 12.
  // Without the bit those bytes belong to something else and are not read.
  if ((h.flag & kUseMarkFilteringSet) != 0) h.markSet = t.u16(lookup + 6 + 2 * uint64_t(h.subtableCount));
  return h;
}

// Tries the lookup's subtables at position p until one applies. Each try
// reports into a status word of its own, merged into the context's, so a
// failed subtable does not keep the next one from running.
FCM_LookupResult tryLookup(FCM_LookupContext& c, uint64_t lookup, const LookupHeader& h, int64_t p,
                           const FCM_GlyphSet* set = nullptr) {
  FCM_LookupResult result{0, p + 1, 0};
  // The subtables whose first coverage misses the glyph are passed.
  const uint32_t glyph = set != nullptr && set->subtableWords != nullptr ? glyphAt(c, p) : 0;
  // Must give the width buildLookupSetBody used, since subtable k's bits start at word k * words:
  // a limit of 130 needs 3 words, so subtable 2 starts at word 6.
  const size_t words = set != nullptr ? (size_t(set->limit) + 63) / 64 : 0;
  // The tries run on the caller's context: a subtable changes only the
  // fields set here (its nested lookups run on copies), and none of them
  // is read after the try but the status word, given back after each.
  Status* const outer = c.status;
  c.current = p;
  c.lookupFlag = h.flag;
  c.markSet = h.markSet;
  // Stops at a failure of the run or a spent budget, but not at a failed subtable, whose word has
  // been merged and dropped by then.
  for (uint32_t k = 0; k < h.subtableCount && c.run->status == 0 && !c.budget->exhausted; ++k) {
    if (set != nullptr && set->subtableWords != nullptr && k < set->subtableCount &&
        (glyph >= set->limit || ((set->subtableWords[k * words + (glyph >> 6)] >> (glyph & 63)) & 1) == 0))
      continue;
    // Starting each try at 0 matters because failed(c) looks at this word: an error left from an
    // earlier subtable would make the next one give up at once.
    Status local = 0;
    const uint32_t offset = FCM_ReadU16(c.table, local, lookup + 6 + 2 * uint64_t(k));
    c.status = &local;
    c.subtable = lookup + offset;
    c.coverageIndex = kNotCovered;
    c.rows = set != nullptr && k < set->rowCount ? &set->rows[k] : nullptr;
    FCM_LookupResult attempt{0, p + 1, 0};
    if (local == 0) FCM_ApplySubtable(attempt, c, h.type);
    c.status = outer;
    setStatus(*outer, local);
    if (attempt.applied == 0) continue;
    result = attempt;
    // Every application moves the position forward.
    result.next = std::max(result.next, p + 1);
    break;
  }
  return result;
}

// Whether every subtable of a 'GSUB' lookup is a ligature one (through
// extensions); false when one does not read cleanly.
bool ligaturesOnly(FCM_TableReader* reader, uint64_t lookup, const LookupHeader& h) {
  // This decides whether a pass may mark removed entries and drop them at the end, which is right
  // only while nothing else changes the run's length. Read failures stay in the local word; the
  // subtable tries meet and report them themselves.
  if (h.type == kLigature) return true;
  if (h.type != kSubstitutionExtension || h.subtableCount == 0) return false;
  Status status = 0;
  const Table t{reader, status};
  for (uint32_t k = 0; k < h.subtableCount; ++k) {
    const uint64_t s = lookup + t.u16(lookup + 6 + 2 * uint64_t(k));
    if (t.u16(s) != 1 || t.u16(s + 2) != kLigature || status != 0) return false;
  }
  return true;
}

// Whether the lookup flag ignores the glyph at p, read under a status word
// of its own that is then merged.
bool skippedHere(FCM_LookupContext& c, int64_t p) {
  // After a failed read the glyph counts as not ignored, so the lookup is still tried, while the
  // failure reaches the caller's status. Nothing here looks at failures reported earlier.
  if (c.lookupFlag == 0) return false;
  const uint32_t glyph = glyphAt(c, p);
  const int cached = cachedFlagTest(c, glyph);
  if (cached >= 0) return cached != 0;
  Status local = 0;
  const bool ignored = FCM_IsGlyphSkipped(c.gdef, local, c.lookupFlag, glyph, c.markSet, c.cache) != 0;
  setStatus(*c.status, local);
  return ignored && local == 0;
}

// Whether skippedHere must read the tables for glyph, so it may report a
// failure: not when the flag and the font's cached classes answer.
bool skipReads(const FCM_LookupContext& c, uint32_t glyph) {
  return c.lookupFlag != 0 && cachedFlagTest(c, glyph) < 0;
}

void applySubtableBody(FCM_LookupResult& result, FCM_LookupContext& c, uint32_t lookupType) {
  result = {0, c.current + 1, 0};
  // Each subtable try costs one unit before anything is read, nested ones included, which bounds
  // the work of rules that call one another.
  if (failed(c) || !spend(c, 1)) return;
  const Table t = table(c);
  uint32_t type = lookupType;
  uint32_t format = t.u16(c.subtable);
  // An extension wraps a subtable that lies out of reach of a 16-bit offset: its real type is at 2
  // and a 32-bit offset, relative to the wrapper, at 4. c.subtable is moved to the target, so the
  // operations need not know of the wrapper. A wrapper inside a wrapper is refused.
  if (isExtension(c.tableTag, type)) {
    if (format != 1) {
      setStatus(*c.status, lookupFailure(kLookupSiteExtension, kUnsupportedFormat));
      return;
    }
    type = t.u16(c.subtable + 2);
    c.subtable += t.u32(c.subtable + 4);
    format = t.u16(c.subtable);
    if (isExtension(c.tableTag, type)) {
      setStatus(*c.status, lookupFailure(kLookupSiteExtension, kUnsupportedFormat));
      return;
    }
  }
  if (failed(c)) return;
  if (!supported(c.tableTag, type, format)) {
    setStatus(*c.status, lookupFailure(kLookupSiteUnsupported, kUnsupportedFormat));
    return;
  }
  const bool gsub = c.tableTag == kGsubTag;
  const bool contextual = gsub ? (type == kContext || type == kChaining)
                               : (type == kPositionContext || type == kPositionChaining);
  const bool chaining = gsub ? type == kChaining : type == kPositionChaining;
  // Has to come before the coverage test: in format 3 the word at subtable + 2 is a count and not
  // a coverage offset.
  if (contextual && format == 3) {
    applyContextFormat3(result, c, chaining);
    return;
  }
  const uint32_t glyph = glyphAt(c, c.current);
  // A kept row answers for each glyph, with kNotCovered outside its span. Without one the coverage
  // is searched in the table, which may fail and is checked on the next line.
  c.coverageIndex = c.rows != nullptr && c.rows->coverage.values != nullptr
                        ? FCM_RowValue(c.rows->coverage, glyph)
                        : FCM_GetCoverageIndex(c.table, *c.status, glyph, c.subtable + t.u16(c.subtable + 2));
  if (c.coverageIndex == kNotCovered || failed(c)) return;
  if (contextual) {
    applyContextFormats12(result, c, format, chaining);
    return;
  }
  if (gsub) {
    switch (type) {
      case kSingle:
        applySingleSubstitution(result, c, format);
        return;
      case kMultiple:
        applyMultiple(result, c);
        return;
      case kAlternate:
        applyAlternate(result, c);
        return;
      default:
        applyLigature(result, c);
        return;
    }
  }
  switch (type) {
    case kSingleAdjustment:
      applySingleAdjustment(result, c, format);
      return;
    case kPairAdjustment:
      applyPair(result, c, format);
      return;
    case kCursive:
      applyCursive(c);
      return;
    default:
      applyMark(result, c, type);
      return;
  }
}

void applyNestedLookupsBody(FCM_LookupResult& result, FCM_LookupContext& context, uint32_t recordCount,
                            uint64_t recordOffset, const int64_t* matched, int64_t matchedCount) {
  // Without matched positions there is no rule to run, so nothing counts as applied and the
  // position moves on by one.
  if (matched == nullptr || matchedCount < 1) {
    result = {0, context.current + 1, 0};
    return;
  }
  // A matched rule counts as applied even without records, so it keeps later rules and subtables
  // from running at this position. Fonts use such empty rules as exceptions.
  result = {1, matched[matchedCount - 1] + 1, 0};
  if (recordCount == 0) return;
  if (context.depth + 1 > kMaxLookupNesting) {
    setStatus(*context.status, lookupFailure(kLookupSiteTooDeep, kUnsupportedFormat));
    return;
  }
  // The record and lookup list reads report here, so the loop can tell that its own data is bad.
  // Failures inside the nested lookups go to the context's status through tryLookup and do not
  // stop the remaining records.
  Status read = 0;
  const Table t{context.table, read};
  const uint64_t lookupList = t.u16(8);
  const uint32_t lookupCount = t.u16(lookupList);
  // The nested lookups work on a copy, so the caller's flag, subtable and range stay as they were
  // and it learns of the new length through lengthChange. The budget is a shared pointer, so
  // nested work is charged to the same call.
  FCM_LookupContext work = context;
  work.depth = context.depth + 1;
  // Nested ligatures drop their entries at once and report the loss as a length change, instead of
  // leaving marked entries for the end of a pass.
  work.removals = nullptr;
  int64_t total = 0;
  for (uint32_t k = 0; k < recordCount && read == 0 && work.run->status == 0 && !work.budget->exhausted;
       ++k) {
    const uint32_t sequenceIndex = t.u16(recordOffset + 4 * uint64_t(k));
    const uint32_t lookupIndex = t.u16(recordOffset + 4 * uint64_t(k) + 2);
    if (read != 0) break;
    // A record naming a position the rule did not match, or a lookup the font does not have, is
    // passed over and the later ones still run.
    if (sequenceIndex >= matchedCount || lookupIndex >= lookupCount) continue;
    const int64_t p = matched[sequenceIndex];
    // An earlier record may have shortened the range so far that this position is no longer inside
    // it.
    if (p >= work.rangeEnd) continue;
    const uint64_t lookup = lookupList + t.u16(lookupList + 2 + 2 * uint64_t(lookupIndex));
    const LookupHeader h = readLookup(t, lookup);
    if (read != 0) break;
    work.lookupFlag = h.flag;
    work.markSet = h.markSet;
    if (skippedHere(work, p)) continue;
    const FCM_LookupResult applied = tryLookup(work, lookup, h, p);
    if (applied.applied == 0) continue;
    work.rangeEnd += applied.lengthChange;
    work.contextEnd += applied.lengthChange;
    total += applied.lengthChange;
  }
  setStatus(*context.status, read);
  // The position moves past the last matched glyph, corrected by what the records added or
  // removed: with the last match at 7 and one glyph gone, next is 8 - 1 = 7.
  result = {1, matched[matchedCount - 1] + 1 + total, total};
}

void attachBody(FCM_LookupContext& c, int64_t first, uint64_t firstAnchor, int64_t second,
                uint64_t secondAnchor, int cursive, int rightToLeft) {
  const Table t = table(c);
  const uint32_t firstFormat = t.u16(firstAnchor);
  const uint32_t secondFormat = t.u16(secondAnchor);
  if (failed(c)) return;
  // Formats 1 to 3 all start with the x and y read below. What formats 2 and 3 add after them is
  // not used.
  if (firstFormat < 1 || firstFormat > 3 || secondFormat < 1 || secondFormat > 3) {
    setStatus(*c.status, lookupFailure(kLookupSiteAnchorFormat, kUnusableFont));
    return;
  }
  const int32_t firstX = t.s16(firstAnchor + 2), firstY = t.s16(firstAnchor + 4);
  const int32_t secondX = t.s16(secondAnchor + 2), secondY = t.s16(secondAnchor + 4);
  if (failed(c)) return;
  RunBuffer& run = *c.run;
  auto set = [&run](int64_t p, int32_t GlyphAttributes::*field, int32_t value) {
    setAttribute(run, p, field, value);
  };
  if (cursive == 0) {
    const GlyphAttributes& base = attributes(run, first);
    const GlyphAttributes& mark = attributes(run, second);
    // Moves the mark's anchor onto the base's. The mark's old placement is subtracted here and
    // added back below, so it cancels out and a later attachment replaces an earlier one instead
    // of adding to it.
    int32_t dx = firstX + base.xPlacement - secondX - mark.xPlacement;
    int32_t dy = firstY + base.yPlacement - secondY - mark.yPlacement;
    // The mark's own origin lies some advances away from the base's. Left to right, the advances
    // from the base up to the entry before the mark are taken off: base anchor 300, mark anchor
    // 100 and base advance 500 give 200 - 500 = -300. At an odd level the text runs the other way,
    // so the advances after the base, the mark's included, are added.
    if ((level(run, first) & 1) != 0) {
      for (int64_t p = first + 1; p <= second; ++p) {
        dx += run.entries[p].advance;
        dy += attributes(run, p).yAdvance;
      }
    } else {
      for (int64_t p = first; p < second; ++p) {
        dx -= run.entries[p].advance;
        dy -= attributes(run, p).yAdvance;
      }
    }
    // Both results are worked out before the first attribute is set, because base and mark are
    // references into the run.
    const int32_t x = mark.xPlacement + dx;
    const int32_t y = mark.yPlacement + dy;
    set(second, &GlyphAttributes::xPlacement, x);
    set(second, &GlyphAttributes::yPlacement, y);
    setShapingField(run, second, kVerticalUnadjustedField, 0);
  } else {
    // first is the exit glyph, second the entry glyph.
    const GlyphAttributes exitOld = attributes(run, first);
    const GlyphAttributes entryOld = attributes(run, second);
    // Left to right, the exit glyph's advance is made to end at its exit anchor and the entry
    // glyph is shifted so that its entry anchor sits at its origin: exit x 480 gives advance 480,
    // and entry x 20 on a glyph 500 wide gives placement -20 and advance 480. At an odd level the
    // two glyphs swap these roles.
    if ((level(run, first) & 1) == 0) {
      run.entries[first].advance = firstX + exitOld.xPlacement;
      set(first, &GlyphAttributes::yAdvance, firstY - exitOld.yPlacement);
      set(second, &GlyphAttributes::xPlacement, -secondX);
      set(second, &GlyphAttributes::yPlacement, -secondY);
      run.entries[second].advance = run.entries[second].advance - entryOld.xPlacement - secondX;
      set(second, &GlyphAttributes::yAdvance, entryOld.yAdvance - entryOld.yPlacement - secondY);
    } else {
      set(first, &GlyphAttributes::xPlacement, -firstX);
      set(first, &GlyphAttributes::yPlacement, -firstY);
      run.entries[first].advance = run.entries[first].advance - exitOld.xPlacement - firstX;
      set(first, &GlyphAttributes::yAdvance, exitOld.yAdvance + firstY - exitOld.yPlacement);
      run.entries[second].advance = secondX + entryOld.xPlacement;
      set(second, &GlyphAttributes::yAdvance, secondY + entryOld.yPlacement);
    }
    setShapingField(run, rightToLeft != 0 ? first : second, kVerticalUnadjustedField, 0);
  }
  // Marks each entry after first up to second, those in between included: for a base at 4 and a
  // mark at 7 these are 5, 6 and 7.
  for (int64_t p = first + 1; p <= second; ++p) setGapField(run, p, kAttachedField, 1);
}

int64_t applyLookupsBody(MemoryServices* memory, Status* status, RunBuffer* run, uint32_t tableTag,
                         FCM_TableReader* table, FCM_TableReader* gdef, const FCM_LookupList* lookups,
                         int64_t contextStart, int64_t contextEnd, int64_t rangeStart, int64_t rangeEnd,
                         FCM_FeatureFilter* filter, FCM_ToolTest toolTest, ZVS_FCM_Font_* toolArgument) {
  // Without a status word a failure could not be reported, so nothing is done. The next test keeps
  // contextStart <= rangeStart <= rangeEnd <= contextEnd <= run->count, which the position walks
  // rely on; gdef and filter may be null.
  if (status == nullptr) return 0;
  if (memory == nullptr || run == nullptr || table == nullptr || lookups == nullptr ||
      (tableTag != kGsubTag && tableTag != kGposTag) || contextStart < 0 || contextStart > rangeStart ||
      rangeStart > rangeEnd || rangeEnd > contextEnd || contextEnd > run->count) {
    setStatus(*status, lookupFailure(kLookupSiteArguments, kInvalidInput));
    return 0;
  }
  // One budget for the whole call, growing with the length of the range, so the total work stays
  // in proportion to the text whatever the font's rules ask for.
  FCM_LookupBudget budget{kLookupWorkFloor + kLookupWorkPerEntry * (rangeEnd - rangeStart), false};
  FCM_LookupContext c{};
  c.run = run;
  c.filterRecord = filter;
  c.filter = filter != nullptr ? filter->callback : nullptr;
  c.tableTag = tableTag;
  c.table = table;
  c.status = status;
  c.gdef = gdef;
  c.toolArgument = toolArgument;
  c.toolTest = toolTest;
  c.coverageIndex = kNotCovered;
  c.contextStart = contextStart;
  c.contextEnd = contextEnd;
  c.rangeStart = rangeStart;
  c.rangeEnd = rangeEnd;
  c.memory = memory;
  c.markSet = kNoMarkSet;
  c.budget = &budget;
  // Sets are found by LookupList index, so a list without indexes cannot use the cache.
  c.cache = lookups->indexes != nullptr ? lookups->cache : nullptr;
  const FCM_LookupSets* sets = c.cache != nullptr ? &c.cache->tables[tableTag == kGsubTag ? 0 : 1] : nullptr;
  for (int64_t i = 0; i < lookups->count && run->status == 0 && !budget.exhausted;) {
    // A glyph outside the lookup's set starts no application of it.
    const FCM_GlyphSet* set =
        sets != nullptr && lookups->indexes[i] < sets->count ? sets->sets[lookups->indexes[i]] : nullptr;
    // Neighbouring entries with the same offset are one lookup asked for through several tags. It
    // runs once, and the filter sees all of their request positions: offsets 40, 40, 96 give a
    // first group of 2 and a second of 1.
    int64_t j = i + 1;
    while (j < lookups->count && lookups->offsets[j] == lookups->offsets[i]) ++j;
    const uint64_t lookup = lookups->offsets[i];
    c.requestPositions = lookups->requestPositions + i;
    c.requestCount = j - i;
    i = j;
    // The lookup's header is read under a status word of its own, so a bad
    // lookup is reported and the next one still runs.
    Status local = 0;
    const LookupHeader h = readLookup({table, local}, lookup);
    setStatus(*status, local);
    if (local != 0) continue;
    c.lookupFlag = h.flag;
    c.markSet = h.markSet;
    // Made anew for each lookup, since the marks describe entry positions that hold only until
    // this pass is compacted.
    FCM_Removals removals{nullptr, 0};
    c.removals = tableTag == kGsubTag && ligaturesOnly(table, lookup, h) ? &removals : nullptr;
    // The glyphs outside the set are passed; the flag test runs for them
    // only where it reads the tables, for what it reports.
    const bool scan = set != nullptr && !set->every;
    for (int64_t p = c.rangeStart; p < c.rangeEnd && run->status == 0 && !budget.exhausted;) {
      if (scan) {
        // The set is not every glyph's: its bits alone answer.
        const uint64_t* words = set->words;
        for (; p < c.rangeEnd; ++p) {
          const uint32_t glyph = glyphAt(c, p);
          if (glyph < set->limit && ((words[glyph >> 6] >> (glyph & 63)) & 1) != 0) break;
          // Called only so that a failed read is reported as it would be without the set; the
          // glyph is passed whatever the answer.
          if (skipReads(c, glyph)) skippedHere(c, p);
        }
        if (p == c.rangeEnd) break;
      }
      // After a scan the set holds the glyph.
      if ((c.lookupFlag != 0 && skippedHere(c, p)) ||
          (!scan && set != nullptr && !FCM_SetHolds(*set, glyphAt(c, p)))) {
        ++p;
        continue;
      }
      // The set goes along so that tryLookup can also pass over single subtables and use their
      // rows. Both range ends follow the length change at once, because the loop condition reads
      // c.rangeEnd again.
      const FCM_LookupResult r = tryLookup(c, lookup, h, p, set);
      p = r.next;
      c.contextEnd += r.lengthChange;
      c.rangeEnd += r.lengthChange;
    }
    // Dropping all marked entries in one go spares moving the rest of the run for each ligature.
    // It has to happen before the next lookup, which must not see them. The search for them starts
    // at 1 at the earliest, as a ligature takes the place of its first glyph.
    if (removals.count > 0) {
      const int64_t dropped = compactRemoved(*run, removals.marks, std::max<int64_t>(c.rangeStart, 1));
      c.contextEnd -= dropped;
      c.rangeEnd -= dropped;
    }
    memory->release(memory, removals.marks);
    c.removals = nullptr;
  }
  // Hands the run's own failure to the caller. The range end is returned even then, and matches
  // whatever changes were made before the stop.
  setStatus(*status, run->status);
  return c.rangeEnd;
}

// Sets the bits of the glyphs first .. last (inclusive).
void setBits(uint64_t* bits, uint32_t first, uint32_t last) {
  // Whole words are set at once where the range covers them: for 60 .. 130, glyphs 60 to 63 are
  // set singly, 64 to 127 as one word, and 128 to 130 singly. The loop's own increment supplies
  // the 64th step.
  for (uint32_t g = first; g <= last; ++g) {
    if ((g & 63) == 0 && g + 63 <= last) {
      bits[g >> 6] = ~uint64_t(0);
      g += 63;
    } else {
      bits[g >> 6] |= uint64_t(1) << (g & 63);
    }
  }
}

// Subtables whose own sets a lookup set keeps, at most.
constexpr uint32_t kMaxSubtableSets = 256;

// Works in two passes: the first collects the union of the coverages on the stack and plans the
// rows, the second fills a single block whose size is then known. The set may hold too many glyphs
// but must not lack one that could start an application, so whatever is unclear answers
// kEveryGlyph.
const FCM_GlyphSet* buildLookupSetBody(MemoryServices* memory, FCM_TableReader* reader, uint32_t tableTag,
                                       uint64_t lookup, int64_t& budget) {
  // Unlike spend, a refusal does not stick: the budget keeps what is left, so a large part can be
  // given up and a smaller one still be built.
  auto spendBuild = [&budget](int64_t units) {
    if (budget < units) return false;
    budget -= units;
    return true;
  };
  Status status = 0;
  const Table t{reader, status};
  const LookupHeader h = readLookup(t, lookup);
  const bool gsub = tableTag == kGsubTag;
  // Subtable k's first coverage: 1 with its offset, 0 when it has none (a
  // format-3 rule without input), -1 when it does not read cleanly; rule
  // tells a format-3 rule's first input coverage, and classes gets the
  // offsets of the subtable's first two ClassDefs (0: none).
  auto firstCoverage = [&](uint32_t k, uint64_t& coverage, bool& rule, uint64_t* classes) {
    // Follows the same steps as applySubtableBody and has to be changed together with it. A
    // subtable that would fail there must answer -1 here, so that the lookup is still tried on
    // each glyph and the failure is still reported.
    uint64_t s = lookup + t.u16(lookup + 6 + 2 * uint64_t(k));
    uint32_t type = h.type;
    uint32_t format = t.u16(s);
    if (isExtension(tableTag, type)) {
      if (format != 1) return -1;
      type = t.u16(s + 2);
      s += t.u32(s + 4);
      format = t.u16(s);
      if (isExtension(tableTag, type)) return -1;
    }
    if (status != 0 || !supported(tableTag, type, format)) return -1;
    const bool contextual = gsub ? (type == kContext || type == kChaining)
                                 : (type == kPositionContext || type == kPositionChaining);
    coverage = s + t.u16(s + 2);
    rule = contextual && format == 3;
    if (classes != nullptr) {
      classes[0] = classes[1] = 0;
      const bool chaining = gsub ? type == kChaining : type == kPositionChaining;
      if (!gsub && type == kPairAdjustment && format == 2) {
        classes[0] = s + t.u16(s + 8);
        classes[1] = s + t.u16(s + 10);
      } else if (contextual && format == 2) {
        // The input classes come first, as they also choose the rule set. The backtrack classes
        // take the second place and the lookahead ClassDef gets no row of its own.
        classes[0] = s + t.u16(chaining ? s + 6 : s + 4);
        if (chaining) classes[1] = s + t.u16(s + 4);
      }
    }
    if (rule) {
      // The first input coverage, as the format-3 rule reads it.
      const bool chaining = gsub ? type == kChaining : type == kPositionChaining;
      uint64_t at = s + 2;
      // Steps over the backtrack count and its offsets: with 2 backtrack coverages at moves from s
      // + 2 to s + 8, where the input count is.
      if (chaining) at += 2 + 2 * uint64_t(t.u16(at));
      // Such a rule applies to nothing, so it adds no glyphs to the set.
      if (t.u16(at) == 0) return status != 0 ? -1 : 0;
      coverage = s + t.u16(chaining ? at + 2 : at + 4);
    }
    const uint32_t coverageFormat = t.u16(coverage);
    return status != 0 || (coverageFormat != 1 && coverageFormat != 2) ? -1 : 1;
  };
  // Adds the coverage's glyphs to bits (when given); answers the first
  // glyph and the limit they need.
  auto addCoverage = [&](uint64_t coverage, uint64_t* bits, uint32_t& first) {
    const uint32_t coverageFormat = t.u16(coverage);
    const uint32_t count = t.u16(coverage + 2);
    uint32_t limit = 0;
    // Together with a limit of 0 this marks an empty result: end > first is false until some range
    // has been added, so no row is planned for an empty coverage.
    first = 0xFFFF;
    for (uint32_t e = 0; e < count && status == 0; ++e) {
      uint32_t start, end;
      if (coverageFormat == 1) {
        start = end = t.u16(coverage + 4 + 2 * uint64_t(e));
      } else {
        start = t.u16(coverage + 4 + 6 * uint64_t(e));
        end = t.u16(coverage + 4 + 6 * uint64_t(e) + 2);
      }
      // A range stored backwards holds no glyph. Taking it would bring first and limit out of step
      // with the bits.
      if (start > end || status != 0) continue;
      if (bits != nullptr) setBits(bits, start, end);
      limit = std::max(limit, end + 1);
      first = std::min(first, start);
    }
    return limit;
  };
  // The glyphs a row of the ClassDef at classDef needs (count 0: none). A
  // row is kept only for a table the reader holds whole, so the searches it
  // replaces read in place and cannot fail.
  auto classRow = [&](uint64_t classDef) {
    FCM_GlyphRow row{classDef, 0, 0, nullptr, 0};
    const uint32_t format = t.u16(classDef);
    if (format == 1) {
      const uint32_t count = t.u16(classDef + 4);
      if (FCM_HeldBytes(reader, classDef, 6 + 2 * uint64_t(count)) != nullptr)
        row.first = t.u16(classDef + 2), row.count = count;
    } else if (format == 2) {
      const uint32_t count = t.u16(classDef + 2);
      if (FCM_HeldBytes(reader, classDef, 4 + 6 * uint64_t(count)) == nullptr) return row;
      // The row spans from the lowest start to the highest end. Ranges 10 .. 12 and 40 .. 41 give
      // first 10 and 32 values, and the glyphs in the gap get whatever the search answers for
      // them.
      uint32_t first = 0xFFFF, end = 0;
      for (uint32_t e = 0; e < count; ++e) {
        const uint32_t start = t.u16(classDef + 4 + 6 * uint64_t(e)),
                       last = t.u16(classDef + 6 + 6 * uint64_t(e));
        if (start > last) continue;
        first = std::min(first, start);
        end = std::max(end, last + 1);
      }
      if (end > first) row.first = first, row.count = end - first;
    }
    return row;
  };
  // The rows each subtable gets, planned in the first pass.
  FCM_SubtableRows planned[kMaxSubtableSets];
  // Rows are kept for all subtables or for none, since planned has a fixed number of places.
  // Without rows the sets still work and the values are searched.
  const uint32_t rows = h.subtableCount <= kMaxSubtableSets ? h.subtableCount : 0;
  uint64_t bits[0x10000 / 64] = {};
  uint32_t limit = 0;
  for (uint32_t k = 0; k < h.subtableCount && status == 0; ++k) {
    uint64_t coverage = 0;
    bool rule = false;
    if (!spendBuild(1)) return &kEveryGlyph;
    uint64_t classes[2];
    const int kind = firstCoverage(k, coverage, rule, classes);
    if (kind < 0) return &kEveryGlyph;
    if (k < rows) planned[k] = {};
    if (kind == 0) continue;
    const uint32_t entries = t.u16(coverage + 2);
    // The charge for the entries comes before they are walked, so a huge coverage is given up
    // without being read.
    if (!spendBuild(entries)) return &kEveryGlyph;
    uint32_t first = 0;
    const uint32_t end = addCoverage(coverage, bits, first);
    limit = std::max(limit, end);
    if (k >= rows) continue;
    const uint64_t recordSize = t.u16(coverage) == 1 ? 2 : 6;
    // Format-3 rules get no coverage row because they look up each of their coverages through
    // covered, which does not use rows.
    if (!rule && end > first && FCM_HeldBytes(reader, coverage, 4 + recordSize * entries) != nullptr)
      planned[k].coverage = {coverage, first, end - first, nullptr, kNotCovered};
    for (int w = 0; w < 2; ++w)
      if (classes[w] != 0) planned[k].classes[w] = classRow(classes[w]);
  }
  const size_t words = (size_t(limit) + 63) / 64;
  if (status != 0 || !spendBuild(int64_t(words))) return &kEveryGlyph;
  // A lookup of several subtables keeps each one's set too, so a glyph
  // tries only the subtables that cover it.
  uint32_t subtables = h.subtableCount > 1 && h.subtableCount <= kMaxSubtableSets ? h.subtableCount : 0;
  if (subtables != 0 && !spendBuild(int64_t(subtables) * int64_t(words) + int64_t(subtables))) subtables = 0;
  size_t values = 0;
  for (uint32_t k = 0; k < rows; ++k) {
    for (FCM_GlyphRow* row : {&planned[k].coverage, &planned[k].classes[0], &planned[k].classes[1]}) {
      // Values are 16 bits wide and four of them fill one set word, so 10 values cost 10 / 4 + 1 =
      // 3 units. A row that is too dear loses its count and is left to the search, while the
      // others may still be kept.
      if (row->count != 0 && !spendBuild(int64_t(row->count) / 4 + 1)) row->count = 0;
      values += row->count;
    }
  }
  Status refused = 0;
  const size_t bitsSize = (1 + size_t(subtables)) * words * sizeof(uint64_t);
  const size_t size =
      sizeof(FCM_GlyphSet) + bitsSize + rows * sizeof(FCM_SubtableRows) + values * sizeof(uint16_t);
  // One block holds, in this order, the set itself, the lookup's bits, each subtable's bits, the
  // row table and the 16-bit values, so a single release frees everything. A refusal goes to a
  // word of its own and answers null, not kEveryGlyph, so the build can be tried again.
  void* block = allocateBlock(*memory, size, refused, 0);
  if (block == nullptr) return nullptr;
  auto* copy = reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(block) + sizeof(FCM_GlyphSet));
  std::memcpy(copy, bits, words * sizeof(uint64_t));
  uint64_t* own = copy + words;
  std::memset(own, 0, size_t(subtables) * words * sizeof(uint64_t));
  for (uint32_t k = 0; k < subtables && status == 0; ++k) {
    uint64_t coverage = 0;
    bool rule = false;
    uint32_t first = 0;
    if (firstCoverage(k, coverage, rule, nullptr) > 0) addCoverage(coverage, own + size_t(k) * words, first);
  }
  auto* rowTable =
      reinterpret_cast<FCM_SubtableRows*>(static_cast<uint8_t*>(block) + sizeof(FCM_GlyphSet) + bitsSize);
  auto* next = reinterpret_cast<uint16_t*>(rowTable + rows);
  // Each glyph's value as the search answers it; a coverage index past 16
  // bits leaves the coverage to the search.
  auto fill = [&](FCM_GlyphRow& row, bool coverage) {
    if (row.count == 0) return;
    uint16_t* out = next;
    // The row's share is taken before the loop, so a row given up halfway does not disturb where
    // the next one starts.
    next += row.count;
    for (uint32_t g = 0; g < row.count && status == 0; ++g) {
      const uint32_t glyph = row.first + g;
      // kNotCovered is 0xFFFF and still fits 16 bits, so uncovered glyphs inside the span are
      // stored like the rest.
      const uint32_t value = coverage ? FCM_GetCoverageIndex(reader, status, glyph, row.offset)
                                      : FCM_GetClass(reader, status, glyph, row.offset);
      if (value > 0xFFFF) return;
      out[g] = uint16_t(value);
    }
    // Set only after the last value is in place: null values tell classOf and applySubtableBody to
    // search, so an unfinished row is not used.
    row.values = out;
  };
  for (uint32_t k = 0; k < rows && status == 0; ++k) {
    rowTable[k] = planned[k];
    fill(rowTable[k].coverage, true);
    for (FCM_GlyphRow& row : rowTable[k].classes) fill(row, false);
  }
  // A failure this late gives up the whole block, since half-filled bits could hide glyphs the
  // lookup covers.
  if (status != 0) {
    memory->release(memory, block);
    return &kEveryGlyph;
  }
  // The set is built at the very start of the block, so its address is also the one to release.
  // kEveryGlyph, by contrast, is a constant that was not allocated.
  return new (block)
      FCM_GlyphSet{limit, false, copy, subtables, subtables != 0 ? own : nullptr, rows, rowTable};
}

}  // namespace lookup_internal
}  // namespace

// Three kinds of answer: null when memory was refused, the address of kEveryGlyph when the lookup
// cannot be narrowed, else a block from memory that the caller has to release. budget is lowered
// by what the build used, also when it ends in kEveryGlyph.
const FCM_GlyphSet* FCM_BuildLookupSet(MemoryServices* memory, FCM_TableReader* table, uint32_t tableTag,
                                       uint64_t lookup, int64_t& budget) {
  return lookup_internal::buildLookupSetBody(memory, table, tableTag, lookup, budget);
}

// Expects current, subtable, lookupFlag, markSet, rows, status and budget to be set in the
// context. It writes coverageIndex and may move subtable to an extension's target, so both have to
// be set again before the next try.
void FCM_ApplySubtable(FCM_LookupResult& result, FCM_LookupContext& context, uint32_t lookupType) {
  lookup_internal::applySubtableBody(result, context, lookupType);
}

void FCM_ApplyNestedLookups(FCM_LookupResult& result, FCM_LookupContext& context, uint32_t recordCount,
                            uint64_t recordOffset, const int64_t* matched, int64_t matchedCount) {
  lookup_internal::applyNestedLookupsBody(result, context, recordCount, recordOffset, matched, matchedCount);
}

// The positions are run entries with first before second, since the walks over the advances and
// gaps go upward from one to the other. The anchors are offsets into the table, not into the
// subtable.
void FCM_Attach(FCM_LookupContext& context, int64_t first, uint64_t firstAnchor, int64_t second,
                uint64_t secondAnchor, int cursive, int rightToLeft) {
  lookup_internal::attachBody(context, first, firstAnchor, second, secondAnchor, cursive, rightToLeft);
}

int64_t FCM_ApplyLookups(MemoryServices* memory, Status* status, RunBuffer* run, uint32_t tableTag,
                         FCM_TableReader* table, FCM_TableReader* gdef, const FCM_LookupList* lookups,
                         int64_t contextStart, int64_t contextEnd, int64_t rangeStart, int64_t rangeEnd,
                         FCM_FeatureFilter* filter, FCM_ToolTest toolTest, ZVS_FCM_Font_* toolArgument) {
  return lookup_internal::applyLookupsBody(memory, status, run, tableTag, table, gdef, lookups, contextStart,
                                           contextEnd, rangeStart, rangeEnd, filter, toolTest, toolArgument);
}

}  // namespace cts
