// How the endpoint turns a flow's metadata object into the bytes sent with
// the flow's first data, and back. The endpoint never reads those bytes; the
// adapter it is made with decides what they mean.
//
// Ownership: encoded bytes are a new buffer from the memory hooks that the
// caller frees with rtmfpFree; a decoded object comes with one reference that
// goes back through `releaseMetadata` or `releaseDecodedMetadata`. Every
// failure is a false result with nothing handed out.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFP {

class IMetadataAdapter {
 public:
  virtual ~IMetadataAdapter() = default;

  virtual bool encodeMetadata(RTMFPUtil::Object* metadata, uint8_t** bytes, uint32_t* length) = 0;
  virtual bool decodeMetadata(const uint8_t* bytes, uint32_t length, RTMFPUtil::Object** metadata) = 0;
  virtual void releaseMetadata(RTMFPUtil::Object* metadata) = 0;
  virtual bool getGRValue(RTMFPUtil::Object* metadata, uint32_t* value) {
    (void)metadata;
    (void)value;
    return false;
  }
  virtual bool makeGRMetadata(uint32_t value, RTMFPUtil::Object** metadata) {
    (void)value;
    (void)metadata;
    return false;
  }
  virtual void releaseDecodedMetadata(RTMFPUtil::Object* metadata) { releaseMetadata(metadata); }
};

}  // namespace RTMFP
