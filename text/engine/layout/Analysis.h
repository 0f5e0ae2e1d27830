// Paragraph analysis over a run buffer: line-break opportunities, grapheme
// clusters, words, scripts and kerning, and the bidirectional levels before
// them. Every pass recurses into groups (at most kMaxGroupDepth deep, so the
// recursion is bounded); the passes only read and set fields, so only the
// bidi step and the cluster-stop list can fail, for memory.
#pragma once

#include <cstdint>

#include "text/engine/layout/Justifier.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts {

// Punctuation and justification classes of begin..end, then the break class
// of each boundary begin..end (client classes other than 0 are kept).
// Nothing happens when the status is set or the range is empty.
void findBreakOpportunities(RunBuffer& buffer, int64_t begin, int64_t end, const Justifier* justifier);
// resolveBidiLevels, then clusters, words, the cluster stops, scripts and
// kerning.
void analyseParagraph(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t paragraphLevel);

// The passes of analyseParagraph. markClusters answers the number of
// clusters plus one (the flagged boundaries, groups' inner ones included).
int64_t markClusters(RunBuffer& buffer, int64_t begin, int64_t end);
void markWords(RunBuffer& buffer, int64_t begin, int64_t end);
void assignScripts(RunBuffer& buffer, int64_t begin, int64_t end);
void resolveKerning(RunBuffer& buffer, int64_t begin, int64_t end);

// Embedding levels of begin..end by the bidirectional algorithm without
// isolates or bracket pairs, deepest level 61 (explicit codes past it are
// counted and their PDFs absorbed). Fails only for memory: kind 1 and the
// levels stay as they were.
void resolveBidiLevels(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t paragraphLevel);

}  // namespace cts
