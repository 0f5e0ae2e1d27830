// The player's flow metadata: `RTMPMetadata` says what a flow is (a stream
// flow of the player's API layer, TC, with its stream ID and stream flag;
// the group layer's GC, FC and FD flows; GR, which carries a number), and
// `RTMPMetadataAdapter` writes and reads its two-letter wire form:
//
//   TC  54 43 flags [VLU stream ID when flags & 0x04]   flags & 0x01: stream flag
//   GC  47 43     FC  46 43     FD  46 44     GR  47 52 VLU number
//
// Invariant: a kind once set (other than none) never changes, and only a GR
// object carries a number in its value; group kinds are read only by an
// adapter made to accept them.
#pragma once

#include <cstdint>

#include "net/p2p/transport/IMetadataAdapter.h"

namespace RTMFP {

class RTMPMetadata : public RTMFPUtil::Object {
 public:
  enum Kind : int32_t { kNone = 0, kTC = 1, kGC = 2, kFC = 3, kFD = 4, kGR = -1 };

  // Empty: kind none, value 0, flag 0.
  RTMPMetadata() = default;
  // TC with a stream ID.
  RTMPMetadata(uint32_t streamFlag, uint32_t streamId);
  // TC without a stream ID.
  explicit RTMPMetadata(uint32_t streamFlag);

  int32_t kind() const { return m_kind; }
  uint32_t value() const { return m_value; }
  uint32_t streamFlag() const { return m_streamFlag; }
  bool hasStreamId() const { return m_flags & kStreamIdPresent; }

  // Only while the kind is none, and never to TC.
  bool setKind(int32_t kind);
  // Only for GR.
  bool setValue(uint32_t value);

 private:
  static constexpr uint8_t kStreamIdPresent = 1;

  int32_t m_kind = kNone;
  uint32_t m_value = 0;
  uint32_t m_streamFlag = 0;
  uint8_t m_flags = 0;
};

class RTMPMetadataAdapter : public IMetadataAdapter {
 public:
  explicit RTMPMetadataAdapter(bool acceptGroupKinds) : m_acceptGroupKinds(acceptGroupKinds) {}

  bool encodeMetadata(RTMFPUtil::Object* metadata, uint8_t** bytes, uint32_t* length) override;
  bool decodeMetadata(const uint8_t* bytes, uint32_t length, RTMFPUtil::Object** metadata) override;
  void releaseMetadata(RTMFPUtil::Object* metadata) override { RTMFPUtil::releaseObject(metadata); }
  bool getGRValue(RTMFPUtil::Object* metadata, uint32_t* value) override;
  bool makeGRMetadata(uint32_t value, RTMFPUtil::Object** metadata) override;

 private:
  bool decodeTC(const uint8_t* bytes, uint32_t length, RTMFPUtil::Object** metadata);
  bool decodeGroupKind(int32_t kind, RTMFPUtil::Object** metadata);

  bool m_acceptGroupKinds;
};

}  // namespace RTMFP
