// The registry and slot operations on the local-connection area; the lock
// is the caller's. See CoreLcdAccessor.h for the format.
#include "net/media/local/CoreLcdAccessor.h"

#include <algorithm>
#include <cstring>

namespace net {

namespace {

// The registry string at the offset, cut at the registry's end when its
// terminator is missing.
std::string_view stringAt(const uint8_t* registry, size_t offset) {
  // An offset past the end gives an empty string, which the scans read as the end mark. findEntry
  // relies on this when it probes for tags at next and next + 4 close to the registry's end.
  if (offset >= kLocalRegistrySize) return {};
  const char* start = reinterpret_cast<const char*>(registry + offset);
  const size_t room = kLocalRegistrySize - offset;
  const void* nul = std::memchr(start, 0, room);
  return {start, nul ? size_t(static_cast<const char*>(nul) - start) : room};
}

// "::" and one character: the character, else 0.
char tagOf(std::string_view s) { return s.size() == 3 && s[0] == ':' && s[1] == ':' ? s[2] : 0; }

}  // namespace

// One registration: where it starts, how many bytes it takes (terminators
// included), its kind and registrant characters (0 for a bare name).
struct CoreLcdAccessor::Entry {
  size_t offset = 0;
  // Reaches to the start of the next registration: "abc" with both tags takes 3 + 1 + 4 + 4 = 12
  // bytes, a bare "abc" takes 4.
  size_t length = 0;
  // A view into the area, not a copy, so it shows other bytes once the registry is moved or
  // rewritten.
  std::string_view name;
  char kind = 0;
  char registrant = 0;
};

bool CoreLcdAccessor::sameName(std::string_view a, std::string_view b) {
  // Folds A to Z by hand, so the result does not depend on the locale and bytes outside ASCII must
  // match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool CoreLcdAccessor::visible(int32_t registrant, int32_t lookup) {
  const bool fileFamily = registrant == kLocalSandboxLocalWithFile;
  const bool networkFamily = registrant == kLocalSandboxRemote || registrant == kLocalSandboxLocalWithNetwork;
  // Remote (0) and localWithNetwork (2) see each other but not a localWithFile (1) registration. A
  // localTrusted lookup (3) passes both tests and sees every registration, which
  // expireStaleMessage relies on.
  if (fileFamily) return lookup != kLocalSandboxRemote && lookup != kLocalSandboxLocalWithNetwork;
  if (networkFamily) return lookup != kLocalSandboxLocalWithFile;
  return true;
}

void CoreLcdAccessor::setMemory(uint8_t* memory, bool initialise) { m_header.attach(memory, initialise); }

uint32_t CoreLcdAccessor::word(size_t offset) const {
  // Copying through memcpy asks no alignment of the block and breaks no aliasing rule. There is no
  // null test here, so callers check block() first.
  uint32_t value;
  std::memcpy(&value, m_header.block() + offset, sizeof value);
  return value;
}

void CoreLcdAccessor::setWord(size_t offset, uint32_t value) {
  std::memcpy(m_header.block() + offset, &value, sizeof value);
}

std::span<const uint8_t> CoreLcdAccessor::pending() const {
  if (!m_header.block()) return {};
  // The length word comes from shared memory, so it is cut before use: a stored 50,000 gives a
  // span of 40,960 bytes.
  const size_t length = std::min<size_t>(word(kLocalMessageLengthOffset), kLocalMessageCapacity);
  return {m_header.block() + kLocalMessageOffset, length};
}

// Walks the registry from the start: a string that begins with ':' outside
// a registration is skipped, a bare name is an entry of one string.
bool CoreLcdAccessor::findEntry(std::string_view name, int32_t sandbox, Entry& found) const {
  if (!m_header.block()) return false;
  const uint8_t* registry = m_header.block() + kLocalRegistryOffset;
  size_t offset = 0;
  while (offset < kLocalRegistrySize) {
    const std::string_view first = stringAt(registry, offset);
    // An empty string is the end mark; bytes behind it are not searched, even if they still hold
    // old names.
    if (first.empty()) return false;
    Entry entry;
    entry.offset = offset;
    entry.name = first;
    size_t next = offset + first.size() + 1;
    if (first[0] != ':') {
      // Each tag is "::", one character and a NUL, 4 bytes in all, so the second tag starts at
      // next + 4 and both together advance next by 8. If just the first is well formed the entry
      // stays bare, and the stray tag is skipped in the next round because it begins with ':'.
      const char kind = tagOf(stringAt(registry, next));
      const char registrant = kind ? tagOf(stringAt(registry, next + 4)) : 0;
      if (registrant) {
        entry.kind = kind;
        entry.registrant = registrant;
        next += 8;
      }
      entry.length = next - offset;
      // A bare name carries no sandbox and is visible to every lookup. Otherwise the character is
      // turned back into the type registerName stored: '3' - '1' = 2, localWithNetwork.
      const bool seen = !entry.registrant || visible(entry.registrant - '1', sandbox);
      if (seen && sameName(first, name)) {
        found = entry;
        return true;
      }
    }
    offset = next;
  }
  return false;
}

// Steps over names and tags alike and returns the offset of the first empty string, which is where
// registerName writes. A full registry without an end mark gives kLocalRegistrySize, which
// registerName refuses. The area must be attached.
size_t CoreLcdAccessor::endMark() const {
  const uint8_t* registry = m_header.block() + kLocalRegistryOffset;
  size_t offset = 0;
  while (offset < kLocalRegistrySize) {
    const std::string_view s = stringAt(registry, offset);
    if (s.empty()) return offset;
    offset += s.size() + 1;
  }
  return kLocalRegistrySize;
}

int32_t CoreLcdAccessor::receiverKind(std::string_view name, int32_t sandbox) {
  Entry entry;
  if (!findEntry(name, sandbox, entry)) return 0;
  // A bare name reports 1, so that 0 keeps meaning that no registration was found; a kind of '3'
  // reports 3.
  if (!entry.kind) return 1;
  // A kind that is not a digit is taken as unknown, like a bare name.
  return entry.kind >= '0' && entry.kind <= '9' ? entry.kind - '0' : 1;
}

std::vector<std::string_view> CoreLcdAccessor::listNames(std::string_view prefix, std::string_view suffix) {
  std::vector<std::string_view> names;
  if (!m_header.block()) return names;
  const uint8_t* registry = m_header.block() + kLocalRegistryOffset;
  size_t offset = 0;
  while (offset < kLocalRegistrySize) {
    const std::string_view s = stringAt(registry, offset);
    if (s.empty()) break;
    offset += s.size() + 1;
    // Skips the tag strings, and also any name whose second character is ':', such as "a:b".
    if (s[0] == ':' || (s.size() > 1 && s[1] == ':')) continue;
    // The suffix test subtracts sizes, and without this check a short name would wrap around and
    // make substr throw. Prefix and suffix may overlap: "abc" matches "ab" with "bc".
    if (s.size() < prefix.size() || s.size() < suffix.size()) continue;
    if (!sameName(s.substr(0, prefix.size()), prefix)) continue;
    if (!sameName(s.substr(s.size() - suffix.size()), suffix)) continue;
    names.push_back(s);
  }
  return names;
}

bool CoreLcdAccessor::unregisterName(std::string_view name, int32_t sandbox) {
  Entry entry;
  if (!findEntry(name, sandbox, entry)) return false;
  uint8_t* registry = m_header.block() + kLocalRegistryOffset;
  const size_t end = entry.offset + entry.length;
  // Closes the gap so that the strings stay contiguous. With 12-byte registrations at 0, 12 and
  // 24, removing the second moves the third to 12. A gap of zeros instead would read as the end
  // mark and hide what follows.
  std::memmove(registry + entry.offset, registry + end, kLocalRegistrySize - end);
  std::memset(registry + kLocalRegistrySize - entry.length, 0, entry.length);
  return true;
}

bool CoreLcdAccessor::registerName(std::string_view name, int32_t sandbox, int32_t registrantSandbox,
                                   char kind) {
  // An empty name would be an end mark, and one that begins with ':' would be passed over by
  // findEntry as a stray tag.
  if (!m_header.block() || name.empty() || name[0] == ':') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  Entry existing;
  // Taken means visible to this sandbox, so one name can be registered twice by families that
  // cannot see each other.
  if (findEntry(name, sandbox, existing)) return false;
  const size_t at = endMark();
  // The name, two tags of three characters, their terminators and the end mark.
  const size_t needed = name.size() + 1 + 4 + 4 + 1;
  // The first test keeps the subtraction from wrapping. A name of 5 characters needs 15 bytes, so
  // an offset of 23,537 is the last that fits.
  if (at >= kLocalRegistrySize || kLocalRegistrySize - at < needed) return false;
  uint8_t* p = m_header.block() + kLocalRegistryOffset + at;
  std::memcpy(p, name.data(), name.size());
  p += name.size();
  // Begins with the name's own terminator and ends with the new end mark: 1 + 4 + 4 + 1 = 10
  // bytes, the part of needed beyond the name.
  const uint8_t tags[] = {0, ':', ':', uint8_t(kind), 0, ':', ':', uint8_t('1' + registrantSandbox), 0, 0};
  std::memcpy(p, tags, sizeof tags);
  return true;
}

bool CoreLcdAccessor::pendingTarget(std::span<char> buffer) {
  const std::span<const uint8_t> message = pending();
  if (message.size() <= 1) return false;
  size_t start, length;
  if (message[0] == 0x02) {
    if (message.size() < 3) return false;
    start = 3;
    // The length is big-endian whatever the processor's order: bytes 02 00 05 announce a name of 5
    // characters that starts at index 3.
    length = size_t(message[1]) << 8 | message[2];
  } else if (message[0] == 0x0C) {
    if (message.size() < 5) return false;
    start = 5;
    length = size_t(message[1]) << 24 | size_t(message[2]) << 16 | size_t(message[3]) << 8 | message[4];
  } else {
    return false;
  }
  // The first test bounds length by the message, so length + 1 in the second cannot overflow. The
  // extra byte is for the terminator.
  if (length > message.size() - start || length + 1 > buffer.size()) return false;
  const char* text = reinterpret_cast<const char*>(message.data() + start);
  // A name with a NUL inside would reach a shorter name.
  if (std::memchr(text, 0, length)) return false;
  std::memcpy(buffer.data(), text, length);
  buffer[length] = 0;
  return true;
}

int32_t CoreLcdAccessor::postMessage(std::span<const uint8_t> message, int32_t senderVersion,
                                     int32_t expectedKind, int32_t senderSandbox) {
  if (!m_header.block()) return 0;
  // A non-zero length marks the slot as occupied; nothing is written, and the sender can try again
  // later.
  if (word(kLocalMessageLengthOffset) != 0) return 0;
  if (message.size() > kLocalMessageCapacity) return 2;
  setWord(kLocalMessageTimeOffset, lockTime());
  setWord(kLocalMessageLengthOffset, uint32_t(message.size()));
  if (!message.empty()) std::memcpy(m_header.block() + kLocalMessageOffset, message.data(), message.size());
  char target[kLocalTargetBufferSize];
  // The target is read back from the slot just written, so the message has to be in place first.
  // An unreadable one stays there and counts as posted.
  if (!pendingTarget(target)) return 1;
  const int32_t kind = receiverKind(target, senderSandbox);
  if (kind == 0) {
    clearMessage();
    return 2;
  }
  // Up to version 8 any listening kind will do. On a mismatch, versions 9 and 10 get 2 while the
  // message stays in the slot, so further posts return 0 until it is taken or expires; from
  // version 11 it is cleared.
  if (senderVersion <= 8 || kind == expectedKind) return 1;
  if (senderVersion > 10) clearMessage();
  return 2;
}

bool CoreLcdAccessor::clearMessage() {
  if (!m_header.block()) return true;
  setWord(kLocalMessageTimeOffset, 0);
  // Zero length is what marks the slot empty; the message bytes themselves stay.
  setWord(kLocalMessageLengthOffset, 0);
  return true;
}

bool CoreLcdAccessor::expireStaleMessage() {
  if (!m_header.block() || word(kLocalMessageLengthOffset) == 0) return false;
  // The unsigned subtraction survives a wrap of the tick count: posted at 0xFFFFFFF0 and locked at
  // 0x10 gives 32 ticks. A post time ahead of the lock time gives a negative age, which is not
  // stale.
  const int32_t age = int32_t(lockTime() - word(kLocalMessageTimeOffset));
  if (age <= staleTimeout()) return false;
  char target[kLocalTargetBufferSize];
  if (pendingTarget(target)) {
    // Each successful call removes one registration, so the loop ends when the name is gone. The
    // localTrusted lookup makes registrations of all families visible to it.
    while (unregisterName(target, kLocalSandboxLocalTrusted)) {
    }
  }
  clearMessage();
  return true;
}

bool CoreLcdAccessor::takeMessage(std::span<const uint8_t>& message) {
  // Hands out a view and leaves the slot occupied; the caller copies the bytes and then calls
  // clearMessage, as poll does.
  message = pending();
  return !message.empty();
}

}  // namespace net
