// One character (symbol) of a movie: what a display object shows. The movie
// reader makes one for every Define tag; the script layer and the player
// make the rest (script-made sprites, fields, buttons, videos, bitmap
// objects, text lines, the stage, loaded-movie roots). Records live in
// system memory, owned by the movie's dictionary, or by one display object
// when flags bit 0 says so. Fonts defined by DefineFont4 reach their glyphs
// through the font engine (FontEngine, below) from here.
//
// Invariant: a record owns every kind-specific part it holds, and the font
// face and file it opened itself; release frees them and clears each field
// as it goes, so a second release does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "player/display/DisplayRoles.h"
#include "player/movie/PlayerRecords.h"
#include "render/geometry/Geometry.h"
#include "render/geometry/QuadCurve.h"

namespace render {
struct EdgeTarget;
struct REdge;
class RColor;
}  // namespace render

namespace player {

// The character kinds, shared by the records and the display nodes.
enum CharacterKind : int32_t {
  kNoCharacter = -1,
  kShapeCharacter = 0,
  kBitmapCharacter = 1,
  kButtonCharacter = 2,
  kFontCharacter = 3,
  kStaticTextCharacter = 4,
  kSoundCharacter = 5,
  kSpriteCharacter = 6,
  kMorphShapeCharacter = 7,
  kEditTextCharacter = 9,
  kVideoCharacter = 10,
  kBitmapObjectCharacter = 12,  // the bitmap object of a placed image or of script bitmap data
  kBinaryDataCharacter = 13,
  kTextLineCharacter = 14,
  kUnresolvedImport = 96,
  kLoadedMovieRoot = 97,
  kStageCharacter = 98,
};
// A sprite or the root of a loaded movie: the kinds that play a timeline.
inline bool isSpriteKind(int32_t kind) { return kind == kSpriteCharacter || kind == kLoadedMovieRoot; }

// Reserved ids of the records made by script and by the player.
enum ReservedCharacterId : uint16_t {
  kTextLineId = 65521,
  kImageByClassId = 65524,
  kStageId = 65525,
  kScriptButtonId = 65526,
  kScriptVideoId = 65527,
  kScriptShapeId = 65528,
  kScriptEditTextId = 65529,
  kScriptSpriteId = 65530,
  kTimelineSpriteId = 65532,
  kLoadedMovieRootId = 65533,
  kScriptBitmapObjectId = 65535,
};

// The definition tag codes that the character records tell apart.
inline constexpr uint16_t kDefineFontTag = 10;
inline constexpr uint16_t kDefineShape3Tag = 32;
inline constexpr uint16_t kDefineText2Tag = 33;
inline constexpr uint16_t kDefineFont2Tag = 48;
inline constexpr uint16_t kDefineFontInfo2Tag = 62;
inline constexpr uint16_t kDefineFont3Tag = 75;
inline constexpr uint16_t kDefineShape4Tag = 83;
inline constexpr uint16_t kDefineMorphShape2Tag = 84;
inline constexpr uint16_t kDefineFont4Tag = 91;
inline constexpr uint16_t kNoGlyph = 0xFFFF;

// The font engine as the glyph access uses it. Files, faces and glyph
// sources are the engine's own records.
struct FontFile;
struct FontFace;
struct GlyphSource;
class FontEngine {
 public:
  virtual ~FontEngine() = default;
  virtual void* alloc(size_t bytes) = 0;
  virtual void free(void* block) = 0;
  virtual FontFile* parseFontFile(const uint8_t* data, int32_t length) = 0;
  virtual FontFace* openFace(FontFile* file) = 0;
  virtual GlyphSource* createGlyphSource(FontFace* face) = 0;
  virtual int32_t glyphCount(GlyphSource* source) = 0;
  // True when the engine reported an error since the last question.
  virtual bool hasError() = 0;
  // The glyph of a code in the face's character map: 0 when the code is
  // not mapped, negative when the lookup fails.
  virtual int32_t mapCharacter(FontFace* face, uint32_t code) = 0;
  // The glyph's outline as words (commands 1 move x y, 2 line x y, 3 curve
  // cx cy x y; 16.16 font units) under the 16.16 linear part (a, b, c, d),
  // loaded with the font-engine lock held.
  virtual void loadOutline(GlyphSource* source, int32_t glyph, const int32_t linear[4],
                           std::vector<int32_t>* outline) = 0;
  virtual void releaseGlyphSource(GlyphSource* source) = 0;
  virtual void releaseFace(FontFace* face) = 0;
  virtual void releaseFontFile(FontFile* file) = 0;
};

// Where the outline walk stands: the loaded words and the current point.
struct OutlineCursor {
  std::vector<int32_t> words;
  size_t position = 0;
  SPOINT point{0, 0};
};

// One glyph's alignment zones: the first two ZONEDATA entries (coordinate
// in the low, range in the high 16 bits, both 16-bit floats as stored) and
// the zone mask.
struct AlignZoneRecord {
  uint32_t zones[2];
  uint32_t mask;
};

class HashTable;

struct FontPart {
  const uint8_t* infoData;  // DefineFontInfo body after the id, from the first DefineFontInfo
  int32_t infoLength;
  void* glyphTable;           // owned, from systemNew
  DisplayPart* glyphOutline;  // owned
  FontFace* boundFace;        // the face again, kept by initFont
  DisplayPart* glyphRecords;  // owned table of glyph records
  int32_t engineWord;         // set to 1 by initFont; the font engine's
  FontEngine* engine;         // the font engine: the movie's for DefineFont4, else initFont's
  FontFile* fontFile;
  FontFace* face;
  uint8_t ownsFace;
  GlyphSource* glyphSource;
  OutlineCursor* outline;  // owned, made on the first outline
  int32_t font4GlyphCount;
  uint16_t* glyphToCode;  // from the engine's allocator, glyph-count entries
  uint16_t infoTagCode;   // 62 for DefineFontInfo2
  uint16_t glyphCount;
  uint8_t fontFlags;  // 0x80 layout, 0x40 shift-JIS, 0x08 wide offsets, 0x04 wide codes
  // What the font definition tags store.
  int32_t nameOffset;            // DefineFont2/3: name-length byte to the glyph offset table
  const uint8_t* fontData;       // DefineFont: the offset table; DefineFont2/3/4: the flags byte
  int32_t fontLength;            // bytes from fontData to the tag end
  SRECT* glyphBounds;            // owned (systemNew), one per glyph, zero beyond the tag end
  HashTable* kerning;            // owned: (code1 << 16) | code2 to the int16 adjustment
  HashTable* alignZones;         // owned: glyph code to its record in zoneRecords
  AlignZoneRecord* zoneRecords;  // owned (systemNew), one per glyph
  int32_t csmTableHint;          // the font class that picks the fallback CSM table
  // The glyph renderer's: the CSM table chosen for the font (owned by a
  // table set, null until the first painted glyph) and its identity hash
  // (0 until computed).
  const void* csmTable;
  uint32_t identityHash;
  const char* font4Name;  // DefineFont4: the name in the movie's bytes
  uint8_t font4Marker;    // 1 for a DefineFont4 font
  uint8_t language;
};

struct BitmapPart {
  DisplayPart* bitmap;  // the bitmap holder
  bool cached;          // linked to the player's bitmap cache, which releases it
};

struct ShapePart {
  uint8_t shapeFlags;  // bit 0 scaling strokes, bit 1 non-scaling strokes
};

// A sprite: the frame block (owned, made by the timeline), its frame count, the
// length of its tag stream and bit 0: its init actions were queued.
struct SpritePart {
  void* frames;
  int32_t frameCount;
  int32_t streamLength;
  uint32_t spriteFlags;
};

// A button: two words of the button object, the DefineButton2 flags (bit 0 TrackAsMenu).
inline constexpr uint8_t kTrackAsMenuFlag = 0x1;
struct ButtonPart {
  void* records;
  void* actions;
  uint8_t buttonFlags;
};

// One frame of a video stream: the bytes of its VideoFrame tag after the
// stream id and frame number, at its slot (the frame number modulo the
// stream's frame count).
struct VideoFrameEntry {
  const uint8_t* data;
  int32_t length;
  uint16_t slot;
};

// A video stream: the frames its VideoFrame tags gave, in an owned array
// sorted by slot that grows as the tags arrive, so a stream takes memory by
// the frames its movie holds and not by the frame count it declares (up to
// 65535 from a tag of a few bytes); the frame the video object showed last,
// the codec and the VideoFlags with smoothing cleared.
struct VideoPart {
  VideoFrameEntry* frames;
  int32_t frameEntries;
  int32_t frameCapacity;
  uint16_t frameCount;
  uint16_t shownFrame;
  uint8_t codec;
  uint8_t videoFlags;
};

// The frame stored at the slot, or null when no VideoFrame tag gave one.
const VideoFrameEntry* findVideoFrame(const VideoPart& video, uint32_t slot);
// Stores a frame at its slot; a later frame for the slot replaces the
// earlier. False (the frame not stored) when the array cannot grow.
bool storeVideoFrame(VideoPart& video, uint32_t slot, const uint8_t* data, int32_t length);

struct MorphPart {
  SRECT startBounds, endBounds;          // with strokes
  SRECT startEdgeBounds, endEdgeBounds;  // without
  uint8_t strokeFlags;
};

struct CharacterDefinition {
  // The kind-specific part: one area for all kinds, zeroed by init.
  union KindData {
    FontPart font;
    BitmapPart bitmap;
    ShapePart shape;
    MorphPart morph;
    void* spriteFrames;  // owned block (systemNew)
    void* videoFrames;   // owned block (systemNew)
    SpritePart sprite;   // frames aliases spriteFrames
    ButtonPart button;
    VideoPart video;            // frames aliases videoFrames
    DisplayPart* bitmapSource;  // the bitmap source record of a bitmap object
    StreamFormat sound;         // a sound's format and samples
  } kindData;
  SRECT edgeBounds;  // without stroke growth
  SRECT bounds;      // with strokes
  const uint8_t* scaleGrid;
  int32_t scaleGridLength;
  CharacterDefinition* nextInBucket;
  ScriptPlayer* movie;
  uint32_t word1;  // kept for the movie reader
  const uint8_t* data;
  int32_t dataLength;
  int32_t kind;
  uint16_t id;
  uint16_t tagCode;
  uint8_t flags;       // bit 0 private to one object; bit 1 bound to a script class
  int32_t fileOffset;  // sprites and buttons: where the body lies in the movie's stream

