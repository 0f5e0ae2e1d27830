// Font sources and table readers of the font engine. A font object never reads
// font bytes itself: its creator hands it an FCM_FontSource, a record of slots
// that knows where the tables of one font live, and the object opens one
// FCM_TableReader per table through it.
//
// Invariant: no read leaves the bytes it was granted. A reader loads its
// table on the first read and checks every read against the table's length
// (kind 6, value 0); the in-memory source refuses a table record whose offset
// and length do not lie inside the font bytes (the table counts as absent).
// Bytes a reader has lent out as a byte range stay loaded while the range is
// held: forgetting the bytes does nothing while the range count is non-zero.
#pragma once

#include <cstdint>

#include "text/engine/core/Status.h"

namespace cts {

// The component byte of the font engine's failure codes.
enum FontModule : uint32_t {
  kTableReaderModule = 2,
  kBaseModule = 4,
  kCharMapModule = 5,
  kFontObjectModule = 6,
  kMemorySourceModule = 10,
  kGlyphBoxModule = 15,
  kHeadModule = 16,
  kHheaModule = 17,
  kMetricsModule = 18,
  kKernModule = 19,
  kLayoutModule = 20,  // the OpenType layout tables and their lookups
  kVorgModule = 26,
};

constexpr uint32_t fontTag(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint8_t(d);
}

struct FCM_TableReader;
struct FCM_FontSource;

// A range request: length in is the wanted length (-1 for all bytes after the
// offset), out the granted one; the handle is set while the range is held.
struct FCM_ByteRange {
  const uint8_t* pointer = nullptr;
  int32_t length = 0;
  uint32_t offset = 0;
  void* handle = nullptr;
};

// One open table: twelve operation slots, then the reader's fields. Every read
// takes (reader, status, offset), is big-endian and widens to 32 bits.
struct FCM_TableReader {
  void (*release)(FCM_TableReader* reader);
  uint32_t (*readU8)(FCM_TableReader* reader, Status& status, uint32_t offset);
  int32_t (*readS8)(FCM_TableReader* reader, Status& status, uint32_t offset);
  uint32_t (*readU16)(FCM_TableReader* reader, Status& status, uint32_t offset);
  int32_t (*readS16)(FCM_TableReader* reader, Status& status, uint32_t offset);
  uint32_t (*readU24)(FCM_TableReader* reader, Status& status, uint32_t offset);
  uint32_t (*readU32)(FCM_TableReader* reader, Status& status, uint32_t offset);
  int32_t (*readS32)(FCM_TableReader* reader, Status& status, uint32_t offset);
  void (*acquireRange)(FCM_TableReader* reader, Status& status, FCM_ByteRange& range);
  void (*releaseRange)(FCM_TableReader* reader, FCM_ByteRange& range);
  void (*forgetBytes)(FCM_TableReader* reader);  // null in a range reader
  int32_t (*tableLength)(FCM_TableReader* reader, Status& status);

