// Glyph metrics of the font engine: the horizontal and vertical metrics
// objects, glyph boxes from 'glyf'/'loca', and the table lookups of 'VORG',
// 'hdmx' and 'BASE'. All values are font units unless a pixel size is given.
//
// Invariant: every lookup reads through a table reader, so a lying count or
// offset yields kind 6 and zeros, never a read outside the table.
#pragma once

#include <cstdint>

#include "text/engine/font/FontSource.h"

namespace cts {

struct FCM_MetricsTable {
  MemoryServices* memory;
  FCM_TableReader* reader;  // 'hmtx' or 'vmtx'
  uint32_t longCount;       // numberOfHMetrics or numOfLongVerMetrics
  uint32_t lastAdvance;     // advance of the last long metric, 0 without any
};

struct FCM_GlyphBoxes {
  MemoryServices* memory;
  FCM_TableReader* glyf;
  FCM_TableReader* loca;
};

FCM_MetricsTable* FCM_NewMetricsTable(MemoryServices* memory, Status& status, FCM_TableReader* reader,
                                      uint32_t longCount);
void FCM_FreeMetricsTable(FCM_MetricsTable* table);
uint32_t FCM_MetricsAdvance(FCM_MetricsTable* table, Status& status, uint32_t glyph);
int32_t FCM_MetricsSideBearing(FCM_MetricsTable* table, Status& status, uint32_t glyph);

void FCM_GetGlyphBox(Status& status, FCM_GlyphBoxes* boxes, int longOffsets, uint32_t glyph, int32_t* xMin,
                     int32_t* yMin, int32_t* xMax, int32_t* yMax);
int32_t FCM_LookupVertOrigin(FCM_TableReader* vorg, Status& status, uint32_t glyph);
int32_t FCM_LookupDeviceWidth(FCM_TableReader* hdmx, uint32_t glyph, uint32_t pixelsPerEm);
// 1 when the coordinate was found (coordinate set), else 0.
int FCM_FindBaseCoordinate(MemoryServices* memory, Status& status, FCM_TableReader* base, uint32_t scriptTag,
                           uint32_t baselineTag, int vertical, int32_t* coordinate);

}  // namespace cts
