// TCMessage: one audio, video, data, command or protocol-control message of
// the media connections, an 11-byte header laid out as an FLV tag header
// (so a tag header is copied in or out as one block) and a growable payload;
// and the operations on the singly linked queues of messages.
//
// Header bytes: 0 type; 1-3 payload length, big-endian; 4-6 timestamp bits
// 0-23, big-endian; 7 timestamp bits 24-31; 8-10 the low 24 bits of the
// stream id, big-endian.
//
// Invariants: the payload has capacity bytes plus four zero bytes after
// them; once setLength has run the length never exceeds the capacity, and
// the length fits the header's 24 bits (a longer one is refused). A queue
// owns the messages it holds; a message is in at most one queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace net {

// The message types the layers above route by.
enum TCMessageType : uint8_t {
  kMessageSetChunkSize = 1,
  kMessageAbort = 2,
  kMessageAcknowledgement = 3,
  kMessageUserControl = 4,
  kMessageWindowAcknowledgementSize = 5,
  kMessageSetPeerBandwidth = 6,
  kMessageAudio = 8,
  kMessageVideo = 9,
  kMessageDataAmf3 = 15,
  kMessageSharedObjectAmf3 = 16,
  kMessageCommandAmf3 = 17,
  kMessageDataAmf0 = 18,
  kMessageSharedObjectAmf0 = 19,
  kMessageCommandAmf0 = 20,
  kMessageAudioFlagged = 0x28,
  kMessageVideoFlagged = 0x29,
  kMessageDataFlagged = 0x32,
};

class TCMessage {
 public:
  static constexpr int kHeaderSize = 11;
  static constexpr uint32_t kMaxLength = 0xFFFFFF;

  // Links null, stream words -1, header zero, a payload of capacity bytes.
  explicit TCMessage(int32_t capacity);
  // Copies into target (a new message of this capacity when null, reserved
  // up to this capacity when smaller): the whole allocated payload and the
  // header. Returns the target.
  virtual TCMessage* copyTo(TCMessage* target) const;
  virtual ~TCMessage();

  TCMessage(const TCMessage&) = delete;
  TCMessage& operator=(const TCMessage&) = delete;

  // Messages live in zero-filled memory of the system heap.
  static void* operator new(size_t size);
  static void operator delete(void* pointer);
  // A message of capacity payload bytes, or null when the system heap has
  // no memory for it: the path of the threads that must report a failed
  // allocation (a reader thread's "NetStream.Play.Failed") rather than
  // take the heap's out-of-memory abort.
  static TCMessage* makeMayFail(int32_t capacity);

  int32_t capacity() const { return m_capacity; }
  uint8_t* payload() { return m_payload; }
  const uint8_t* payload() const { return m_payload; }
  uint8_t* header() { return m_header; }
  const uint8_t* header() const { return m_header; }

  // A new payload of n bytes keeping min(capacity, n) old ones.
  bool reserve(int32_t n);
  // Grows to exactly n when the capacity is below it, then stores n in the
  // header. False for a negative n or one above kMaxLength.
  bool setLength(int32_t n);
  // Stores n without looking at the capacity.
  void setLengthField(uint32_t n);
  uint32_t length() const;
  // setLength(length + count), then copies the bytes after the old length.
  bool appendPayload(const void* bytes, int32_t count);

  uint8_t type() const { return m_header[0]; }
  void setType(uint8_t type) { m_header[0] = type; }
  void setTimestamp(uint32_t timestamp);
  uint32_t timestamp() const;
  // Only the low 24 bits are kept.
  void setStreamId(uint32_t id);
  uint32_t streamId() const;

  // A video key frame: a payload whose first byte has frame type 1 (its
  // high four bits, as in an FLV video tag). A message of length 0 is
  // none, whatever its payload holds; the type is not looked at.
  bool isKeyFrame() const { return length() > 0 && (m_payload[0] & 0xF0) == 0x10; }

  // The per-kind queue a type goes to: 0 audio, 1 video, 3 for type 23, 2
  // data for every other type.
  static int mediaKind(uint8_t type);

  // Links and bookkeeping of the stream layer; this layer only sets them.
  TCMessage* next = nullptr;
  TCMessage* streamLink = nullptr;
  int32_t streamWord1 = -1;
  int32_t streamWord2 = -1;
  uint8_t streamFlag = 0;
  // The order its connection's transport routed it in (1 up; 0 for a
  // message that came no such way), so a stream hands its commands and
  // data to the script in the order they came though they wait apart.
  uint64_t arrival = 0;

 private:
  // n bytes and four zero bytes after them; the first n not initialised.
  // Null only with kSystemMayFail in flags.
  static uint8_t* allocPayload(int32_t n, int flags = 0);
  // Takes the payload of capacity bytes made by allocPayload.
  TCMessage(int32_t capacity, uint8_t* payload) : m_capacity(capacity), m_payload(payload) {}
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* pointer, const std::nothrow_t&) noexcept;

  int32_t m_capacity;
  uint8_t m_header[kHeaderSize] = {};
  uint8_t* m_payload;
};

TCMessage* newTCMessage(int32_t capacity);

// Queues of messages, named by the address of their head link. The caller
// holds whatever lock guards the queue.
struct TCMessageQueue {
  // The first message (with skipStreamZero: the first whose stream id is
  // not 0), unlinked with its next cleared; null when none.
  static TCMessage* popFirst(TCMessage** head, bool skipStreamZero);
  // Empties the queue first, then deletes its former messages.
  static void deleteAll(TCMessage** head);
  // Messages of the type, or all of them for type -1.
  static int32_t count(const TCMessage* list, int32_t type);
  // Appends at the tail; when limit is not -1, the queue holds at least
  // limit messages and dropCount is positive, first deletes dropCount
  // messages from the front.
  static void appendBounded(TCMessage** head, TCMessage* message, int32_t limit, int32_t dropCount);
};

}  // namespace net
