// Table readers, container detection and the in-memory font source.
//
// A reader's bounds test is done in 64 bits so that no offset near 2^32 can
// wrap past the check; the in-memory source tests each table record against
// the font bytes the same way before it lends out a pointer.
#include "text/engine/font/FontSource.h"

namespace cts {
namespace {

// Reads big-endian font tables out of a font source and finds tables inside a single font or a
// collection. A table reader starts without bytes; its first read or range asks the source for
// them, and later reads index the same borrowed pointer. The in-memory source answers such
// requests by walking the table directory again for each lookup, with the container parser and its
// own bounds-checked read callbacks. Failures travel through the shared status word while the
// value returned is 0 or null, so callers test the status to tell a failed read from a stored
// zero.
constexpr uint32_t kTtcfTag = fontTag('t', 't', 'c', 'f');

// Loads the reader's bytes through its source when they are not loaded yet.
bool loadBytes(FCM_TableReader* reader, Status& status) {
  // A range reader has no source but leaves creation with non-null bytes, so it passes here. A
  // non-null pointer also implies a length of 0 or more, which the unsigned casts in the bounds
  // tests rely on.
  if (reader->bytes != nullptr) return true;
  if (reader->source == nullptr) return false;
  int32_t length = 0;
  const uint8_t* bytes =
      reader->source->fetchBytes(status, reader->source, reader->fontIndex, reader->tag, &length);
  if (bytes == nullptr || status != 0 || length < 0) return false;
  reader->bytes = bytes;
  reader->length = length;
  return true;
}

// The bytes at offset when width bytes lie inside the table, else null with
// kind 6.
const uint8_t* at(FCM_TableReader* reader, Status& status, uint32_t offset, uint32_t width) {
  // In a table of 10 bytes a 4-byte read passes at offset 6 (6 + 4 = 10) and fails at 7. A failed
  // load ends in the same error, so readers need no separate test for a missing table.
  if (!loadBytes(reader, status) || uint64_t(offset) + width > uint64_t(uint32_t(reader->length))) {
    setStatus(status, failureCode(1, kTableReaderModule, kBadTableRead));
    return nullptr;
  }
  return reader->bytes + offset;
}

// Does no bounds test: the caller must already have proved that width bytes are readable at p. The
// bytes 01 02 give 0x0102, which is 258.
uint32_t bigEndian(const uint8_t* p, uint32_t width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

template <uint32_t Width>
uint32_t readUnsigned(FCM_TableReader* reader, Status& status, uint32_t offset) {
  const uint8_t* p = at(reader, status, offset, Width);
  return p == nullptr ? 0 : bigEndian(p, Width);
}

template <uint32_t Width>
int32_t readSigned(FCM_TableReader* reader, Status& status, uint32_t offset) {
  const uint32_t value = readUnsigned<Width>(reader, status, offset);
  constexpr uint32_t shift = 32 - 8 * Width;
  // Moves the value's sign bit up to bit 31, then shifts back to copy it down. For two bytes FF FE
  // the shift is 16: 0xFFFE becomes 0xFFFE0000 and then -2. A failed read stays 0.
  return int32_t(value << shift) >> shift;
}

// The handle marks a range that is counted, so releasing twice, or releasing a range that was
// never filled, leaves the count alone.
void releaseRange(FCM_TableReader* reader, FCM_ByteRange& range) {
  if (range.handle == nullptr) return;
  range.handle = nullptr;
  if (reader->rangeCount > 0) --reader->rangeCount;
}

void acquireRange(FCM_TableReader* reader, Status& status, FCM_ByteRange& range) {
  // Drops any earlier hold first; reusing a held range would otherwise count it twice and keep the
  // bytes pinned after its one release.
  releaseRange(reader, range);
  range.pointer = nullptr;
  if (!loadBytes(reader, status)) {
    setStatus(status, failureCode(2, kTableReaderModule, kBadTableRead));
    range.length = 0;
    return;
  }
  const uint32_t tableLength = uint32_t(reader->length);
  if (range.offset > tableLength) {
    setStatus(status, failureCode(3, kTableReaderModule, kBadTableRead));
    range.length = 0;
    return;
  }
  const uint32_t left = tableLength - range.offset;
  // A negative length asks for the rest of the table, and one that is too long is cut without an
  // error. With 100 bytes and offset 90, both -1 and 20 become 10.
  if (range.length < 0 || uint32_t(range.length) > left) range.length = int32_t(left);
  // An empty range, such as one that starts exactly at the table's end, succeeds with a null
  // pointer and no handle, so it pins nothing.
  if (range.length == 0) return;
  range.pointer = reader->bytes + range.offset;
  range.handle = reader;
  ++reader->rangeCount;
}

// Held ranges pin the bytes: a cmap subtable reads them for the font's life.
void forgetBytes(FCM_TableReader* reader) {
  if (reader->rangeCount != 0) return;
  // Frees no memory, since the reader just borrows the bytes. Null and -1 together restore the
  // unloaded state, so the next read or length query goes back to the source.
  reader->bytes = nullptr;
  reader->length = -1;
}

int32_t tableLength(FCM_TableReader* reader, Status& status) {
  // Asks for the length without loading the bytes and keeps the answer. A negative answer is
  // reported as 0 but stays negative in the reader, so the next call asks again.
  if (reader->length < 0 && reader->source != nullptr)
    reader->length = reader->source->tableLength(status, reader->source, reader->fontIndex, reader->tag);
  return reader->length < 0 ? 0 : reader->length;
}

void freeReader(FCM_TableReader* reader) { reader->memory->release(reader->memory, reader); }

// Fills the reader by position, so the initialiser must follow the field order of the struct. The
// reader keeps its allocator because freeReader gives the block back through it.
FCM_TableReader* newReader(MemoryServices* memory, Status& status, Status failure) {
  auto* reader =
      static_cast<FCM_TableReader*>(allocateBlock(*memory, sizeof(FCM_TableReader), status, failure));
  if (reader == nullptr) return nullptr;
  *reader = FCM_TableReader{&freeReader,
                            &readUnsigned<1>,
                            &readSigned<1>,
                            &readUnsigned<2>,
                            &readSigned<2>,
                            &readUnsigned<3>,
                            &readUnsigned<4>,
                            &readSigned<4>,
                            &acquireRange,
                            &releaseRange,
                            &forgetBytes,
                            &tableLength,
                            nullptr,
                            0,
                            0,
                            memory,
                            nullptr,
                            -1,
                            0};
  return reader;
}

// The in-memory source.

FCM_MemorySource* memorySource(FCM_FontSource* source) { return static_cast<FCM_MemorySource*>(source); }

template <uint32_t Width>
uint32_t readFontBytes(Status& status, FCM_FontSource* source, uint32_t offset) {
  // Once a read has failed, later ones return 0 without touching the font, so a parser can issue
  // several reads and test the status once.
  if (status != 0) return 0;
  FCM_MemorySource* memory = memorySource(source);
  if (uint64_t(offset) + Width > memory->fontLength) {
    setStatus(status, failureCode(1, kMemorySourceModule, kBadTableRead));
    return 0;
  }
  return bigEndian(memory->fontBytes + offset, Width);
}

FCM_TableRecord findRecord(Status& status, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag) {
  FCM_MemorySource* memory = memorySource(source);
  FCM_TableRecord record;
  FCM_FindTableRecord(record, status, source, &readFontBytes<2>, &readFontBytes<4>, memory->collection,
                      fontIndex, tag, memory->fontLength);
  return record;
}

const uint8_t* fetchMemoryBytes(Status& status, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag,
                                int32_t* outLength) {
  *outLength = 0;
  const FCM_TableRecord record = findRecord(status, source, fontIndex, tag);
  // Tag 0 marks a record that was not found. A present table of length 0 still yields a non-null
  // pointer, which lets loadBytes accept it; reads from it then fail their bounds test.
  if (status != 0 || record.tag == 0) return nullptr;
  *outLength = int32_t(record.length);
  return memorySource(source)->fontBytes + record.offset;
}

// The presence and length questions use a private status: a damaged record
// makes its table absent, and only the reads of a present table report.
int hasMemoryTable(Status&, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag) {
  Status own = 0;
  // In a 1000-byte font, a record with offset 900 and length 200 fails the lookup, leaves the tag
  // 0 and so counts as absent. The caller's status is neither read nor changed.
  return findRecord(own, source, fontIndex, tag).tag != 0 ? 1 : 0;
}

int32_t memoryTableLength(Status&, FCM_FontSource* source, uint32_t fontIndex, uint32_t tag) {
  Status own = 0;
  return int32_t(findRecord(own, source, fontIndex, tag).length);
}

// Nothing to drop: the tables are lent straight out of the caller's font bytes.
void releaseMemoryCache(FCM_FontSource*, const uint32_t*, uint32_t) {}

void destroyMemorySource(FCM_FontSource* source) { source->memory->release(source->memory, source); }

}  // namespace

FCM_FontSource* FCM_NewMemorySource(MemoryServices* memory, Status& status, const uint8_t* bytes,
                                    uint32_t length, uint32_t clientWord, uint32_t* outFontCount) {
  if (status != 0) return nullptr;
  // The upper limit on length keeps each table length found later within int32_t, the type in
  // which lengths are handed to readers.
  if (memory == nullptr || (bytes == nullptr && length != 0) || length > uint32_t(INT32_MAX)) {
    setStatus(status, failureCode(2, kMemorySourceModule, kInvalidInput));
    return nullptr;
  }
  auto* source = static_cast<FCM_MemorySource*>(allocateBlock(
      *memory, sizeof(FCM_MemorySource), status, failureCode(3, kMemorySourceModule, kOutOfMemory)));
  if (source == nullptr) return nullptr;
  source->clientWord = clientWord;
  source->reserved = 0;
  source->kind = 0;
  source->fetchBytes = &fetchMemoryBytes;
  source->reservedSlot1 = nullptr;
  source->reservedSlot2 = nullptr;
  source->hasTable = &hasMemoryTable;
  source->tableLength = &memoryTableLength;
  source->openTable = &FCM_OpenTable;
  source->releaseCache = &releaseMemoryCache;
  source->destroy = &destroyMemorySource;
  source->memory = memory;
  // The bytes are borrowed, not copied, and destroy releases just the source object. The caller
  // must keep them alive as long as the source or a reader that uses them.
  source->fontBytes = bytes;
  source->fontLength = length;
  source->collection = 0;

  FCM_ContainerInfo info;
  // The font bytes and length must be set before this call, because the read callbacks take them
  // from the source. An empty font fails here on its first read.
  FCM_DetectContainer(info, status, source, &readFontBytes<2>, &readFontBytes<4>, 0);
  source->collection = info.collection;
  if (status != 0 || info.fontCount == 0) {
    setStatus(status, failureCode(4, kMemorySourceModule, kUnusableFont));
    destroyMemorySource(source);
    return nullptr;
  }
  if (outFontCount != nullptr) *outFontCount = info.fontCount;
  return source;
}

void FCM_DetectContainer(FCM_ContainerInfo& info, Status& status, FCM_FontSource* source,
                         FCM_SourceRead read16, FCM_SourceRead read32, uint32_t fontIndex) {
  info = FCM_ContainerInfo{};
  if (status != 0) return;
  info.fontIndex = fontIndex;
  // The tag at offset 0 decides the layout. A collection holds its font count at 8 and a list of
  // 4-byte directory offsets from 12, so font 2 has its entry at 20.
  if (read32(status, source, 0) == kTtcfTag) {
    info.fontCount = read32(status, source, 8);
    // An offset past 2^32 saturates, so its read fails the bounds test.
    const uint64_t entry = 12 + 4 * uint64_t(fontIndex);
    if (fontIndex < info.fontCount)
      info.directoryOffset = read32(status, source, entry > UINT32_MAX ? UINT32_MAX : uint32_t(entry));
    info.collection = 1;
  } else {
    info.fontCount = 1;
  }
  // For an index beyond the collection's count the directory offset is still 0, so this reads the
  // collection tag again. That matches no known version and gives a font without tables rather
  // than an error.
  info.versionTag = read32(status, source, info.directoryOffset);
  switch (info.versionTag) {
    case 0x00010000:
    case fontTag('O', 'T', 'T', 'O'):
    case fontTag('t', 'r', 'u', 'e'):
    case fontTag('t', 'y', 'p', '1'):
      info.tableCount = uint16_t(read16(status, source, info.directoryOffset + 4));
      break;
    default:
      info.versionTag = 0;
      info.fontIndex = 0;
      info.tableCount = 0;
  }
  if (status != 0) {
    const uint32_t count = info.fontCount;
    // Clears values built from failed reads, so a caller that ignores the status sees no tables to
    // walk.
    info = FCM_ContainerInfo{};
    info.fontCount = count;
  }
}

void FCM_FindTableRecord(FCM_TableRecord& record, Status& status, FCM_FontSource* source,
                         FCM_SourceRead read16, FCM_SourceRead read32, uint32_t collection,
                         uint32_t fontIndex, uint32_t tag, uint64_t fontLength) {
  record = FCM_TableRecord{};
  if (status != 0) return;
  // A single font's directory is at 0 whatever the index; an unknown
  // directory version holds no tables.
  FCM_ContainerInfo info;
  FCM_DetectContainer(info, status, source, read16, read32, collection != 0 ? fontIndex : 0);
  for (uint32_t i = 0; i < info.tableCount && status == 0; ++i) {
    // Records of 16 bytes follow a 12-byte header. With the directory at 0, record 2 starts at 44,
    // its offset field is at 52 and its length at 56.
    const uint64_t at = uint64_t(info.directoryOffset) + 12 + 16 * uint64_t(i);
    if (at + 16 > fontLength) {
      setStatus(status, failureCode(5, kMemorySourceModule, kBadTableRead));
      return;
    }
    // The scan is linear and does not depend on the records being sorted; if a tag occurs twice,
    // the first record wins.
    if (read32(status, source, uint32_t(at)) != tag) continue;
    const uint32_t offset = read32(status, source, uint32_t(at + 8));
    const uint32_t length = read32(status, source, uint32_t(at + 12));
    if (status != 0) return;
    if (uint64_t(offset) + length > fontLength) {
      setStatus(status, failureCode(6, kMemorySourceModule, kUnusableFont));
      return;
    }
    // The record is filled in only after its range has been checked, so a non-zero tag tells
    // callers that the whole table lies inside the font.
    record = FCM_TableRecord{tag, offset, length};
    return;
  }
}

FCM_TableReader* FCM_OpenTable(MemoryServices* memory, Status& status, FCM_FontSource* source,
                               uint32_t fontIndex, uint32_t tag) {
  if (status != 0) return nullptr;
  if (source == nullptr || memory == nullptr || source->kind > 1) {
    setStatus(status, failureCode(7, kTableReaderModule, kInvalidInput));
    return nullptr;
  }
  FCM_TableReader* reader = newReader(memory, status, failureCode(8, kTableReaderModule, kOutOfMemory));
  if (reader == nullptr) return nullptr;
  reader->source = source;
  reader->fontIndex = fontIndex;
  reader->tag = tag;
  // Null with no error set means the table is absent, which callers must tell apart from a failure
  // by the status. No bytes are fetched here; that waits for the first read.
  if (source->hasTable(status, source, fontIndex, tag) == 0) {
    freeReader(reader);
    return nullptr;
  }
  return reader;
}

FCM_TableReader* FCM_NewRangeReader(MemoryServices* memory, Status& status, const uint8_t* bytes,
                                    int32_t length) {
  if (length < 0 || memory == nullptr || (bytes == nullptr && length != 0)) {
    setStatus(status, failureCode(9, kTableReaderModule, kInvalidInput));
    return nullptr;
  }
  FCM_TableReader* reader = newReader(memory, status, failureCode(10, kTableReaderModule, kOutOfMemory));
  if (reader == nullptr) return nullptr;
  // With no source to fetch from, dropped bytes could not be loaded again, so this reader offers
  // no way to forget them. They belong to the caller and must outlive the reader.
  reader->forgetBytes = nullptr;
  // An empty range has no bytes to point at; any read of it fails its bounds test.
  static const uint8_t kNoBytes = 0;
  reader->bytes = bytes != nullptr ? bytes : &kNoBytes;
  reader->length = length;
  return reader;
}

}  // namespace cts
