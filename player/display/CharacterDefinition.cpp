// Character records: initialisation, release by kind, the scale-9 grid and
// the glyph access of DefineFont4 fonts.
#include "player/display/CharacterDefinition.h"

#include <algorithm>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "player/movie/SParser.h"
#include "player/util/HashTable.h"

namespace player {

namespace {

// The first entry whose slot is not below the slot.
VideoFrameEntry* lowerBound(const VideoPart& video, uint32_t slot) {
  // Binary search, valid because storeVideoFrame keeps the entries in ascending slot order with no
  // slot twice. When all slots are lower the result is one past the last entry, so callers compare
  // it with the end before reading it.
  return std::lower_bound(video.frames, video.frames + video.frameEntries, slot,
                          [](const VideoFrameEntry& entry, uint32_t s) { return entry.slot < s; });
}

}  // namespace

// The result points into the table itself. A later storeVideoFrame may shift the entries or move
// the table, so the pointer must not be kept across one.
const VideoFrameEntry* findVideoFrame(const VideoPart& video, uint32_t slot) {
  if (!video.frames) return nullptr;
  const VideoFrameEntry* found = lowerBound(video, slot);
  return found != video.frames + video.frameEntries && found->slot == slot ? found : nullptr;
}

// Stores or replaces the entry for a slot. The entry takes the caller's data pointer and length
// without copying the bytes, so they must outlive the entry. False means the slot is out of range
// or the table could not grow; the table is then unchanged.
bool storeVideoFrame(VideoPart& video, uint32_t slot, const uint8_t* data, int32_t length) {
  // Entries hold the slot in 16 bits: 65536 would be stored as slot 0 and break the sort order.
  if (slot > 0xFFFF) return false;
  if (video.frames) {
    VideoFrameEntry* found = lowerBound(video, slot);
    if (found != video.frames + video.frameEntries && found->slot == slot) {
      *found = {data, length, uint16_t(slot)};
      return true;
    }
  }
  // Reached only for a new slot, so replacing a frame never grows the table. Capacity goes 0, 8,
  // 16, 32.
  if (video.frameEntries == video.frameCapacity) {
    // Frames usually arrive in order: the array doubles, so appending stays cheap.
    const int32_t capacity = std::max(8, video.frameCapacity * 2);
    auto* grown = static_cast<VideoFrameEntry*>(
        gc::systemNew(sizeof(VideoFrameEntry) * size_t(capacity), gc::kSystemMayFail));
    // The old table is still in place here, so a failed allocation loses no frames.
    if (!grown) return false;
    if (video.frameEntries)
      std::memcpy(grown, video.frames, sizeof(VideoFrameEntry) * size_t(video.frameEntries));
    gc::systemDelete(video.frames);
    video.frames = grown;
    video.frameCapacity = capacity;
  }
  // Searched again because growth may have moved the array. With slots 2, 5, 9 and a new slot 7,
  // this finds the entry of 9, and one entry moves up to make room.
  VideoFrameEntry* at = lowerBound(video, slot);
  std::memmove(at + 1, at, sizeof(VideoFrameEntry) * size_t(video.frames + video.frameEntries - at));
  *at = {data, length, uint16_t(slot)};
  ++video.frameEntries;
  return true;
}

CharacterDefinition* CharacterDefinition::create() {
  return static_cast<CharacterDefinition*>(gc::systemNew(sizeof(CharacterDefinition), 1));
}

// Counterpart of create: the parts go first, while the record that points to them still exists,
// then the record's own memory.
void CharacterDefinition::destroy(CharacterDefinition* record, DisplayRoles* host) {
  if (!record) return;
  record->release(host);
  gc::systemDelete(record);
}

// Overwrites the part pointers without freeing them, so a record that already owns parts has to go
// through release first.
void CharacterDefinition::init(ScriptPlayer* owner, uint16_t characterId, int32_t characterKind,
                               uint8_t tag) {
  std::memset(&kindData, 0, sizeof kindData);
  rectSetEmpty(&edgeBounds);
  rectSetEmpty(&bounds);
  scaleGrid = nullptr;
  scaleGridLength = 0;
  nextInBucket = nullptr;
  movie = owner;
  word1 = 0;
  data = nullptr;
  dataLength = kUnknownLength;
  kind = characterKind;
  id = characterId;
  tagCode = tag;
  // Clears the two low bits and leaves the other six as they were.
  flags &= 0xFC;
  fileOffset = 0;
}

// Frees what the record's kind owns, so kind must still be the one the parts were made under.
// Freed pointers are nulled, which keeps a second call from freeing them again.
void CharacterDefinition::release(DisplayRoles* host) {
  // Without a host the binding cannot be undone, and the flag stays set.
  if ((flags & kClassBound) && host) {
    host->playerRole().removeFromSymbolClasses(movie, this);
    flags &= ~kClassBound;
  }
  switch (kind) {
    case kBitmapCharacter:
      // A bitmap that the cache holds is the cache's to free.
      if (kindData.bitmap.cached) {
        if (host) host->playerRole().releaseCachedBitmap(kindData.bitmap.bitmap);
      } else {
        delete kindData.bitmap.bitmap;
      }
      kindData.bitmap.bitmap = nullptr;
      kindData.bitmap.cached = false;
      break;
    case kFontCharacter:
      releaseFont();
      break;
    case kSoundCharacter:
      if (host && host->playerRole().hasSoundOutput()) host->playerRole().stopSoundsOfCharacter(this);
      break;
    case kSpriteCharacter:
      gc::systemDelete(kindData.spriteFrames);
      kindData.spriteFrames = nullptr;
      break;
    case kVideoCharacter:
      gc::systemDelete(kindData.videoFrames);
      kindData.videoFrames = nullptr;
      break;
    case kBitmapObjectCharacter:
      delete kindData.bitmapSource;
      kindData.bitmapSource = nullptr;
      break;
    default:
      break;
  }
}

void CharacterDefinition::releaseFontTables() {
  FontPart& font = kindData.font;
  gc::systemDelete(font.glyphBounds);
  font.glyphBounds = nullptr;
  delete font.kerning;
  font.kerning = nullptr;
  releaseAlignZones();
}

void CharacterDefinition::releaseAlignZones() {
  FontPart& font = kindData.font;
  delete font.alignZones;
  font.alignZones = nullptr;
  gc::systemDelete(font.zoneRecords);
  font.zoneRecords = nullptr;
}

// Parts that need no engine are freed first, since the function returns early when there is none.
// The rest goes in reverse order of creation: the glyph source was made from the face, and the
// face was opened from the font file.
void CharacterDefinition::releaseFont() {
  releaseFontTables();
  FontPart& font = kindData.font;
  gc::systemDelete(font.glyphTable);
  font.glyphTable = nullptr;
  delete font.glyphOutline;
  font.glyphOutline = nullptr;
  delete font.glyphRecords;
  font.glyphRecords = nullptr;
  delete font.outline;
  font.outline = nullptr;
  FontEngine* engine = font.engine;
  if (!engine) return;
  // The table came from the engine's alloc, so it goes back through the engine's free.
  if (font.glyphToCode) engine->free(font.glyphToCode);
  font.glyphToCode = nullptr;
  if (font.glyphSource) engine->releaseGlyphSource(font.glyphSource);
  font.glyphSource = nullptr;
  // A face handed in by initFont is its giver's; one this record opened
  // is the record's (ownsFace), and so is the file it parsed.
  if (font.face && font.ownsFace) engine->releaseFace(font.face);
  font.face = nullptr;
  font.boundFace = nullptr;
  font.ownsFace = 0;
  if (font.fontFile) engine->releaseFontFile(font.fontFile);
  font.fontFile = nullptr;
}

// Gives an empty rectangle when there is no grid or its edges are reversed. Equal edges pass the
// check, so a grid of zero width or height is returned as read.
void CharacterDefinition::scaleGridRect(SRECT* out) const {
  rectSetEmpty(out);
  if (!scaleGrid || scaleGridLength <= 0) return;
  SParser parser;
  parser.attach({scaleGrid, size_t(scaleGridLength)}, 0, scaleGridLength);
  SRECT grid;
  parser.readRect(&grid);
  if (grid.xmax < grid.xmin || grid.ymax < grid.ymin) return;
  *out = grid;
}

// Zeroes the whole record, owned pointers included, so it is meant for a record that holds nothing
// yet. With ownsFace at 0, releaseFont drops the given face without releasing it.
void CharacterDefinition::initFont(FontEngine* fontEngine, FontFace* fontFace) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  kind = kFontCharacter;
  tagCode = kDefineFont4Tag;
  FontPart& font = kindData.font;
  font.ownsFace = 0;
  font.fontFlags = 0x04;
  font.face = fontFace;
  font.boundFace = fontFace;
  font.engine = fontEngine;
  font.engineWord = 1;
}

