// Embedding levels by the bidirectional algorithm in its form without
// isolates or bracket pairs: explicit embeddings and overrides (deepest
// level 61, overflow counted), weak types, neutrals and implicit levels.
// Line-dependent steps (trailing white space, reordering) belong to the line
// program writer, mirroring to shaping.
//
// The paragraph is flattened into two arrays of 32-bit words, one slot per
// character or object with groups expanded in place; the explicit codes and
// boundary-neutral characters are recorded as BN and looked through by
// every later rule (they neither split level runs nor separate the
// characters around them), then take the level before them.
#include <cstddef>
#include <limits>

#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"

namespace cts {
namespace {

enum BidiSite : uint32_t { kBidiSiteClasses = 2, kBidiSiteLevels, kBidiSiteTooMany, kBidiSiteTooDeep };

constexpr uint32_t kDeepestLevel = 61;
constexpr uint32_t kNoOverride = kBidiBN;  // 3, as the state word stores it

// The explicit-level pass state.
struct BidiState {
  int64_t classified = 0;
  uint32_t paragraphLevel = 0;
  uint32_t level = 0;
  uint32_t override = kNoOverride;
  int64_t overflow = 0;
  uint32_t stack[64] = {};
  int32_t depth = 0;
  uint32_t* classes = nullptr;
  uint32_t* levels = nullptr;
};

// The slots of begin..end with groups expanded; -1 past the limit.
int64_t countSlots(const RunBuffer& buffer, int64_t begin, int64_t end) {
  int64_t slots = 0;
  for (int64_t i = begin; i < end; ++i) {
    const RunBuffer* nested = nestedBuffer(buffer, i);
    if (nested == nullptr) {
      ++slots;
      continue;
    }
    if (nested->depth > kMaxGroupDepth) return -1;
    const int64_t inner = countSlots(*nested, 0, nested->count);
    if (inner < 0) return -1;
    slots += inner;
  }
  return slots;
}

void push(BidiState& state, bool odd, uint32_t override) {
  const uint32_t next = odd ? (state.level + 1) | 1 : (state.level + 2) & ~1u;
  if (next > kDeepestLevel || state.depth == 64) {
    ++state.overflow;
    return;
  }
  state.stack[state.depth++] = state.override | state.level << 8;
  state.level = next;
  state.override = override;
}

void classify(BidiState& state, const RunBuffer& buffer, int64_t begin, int64_t end) {
  for (int64_t i = begin; i < end; ++i) {
    if (const RunBuffer* nested = nestedBuffer(buffer, i)) {
      classify(state, *nested, 0, nested->count);
      continue;
    }
    uint32_t cls = kBidiWS;
    if (kind(buffer, i) == kCharacterEntry) {
      const uint32_t code = buffer.entries[i].code;
      switch (code) {
        case 0x202B:
          push(state, true, kNoOverride), cls = kBidiBN;
          break;
        case 0x202E:
          push(state, true, kBidiR), cls = kBidiBN;
          break;
        case 0x202A:
          push(state, false, kNoOverride), cls = kBidiBN;
          break;
        case 0x202D:
          push(state, false, kBidiL), cls = kBidiBN;
          break;
        case 0x202C:
          if (state.overflow > 0) {
            --state.overflow;
          } else if (state.depth > 0) {
            const uint32_t word = state.stack[--state.depth];
            state.override = word & 0xff;
            state.level = word >> 8;
          }
          cls = kBidiBN;
          break;
        default:
          cls = UCD_BidiClass(code);
          // A paragraph separator ends every embedding and override.
          if (cls == kBidiB) {
            state.level = state.paragraphLevel;
            state.override = kNoOverride;
            state.overflow = 0;
            state.depth = 0;
          }
          break;
      }
      if (cls != kBidiBN && state.override != kNoOverride) cls = state.override;
    } else if (state.override != kNoOverride) {
      cls = state.override;
    }
    state.classes[state.classified] = cls;
    state.levels[state.classified++] = state.level;
  }
}

bool isNeutral(uint32_t cls) { return cls == kBidiB || cls == kBidiS || cls == kBidiWS || cls == kBidiON; }
uint32_t direction(uint32_t level) { return (level & 1) ? kBidiR : kBidiL; }

// One level run: slots s..e-1 whose BN slots are looked through.
struct LevelRun {
  uint32_t* cls;
  int64_t s;
  int64_t e;
  uint32_t sor;
  uint32_t eor;

