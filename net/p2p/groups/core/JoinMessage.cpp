// The join message's reader and writer.
#include "net/p2p/groups/core/JoinMessage.h"

#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

// Reads and writes the join by walking tagged options behind one type byte. The reader clears
// itself first, so nothing of an earlier message survives, and an option with an empty value still
// counts as present. The writer adds no closing zero, since the end of the message ends the
// options too.
bool JoinMessage::read(const uint8_t* bytes, uint32_t length) {
  *this = JoinMessage();
  if (!bytes || length < 2 || bytes[0] != kType) return false;
  OptionReader reader(bytes + 1, length - 1);
  RTMFP::Option option;
  for (;;) {
    const OptionReader::Result result = reader.next(&option);
    if (result == OptionReader::kMalformed) return false;
    if (result == OptionReader::kEnd || option.marker) break;
    Value* slot = option.type == kGroupId  ? &groupId
                  : option.type == kProof  ? &proof
                  : option.type == kTarget ? &target
                                           : nullptr;
    if (slot) *slot = Value{option.value, option.valueLength, true};
  }
  return groupId.present;
}

bool JoinMessage::append(const RTMFPUtil::Data* groupId, const RTMFPUtil::Data* proof,
                         const RTMFPUtil::Data* target, RTMFPUtil::Data* buffer) {
  if (!groupId || !buffer) return false;
  const uint32_t start = buffer->length();
  const uint8_t type = kType;
  bool written = buffer->appendBytes(&type, 1) &&
                 RTMFPUtil::appendOption(kGroupId, groupId->bytes(), groupId->length(), buffer);
  if (written && proof) written = RTMFPUtil::appendOption(kProof, proof->bytes(), proof->length(), buffer);
  if (written && target)
    written = RTMFPUtil::appendOption(kTarget, target->bytes(), target->length(), buffer);
  // A failed append cuts the buffer back to its old length, so a caller building a longer message
  // never keeps half a join.
  if (!written) buffer->setLength(start);
  return written;
}

}  // namespace RTMFP