  FCM_FontSource* source;  // null in a range reader
  uint32_t fontIndex;
  uint32_t tag;
  MemoryServices* memory;
  const uint8_t* bytes;  // null until the first read
  int32_t length;        // -1 until known
  int32_t rangeCount;    // byte ranges currently held
};

// The 16-bit and 32-bit readers container detection and table lookup use.
using FCM_SourceRead = uint32_t (*)(Status& status, FCM_FontSource* source, uint32_t offset);

// The callback record through which a font object reads a font's tables.
struct FCM_FontSource {
  uint32_t clientWord;
  uint32_t reserved;
  uint32_t kind;  // 0 in memory, 1 a device font (devicefonts/DeviceFontSource.h)
  // The table's bytes and their length, or null. The bytes stay valid until
  // the release-cache slot runs or the source is destroyed.
  const uint8_t* (*fetchBytes)(Status& status, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag,
                               int32_t* outLength);
  void* reservedSlot1;
  void* reservedSlot2;
  int (*hasTable)(Status& status, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag);
  int32_t (*tableLength)(Status& status, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag);
  // A new reader, or null without a failure when the table is absent.
  FCM_TableReader* (*openTable)(MemoryServices* memory, Status& status, FCM_FontSource* source,
                                uint32_t fontIndex, uint32_t tag);
  // Lets the source drop table bytes it keeps, except those of the tags
  // given: readers of the font still hold byte ranges of them.
  void (*releaseCache)(FCM_FontSource* source, const uint32_t* keptTags, uint32_t keptCount);
  void (*destroy)(FCM_FontSource* source);  // frees the record, never the font bytes
  MemoryServices* memory;
};

// The source over font bytes the caller keeps for the source's whole life.
struct FCM_MemorySource : FCM_FontSource {
  const uint8_t* fontBytes;
  uint32_t fontLength;
  uint32_t collection;  // 1 for a 'ttcf' collection
};

struct FCM_ContainerInfo {
  uint32_t fontCount = 0;
  uint32_t fontIndex = 0;
  uint32_t versionTag = 0;  // 0 when not recognised
  uint32_t directoryOffset = 0;
  uint16_t tableCount = 0;
  uint32_t collection = 0;
};

struct FCM_TableRecord {
  uint32_t tag = 0;
  uint32_t offset = 0;  // from the start of the font bytes
  uint32_t length = 0;
};

// outFontCount, when given, receives the number of fonts in the bytes.
FCM_FontSource* FCM_NewMemorySource(MemoryServices* memory, Status& status, const uint8_t* bytes,
                                    uint32_t length, uint32_t clientWord, uint32_t* outFontCount = nullptr);
// The source over the built-in missing-glyph font; null when status is set.
FCM_FontSource* FCM_NewBuiltinNotdefSource(MemoryServices* memory, Status& status);

void FCM_DetectContainer(FCM_ContainerInfo& info, Status& status, FCM_FontSource* source,
                         FCM_SourceRead read16, FCM_SourceRead read32, uint32_t fontIndex);
// Fills the record of tag, all 0 when absent. A record whose bytes do not lie
// inside fontLength sets kind 7 and answers all 0.
void FCM_FindTableRecord(FCM_TableRecord& record, Status& status, FCM_FontSource* source,
                         FCM_SourceRead read16, FCM_SourceRead read32, uint32_t collection,
                         uint32_t fontIndex, uint32_t tag, uint64_t fontLength);

FCM_TableReader* FCM_OpenTable(MemoryServices* memory, Status& status, FCM_FontSource* source,
                               uint32_t fontIndex, uint32_t tag);
// A reader without a source over bytes the caller holds.
FCM_TableReader* FCM_NewRangeReader(MemoryServices* memory, Status& status, const uint8_t* bytes,
                                    int32_t length);

// Shorthands for the slots; a null reader is never passed.
inline uint32_t readU8(FCM_TableReader* r, Status& s, uint32_t o) { return r->readU8(r, s, o); }
inline int32_t readS8(FCM_TableReader* r, Status& s, uint32_t o) { return r->readS8(r, s, o); }
inline uint32_t readU16(FCM_TableReader* r, Status& s, uint32_t o) { return r->readU16(r, s, o); }
inline int32_t readS16(FCM_TableReader* r, Status& s, uint32_t o) { return r->readS16(r, s, o); }
inline uint32_t readU24(FCM_TableReader* r, Status& s, uint32_t o) { return r->readU24(r, s, o); }
inline uint32_t readU32(FCM_TableReader* r, Status& s, uint32_t o) { return r->readU32(r, s, o); }
inline int32_t readS32(FCM_TableReader* r, Status& s, uint32_t o) { return r->readS32(r, s, o); }
// Releases a reader held in a slot and clears the slot; null is ignored.
inline void releaseReader(FCM_TableReader*& reader) {
  if (reader != nullptr) reader->release(reader);
  reader = nullptr;
}

}  // namespace cts
