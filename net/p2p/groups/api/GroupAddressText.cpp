// Group address texts both ways.
#include "net/p2p/groups/api/GroupAddressText.h"

namespace RTMFP {

namespace {

// Converts a 256-bit address to hexadecimal text and back through a 32-byte array; a non-digit
// ends the parse before the output is written.
int groupAddressDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string groupAddressText(const RTMFPUtil::UINT256& address) {
  uint8_t bytes[kGroupAddressTextLength / 2];
  address.getBytes(bytes);
  std::string text;
  text.reserve(kGroupAddressTextLength);
  for (uint8_t byte : bytes) {
    text.push_back("0123456789abcdef"[byte >> 4]);
    text.push_back("0123456789abcdef"[byte & 0xF]);
  }
  return text;
}

bool parseGroupAddress(const char* text, RTMFPUtil::UINT256* address) {
  if (!text || !address) return false;
  // Zeroed because the loop ORs each half byte in and a short text leaves the tail untouched:
  // "abc" gives AB, C0, then zeros, and an empty text gives all zeros and still succeeds.
  uint8_t bytes[kGroupAddressTextLength / 2] = {};
  for (uint32_t digit = 0; digit < kGroupAddressTextLength && text[digit]; ++digit) {
    const int value = groupAddressDigit(text[digit]);
    if (value < 0) return false;
    bytes[digit / 2] |= uint8_t(digit % 2 == 0 ? value << 4 : value);
  }
  address->setBytes(bytes);
  return true;
}

}  // namespace RTMFP
