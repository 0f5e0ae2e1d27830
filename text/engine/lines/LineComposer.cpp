// The line composer. Clusters are counted in logical order; each one is
// inserted among the line's counted clusters at its visual place, so the
// state always holds the gaps of the line as it would be shown: the gap
// between the new cluster's visual neighbours is taken out and the two gaps
// beside it are added. Two clusters a < b (logical) are shown in reverse
// order exactly when the lowest level from a to b is odd, which gives the
// neighbours by one backward walk without building the visual order.
#include "text/engine/lines/LineComposer.h"

#include <algorithm>
#include <iterator>

#include "text/engine/core/FixedPoint.h"

namespace cts {
namespace {

constexpr int32_t kUnlimitedWidth = 0x7FFFFFFF;
// Both justifiers give a tab class 1.
constexpr uint32_t kTabClassOfBoth = 1;
// Decimal-tab markers in an entry's line-level field while a line is built.
constexpr uint32_t kNoShrink = 0;
constexpr uint32_t kFullShrink = 1;
constexpr uint32_t kHalfShrink = 2;

// One cluster of the line with what its gaps depend on; a missing neighbour
// is class 2 with size 0.
struct Cluster {
  int64_t first = -1;
  int64_t end = -1;
  uint32_t justificationClass = 2;
  int32_t size = 0;
  int32_t advance = 0;
  bool exists() const { return first >= 0; }
};

struct Composer {
  RunBuffer& buffer;
  const Justifier* justifier;
  int64_t end;

  Cluster clusterAt(int64_t first) const {
    Cluster c;
    c.first = first;
    c.end = nextClusterEnd(buffer, first, end);
    c.justificationClass = entryField(buffer, first, kJustificationClassField);
    c.size = buffer.entries[first].fontSize;
    for (int64_t k = first; k < c.end; ++k) c.advance += buffer.entries[k].advance;
    return c;
  }
  uint32_t clusterLevel(int64_t first) const { return level(buffer, first); }

  // The visual neighbours of the cluster at x among the clusters of
  // lineStart..lineEnd-1, as their first entries (-1 for none). Backward and
  // forward walks each keep the nearest cluster on either side and the lowest
  // level between it and x; the nearer of the two walks' answers is the one
  // shown closer, by the lowest level between them.
  struct Side {
    int64_t first = -1;
    uint32_t lowestToX = 0;
  };
  void neighbours(int64_t lineStart, int64_t lineEnd, int64_t x, int64_t& left, int64_t& right) const {
    Side leftBefore, rightBefore, leftAfter, rightAfter;
    const uint32_t lx = clusterLevel(x);
    uint32_t lowest = lx, lowestToLeft = 0, lowestToRight = 0;
    for (int64_t y = x - 1; y >= lineStart; --y) {
      if (y != lineStart && !hasFlag(buffer, y, kClusterBoundary)) continue;
      const uint32_t ly = clusterLevel(y);
      lowest = std::min(lowest, ly);
      lowestToLeft = std::min(lowestToLeft, ly);
      lowestToRight = std::min(lowestToRight, ly);
      if ((lowest & 1) == 0) {
        // y shows left of x; it is nearer when it shows right of the best.
        if (leftBefore.first < 0 || (lowestToLeft & 1) != 0) {
          leftBefore = {y, lowest};
          lowestToLeft = ly;
        }
      } else if (rightBefore.first < 0 || (lowestToRight & 1) == 0) {
        rightBefore = {y, lowest};
        lowestToRight = ly;
      }
    }
    lowest = lx;
    for (int64_t y = nextClusterEnd(buffer, x, lineEnd); y < lineEnd;
         y = nextClusterEnd(buffer, y, lineEnd)) {
      const uint32_t ly = clusterLevel(y);
      lowest = std::min(lowest, ly);
      lowestToLeft = std::min(lowestToLeft, ly);
      lowestToRight = std::min(lowestToRight, ly);
      if ((lowest & 1) == 0) {
        // y shows right of x; it is nearer when it shows left of the best.
        if (rightAfter.first < 0 || (lowestToRight & 1) != 0) {
          rightAfter = {y, lowest};
          lowestToRight = ly;
        }
      } else if (leftAfter.first < 0 || (lowestToLeft & 1) == 0) {
        leftAfter = {y, lowest};
        lowestToLeft = ly;
      }
    }
    // a before x and b after x: b shows right of a unless the lowest level
    // between them is odd.
    auto bShowsRight = [](const Side& a, const Side& b) {
      return (std::min(a.lowestToX, b.lowestToX) & 1) == 0;
    };
    left = leftBefore.first;
    if (leftAfter.first >= 0 && (left < 0 || bShowsRight(leftBefore, leftAfter))) left = leftAfter.first;
    right = rightBefore.first;
    if (rightAfter.first >= 0 && (right < 0 || !bShowsRight(rightBefore, rightAfter)))
      right = rightAfter.first;
  }
  Cluster neighbour(int64_t first) const { return first < 0 ? Cluster{} : clusterAt(first); }

