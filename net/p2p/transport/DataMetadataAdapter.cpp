// Raw metadata bytes copied into and out of byte buffers.
#include "net/p2p/transport/DataMetadataAdapter.h"

#include <cstring>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

// The metadata must really be a Data, since the cast is not checked. The result is a separate
// rtmfpMalloc buffer that the caller takes over.
bool DataMetadataAdapter::encodeMetadata(RTMFPUtil::Object* metadata, uint8_t** bytes, uint32_t* length) {
  if (!metadata || !bytes || !length) return false;
  const auto* data = static_cast<const RTMFPUtil::Data*>(metadata);
  *bytes = nullptr;
  *length = data->length();
  if (data->length() == 0) return true;
  *bytes = static_cast<uint8_t*>(rtmfpMalloc(data->length()));
  std::memcpy(*bytes, data->bytes(), data->length());
  return true;
}

// Null bytes are accepted with length 0 and give an empty Data. The output is set only on success,
// and the caller then holds the new object's one reference, to be given back through
// releaseMetadata.
bool DataMetadataAdapter::decodeMetadata(const uint8_t* bytes, uint32_t length,
                                         RTMFPUtil::Object** metadata) {
  if (!metadata || (!bytes && length)) return false;
  auto* data = new RTMFPUtil::Data();
  if (length && !data->init(bytes, length, 0)) {
    data->release();
    return false;
  }
  *metadata = data;
  return true;
}

}  // namespace RTMFP