// Opens the face on first use and keeps it. If parsing succeeds but opening fails, the parsed file
// stays, and the next call tries only the opening again.
FontFace* CharacterDefinition::fontFace() {
  FontPart& font = kindData.font;
  if (kind != kFontCharacter || !font.engine) return nullptr;
  if (font.face) return font.face;
  if (!font.fontFile) {
    if (tagCode != kDefineFont4Tag || !data) return nullptr;
    font.fontFile = font.engine->parseFontFile(data, dataLength);
    if (!font.fontFile) return nullptr;
  }
  font.face = font.engine->openFace(font.fontFile);
  // The record owns what it opens, so release closes it.
  if (font.face) font.ownsFace = 1;
  return font.face;
}

GlyphSource* CharacterDefinition::glyphSource() {
  FontPart& font = kindData.font;
  if (kind != kFontCharacter) return nullptr;
  if (font.glyphSource) return font.glyphSource;
  FontFace* face = fontFace();
  if (!face) return nullptr;
  GlyphSource* source = font.engine->createGlyphSource(face);
  if (!source) return nullptr;
  const int32_t count = font.engine->glyphCount(source);
  // The source is stored only after its glyph count was read without error, so a stored source
  // always comes with a matching font4GlyphCount.
  if (font.engine->hasError()) {
    font.engine->releaseGlyphSource(source);
    return nullptr;
  }
  font.glyphSource = source;
  font.font4GlyphCount = count;
  return source;
}

