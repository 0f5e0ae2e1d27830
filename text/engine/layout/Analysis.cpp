// The analysis passes: break opportunities, clusters, words, scripts and
// kerning. The Unicode properties come from the character data; the line and
// word walks read classes through a ClassSource over a range of entries.
#include "text/engine/layout/Analysis.h"

#include "text/engine/fonts/UnicodeData.h"

namespace cts {
namespace {

// Works out the properties of text in a run buffer and leaves the results in the buffer's own
// entry, gap and flag fields, which are the only state the passes share. analyseParagraph fixes
// the order: levels, clusters, words, cluster stops, scripts, kerning. Word marking reads the
// cluster flags and kerning reads the scripts, so neither can move ahead of its source.
// findBreakOpportunities is a separate entry point that fills punctuation, justification and break
// classes. A group is a nested buffer that each pass enters by calling itself on the range 0 to
// count.
enum AnalysisSite : uint32_t { kAnalysisSiteTooDeep = 1 };

// Scripts whose gaps never kern by default: Han and the kana.
bool isUnkernedScript(uint32_t code) { return code == 24 || code == 27 || code == 28 || code == 30; }

// The nested buffer of group i, or null when it is not a group or nests
// deeper than a buffer may (then refused as invalid input).
RunBuffer* descend(RunBuffer& buffer, int64_t i) {
  RunBuffer* nested = nestedBuffer(buffer, i);
  if (nested != nullptr && nested->depth > kMaxGroupDepth) {
    // The failure goes on the outer buffer, the one that holds the group. On null the break pass
    // gives up its whole range, while the other passes skip the group and carry on.
    setStatus(buffer.status, failureCode(kAnalysisSiteTooDeep, kAnalysisComponent, kInvalidInput));
    return nullptr;
  }
  return nested;
}

// Carries a group's status up one level as each recursive call returns, so a failure several
// groups down reaches the outermost buffer.
void raise(RunBuffer& buffer, const RunBuffer& nested) { setStatus(buffer.status, nested.status); }

// Entries begin..end-1 as positions 0.. of a break walk.
struct EntryClasses {
  // Must stay the first member: entryClassAt gets a pointer to this field and casts it back to the
  // whole struct.
  ClassSource source;
  const RunBuffer* buffer;
  int64_t begin;
  uint32_t (*ofCharacter)(uint32_t codePoint);
  uint32_t groupClass;
  uint32_t objectClass;
};

uint32_t entryClassAt(const ClassSource* source, int32_t position) {
  const auto* classes = reinterpret_cast<const EntryClasses*>(source);
  // Walk positions count from the range start: with begin 10, position 3 reads entry 13.
  const int64_t i = classes->begin + position;
  const uint32_t entryKind = kind(*classes->buffer, i);
  if (entryKind == kCharacterEntry) return classes->ofCharacter(classes->buffer->entries[i].code);
  return entryKind == kGroupEntry ? classes->groupClass : classes->objectClass;
}

void breakOpportunities(RunBuffer& buffer, int64_t begin, int64_t end, const Justifier* justifier,
                        uint32_t rotation) {
  // Punctuation classes, and the groups with their own rotation added.
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t entryKind = kind(buffer, i);
    if (entryKind == kGroupEntry) {
      RunBuffer* nested = descend(buffer, i);
      if (nested == nullptr) return;
      const uint32_t request = entryField(buffer, i, kRotationField);
      // Rotations add up modulo 4 on the way down: 3 inside 1 gives 0. A request above 3 adds
      // nothing.
      breakOpportunities(*nested, 0, nested->count, justifier, (rotation + (request <= 3 ? request : 0)) & 3);
      raise(buffer, *nested);
      continue;
    }
    if (entryKind != kCharacterEntry) continue;
    uint32_t punctuation = 3;
    if (justifier != nullptr && justifier->punctuationClass != nullptr) {
      const uint32_t request = entryField(buffer, i, kRotationField);
      // Only the parity of the summed rotation matters: 1 inside 2 gives 3, sideways; 1 inside 1
      // gives 2, upright.
      const bool sideways = (((request <= 3 ? request : 0) + rotation) & 1) != 0;
      punctuation = justifier->punctuationClass(justifier, buffer.entries[i].code, sideways) & 3;
    }
    setShapingField(buffer, i, kPunctuationField, punctuation);
  }
  // Justification classes: runs of characters go to the justifier.
  for (int64_t i = begin; i < end;) {
    if (kind(buffer, i) != kCharacterEntry) {
      setEntryField(buffer, i, kJustificationClassField, kind(buffer, i) == kInlineObjectEntry ? 3 : 0);
      ++i;
      continue;
    }
    int64_t runEnd = i + 1;
    while (runEnd < end && kind(buffer, runEnd) == kCharacterEntry) ++runEnd;
    if (justifier != nullptr && justifier->classify != nullptr) {
      // Justifier.h promises classify a run whose clusters are marked. This pass does not mark
      // them, so markClusters has to come first.
      justifier->classify(justifier, buffer, i, runEnd);
    } else {
      for (int64_t k = i; k < runEnd; ++k) setEntryField(buffer, k, kJustificationClassField, 0);
    }
    i = runEnd;
  }
  // Line breaks: groups read as ideographs, other objects as contingent breaks.
  const EntryClasses classes{{entryClassAt}, &buffer, begin, UCD_LineBreakClass, kLineBreakID, kLineBreakCB};
  const int32_t length = int32_t(end - begin);
  for (int32_t p = 0; p < length;) {
    int32_t breakKind = kMandatoryBreak;
    int32_t next = UCD_NextLineBreak(p, length, &classes.source, &breakKind);
    // Forces at least one step, so the loop ends even if the walk does not advance.
    if (next <= p) next = p + 1;
    // Position next is the boundary before entry begin + next: with begin 10 and next 4, boundary
    // 14. Only a field still at 0 is written, which is what keeps client classes.
    if (gapField(buffer, begin + next, kBreakClassField) == 0) {
      setGapField(buffer, begin + next, kBreakClassField, breakKind == kAllowedBreak ? 2 : 3);
    }
    p = next;
  }
  // Boundaries the walk did not stop at become 1, so none is left at 0. A second pass over the
  // same range therefore changes no break class unless the fields are cleared first.
  for (int64_t i = begin; i <= end; ++i) {
    if (gapField(buffer, i, kBreakClassField) == 0) setGapField(buffer, i, kBreakClassField, 1);
  }
}

// A range the passes can mark: inside the buffer, which has boundaries.
bool markable(const RunBuffer& buffer, int64_t begin, int64_t end) {
  // An empty range passes, unlike in findBreakOpportunities: markClusters then flags the one
  // boundary and answers 1.
  return begin >= 0 && begin <= end && end <= buffer.count && buffer.boundaries != nullptr;
}

bool joinerClass(uint32_t g) { return g == kGraphemeIndicVirama || g == kGraphemeJoiner; }
bool lineEndClass(uint32_t g) { return g == kGraphemeCR || g == kGraphemeLF || g == kGraphemeControl; }

// Whether a cluster boundary lies between a character of class d and one of
// class c; joinerScript is the script at the last joiner.
bool clusterBoundary(uint32_t d, uint32_t c, uint32_t script, uint32_t joinerScript) {
  // Has to precede the next test, which would split CR from LF because both are line-end classes.
  if (d == kGraphemeCR && c == kGraphemeLF) return false;
  // Groups and inline objects carry the control class too, so each stands alone and a combining
  // mark after one starts its own cluster.
  if (lineEndClass(d) || lineEndClass(c)) return true;
  if (d == kGraphemeL && (c == kGraphemeL || c == kGraphemeV || c == kGraphemeLV || c == kGraphemeLVT))
    return false;
  if ((d == kGraphemeV || d == kGraphemeLV) && (c == kGraphemeV || c == kGraphemeT)) return false;
  if ((d == kGraphemeT || d == kGraphemeLVT) && c == kGraphemeT) return false;
  if (c == kGraphemeExtend || c == kGraphemeSpacingMark || joinerClass(c)) return false;
  if (d == kGraphemePrepend) return false;
  // A consonant joins across a joiner only within one script; a joiner from another script leaves
  // a boundary.
  if (joinerClass(d) && c == kGraphemeBoundConsonant && script == joinerScript) return false;
  return true;
}

}  // namespace