  int64_t next(int64_t k) const {
    for (++k; k < e && cls[k] == kBidiBN; ++k) {
    }
    return k;
  }
  int64_t prev(int64_t k) const {
    for (--k; k >= s && cls[k] == kBidiBN; --k) {
    }
    return k;
  }
  template <typename Visit>
  void each(Visit visit) {
    for (int64_t k = cls[s] == kBidiBN ? next(s) : s; k < e; k = next(k)) visit(k);
  }

  void resolveWeak() {
    uint32_t before = sor;
    each([&](int64_t k) {  // W1
      if (cls[k] == kBidiNSM) cls[k] = before;
      before = cls[k];
    });
    uint32_t strong = sor;
    each([&](int64_t k) {  // W2, W3
      const uint32_t c = cls[k];
      if (c == kBidiL || c == kBidiR || c == kBidiAL) strong = c;
      if (c == kBidiEN && strong == kBidiAL) cls[k] = kBidiAN;
      if (c == kBidiAL) cls[k] = kBidiR;
    });
    each([&](int64_t k) {  // W4
      const uint32_t c = cls[k];
      if (c != kBidiES && c != kBidiCS) return;
      const int64_t p = prev(k);
      const int64_t n = next(k);
      if (p < s || n >= e) return;
      if (cls[p] == kBidiEN && cls[n] == kBidiEN) cls[k] = kBidiEN;
      if (c == kBidiCS && cls[p] == kBidiAN && cls[n] == kBidiAN) cls[k] = kBidiAN;
    });
    for (int64_t k = cls[s] == kBidiBN ? next(s) : s; k < e;) {  // W5
      if (cls[k] != kBidiET) {
        k = next(k);
        continue;
      }
      int64_t last = k;
      while (next(last) < e && cls[next(last)] == kBidiET) last = next(last);
      const int64_t p = prev(k);
      const int64_t n = next(last);
      if ((p >= s && cls[p] == kBidiEN) || (n < e && cls[n] == kBidiEN)) {
        for (int64_t m = k; m <= last; m = next(m)) cls[m] = kBidiEN;
      }
      k = n;
    }
    each([&](int64_t k) {  // W6
      if (cls[k] == kBidiES || cls[k] == kBidiET || cls[k] == kBidiCS) cls[k] = kBidiON;
    });
    strong = sor;
    each([&](int64_t k) {  // W7
      if (cls[k] == kBidiL || cls[k] == kBidiR) strong = cls[k];
      if (cls[k] == kBidiEN && strong == kBidiL) cls[k] = kBidiL;
    });
  }