uint16_t CharacterDefinition::glyphForCode(uint32_t code) {
  FontFace* face = fontFace();
  if (!face) return kNoGlyph;
  const int32_t glyph = kindData.font.engine->mapCharacter(face, code);
  // Zero and negative results mean no glyph. The upper bound keeps a large index from being cut to
  // 16 bits and passing for another glyph.
  return glyph <= 0 || glyph >= kNoGlyph ? kNoGlyph : uint16_t(glyph);
}

uint16_t CharacterDefinition::codeForGlyph(uint32_t glyph) {
  // Has to come before the count is read, because glyphSource is what sets it.
  if (!glyphSource()) return kNoGlyph;
  FontPart& font = kindData.font;
  const int32_t count = font.font4GlyphCount;
  // Built once, on the first lookup. A table left partly filled by an error is not refilled: later
  // calls read it as it is.
  if (!font.glyphToCode && count > 0) {
    font.glyphToCode = static_cast<uint16_t*>(font.engine->alloc(size_t(count) * sizeof(uint16_t)));
    if (!font.glyphToCode) return kNoGlyph;
    for (int32_t i = 0; i < count; ++i) font.glyphToCode[i] = kNoGlyph;
    // From the top down, so that a glyph reached by several codes keeps
    // the lowest. An error abandons the fill; the part filled stays.
    for (int32_t code = 0xFFFF; code >= 0; --code) {
      const int32_t g = font.engine->mapCharacter(font.face, uint32_t(code));
      if (g < 0) return kNoGlyph;
      // If codes 0x20 and 0xA0 both give glyph 3, 0xA0 is written first and 0x20 then replaces it.
      // Entry 0 is never written, so glyph 0 has no code.
      if (g > 0 && g < count) font.glyphToCode[g] = uint16_t(code);
    }
  }
  if (!font.glyphToCode || glyph >= uint32_t(count)) return kNoGlyph;
  return font.glyphToCode[glyph];
}

