// Shaping: the analysed characters of a run buffer become positioned glyphs.
// shapeParagraph walks runs of one script and one bidi level, runs the
// script's pre-pass, maps each cluster with the entry's font or a fallback
// font, and runs the script's shaping pass (feature list, metrics) on each
// sub-run of one font and formatting, then turns positions from font units
// into layout units.
//
// Invariant: every entry stays valid after any failure. An allocation failure
// sets the buffer's status (component 0x1f) and the rest of the paragraph is
// still mapped and measured with what the buffer holds; operations of the run
// buffer do nothing once the status is set, so nothing is half moved.
// Fallback lookups go through the fallback table's resolver, which needs the
// core lock: the caller holds it.
#pragma once

#include <cstdint>
#include <span>

#include "text/engine/devicefonts/FallbackTable.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts {

// True when a feature may act on the matched entries first .. last.
using FeaturePredicate = bool (*)(const RunBuffer& buffer, int64_t first, int64_t last);

// The optional groups of a feature list: a member of a group is left out when
// no entry of the run uses the group's setting.
enum OptionalGroup : uint32_t {
  kAlwaysApplied = 0,
  kDigitCaseGroup = 1u << 0,
  kDigitWidthGroup = 1u << 1,
  kSlashedZeroGroup = 1u << 2,
  kCaseGroup = 1u << 3,
  kKerningGroup = 1u << 4,
};

struct FeatureRequest {
  uint32_t tag;
  FeaturePredicate predicate;  // null: every match
  uint32_t group;              // an OptionalGroup bit, or kAlwaysApplied
};

// The predicates every shaper shares.
namespace predicates {
bool vertical(const RunBuffer& buffer, int64_t first, int64_t last);
bool lining(const RunBuffer& buffer, int64_t first, int64_t last);
bool oldStyle(const RunBuffer& buffer, int64_t first, int64_t last);
bool proportional(const RunBuffer& buffer, int64_t first, int64_t last);
bool tabular(const RunBuffer& buffer, int64_t first, int64_t last);
bool slashedZero(const RunBuffer& buffer, int64_t first, int64_t last);
bool titling(const RunBuffer& buffer, int64_t first, int64_t last);
bool caps(const RunBuffer& buffer, int64_t first, int64_t last);
bool smallCaps(const RunBuffer& buffer, int64_t first, int64_t last);
bool kerning(const RunBuffer& buffer, int64_t first, int64_t last);
bool ligatureLevel1(const RunBuffer& buffer, int64_t first, int64_t last);
bool ligatureLevel2(const RunBuffer& buffer, int64_t first, int64_t last);
bool ligatureLevel3(const RunBuffer& buffer, int64_t first, int64_t last);
bool ligatureLevel4(const RunBuffer& buffer, int64_t first, int64_t last);
}  // namespace predicates

// The OpenType script tag of a script code ('DFLT' for codes without one).
uint32_t scriptTagOf(uint32_t scriptCode);
// The optional groups that entries begin .. end - 1 use (kerning also looks
// at the gap after the run).
uint32_t usedOptionalGroups(const RunBuffer& buffer, int64_t begin, int64_t end);

// Shapes begin .. end - 1 and answers the new end. fallbackTable may be null;
// deviceResolution 0 means no device metrics.
int64_t shapeParagraph(RunBuffer& buffer, int64_t begin, int64_t end, FallbackTable* fallbackTable,
                       int32_t deviceResolution);
// Applies one feature list to the run begin .. end - 1 (font, script and
// language from entry begin; scriptTag 0 takes the entry's script) and
// answers the new end: substitutions, metrics, the old 'kern' table, then
// positioning.
int64_t applyFeatureList(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution,
                         std::span<const FeatureRequest> substitutions,
                         std::span<const FeatureRequest> positionings, uint32_t optionalGroups,
                         uint32_t scriptTag = 0);
// One table's requests (those whose group is in groups) over begin .. end -
// 1 of a run in entry begin's font, in lookup-list order; answers the new end.
int64_t applyFeatures(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t tableTag, uint32_t scriptTag,
                      uint32_t languageTag, std::span<const FeatureRequest> requests, uint32_t groups);
// The default feature list of a run.
int64_t applyDefaultFeatures(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution);
// Maps the cluster first .. end - 1 with font: the number of entries it now
// covers, 0 (and the buffer unchanged) when the font cannot map it.
int64_t mapCluster(RunBuffer& buffer, int64_t first, int64_t end, ZVS_FCM_Font_* font);
// Advances, edges and placements in font units of begin .. end - 1.
void setMetrics(RunBuffer& buffer, int64_t begin, int64_t end, ZVS_FCM_Font_* font, int32_t deviceResolution);
// Mode 1 upper case, 2 lower case, 3 capitals with small capitals; answers
// the new end.
int64_t applyCaseMapping(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t mode);
void resolveAutoRotation(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t uprightRotation,
                         uint32_t sidewaysRotation);

// The character clean-up of a run (line ends to spaces, controls merged or
// spaced, joiners to ligature levels, mirrored forms at odd levels): answers
// the new end.
int64_t cleanUpCharacters(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t zwjLevel,
                          uint32_t zwnjLevel);

}  // namespace cts
