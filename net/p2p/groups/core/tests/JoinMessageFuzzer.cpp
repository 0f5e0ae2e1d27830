// The libFuzzer target of the join message reader: any bytes from a peer
// read without touching memory outside them, and a message that reads
// answers values inside it.
#include <cstddef>
#include <cstdint>

#include "base/Check.h"
#include "net/p2p/groups/core/JoinMessage.h"

namespace {

bool insideMessage(const RTMFP::JoinMessage::Value& value, const uint8_t* bytes, size_t size) {
  return !value.present || (value.bytes >= bytes && value.bytes + value.length <= bytes + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RTMFP::JoinMessage join;
  if (join.read(data, uint32_t(size))) {
    PLUMO_CHECK(join.groupId.present);
    PLUMO_CHECK(insideMessage(join.groupId, data, size));
    PLUMO_CHECK(insideMessage(join.proof, data, size));
    PLUMO_CHECK(insideMessage(join.target, data, size));
  }
  return 0;
}
