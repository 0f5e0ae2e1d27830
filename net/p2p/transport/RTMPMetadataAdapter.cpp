// The TC, GC, FC, FD and GR metadata and their bytes.
#include "net/p2p/transport/RTMPMetadataAdapter.h"

#include <cstring>

#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

constexpr uint8_t kTCFlagStreamFlag = 0x01;
constexpr uint8_t kTCFlagStreamId = 0x04;

// The two letters of each kind that has a fixed tag.
struct MetadataTag {
  int32_t kind;
  uint8_t first;
  uint8_t second;
};
// kNone has no entry, so encodeMetadata refuses an object whose kind was never set.
constexpr MetadataTag kMetadataTags[] = {
    {RTMPMetadata::kTC, 'T', 'C'}, {RTMPMetadata::kGC, 'G', 'C'}, {RTMPMetadata::kFC, 'F', 'C'},
    {RTMPMetadata::kFD, 'F', 'D'}, {RTMPMetadata::kGR, 'G', 'R'},
};

const MetadataTag* metadataTagOfKind(int32_t kind) {
  for (const MetadataTag& tag : kMetadataTags) {
    if (tag.kind == kind) return &tag;
  }
  return nullptr;
}

const MetadataTag* metadataTagOfBytes(uint8_t first, uint8_t second) {
  for (const MetadataTag& tag : kMetadataTags) {
    if (tag.first == first && tag.second == second) return &tag;
  }
  return nullptr;
}

}  // namespace

// The ID shares m_value with GR's number; the flag is what tells stream ID 0 from no stream ID.
RTMPMetadata::RTMPMetadata(uint32_t streamFlag, uint32_t streamId)
    : m_kind(kTC), m_value(streamId), m_streamFlag(streamFlag), m_flags(kStreamIdPresent) {}

RTMPMetadata::RTMPMetadata(uint32_t streamFlag) : m_kind(kTC), m_streamFlag(streamFlag) {}

// TC is refused because its stream flag and stream ID are set by the constructors alone.
bool RTMPMetadata::setKind(int32_t kind) {
  if (m_kind != kNone || kind == kTC) return false;
  m_kind = kind;
  return true;
}

bool RTMPMetadata::setValue(uint32_t value) {
  if (m_kind != kGR) return false;
  m_value = value;
  return true;
}

bool RTMPMetadataAdapter::encodeMetadata(RTMFPUtil::Object* metadata, uint8_t** bytes, uint32_t* length) {
  if (!metadata || !bytes || !length) return false;
  const auto* object = static_cast<const RTMPMetadata*>(metadata);
  const MetadataTag* tag = metadataTagOfKind(object->kind());
  if (!tag) return false;
  // Room for the longest form: two letters, the flags byte and one VLU.
  uint8_t encoded[3 + RTMFPUtil::kVluMaxLength] = {tag->first, tag->second};
  uint32_t used = 2;
  if (object->kind() == RTMPMetadata::kTC) {
    // Any nonzero stream flag is written as one bit, so it reads back as 1. With stream ID 5 the
    // whole encoding is 54 43 05 05.
    uint8_t flags = object->streamFlag() ? kTCFlagStreamFlag : 0;
    if (object->hasStreamId()) flags |= kTCFlagStreamId;
    encoded[used++] = flags;
    if (object->hasStreamId()) used += uint32_t(RTMFPUtil::vluEncode(object->value(), encoded + used));
  } else if (object->kind() == RTMPMetadata::kGR) {
    used += uint32_t(RTMFPUtil::vluEncode(object->value(), encoded + used));
  }
  // The caller gets a heap copy of just the used bytes, because the local array ends with this
  // call.
  auto* buffer = static_cast<uint8_t*>(rtmfpMalloc(used));
  std::memcpy(buffer, encoded, used);
  *bytes = buffer;
  *length = used;
  return true;
}

bool RTMPMetadataAdapter::decodeMetadata(const uint8_t* bytes, uint32_t length,
                                         RTMFPUtil::Object** metadata) {
  // On every failure the caller's pointer is left unwritten, so it must not be read after false.
  if (!bytes || length < 2 || !metadata) return false;
  const MetadataTag* tag = metadataTagOfBytes(bytes[0], bytes[1]);
  if (!tag) return false;
  switch (tag->kind) {
    case RTMPMetadata::kTC:
      return decodeTC(bytes, length, metadata);
    // GR is read even by an adapter that does not accept group kinds. Bytes after the number are
    // ignored.
    case RTMPMetadata::kGR: {
      uint32_t value = 0;
      if (length < 3 || !RTMFPUtil::vluDecode32(bytes + 2, &value, bytes + length)) return false;
      return makeGRMetadata(value, metadata);
    }
    default:
      return decodeGroupKind(tag->kind, metadata);
  }
}

bool RTMPMetadataAdapter::decodeTC(const uint8_t* bytes, uint32_t length, RTMFPUtil::Object** metadata) {
  if (length < 3) return false;
  const uint8_t flags = bytes[2];
  const uint32_t streamFlag = flags & kTCFlagStreamFlag;
  // Without the ID bit, bytes after the flags are ignored and the object reports no stream ID,
  // which is not the same as ID 0.
  if (!(flags & kTCFlagStreamId)) {
    *metadata = new RTMPMetadata(streamFlag);
    return true;
  }
  uint32_t streamId = 0;
  if (!RTMFPUtil::vluDecode32(bytes + 3, &streamId, bytes + length)) return false;
  *metadata = new RTMPMetadata(streamFlag, streamId);
  return true;
}

// GC, FC and FD are their two letters alone, so nothing after them is looked at. The new object's
// reference passes to the caller, who returns it through releaseMetadata.
bool RTMPMetadataAdapter::decodeGroupKind(int32_t kind, RTMFPUtil::Object** metadata) {
  if (!m_acceptGroupKinds) return false;
  auto* object = new RTMPMetadata();
  object->setKind(kind);
  *metadata = object;
  return true;
}

bool RTMPMetadataAdapter::getGRValue(RTMFPUtil::Object* metadata, uint32_t* value) {
  const auto* object = static_cast<const RTMPMetadata*>(metadata);
  // The cast keeps a null pointer null, so testing after it is enough. Other kinds are refused
  // because a TC's value is a stream ID.
  if (!object || object->kind() != RTMPMetadata::kGR || !value) return false;
  *value = object->value();
  return true;
}

bool RTMPMetadataAdapter::makeGRMetadata(uint32_t value, RTMFPUtil::Object** metadata) {
  if (!metadata) return false;
  auto* object = new RTMPMetadata();
  // The kind must come first: setValue refuses anything that is not yet GR.
  object->setKind(RTMPMetadata::kGR);
  object->setValue(value);
  *metadata = object;
  return true;
}

}  // namespace RTMFP