  static constexpr uint8_t kPrivate = 0x1;
  static constexpr uint8_t kClassBound = 0x2;
  static constexpr int32_t kUnknownLength = 0x7FFFFFFF;

  // A zero-filled record in system memory, and its release and free.
  static CharacterDefinition* create();
  static void destroy(CharacterDefinition* record, DisplayRoles* host);

  void init(ScriptPlayer* owner, uint16_t characterId, int32_t characterKind, uint8_t tag);
  // Frees the kind-specific parts; the record itself belongs to its owner.
  // The host removes a class binding and stops sounds (none: neither).
  void release(DisplayRoles* host);
  void scaleGridRect(SRECT* out) const;

  // A kind-3 record for a font made outside any movie.
  void initFont(FontEngine* fontEngine, FontFace* fontFace);
  FontFace* fontFace();
  GlyphSource* glyphSource();
  uint16_t glyphForCode(uint32_t code);
  uint16_t codeForGlyph(uint32_t glyph);
  void startGlyphOutline(int32_t glyph, MATRIX* matrix);
  // 1 after a move, 0 after a segment, 128 at the end.
  int32_t nextOutlineSegment(const MATRIX* matrix, QuadCurve* out);
  // The edges of one glyph outline of a DefineFont4 font under m (device
  // sub-pixels), filled with colour by non-zero winding, pushed on head;
  // the font engine's lock is held while the outline loads.
  void buildGlyphEdges(DisplayRoles* host, const render::EdgeTarget& target, render::REdge** head,
                       render::RColor* colour, int32_t glyph, const MATRIX& m);
  // Frees a font's alignment-zone table and records.
  void releaseAlignZones();

 private:
  void releaseFont();
  void releaseFontTables();
};

}  // namespace player
