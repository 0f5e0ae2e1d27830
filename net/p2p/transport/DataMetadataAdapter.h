// Flow metadata as raw bytes: the metadata object is an `RTMFPUtil::Data`
// that holds the flow's metadata bytes unchanged, both ways.
#pragma once

#include "net/p2p/transport/IMetadataAdapter.h"

namespace RTMFP {

class DataMetadataAdapter : public IMetadataAdapter {
 public:
  // An empty buffer encodes as no bytes (true); a missing one fails.
  bool encodeMetadata(RTMFPUtil::Object* metadata, uint8_t** bytes, uint32_t* length) override;
  bool decodeMetadata(const uint8_t* bytes, uint32_t length, RTMFPUtil::Object** metadata) override;
  void releaseMetadata(RTMFPUtil::Object* metadata) override { RTMFPUtil::releaseObject(metadata); }
};

}  // namespace RTMFP