void findBreakOpportunities(RunBuffer& buffer, int64_t begin, int64_t end, const Justifier* justifier) {
  if (buffer.status != 0 || begin < 0 || end > buffer.count || begin >= end) return;
  breakOpportunities(buffer, begin, end, justifier, 0);
}

int64_t markClusters(RunBuffer& buffer, int64_t begin, int64_t end) {
  if (!markable(buffer, begin, end)) return 0;
  int64_t total = 1;  // the final boundary
  uint32_t previous = kGraphemeControl;
  uint32_t joinerScript = kScriptNone;
  for (int64_t i = begin; i < end; ++i) {
    uint32_t c = kGraphemeControl;
    uint32_t characterScript = kScriptNone;
    if (kind(buffer, i) == kCharacterEntry) {
      c = UCD_GraphemeBreakClass(buffer.entries[i].code);
      characterScript = UCD_ScriptCode(buffer.entries[i].code);
    } else if (RunBuffer* nested = descend(buffer, i)) {
      // The answer for a group counts its clusters plus one. Three inner clusters give 4, less 2
      // is 2, and the group's own start, always a boundary, brings it to 3. An empty group gives 1
      // - 2 + 1 = 0.
      total += markClusters(*nested, 0, nested->count) - 2;
    }
    // The first entry starts a cluster whatever precedes the range, so text before begin is never
    // joined to it.
    const bool starts = i == begin || clusterBoundary(previous, c, characterScript, joinerScript);
    setFlag(buffer, i, kClusterBoundary, starts);
    total += starts ? 1 : 0;
    if (joinerClass(c)) joinerScript = characterScript;
    // Extenders after a joiner keep the joiner's binding for the next letter.
    if (!((c == kGraphemeExtend || c == kGraphemeSpacingMark) && joinerClass(previous))) previous = c;
  }
  setFlag(buffer, end, kClusterBoundary, true);
  return total;
}

