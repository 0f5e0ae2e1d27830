// The media message and its queues; see TCMessage.h.
#include "media/messages/TCMessage.h"

#include <algorithm>
#include <cstring>

#include "gc/alloc/SystemMemory.h"

namespace net {

// Implements a message as a fixed 11-byte header beside a separately allocated payload, plus the
// queues that link such messages through their next pointers. Length, timestamp and stream id live
// nowhere but in the header bytes, so the setters split a value into bytes and the getters put it
// together again. Payload growth runs from appendPayload through setLength to reserve, which moves
// the bytes to a new block, so a payload pointer taken earlier is dead afterwards. The queue
// functions work on the address of a link, which lets the head and a middle message be handled
// alike.
void* TCMessage::operator new(size_t size) { return gc::systemNew(size, gc::kSystemZero); }

void TCMessage::operator delete(void* pointer) { gc::systemDelete(pointer); }

void* TCMessage::operator new(size_t size, const std::nothrow_t&) noexcept {
  return gc::systemNew(size, gc::kSystemZero | gc::kSystemMayFail);
}

void TCMessage::operator delete(void* pointer, const std::nothrow_t&) noexcept { gc::systemDelete(pointer); }

TCMessage* TCMessage::makeMayFail(int32_t capacity) {
  // Clamped before both uses, because the private constructor stores the capacity as it is given.
  capacity = std::max(capacity, 0);
  uint8_t* payload = allocPayload(capacity, gc::kSystemMayFail);
  if (!payload) return nullptr;
  auto* message = new (std::nothrow) TCMessage(capacity, payload);
  // No message took the payload over, so no destructor will free it.
  if (!message) gc::systemDelete(payload);
  return message;
}

// The payload is sized from m_capacity, not from the argument: members are initialised in
// declaration order, so the clamped value is already there.
TCMessage::TCMessage(int32_t capacity)
    : m_capacity(std::max(capacity, 0)), m_payload(allocPayload(m_capacity)) {}

TCMessage::~TCMessage() { gc::systemDelete(m_payload); }

TCMessage* newTCMessage(int32_t capacity) { return new TCMessage(capacity); }

uint8_t* TCMessage::allocPayload(int32_t n, int flags) {
  // The addition is done in size_t, so an n near 2^31 - 1 does not overflow; 7 payload bytes take
  // an 11-byte block.
  auto* bytes = static_cast<uint8_t*>(gc::systemNew(size_t(n) + 4, flags));
  if (bytes) std::memset(bytes + n, 0, 4);
  return bytes;
}

bool TCMessage::reserve(int32_t n) {
  if (n < 0) return false;
  uint8_t* grown = allocPayload(n);
  if (!grown) return false;
  // Growing from 4 to 7 copies 4 bytes, shrinking from 4 to 2 copies 2; the zero bytes after them
  // come from allocPayload.
  std::memcpy(grown, m_payload, size_t(std::min(m_capacity, n)));
  gc::systemDelete(m_payload);
  m_payload = grown;
  m_capacity = n;
  return true;
}

bool TCMessage::setLength(int32_t n) {
  if (n < 0 || uint32_t(n) > kMaxLength) return false;
  if (m_capacity < n && !reserve(n)) return false;
  setLengthField(uint32_t(n));
  return true;
}

void TCMessage::setLengthField(uint32_t n) {
  m_header[1] = uint8_t(n >> 16);
  m_header[2] = uint8_t(n >> 8);
  m_header[3] = uint8_t(n);
}

uint32_t TCMessage::length() const {
  return uint32_t(m_header[1]) << 16 | uint32_t(m_header[2]) << 8 | m_header[3];
}

// The bytes must not lie in this message's own payload, since growth frees that block before they
// are copied.
bool TCMessage::appendPayload(const void* bytes, int32_t count) {
  const uint32_t old = length();
  if (count < 0 || uint64_t(old) + uint64_t(count) > kMaxLength) return false;
  if (!setLength(int32_t(old + uint32_t(count)))) return false;
  if (count) std::memcpy(m_payload + old, bytes, size_t(count));
  return true;
}

void TCMessage::setTimestamp(uint32_t timestamp) {
  m_header[4] = uint8_t(timestamp >> 16);
  m_header[5] = uint8_t(timestamp >> 8);
  m_header[6] = uint8_t(timestamp);
  m_header[7] = uint8_t(timestamp >> 24);
}

uint32_t TCMessage::timestamp() const {
  // Widened to unsigned before the shift: a byte of 0x80 or more moved up by 24 would reach the
  // sign bit of an int.
  return uint32_t(m_header[7]) << 24 | uint32_t(m_header[4]) << 16 | uint32_t(m_header[5]) << 8 | m_header[6];
}

void TCMessage::setStreamId(uint32_t id) {
  m_header[8] = uint8_t(id >> 16);
  m_header[9] = uint8_t(id >> 8);
  m_header[10] = uint8_t(id);
}

uint32_t TCMessage::streamId() const {
  return uint32_t(m_header[8]) << 16 | uint32_t(m_header[9]) << 8 | m_header[10];
}

int TCMessage::mediaKind(uint8_t type) {
  switch (type) {
    case kMessageAudio:
    case kMessageAudioFlagged:
      return 0;
    case kMessageVideo:
    case kMessageVideoFlagged:
      return 1;
    case 23:
      return 3;
    default:
      return 2;
  }
}

TCMessage* TCMessage::copyTo(TCMessage* target) const {
  if (!target) target = newTCMessage(m_capacity);
  else if (target->m_capacity < m_capacity && !target->reserve(m_capacity)) return target;
  std::memcpy(target->m_payload, m_payload, size_t(m_capacity));
  // The links and stream words stay behind, so a copy is not in its source's queue.
  std::memcpy(target->m_header, m_header, kHeaderSize);
  return target;
}

// ---- queues ----

TCMessage* TCMessageQueue::popFirst(TCMessage** head, bool skipStreamZero) {
  for (TCMessage** link = head; *link; link = &(*link)->next) {
    TCMessage* message = *link;
    if (skipStreamZero && message->streamId() == 0) continue;
    *link = message->next;
    message->next = nullptr;
    return message;
  }
  return nullptr;
}

void TCMessageQueue::deleteAll(TCMessage** head) {
  TCMessage* list = *head;
  *head = nullptr;
  while (list) {
    TCMessage* next = list->next;
    delete list;
    list = next;
  }
}

int32_t TCMessageQueue::count(const TCMessage* list, int32_t type) {
  int32_t n = 0;
  for (; list; list = list->next) {
    // A type is an unsigned byte, so -1 can never match a real one.
    if (type == -1 || list->type() == type) ++n;
  }
  return n;
}

void TCMessageQueue::appendBounded(TCMessage** head, TCMessage* message, int32_t limit, int32_t dropCount) {
  if (limit != -1 && dropCount > 0 && count(*head, -1) >= limit) {
    // Oldest first, stream 0 included, and it stops early once the queue is empty.
    for (int32_t i = 0; i < dropCount && *head; ++i) delete popFirst(head, false);
  }
  TCMessage** tail = head;
  while (*tail) tail = &(*tail)->next;
  message->next = nullptr;
  *tail = message;
}

}  // namespace net
