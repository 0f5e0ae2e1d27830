// The font object of the font engine: one open font over a font source, with
// the font-wide metrics the layout needs derived once at creation, its chosen
// character map and the table readers later lookups read through.
//
// Invariant: a font object never outlives its source, and every query of a
// font object is safe on hostile bytes: a bad read reports kind 6 and yields
// 0, a table that fails its version or record checks makes creation fail.
#pragma once

#include <cstdint>

#include "text/engine/font/CharMap.h"
#include "text/engine/font/FontSource.h"
#include "text/engine/font/GlyphMetrics.h"

namespace cts {

// Called with (old data, new data, new callback) when the client data is
// replaced, and with (data, null, null) when the font is freed. The callback
// argument is the new release callback, passed as an untyped pointer.
using FCM_ClientRelease = void (*)(void* data, void* newData, void* newRelease);

struct FCM_LayoutCache;

// The positions of a baseline row, in this order.
enum FCM_BaselineIndex : uint32_t {
  kIdeographicTop = 0,
  kIdeographicCentre = 1,
  kIdeographicBottom = 2,
  kRomanBaseline = 3,
  kAscentLine = 4,
  kDescentLine = 5,
  kBaselineCount = 6,
};

struct ZVS_FCM_Font_ {
  MemoryServices* memory;
  FCM_FontSource* source;
  uint32_t fontIndex;
  void* clientData;
  FCM_ClientRelease clientRelease;

  FCM_CharMap* charMap;
  FCM_CmapSubtable* subtable;
  FCM_VariationSubtable* variations;
  uint32_t symbol;

  FCM_MetricsTable* horizontalMetrics;
  FCM_MetricsTable* verticalMetrics;
  FCM_GlyphBoxes* glyphBoxes;

  FCM_TableReader* cmap;
  FCM_TableReader* hmtx;
  FCM_TableReader* vmtx;
  FCM_TableReader* gsub;
  FCM_TableReader* gpos;
  FCM_TableReader* gdef;
  FCM_TableReader* vorg;
  FCM_TableReader* kern;
  FCM_TableReader* name;
  FCM_TableReader* cff;
  FCM_TableReader* loca;
  FCM_TableReader* glyf;
  FCM_TableReader* hdmx;
  FCM_TableReader* cvt;
  FCM_TableReader* prep;
  FCM_TableReader* fpgm;
  FCM_TableReader* maxp;

  int32_t headFlags;
  int32_t unitsPerEm;
  int32_t xMin, yMin, xMax, yMax;
  int32_t indexToLocFormat;

  int32_t ascender, descender, lineGap;
  int32_t subscriptXSize, subscriptYSize, subscriptXOffset, subscriptYOffset;
  int32_t superscriptXSize, superscriptYSize, superscriptXOffset, superscriptYOffset;
  int32_t underlinePosition, underlineThickness;
  int32_t strikeoutPosition, strikeoutSize;
  int32_t hheaDescender;
  int32_t toolVersion;  // -1 until computed
  // What the lookups learned of 'GDEF', 'GSUB' and 'GPOS' (LayoutTables.h);
  // null until the first application.
  FCM_LayoutCache* layoutCache;
  // The glyphs of the BMP's characters, a block of 256 at a time: 256 block
  // pointers, null until the first character lookup; a block is made on
  // first use (under the core lock, like the rest of the font's lazy state).
  uint16_t** glyphBlocks;

  int32_t baselines[2][kBaselineCount];  // [0] horizontal, [1] vertical
};

ZVS_FCM_Font_* FCM_NewFont(MemoryServices* memory, Status& status, FCM_FontSource* source,
                           uint32_t fontIndex);
void FCM_FreeFont(ZVS_FCM_Font_* font);

void FCM_SetClientData(ZVS_FCM_Font_* font, void* data, FCM_ClientRelease release);
void* FCM_GetClientData(ZVS_FCM_Font_* font);
uint32_t FCM_GetSourceClientWord(ZVS_FCM_Font_* font);

int32_t FCM_GetUnitsPerEm(Status& status, ZVS_FCM_Font_* font);
void FCM_GetFontBox(Status& status, ZVS_FCM_Font_* font, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                    int32_t* yMax);
void FCM_GetLineMetrics(Status& status, ZVS_FCM_Font_* font, int32_t* ascender, int32_t* descender,
                        int32_t* lineGap);
void FCM_GetSubscript(Status& status, ZVS_FCM_Font_* font, int32_t* xSize, int32_t* ySize, int32_t* xOffset,
                      int32_t* yOffset);
void FCM_GetSuperscript(Status& status, ZVS_FCM_Font_* font, int32_t* xSize, int32_t* ySize, int32_t* xOffset,
                        int32_t* yOffset);
void FCM_GetUnderline(Status& status, ZVS_FCM_Font_* font, int32_t* position, int32_t* size);
void FCM_GetStrikeout(Status& status, ZVS_FCM_Font_* font, int32_t* position, int32_t* size);
int32_t FCM_GetBaseline(Status& status, ZVS_FCM_Font_* font, uint32_t index, int vertical);
void FCM_GetIdeographicBaselines(Status& status, ZVS_FCM_Font_* font, int32_t* verticalBottom,
                                 int32_t* horizontalBottom, int32_t* verticalTop, int32_t* horizontalTop);
int FCM_HasSubstitutions(ZVS_FCM_Font_* font);
int FCM_HasPositioning(ZVS_FCM_Font_* font);
int FCM_HasKernTable(ZVS_FCM_Font_* font);
int FCM_HasCFFOutlines(ZVS_FCM_Font_* font);
FCM_TableReader* FCM_GetCFFTable(ZVS_FCM_Font_* font);
// 1 when the font's version string names the tools whose chaining contextual
// substitutions backtrack in the other order.
int FCM_TestToolVersion(ZVS_FCM_Font_* font);
// Lets the source free cached table bytes; readers fetch them again on use.
void FCM_ReleaseTableBytes(ZVS_FCM_Font_* font);

// Character lookups.
uint32_t FCM_GetGlyphForChar(Status& status, ZVS_FCM_Font_* font, uint32_t code);
uint32_t FCM_GetGlyphForVariation(Status& status, ZVS_FCM_Font_* font, uint32_t code, uint32_t selector);
void FCM_EnumerateGlyphVariations(Status& status, ZVS_FCM_Font_* font, uint32_t code,
                                  FCM_VariationVisitor visitor, void* data);

// Glyph metrics and kerning.
int32_t FCM_GetAdvance(Status& status, ZVS_FCM_Font_* font, uint32_t glyph);
int32_t FCM_GetLeftSideBearing(Status& status, ZVS_FCM_Font_* font, uint32_t glyph);
int32_t FCM_GetVerticalAdvance(Status& status, ZVS_FCM_Font_* font, uint32_t glyph);
int32_t FCM_GetTopSideBearing(Status& status, ZVS_FCM_Font_* font, uint32_t glyph);
int32_t FCM_GetVerticalOrigin(Status& status, ZVS_FCM_Font_* font, uint32_t glyph);
int32_t FCM_GetDeviceAdvance(Status& status, ZVS_FCM_Font_* font, uint32_t glyph, uint32_t pixelsPerEm);
void FCM_GetKerning(Status& status, ZVS_FCM_Font_* font, int32_t left, int32_t right, int32_t* x, int32_t* y);

}  // namespace cts
