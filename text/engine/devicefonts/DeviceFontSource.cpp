// The device font source's slots: table reads go to the source's cache of
// copied tables first and to the platform font second.
#include "text/engine/devicefonts/DeviceFontSource.h"

#include <algorithm>
#include <limits>

namespace cts {
namespace {

// Builds a font source over an open platform font and supplies the functions for its slots.
// newDeviceFontSource opens and checks the font, then fills the slots; from then on callers reach
// the tables through them. A fetch looks in the source's linked list and, on a miss, copies the
// table from the platform and links it in. Has-table and length queries consult the same list but
// add nothing to it. Purging unlinks copied tables, and destruction purges them all before closing
// the font.
Status deviceFontsFailure(uint32_t site, uint32_t kind) {
  return failureCode(site, kDeviceFontsComponent, kind);
}

// The downcast holds because these slots are installed only on sources made by
// newDeviceFontSource.
DeviceFontSource* deviceSource(FCM_FontSource* source) { return static_cast<DeviceFontSource*>(source); }

const DeviceTableNode* findCopied(const DeviceFontSource* source, uint32_t tag) {
  for (const DeviceTableNode* node = source->tables; node != nullptr; node = node->next)
    if (node->tag == tag) return node;
  return nullptr;
}

// Returns bytes owned by the source, to be read and not freed. On every null return the length
// stays 0, and status tells a failure from a table the font lacks, which sets no status.
const uint8_t* fetchDeviceBytes(Status& status, FCM_FontSource* base, uint32_t, uint32_t tag,
                                int32_t* outLength) {
  *outLength = 0;
  if (status != 0) return nullptr;
  DeviceFontSource* source = deviceSource(base);
  if (const DeviceTableNode* node = findCopied(source, tag)) {
    *outLength = node->length;
    return node->bytes();
  }
  const int64_t length = source->platform->tableLength(source->platformFont, tag);
  if (length < 0) return nullptr;  // the font lacks it: nothing is cached
  // The limit leaves room for the node header, so header and bytes together still fit an int32_t
  // count.
  if (length > std::numeric_limits<int32_t>::max() - int64_t(sizeof(DeviceTableNode))) {
    setStatus(status, deviceFontsFailure(1, kUnusableFont));
    return nullptr;
  }
  MemoryServices& memory = *source->memory;
  // Header and bytes share one block, so a single release frees both.
  auto* node = static_cast<DeviceTableNode*>(allocateBlock(memory, sizeof(DeviceTableNode) + size_t(length),
                                                           status, deviceFontsFailure(2, kOutOfMemory)));
  if (node == nullptr) return nullptr;
  node->tag = tag;
  node->length = int32_t(length);
  // The bytes go to node + 1, where bytes() reads them. The node is not linked yet, so a failed
  // copy can be released without touching the list.
  if (!source->platform->copyTable(source->platformFont, tag, reinterpret_cast<uint8_t*>(node + 1),
                                   size_t(length))) {
    memory.release(&memory, node);
    setStatus(status, deviceFontsFailure(3, kBadTableRead));
    return nullptr;
  }
  // Linking at the front moves no existing node, so pointers returned by earlier fetches stay
  // valid.
  node->next = source->tables;
  source->tables = node;
  *outLength = node->length;
  return node->bytes();
}

int hasDeviceTable(Status&, FCM_FontSource* base, uint32_t, uint32_t tag) {
  DeviceFontSource* source = deviceSource(base);
  if (findCopied(source, tag) != nullptr) return 1;
  // A length of 0 counts as present; only a negative one means the font lacks the table.
  return source->platform->tableLength(source->platformFont, tag) >= 0 ? 1 : 0;
}

// A missing table and an empty one both give 0 here; the has-table slot tells them apart.
int32_t deviceTableLength(Status&, FCM_FontSource* base, uint32_t, uint32_t tag) {
  DeviceFontSource* source = deviceSource(base);
  if (const DeviceTableNode* node = findCopied(source, tag)) return node->length;
  const int64_t length = source->platform->tableLength(source->platformFont, tag);
  if (length < 0) return 0;
  return length > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(length);
}

// Frees the copied tables except the kept ones.
void purgeDeviceTables(FCM_FontSource* base, const uint32_t* keptTags, uint32_t keptCount) {
  DeviceFontSource* source = deviceSource(base);
  MemoryServices& memory = *source->memory;
  // link points at the pointer that leads to the current node, so the head needs no special case.
  // With A, B, C and only B kept, A's removal makes B the head, link moves on to B's next field,
  // and C's removal sets that field to null.
  DeviceTableNode** link = &source->tables;
  while (DeviceTableNode* node = *link) {
    if (std::find(keptTags, keptTags + keptCount, node->tag) != keptTags + keptCount) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    memory.release(&memory, node);
  }
}

void destroyDeviceSource(FCM_FontSource* base) {
  DeviceFontSource* source = deviceSource(base);
  // An empty kept range matches no tag, so every table is freed.
  purgeDeviceTables(source, nullptr, 0);
  source->platform->closeFont(source->platformFont);
  // The source's own block goes last, because the steps before it read the platform, the font and
  // the services from it.
  source->memory->release(source->memory, source);
}

constexpr uint32_t kCffTag = fontTag('C', 'F', 'F', ' ');
constexpr uint32_t kGlyfTag = fontTag('g', 'l', 'y', 'f');

}  // namespace

DeviceFontSource* newDeviceFontSource(MemoryServices* services, Status& status, DeviceFontPlatform& platform,
                                      std::u16string_view name) {
  if (status != 0) return nullptr;
  // Once the font is open, each failure below has to close it; on success the source takes it over
  // and closes it on destruction.
  DevicePlatformFont* font = platform.openFont(name);
  if (font == nullptr) {
    setStatus(status, deviceFontsFailure(4, kNotFound));
    return nullptr;
  }
  if (platform.tableLength(font, kCffTag) < 0 && platform.tableLength(font, kGlyfTag) < 0) {
    platform.closeFont(font);
    setStatus(status, deviceFontsFailure(5, kUnusableFont));
    return nullptr;
  }
  // The block is raw memory and no constructor runs, so every field must be assigned below,
  // including any added later.
  auto* source = static_cast<DeviceFontSource*>(
      allocateBlock(*services, sizeof(DeviceFontSource), status, deviceFontsFailure(6, kOutOfMemory)));
  if (source == nullptr) {
    platform.closeFont(font);
    return nullptr;
  }
  source->clientWord = 0;
  source->reserved = 0;
  source->kind = kDeviceSourceKind;
  source->fetchBytes = &fetchDeviceBytes;
  source->reservedSlot1 = nullptr;
  source->reservedSlot2 = nullptr;
  source->hasTable = &hasDeviceTable;
  source->tableLength = &deviceTableLength;
  source->openTable = &FCM_OpenTable;
  source->releaseCache = &purgeDeviceTables;
  source->destroy = &destroyDeviceSource;
  source->memory = services;
  // Only the address is kept, so the platform must outlive the source.
  source->platform = &platform;
  source->platformFont = font;
  source->tables = nullptr;
  return source;
}

DevicePlatformFont* deviceSourcePlatformFont(const FCM_FontSource* source) {
  // The kind is tested before the downcast, since another source has no platformFont field to
  // read.
  if (source == nullptr || source->kind != kDeviceSourceKind) return nullptr;
  return static_cast<const DeviceFontSource*>(source)->platformFont;
}

}  // namespace cts