void markWords(RunBuffer& buffer, int64_t begin, int64_t end) {
  if (!markable(buffer, begin, end)) return;
  for (int64_t i = begin; i <= end; ++i) setFlag(buffer, i, kWordBoundary, false);
  setFlag(buffer, end, kWordBoundary, hasFlag(buffer, end, kClusterBoundary));
  for (int64_t i = begin; i < end;) {
    if (kind(buffer, i) == kGroupEntry) {
      setFlag(buffer, i, kWordBoundary, true);
      if (RunBuffer* nested = descend(buffer, i)) markWords(*nested, 0, nested->count);
      ++i;
      continue;
    }
    int64_t runEnd = i + 1;
    while (runEnd < end && kind(buffer, runEnd) != kGroupEntry) ++runEnd;
    setFlag(buffer, i, kWordBoundary, true);
    // Groups end the run, so the group class here is never read; inline objects stay in the run as
    // kWordOther.
    const EntryClasses classes{{entryClassAt}, &buffer, i, UCD_WordBreakClass, kWordOther, kWordOther};
    const int32_t length = int32_t(runEnd - i);
    for (int32_t p = 0; p < length;) {
      int32_t next = UCD_NextWordBoundary(p, length, &classes.source);
      if (next <= p) next = p + 1;
      // A word boundary that falls inside a cluster is dropped, so words never split a cluster.
      if (hasFlag(buffer, i + next, kClusterBoundary)) setFlag(buffer, i + next, kWordBoundary, true);
      p = next;
    }
    i = runEnd;
  }
}

void assignScripts(RunBuffer& buffer, int64_t begin, int64_t end) {
  if (!markable(buffer, begin, end)) return;
  uint32_t current = kUnassignedScript;
  int64_t leadingEnd = begin;  // clusters before the first script found
  for (int64_t i = begin; i < end;) {
    const int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    if (kind(buffer, i) == kGroupEntry) {
      // The current script is not passed in: a group finds its own first script, or falls back to
      // Latin by itself.
      if (RunBuffer* nested = descend(buffer, i)) assignScripts(*nested, 0, nested->count);
    } else if (kind(buffer, i) == kCharacterEntry) {
      uint32_t found = kUnassignedScript;
      for (int64_t k = i; k < clusterEnd && found == kUnassignedScript; ++k) {
        const uint32_t code = UCD_ScriptCode(buffer.entries[k].code);
        if (kind(buffer, k) == kCharacterEntry && code != kScriptNone) found = code;
      }
      // A cluster without a script of its own keeps the one before it.
      if (found != kUnassignedScript) current = found;
      if (current == kUnassignedScript) leadingEnd = clusterEnd;
      for (int64_t k = i; k < clusterEnd; ++k) {
        if (kind(buffer, k) == kCharacterEntry) setShapingField(buffer, k, kScriptField, current);
      }
    }
    i = clusterEnd;
  }
  // The leading clusters take the paragraph's first script.
  const uint32_t first = [&] {
    // If entries 0 to 2 have no script and entry 3 has one, leadingEnd is 3, and entry 3's script
    // is copied back to 0 to 2. If no character had a script, no character is left from leadingEnd
    // on, and Latin is used.
    for (int64_t i = leadingEnd; i < end; ++i) {
      if (kind(buffer, i) == kCharacterEntry) return script(buffer, i);
    }
    return uint32_t(kScriptLatn);
  }();
  for (int64_t i = begin; i < leadingEnd; ++i) {
    if (kind(buffer, i) == kCharacterEntry) setShapingField(buffer, i, kScriptField, first);
  }
}

void resolveKerning(RunBuffer& buffer, int64_t begin, int64_t end) {
  if (!markable(buffer, begin, end)) return;
  for (int64_t i = begin; i < end; ++i) {
    if (kind(buffer, i) == kGroupEntry) {
      if (RunBuffer* nested = descend(buffer, i)) resolveKerning(*nested, 0, nested->count);
      continue;
    }
    // Only the value 2 is undecided; 0 and 1 are explicit choices and stay.
    if (kind(buffer, i) != kCharacterEntry || gapField(buffer, i, kKerningField) != 2) continue;
    // The gap lies before entry i, so both neighbours must be characters in kerning scripts. The
    // first gap of the range has no left neighbour here and resolves to 0.
    const bool kerns = i > begin && kind(buffer, i - 1) == kCharacterEntry &&
                       !isUnkernedScript(script(buffer, i)) && !isUnkernedScript(script(buffer, i - 1));
    setGapField(buffer, i, kKerningField, kerns ? 1 : 0);
  }
}

void analyseParagraph(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t paragraphLevel) {
  if (!markable(buffer, begin, end)) return;
  resolveBidiLevels(buffer, begin, end, paragraphLevel);
  // The count is handed to buildClusterStops below, so it must come from the same range.
  const int64_t clusters = markClusters(buffer, begin, end);
  markWords(buffer, begin, end);
  buildClusterStops(buffer, begin, end, clusters);
  assignScripts(buffer, begin, end);
  resolveKerning(buffer, begin, end);
}

}  // namespace cts