// Loads a glyph's outline for nextOutlineSegment to step through. A float matrix is converted in
// place, so the caller's copy changes. The translation is not passed to the engine. If there is no
// glyph source, an outline loaded earlier stays as it was.
void CharacterDefinition::startGlyphOutline(int32_t glyph, MATRIX* matrix) {
  GlyphSource* source = glyphSource();
  if (!source) return;
  FontPart& font = kindData.font;
  if (matrixIsFloat(*matrix)) matrixToFixed(matrix);
  // The engine's y axis points up: the y components are negated.
  const int32_t linear[4] = {matrix->a, wrapNeg(matrix->b), matrix->c, wrapNeg(matrix->d)};
  if (!font.outline) font.outline = new OutlineCursor;
  font.outline->words.clear();
  font.outline->position = 0;
  font.outline->point = {0, 0};
  font.engine->loadOutline(source, glyph, linear, &font.outline->words);
}

namespace {

// 16.16 font units to twips.
int32_t fontUnitsToTwips(int32_t v) { return static_cast<int32_t>(((int64_t(v >> 8) * 20) + 128) >> 8); }

SPOINT outlinePoint(const int32_t* words, const MATRIX* matrix) {
  SPOINT p{fontUnitsToTwips(words[0]), fontUnitsToTwips(words[1])};
  if (matrix) matrixTransformPoint(*matrix, p, &p);
  return p;
}

}  // namespace

// Returns 1 for a move, 0 for a line or curve, and 128 at the end or at a record it cannot read.
// On 128 the cursor does not advance, so further calls return 128 too. The current point is kept
// already transformed, so one outline needs the same matrix on each call.
int32_t CharacterDefinition::nextOutlineSegment(const MATRIX* matrix, QuadCurve* out) {
  OutlineCursor* cursor = kind == kFontCharacter ? kindData.font.outline : nullptr;
  if (!cursor) return 128;
  const std::vector<int32_t>& words = cursor->words;
  const size_t at = cursor->position;
  if (at >= words.size()) return 128;
  // Checks that n coordinate words follow the opcode. A curve at word 3 needs words 4 to 7, so at
  // least 8 words in total.
  const auto has = [&](size_t n) { return at + 1 + n <= words.size(); };
  switch (words[at]) {
    case 1:
      if (!has(2)) break;
      cursor->point = outlinePoint(&words[at + 1], matrix);
      // A move fills in only anchor2; the rest of the curve keeps its old contents.
      out->anchor2 = cursor->point;
      cursor->position = at + 3;
      return 1;
    case 2: {
      if (!has(2)) break;
      const SPOINT end = outlinePoint(&words[at + 1], matrix);
      const SPOINT start = cursor->point;
      const auto half = [](int32_t u, int32_t v) { return static_cast<int32_t>((int64_t(u) + v) / 2); };
      // A line is given as a curve with its control point halfway: (0,0) to (40,20) gets (20,10).
      // The halves are summed in 64 bits so that large coordinates do not overflow.
      curveSet(out, start, {half(start.x, end.x), half(start.y, end.y)}, end);
      out->isLine = 1;
      cursor->point = end;
      cursor->position = at + 3;
      return 0;
    }
    case 3: {
      if (!has(4)) break;
      const SPOINT control = outlinePoint(&words[at + 1], matrix);
      const SPOINT end = outlinePoint(&words[at + 3], matrix);
      curveSet(out, cursor->point, control, end);
      cursor->point = end;
      cursor->position = at + 5;
      return 0;
    }
    default:
      break;
  }
  return 128;
}

}  // namespace player
