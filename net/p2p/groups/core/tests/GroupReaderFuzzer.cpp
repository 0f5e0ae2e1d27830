// The libFuzzer target of the group's readers of peer bytes, the join message,
// the member exchange with its records and address lists, and the index
// ranges of object replication: any bytes read without touching memory
// outside them, and what reads lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "net/p2p/groups/core/IndexRanges.h"
#include "net/p2p/groups/core/JoinMessage.h"
#include "net/p2p/groups/core/MemberExchange.h"

namespace {

bool insideMessage(const RTMFP::JoinMessage::Value& value, const uint8_t* bytes, size_t size) {
  return !value.present || (value.bytes >= bytes && value.bytes + value.length <= bytes + size);
}

}  // namespace

// The library's buffers come from the heap's allocator.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gc::HeapConfig config;
  config.initialBlocks = 64;
  if (!gc::heapCreate(config)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RTMFP::JoinMessage join;
  if (join.read(data, uint32_t(size))) {
    PLUMO_CHECK(join.groupId.present);
    PLUMO_CHECK(insideMessage(join.groupId, data, size));
    PLUMO_CHECK(insideMessage(join.proof, data, size));
    PLUMO_CHECK(insideMessage(join.target, data, size));
  }
  RTMFPUtil::IndexSet ranges;
  RTMFP::readIndexRanges(data, uint32_t(size), &ranges);
  RTMFP::MemberExchangeReader reader(data, uint32_t(size));
  RTMFP::MemberExchangeReader::Header header;
  if (!reader.readHeader(&header)) return 0;
  RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  if (header.hasAddresses) {
    RTMFP::MemberExchangeReader::decodeAddresses(header.addresses, header.addressesLength, 2, 8, false,
                                                 &addresses);
  }
  RTMFP::MemberExchangeReader::Record record;
  while (reader.nextRecord(&record) == RTMFP::MemberExchangeReader::kRecord) {
    PLUMO_CHECK(record.peerId + record.peerIdLength <= data + size);
    if (record.hasAddresses) {
      RTMFP::MemberExchangeReader::decodeAddresses(record.addresses, record.addressesLength, 0, 8, true,
                                                   &addresses);
    }
  }
  PLUMO_CHECK(addresses.count() <= 16);
  return 0;
}