  const SpacingRule* pairRule(const Cluster& c, const Cluster& n, uint32_t side) const {
    if (justifier == nullptr || justifier->pairRule == nullptr) return nullptr;
    return justifier->pairRule(justifier, c.justificationClass, n.justificationClass, side);
  }
  const SpacingRule* ownRule(const Cluster& c) const {
    if (justifier == nullptr || justifier->ownRule == nullptr) return nullptr;
    return justifier->ownRule(justifier, c.justificationClass);
  }
  bool allowsTracking(const Cluster& c, const Cluster& n, uint32_t side) const {
    if (justifier == nullptr || justifier->allowsTracking == nullptr) return true;
    return justifier->allowsTracking(justifier, c.justificationClass, n.justificationClass, side);
  }
  bool isWhiteSpace(uint32_t c) const {
    return justifier != nullptr && justifier->isWhiteSpace != nullptr &&
           justifier->isWhiteSpace(justifier, c);
  }
  // The entries shown at a cluster's left and right ends: a right-to-left
  // cluster shows its last entry leftmost. The space and tracking of a side
  // belong to the entry on that side.
  int64_t leftEntry(const Cluster& c) const { return (clusterLevel(c.first) & 1) != 0 ? c.end - 1 : c.first; }
  int64_t rightEntry(const Cluster& c) const {
    return (clusterLevel(c.first) & 1) != 0 ? c.first : c.end - 1;
  }
  int32_t trackingLeft(const Cluster& c) const {
    return mul11(attributes(buffer, leftEntry(c)).trackingLeft, c.size);
  }
  int32_t trackingRight(const Cluster& c) const {
    return mul11(attributes(buffer, rightEntry(c)).trackingRight, c.size);
  }

  static int32_t bucketOf(int32_t b) { return std::clamp(b, 0, kBucketCount - 1); }
  static void addRule(LineState& state, const SpacingRule* rule, int32_t size, int32_t sign) {
    if (rule == nullptr) return;
    state.width += sign * mul11(size, rule->optimum);
    state.raw[bucketOf(rule->shrinkBucket)] += sign * size;
    state.shrink[bucketOf(rule->shrinkBucket)] += sign * mul11(size, rule->optimum - rule->minimum);
    state.stretch[bucketOf(rule->stretchBucket)] += sign * mul11(size, rule->maximum - rule->optimum);
  }
  // The gap between visual neighbours left and right, either missing.
  void countGap(LineState& state, const Cluster& left, const Cluster& right, int32_t sign) const {
    if (left.exists()) {
      addRule(state, pairRule(left, right, 0), left.size, sign);
      if (allowsTracking(left, right, 0)) state.width += sign * trackingRight(left);
    }
    if (right.exists()) {
      addRule(state, pairRule(right, left, 1), right.size, sign);
      if (allowsTracking(right, left, 1)) state.width += sign * trackingLeft(right);
    }
  }

