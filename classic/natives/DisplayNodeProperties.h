// DisplayNodeProperties: the display-node properties that the movie-clip
// (900) and button (105) natives both offer script: the script depth, the
// tab index, the filters, bitmap caching and the blend mode. Each reads or
// writes one node for one call record, so both classes behave alike.
//
// Invariant: the reads make no cached surface (a node without one reads as
// uncached and unfiltered); the writes make it only when they store state
// into it. A write without an argument changes nothing.
#pragma once

#include "classic/natives/ClassicNatives.h"

namespace player {
class SObject;
class ScriptThread;
}  // namespace player

namespace classic {

// The result becomes the node's display depth - 16384.
void readScriptDepth(ClassicNativeCall* call, player::SObject* node);
// The tab index as a number; not set (-1) leaves the result as it is.
void readTabIndex(ClassicNativeCall* call, player::SObject* node);
// Argument 0: undefined or null unsets the tab index, anything else sets
// its number truncated toward zero (saturating, NaN 0); no range check.
void writeTabIndex(ClassicNativeCall* call, player::SObject* node);
// A new Array of filter objects made under the timeline (empty without a
// surface).
void readFilters(ClassicNativeCall* call, player::SObject* node, player::ScriptThread* timeline);
// Argument 0, an Array of filter objects, becomes the node's filter list.
void writeFilters(ClassicNativeCall* call, player::SObject* node);
// Whether the node's surface caches its pixels (cacheAsBitmap or filters).
void readCacheAsBitmap(ClassicNativeCall* call, player::SObject* node);
void writeCacheAsBitmap(ClassicNativeCall* call, player::SObject* node);
// The blend mode's name; a mode without a name leaves the result.
void readBlendMode(ClassicNativeCall* call, player::SObject* node);
// Argument 0, a blend-mode name or number, stored as script stores it (a
// change redraws the node; from version 9 the node leaves its timeline's
// control); one that reads as no mode changes nothing.
void writeBlendMode(ClassicNativeCall* call, player::SObject* node);

}  // namespace classic
