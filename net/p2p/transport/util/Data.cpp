// The byte buffer's storage rules, its hexadecimal forms and comparisons, and
// the byte-range hash and checksum.
//
// Appends may read from the buffer itself: growth may move the storage, so a
// source inside it is found again by its offset after the growth.
#include "net/p2p/transport/util/Data.h"

#include <cstdlib>
#include <cstring>

#include "base/Check.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFPUtil {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The value of a hexadecimal digit of either case, or -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The powers of the hash multiplier, modulo 2^32: kPowers[i] = 65587^i.
constexpr uint32_t kHashMultiplier = 65587;
constexpr auto kPowers = [] {
  struct {
    uint32_t p[9];
  } powers{};
  powers.p[0] = 1;
  for (int i = 1; i <= 8; ++i) powers.p[i] = powers.p[i - 1] * kHashMultiplier;
  return powers;
}();

}  // namespace

Data::Data(const void* bytes, uint32_t length, uint32_t flags) {
  if (!init(bytes, length, flags)) std::abort();
}

Data::~Data() {
  if (m_owned) rtmfpFree(m_bytes);
}

bool Data::init(const void* bytes, uint32_t length, uint32_t flags) {
  if (m_bytes) return false;
  if (flags & kDataRefer) {
    if (!bytes) return false;
    m_bytes = static_cast<uint8_t*>(const_cast<void*>(bytes));
  } else {
    m_bytes = static_cast<uint8_t*>(rtmfpCalloc(length, 1));
    if (!m_bytes) return false;
    if (bytes) std::memcpy(m_bytes, bytes, length);
  }
  m_length = m_capacity = length;
  m_owned = (flags & kDataOwned) != 0 || !(flags & kDataRefer);
  m_growable = (flags & kDataGrowable) != 0 || !(flags & kDataRefer);
  m_capped = (flags & kDataCapped) != 0;
  return true;
}

bool Data::setLength(uint32_t length) {
  if (!m_bytes) return init(nullptr, length, 0);
  if (m_capped && length > m_capacity) return false;
  if (m_growable && length > m_length) {
    auto grown = static_cast<uint8_t*>(rtmfpRealloc(m_bytes, length));
    if (!grown) return false;
    std::memset(grown + m_length, 0, length - m_length);
    m_bytes = grown;
  }
  m_length = length;
  return true;
}

bool Data::increaseLength(uint32_t count) {
  if (count > UINT32_MAX - m_length) return false;
  return setLength(m_length + count);
}

bool Data::growForAppend(uint32_t count, const uint8_t*& source) {
  const bool inside = source && m_bytes && source >= m_bytes && source < m_bytes + m_length;
  const size_t offset = inside ? size_t(source - m_bytes) : 0;
  if (!increaseLength(count)) return false;
  if (inside) source = m_bytes + offset;
  return true;
}

bool Data::appendBytes(const void* source, uint32_t count) {
  const auto* from = static_cast<const uint8_t*>(source);
  const uint32_t end = m_length;
  if (!growForAppend(count, from)) return false;
  if (from) std::memmove(m_bytes + end, from, count);
  return true;
}

bool Data::appendData(const Data* other) { return other && appendBytes(other->m_bytes, other->m_length); }

bool Data::appendHex(const void* source, uint32_t count) {
  if (count > UINT32_MAX / 2) return false;
  const auto* from = static_cast<const uint8_t*>(source);
  const uint32_t end = m_length;
  if (!growForAppend(count * 2, from)) return false;
  uint8_t* out = m_bytes + end;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t b = from ? from[i] : 0;
    out[2 * i] = kHexDigits[b >> 4];
    out[2 * i + 1] = kHexDigits[b & 15];
  }
  return true;
}

bool Data::appendHexOf(const Data* other) { return other && appendHex(other->m_bytes, other->m_length); }

bool Data::appendFromHex(std::string_view text) {
  const size_t size = text.size();
  if (size % 2 != 0 || size / 2 > UINT32_MAX) return false;
  const uint32_t end = m_length;
  if (!increaseLength(static_cast<uint32_t>(size / 2))) return false;
  for (size_t i = 0; i < size; i += 2) {
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) {
      m_length = end;
      return false;
    }
    m_bytes[end + i / 2] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

int Data::compareBytes(const void* bytes, uint32_t count) const {
  if (!bytes && count != 0) return 1;
  const uint32_t common = count < m_length ? count : m_length;
  if (common != 0) {
    const int order = std::memcmp(m_bytes, bytes, common);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (m_length == count) return 0;
  return m_length > count ? 1 : -1;
}

int Data::compare(const Data* other) const {
  return other ? compareBytes(other->m_bytes, other->m_length) : -1;
}

uint32_t Data::hash() const { return hashBytes(m_bytes, m_length); }

uint32_t hashBytes(const void* bytes, uint32_t count) {
  if (!bytes || count == 0) return 0;
  const auto* p = static_cast<const int8_t*>(bytes);
  uint32_t h = 0;
  uint32_t i = 0;
  // Eight bytes a turn: h * P^8 + b0 * P^7 + ... + b7.
  for (; count - i >= 8; i += 8, p += 8) {
    h = h * kPowers.p[8] + uint32_t(p[0]) * kPowers.p[7] + uint32_t(p[1]) * kPowers.p[6] +
        uint32_t(p[2]) * kPowers.p[5] + uint32_t(p[3]) * kPowers.p[4] + uint32_t(p[4]) * kPowers.p[3] +
        uint32_t(p[5]) * kPowers.p[2] + uint32_t(p[6]) * kPowers.p[1] + uint32_t(p[7]);
  }
  for (; i < count; ++i, ++p) h = h * kHashMultiplier + uint32_t(*p);
  return h;
}

uint16_t checksum16(const void* bytes, uint32_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; count - i >= 2; i += 2) sum += uint32_t(p[i]) << 8 | p[i + 1];
  if (i < count) sum += p[i];
  uint32_t s = (sum & 0xFFFF) + (sum >> 16);
  s += s >> 16;
  return static_cast<uint16_t>(~s);
}

}  // namespace RTMFPUtil