  // Counts the cluster at first, logically after every counted one, and lets
  // an open tab give up what it adds.
  void count(LineState& state, int64_t first) const {
    const Cluster c = clusterAt(first);
    const int32_t before = state.width;
    int64_t leftFirst, rightFirst;
    neighbours(state.lineStart, first, first, leftFirst, rightFirst);
    const Cluster left = neighbour(leftFirst), right = neighbour(rightFirst);
    if (left.exists() || right.exists()) countGap(state, left, right, -1);
    countGap(state, left, c, 1);
    countGap(state, c, right, 1);
    if (const SpacingRule* own = ownRule(c)) {
      addRule(state, own, c.advance, 1);
    } else {
      state.width += c.advance;
    }
    state.processedEnd = c.end;
    if (state.pendingEnd < c.end) state.pendingEnd = c.end;
    if (state.tabPending != 0) shrinkTab(state, first, state.width - before);
  }
  void countPending(LineState& state) const {
    while (state.processedEnd < state.pendingEnd) count(state, state.processedEnd);
    state.pendingWidth = 0;
  }

  void setTabAdvance(int64_t tab, int32_t advance) const {
    buffer.entries[tab].advance = advance;
    buffer.entries[tab].trailingEdge = advance;
  }
  void shrinkTab(LineState& state, int64_t first, int32_t added) const {
    if (added <= 0) return;
    int32_t share = 0;
    switch (state.tabAlignment) {
      case kTabEnd:
        share = added;
        break;
      case kTabCentre:
        share = added / 2;
        break;
      case kTabDecimal: {
        const uint32_t marker = entryField(buffer, first, kLineLevelField);
        share = marker == kFullShrink ? added : marker == kHalfShrink ? added / 2 : 0;
        break;
      }
      default:
        return;
    }
    const int32_t given = std::min(share, state.tabRemaining);
    state.tabRemaining -= given;
    state.width -= given;
    setTabAdvance(state.tabEntry, state.tabRemaining);
  }

  // Marks the entries after the decimal tab at tab for the shrinking; false
  // when no decimal character follows.
  bool markDecimal(const TabStops* stops, int64_t tab, uint32_t decimal, uint32_t baseLevel) const {
    int64_t match = -1;
    for (int64_t k = tab + 1; k < end && match < 0; ++k) {
      if (stops->isDecimal != nullptr && stops->isDecimal(stops, textIndex(buffer, k), decimal)) match = k;
    }
    if (match < 0) return false;
    for (int64_t k = tab + 1; k < end; ++k) {
      const bool paragraphParity = (level(buffer, k) & 1) == (baseLevel & 1);
      uint32_t marker = kHalfShrink;
      if (k < match) marker = paragraphParity ? kFullShrink : kNoShrink;
      if (k > match) marker = paragraphParity ? kNoShrink : kFullShrink;
      setEntryField(buffer, k, kLineLevelField, marker);
    }
    return true;
  }