  void resolveNeutral(uint32_t embedding) {
    const auto side = [](uint32_t c) { return c == kBidiL ? kBidiL : kBidiR; };  // EN and AN read as R
    for (int64_t k = cls[s] == kBidiBN ? next(s) : s; k < e;) {
      if (!isNeutral(cls[k])) {
        k = next(k);
        continue;
      }
      int64_t last = k;
      while (next(last) < e && isNeutral(cls[next(last)])) last = next(last);
      const int64_t p = prev(k);
      const int64_t n = next(last);
      const uint32_t leading = p >= s ? side(cls[p]) : sor;
      const uint32_t trailing = n < e ? side(cls[n]) : eor;
      const uint32_t resolved = leading == trailing ? leading : embedding;
      for (int64_t m = k; m <= last; m = next(m)) cls[m] = resolved;
      k = n;
    }
  }
};

// Whether the rules leave every slot at the paragraph level: an even one
// that no embedding raised, and no class that is or can become R (every
// weak class then resolves to L, and so does every neutral between L and
// the L of both run ends).
bool staysLeftToRight(const BidiState& state, int64_t slots) {
  if ((state.paragraphLevel & 1) != 0) return false;
  for (int64_t k = 0; k < slots; ++k) {
    if (state.levels[k] != state.paragraphLevel) return false;
    switch (state.classes[k]) {
      case kBidiL:
      case kBidiEN:
      case kBidiES:
      case kBidiET:
      case kBidiCS:
      case kBidiNSM:
      case kBidiBN:
      case kBidiB:
      case kBidiS:
      case kBidiWS:
      case kBidiON:
        continue;
      default:
        return false;
    }
  }
  return true;
}

void storeLevels(const uint32_t* levels, int64_t& slot, RunBuffer& buffer, int64_t begin, int64_t end,
                 uint32_t paragraphLevel) {
  for (int64_t i = begin; i < end; ++i) {
    if (RunBuffer* nested = nestedBuffer(buffer, i)) {
      storeLevels(levels, slot, *nested, 0, nested->count, paragraphLevel);
      setEntryField(buffer, i, kLevelField, paragraphLevel);
      continue;
    }
    // Segment separators keep the paragraph level whatever they resolved to.
    const bool separator =
        kind(buffer, i) == kCharacterEntry && UCD_BidiClass(buffer.entries[i].code) == kBidiS;
    setEntryField(buffer, i, kLevelField, separator ? paragraphLevel : levels[slot]);
    ++slot;
  }
}

}  // namespace

void resolveBidiLevels(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t paragraphLevel) {
  if (buffer.status != 0 || begin < 0 || end > buffer.count || begin >= end) return;
  if (paragraphLevel > kDeepestLevel) paragraphLevel = kDeepestLevel;
  const int64_t slots = countSlots(buffer, begin, end);
  if (slots < 0) {
    setStatus(buffer.status, failureCode(kBidiSiteTooDeep, kAnalysisComponent, kInvalidInput));
    return;
  }
  if (uint64_t(slots) > std::numeric_limits<size_t>::max() / sizeof(uint32_t)) {
    setStatus(buffer.status, failureCode(kBidiSiteTooMany, kAnalysisComponent, kOutOfMemory));
    return;
  }
  MemoryServices& services = *buffer.services;
  BidiState state;
  state.classes = static_cast<uint32_t*>(services.allocate(&services, size_t(slots) * sizeof(uint32_t)));
  state.levels = static_cast<uint32_t*>(services.allocate(&services, size_t(slots) * sizeof(uint32_t)));
  if (state.classes == nullptr || state.levels == nullptr) {
    setStatus(buffer.status, failureCode(state.classes == nullptr ? kBidiSiteClasses : kBidiSiteLevels,
                                         kAnalysisComponent, kOutOfMemory));
    services.release(&services, state.classes);
    services.release(&services, state.levels);
    return;
  }
  state.level = state.paragraphLevel = paragraphLevel;
  classify(state, buffer, begin, end);
  uint32_t* cls = state.classes;
  uint32_t* levels = state.levels;

  // Level runs over the slots that are not BN.
  uint32_t previousLevel = paragraphLevel;
  for (int64_t s = staysLeftToRight(state, slots) ? slots : 0; s < slots;) {
    while (s < slots && cls[s] == kBidiBN) ++s;
    if (s == slots) break;
    const uint32_t runLevel = levels[s];
    int64_t e = s + 1;
    int64_t after = slots;  // the first slot of the next run
    for (int64_t k = s + 1; k < slots; ++k) {
      if (cls[k] == kBidiBN) continue;
      if (levels[k] != runLevel) {
        after = k;
        break;
      }
      e = k + 1;
    }
    const uint32_t nextLevel = after < slots ? levels[after] : paragraphLevel;
    LevelRun run{cls, s, e, direction(runLevel > previousLevel ? runLevel : previousLevel),
                 direction(runLevel > nextLevel ? runLevel : nextLevel)};
    run.resolveWeak();
    run.resolveNeutral(direction(runLevel));
    run.each([&](int64_t k) {  // I1, I2
      const uint32_t c = cls[k];
      if ((runLevel & 1) == 0) {
        if (c == kBidiR) levels[k] += 1;
        if (c == kBidiEN || c == kBidiAN) levels[k] += 2;
      } else if (c == kBidiL || c == kBidiEN || c == kBidiAN) {
        levels[k] += 1;
      }
    });
    previousLevel = runLevel;
    s = after;
  }
  // BN takes the level before it (the classes array still holds BN where the
  // explicit pass recorded it); separators are set as the levels are stored.
  for (int64_t k = 0; k < slots; ++k) {
    if (cls[k] == kBidiBN) levels[k] = k == 0 ? paragraphLevel : levels[k - 1];
  }
  int64_t slot = 0;
  storeLevels(levels, slot, buffer, begin, end, paragraphLevel);
  services.release(&services, state.classes);
  services.release(&services, state.levels);
}

}  // namespace cts
