// The plaintext of a native multicast datagram: option records (the VLU
// length of type and value, the VLU type, the value) one after another, a
// record of length 0 skipped (the cipher's zero padding reads as such).
//
// Invariant: the reader never reads at or past the end it is given; a
// record whose length runs past the end or whose type cannot be read ends
// the walk, and what was read before it stands.
#pragma once

#include <cstdint>
#include <span>

namespace RTMFP {

// The record types of the datagrams; every other type is skipped.
enum NativeRecordType : uint64_t {
  kNativeStreamKey = 1,      // the stream the type-13 records belong to
  kNativeStreamData = 13,    // one fragment of that stream
  kNativeAnnouncement = 26,  // the sender's identity bytes
  kNativeMember = 27,        // a member to record (mode 2)
  kNativeStreamExists = 33,  // a stream key of the group
  kNativeSolicitation = 42,  // empty: members announce themselves soon
};

struct NativeRecord {
  uint64_t type = 0;
  std::span<const uint8_t> value;
};

// The outcome of one read at a position.
enum class NativeRecordRead { kRecord, kEnd, kBroken };

// One record at `at` (moved past it, and past any zero-length records
// before it).
NativeRecordRead readNativeRecord(const uint8_t*& at, const uint8_t* end, NativeRecord* record);

// Calls visit(record) for every record in order; false when a broken record
// ended the walk.
template <typename Visit>
bool forEachNativeRecord(std::span<const uint8_t> plaintext, Visit&& visit) {
  const uint8_t* at = plaintext.data();
  const uint8_t* end = at + plaintext.size();
  NativeRecord record;
  for (;;) {
    switch (readNativeRecord(at, end, &record)) {
      case NativeRecordRead::kRecord:
        visit(record);
        break;
      case NativeRecordRead::kEnd:
        return true;
      case NativeRecordRead::kBroken:
        return false;
    }
  }
}

// Appends one record to the output at *used; false (nothing written, *used
// kept) when it does not fit.
bool writeNativeRecord(uint64_t type, std::span<const uint8_t> value, std::span<uint8_t> out, uint32_t* used);

}  // namespace RTMFP