  void openTab(LineState& state, int64_t tab, int32_t available, const TabStops* stops) const {
    countPending(state);
    setTabAdvance(tab, 0);
    setAttribute(buffer, tab, &GlyphAttributes::xPlacement, 0);
    setAttribute(buffer, tab, &GlyphAttributes::yPlacement, 0);
    state.tabPending = 0;  // the previous tab keeps what it has
    count(state, tab);
    TabStop stop{};
    const bool found = stops != nullptr && stops->find != nullptr && stops->find(stops, state.width, stop) &&
                       stop.position <= available;
    state.tabEntry = tab;
    if (found) {
      state.tabAlignment = stop.alignment;
      state.tabRemaining = stop.position - state.width;
    } else {
      state.tabAlignment = kTabStart;
      state.tabRemaining = std::max(available - state.width, 0);
    }
    state.tabRemaining = std::max(state.tabRemaining, 0);
    if (state.tabAlignment == kTabDecimal && !markDecimal(stops, tab, stop.decimal, state.baseLevel)) {
      state.tabAlignment = kTabEnd;
    }
    setTabAdvance(tab, state.tabRemaining);
    state.width += state.tabRemaining;
    std::fill(std::begin(state.shrink), std::end(state.shrink), 0);
    std::fill(std::begin(state.stretch), std::end(state.stretch), 0);
    std::fill(std::begin(state.raw), std::end(state.raw), 0);
    state.tabPending = state.tabAlignment == kTabStart ? 0 : 1;
  }
};

struct Candidate {
  LineState state;
  int64_t end = -1;
  bool recorded() const { return end >= 0; }
};

// The factors of the buckets after the line's excess or deficit is spread.
struct Spread {
  bool stretching = false;
  int32_t factor[kBucketCount] = {};
  int32_t remainder = 0;
  int32_t remainderBucket = -1;
  int32_t applied = 0;  // what the buckets take up of the difference
};

Spread spreadDifference(const LineState& state, int32_t available) {
  Spread spread;
  const int32_t natural = state.width;
  if (natural == available) return spread;
  spread.stretching = natural < available;
  const int32_t* totals = spread.stretching ? state.stretch : state.shrink;
  int32_t left = spread.stretching ? available - natural : natural - available;
  const int32_t sign = spread.stretching ? 1 : -1;
  for (int32_t b = 0; b < kBucketCount; ++b) {
    if (totals[b] <= 0) {
      spread.factor[b] = sign * 2048;
      continue;
    }
    const int32_t taken = std::min(left, totals[b]);
    spread.factor[b] = sign * div11(taken, totals[b]);
    left -= taken;
    spread.applied += taken;
  }
  if (spread.stretching && left > 0) {
    for (int32_t b = kBucketCount - 1; b >= 0; --b) {
      if (state.raw[b] <= 0) continue;
      spread.remainder = left;
      spread.remainderBucket = b;
      spread.applied += left;
      break;
    }
  }
  return spread;
}

int64_t compose(RunBuffer& buffer, int64_t start, int64_t end, uint32_t baseLevel, int32_t available,
                bool fitSomething, const Justifier* justifier, uint32_t mode, const TabStops* tabStops,
                LineResult& result) {
  if (buffer.status != 0 || start < 0 || end > buffer.count || start >= end) return end;
  const Composer composer{buffer, justifier, end};

  LineState state{};
  state.baseLevel = baseLevel;
  state.lineStart = start;
  state.tabEntry = -1;
  state.processedEnd = state.pendingEnd = start;
  Candidate fitting, overflow, emergency;

  for (int64_t i = start; i < end;) {
    const int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    const uint32_t c = entryField(buffer, i, kJustificationClassField);
    if (c == kTabClassOfBoth) {
      composer.openTab(state, i, available, tabStops);
    } else if (composer.isWhiteSpace(c)) {
      for (int64_t k = i; k < clusterEnd; ++k) state.pendingWidth += buffer.entries[k].advance;
      state.pendingEnd = clusterEnd;
    } else {
      composer.countPending(state);
      composer.count(state, i);
    }
    i = clusterEnd;

    const int64_t p = clusterEnd;
    const uint32_t breakClass = p == end ? 3 : gapField(buffer, p, kBreakClassField);
    if ((breakClass == 1 && fitting.recorded()) || (p != end && !hasFlag(buffer, p, kCharacterBoundary)))
      continue;
    const bool overflows = state.width > available;
    if (!overflows || (fitSomething && !emergency.recorded())) {
      emergency = {state, p};
    }
    if (breakClass == 1) continue;
    if (overflows) {
      overflow = {state, p};
      break;
    }
    fitting = {state, p};
    if (breakClass == 3) break;
  }

  const Candidate* chosen = nullptr;
  if (!fitting.recorded()) {
    chosen = overflow.recorded() && (!emergency.recorded() || emergency.end >= overflow.end) ? &overflow
             : emergency.recorded()                                                          ? &emergency
                                                                                             : nullptr;
  } else {
    chosen = &fitting;
    if (mode != kJustifyNone && overflow.recorded() && justifier != nullptr &&
        justifier->preferFitting != nullptr &&
        !justifier->preferFitting(justifier, fitting.state, fitting.end, overflow.state, overflow.end,
                                  available, buffer)) {
      chosen = &overflow;
    }
  }
  if (chosen == nullptr) return end;
  const LineState& line = chosen->state;
  const int64_t lineEnd = chosen->end;

  for (int64_t k = start + 1; k < lineEnd; ++k) setGapField(buffer, k, kLineEndField, 0);
  setGapField(buffer, lineEnd, kLineEndField, 1);

  const bool lastLine = lineEnd >= end;
  const bool justify = !(mode == kJustifyNone || (mode == kJustifyAllButLast && lastLine));
  Spread spread;
  int32_t finalWidth = std::min(available, line.width);
  if (justify) {
    spread = spreadDifference(line, available);
    finalWidth = spread.stretching ? line.width + spread.applied : line.width - spread.applied;
  }

  // The spacing of the counted clusters; hanging white space keeps its own.
  auto evaluate = [&](const SpacingRule* rule, int32_t size, int64_t first) -> int32_t {
    if (rule == nullptr) return 0;
    if (!justify || first < line.tabEntry) return mul11(size, rule->optimum);
    if (spread.stretching) {
      int32_t value = mul11(
          size, mul11(spread.factor[Composer::bucketOf(rule->stretchBucket)], rule->maximum - rule->optimum) +
                    rule->optimum);
      if (Composer::bucketOf(rule->shrinkBucket) == spread.remainderBucket) {
        value += mulDiv(spread.remainder, size, line.raw[spread.remainderBucket]);
      }
      return value;
    }
    return mul11(size,
                 mul11(spread.factor[Composer::bucketOf(rule->shrinkBucket)], rule->optimum - rule->minimum) +
                     rule->optimum);
  };
  for (int64_t k = start; k < lineEnd; ++k) {
    setAttribute(buffer, k, &GlyphAttributes::justificationBefore, 0);
    buffer.entries[k].justificationAfter = 0;
  }
  for (int64_t i = start; i < line.processedEnd;) {
    const Cluster c = composer.clusterAt(i);
    i = c.end;
    if (c.justificationClass == kTabClassOfBoth) continue;
    int64_t leftFirst, rightFirst;
    composer.neighbours(start, line.processedEnd, c.first, leftFirst, rightFirst);
    const Cluster left = composer.neighbour(leftFirst), right = composer.neighbour(rightFirst);
    int32_t before = evaluate(composer.pairRule(c, left, 1), c.size, c.first);
    if (composer.allowsTracking(c, left, 1)) before += composer.trackingLeft(c);
    int32_t after = evaluate(composer.pairRule(c, right, 0), c.size, c.first);
    if (const SpacingRule* own = composer.ownRule(c)) after += evaluate(own, c.advance, c.first) - c.advance;
    if (composer.allowsTracking(c, right, 0)) after += composer.trackingRight(c);
    setAttribute(buffer, composer.leftEntry(c), &GlyphAttributes::justificationBefore, before);
    buffer.entries[composer.rightEntry(c)].justificationAfter = after;
  }

  if (line.tabEntry >= 0) {
    composer.setTabAdvance(line.tabEntry, line.tabRemaining);
    if (line.tabPending != 0) finalWidth = available;
  }

  // Groups are composed whole, without justification.
  for (int64_t k = start; k < lineEnd; ++k) {
    RunBuffer* nested = nestedBuffer(buffer, k);
    if (nested == nullptr || nested->count == 0) continue;
    LineResult inner{};
    compose(*nested, 0, nested->count, baseLevel, kUnlimitedWidth, true, justifier, kJustifyNone, tabStops,
            inner);
    setStatus(buffer.status, nested->status);
  }

  result = {line.processedEnd, lineEnd, line.width, finalWidth, line.tabEntry >= 0, false};
  return lineEnd;
}

}  // namespace

int64_t composeLine(RunBuffer& buffer, int64_t start, int64_t end, uint32_t baseLevel, int32_t width,
                    bool fitSomething, const Justifier* justifier, const TabStops* tabStops,
                    LineResult& result) {
  const uint32_t mode = justifier == nullptr ? kJustifyNone : justifier->mode;
  return compose(buffer, start, end, baseLevel, width, fitSomething, justifier, mode, tabStops, result);
}

}  // namespace cts
