// The server channel's and fill-in flows' message codecs.
#include "net/p2p/groups/api/ServerChannelMessages.h"

#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// The report's record types of the stream counters: each exchange's
// fragments (odd counter) before its bytes (even counter).
constexpr uint64_t kFirstCounterRecord = 5;

// Encodes the number into a stack buffer first because an option needs the length of its value
// before the value itself: 300 takes two bytes, 5 takes one. It undoes nothing on failure; the
// caller restores the buffer.
bool appendNumberOption(uint64_t type, uint64_t value, RTMFPUtil::Data* out) {
  uint8_t encoded[RTMFPUtil::kVluMaxLength];
  const int length = RTMFPUtil::vluEncode(value, encoded);
  return RTMFPUtil::appendOption(type, encoded, uint32_t(length), out);
}

// Writes a kind and a VLU value, or fails with the buffer as it was.
bool encodeKindAndValue(uint64_t kind, uint64_t value, RTMFPUtil::Data* out) {
  const uint32_t before = out->length();
  if (RTMFPUtil::vluAppend(kind, out) && RTMFPUtil::vluAppend(value, out)) return true;
  // The kind may already be in the buffer when the value fails, so both are cut off together.
  out->setLength(before);
  return false;
}

}  // namespace

bool encodeServerChannelOpen(std::string_view identityText, RTMFPUtil::Data* out) {
  const uint32_t before = out->length();
  if (RTMFPUtil::vluAppend(kServerChannelOpen, out) &&
      RTMFPUtil::appendOption(kServerChannelIdentityOption, identityText.data(),
                              uint32_t(identityText.size()), out))
    return true;
  out->setLength(before);
  return false;
}

bool decodeServerPeer(std::span<const uint8_t> message, ServerPeerMessage* out) {
  const uint8_t* end = message.data() + message.size();
  const int used = RTMFPUtil::vluDecode(message.data(), &out->type, end);
  if (!used) return false;
  // The identity is a view into the message, not a copy: it is valid only as long as the message's
  // bytes are. It is empty when the type fills the whole message.
  out->identity = message.subspan(size_t(used));
  return true;
}

bool decodeFillinMessage(std::span<const uint8_t> message, FillinMessage* out) {
  const uint8_t* end = message.data() + message.size();
  const int used = RTMFPUtil::vluDecode(message.data(), &out->kind, end);
  if (!used) return false;
  const uint8_t* rest = message.data() + used;
  // Both fields are cleared so that a reused struct does not carry a value or fragment over from
  // an earlier message.
  out->value = 0;
  out->fragment = {};
  // Reads one VLU and ignores what follows it: 22 81 00 gives the value 128. A missing or cut-off
  // value refuses the message.
  if (out->kind == kFillinValue) return RTMFPUtil::vluDecode(rest, &out->value, end) != 0;
  if (out->kind == kFillinFragment) out->fragment = message.subspan(size_t(used));
  // Any other kind also succeeds, with only the kind set, so the caller must decide which kinds it
  // accepts.
  return true;
}

bool encodeFillinRequest(uint64_t index, RTMFPUtil::Data* out) {
  return encodeKindAndValue(kFillinRequest, index, out);
}

bool encodeFragmentReply(uint64_t value, RTMFPUtil::Data* out) {
  return encodeKindAndValue(kFillinFragmentReply, value, out);
}

bool encodeStatisticsReport(const FillinStatistics& statistics, RTMFPUtil::Data* out) {
  const uint32_t before = out->length();
  bool ok = RTMFPUtil::vluAppend(kFillinStatistics, out);
  if (ok && statistics.native) {
    ok = appendNumberOption(13, statistics.native->datagrams, out) &&
         appendNumberOption(14, statistics.native->bytes, out);
  }
  // The position in this array is the record type on the wire, 0 to 4, so reordering the entries
  // changes the message.
  const uint64_t fillin[] = {statistics.highestSequence, statistics.groupFragments, statistics.groupBytes,
                             statistics.fillinFragments, statistics.fillinBytes};
  for (uint64_t type = 0; ok && type < std::size(fillin); ++type)
    ok = appendNumberOption(type, fillin[type], out);
  // Each pair swaps its two counters: pair 0 writes record 5 from counter 1 and record 6 from
  // counter 0, and pair 3 writes record 11 from counter 7 and record 12 from counter 6.
  for (uint64_t pair = 0; ok && pair < 4; ++pair) {
    const uint64_t type = kFirstCounterRecord + 2 * pair;
    ok = appendNumberOption(type, statistics.streamCounters[2 * pair + 1], out) &&
         appendNumberOption(type + 1, statistics.streamCounters[2 * pair], out);
  }
  // A single cut back to the starting length undoes the kind and however many records were written
  // before the failure.
  if (!ok) out->setLength(before);
  return ok;
}

}  // namespace RTMFP
