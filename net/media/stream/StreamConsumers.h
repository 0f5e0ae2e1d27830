// The interfaces through which consumers on other threads (the sound mix,
// the video decoder thread, Video display objects) register with a stream,
// the registration list behind them, and the interface of a container
// format's reader that turns a stream's input bytes into messages.
//
// Invariant: a registration list holds each consumer at most once, and is
// read and changed only under its own recursive lock, which is held for
// one list operation and never together with the other list's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/threads/PlatformCriticalSection.h"

namespace media {
class VideoContext;
class VideoDecompressor;
}  // namespace media

namespace net {

class TCMessage;

// What registers for a stream's decoded audio or video. Their operations
// belong to the outputs that hand media to them.
class StreamAudioConsumer {
 public:
  virtual ~StreamAudioConsumer() = default;
  // Unbuffered audio of the stream, for a timeline's stream sound (data
  // is the registration's). The message stays the stream's: a consumer
  // that keeps it copies it.
  virtual void feedStreamSound(const TCMessage& /*message*/, uintptr_t /*data*/) {}
};

// A Video display object as the stream's video pass presents to it (the
// pass holds the consumer list's lock throughout).
class StreamVideoConsumer {
 public:
  virtual ~StreamVideoConsumer() = default;
  // Only an object whose character is a video character is presented to.
  virtual bool isVideoCharacter() { return false; }
  // The player context its decoder is made for.
  virtual media::VideoContext* videoContext() { return nullptr; }
  // The decompressor it draws with, and giving it the stream's.
  virtual media::VideoDecompressor* videoDecompressor() { return nullptr; }
  virtual void setVideoDecompressor(media::VideoDecompressor* /*decoder*/) {}
  // Decodes the frame into the object through the decompressor: 1 a new
  // picture, 2 decoded without one, anything else nothing decoded. A frame
  // decoded unseen (decodeOnly) lets the decompressor decode ahead.
  virtual int32_t decodeFrame(media::VideoDecompressor& /*decoder*/, const TCMessage& /*message*/,
                              bool /*decodeOnly*/) {
    return 0;
  }
  // After a new picture: its pending-frame flag cleared, bit 0 of its
  // character's flag byte cleared, and the object redrawn.
  virtual void clearPendingFrame() {}
  virtual void clearCharacterDirtyBit() {}
  virtual void invalidate() {}
};

// With replace, every registration goes first; then the consumer is added
// with its data, or its data updated when it is registered already.
// Removing a consumer that is not registered changes nothing.
class AudioConsumerThreadList {
 public:
  virtual ~AudioConsumerThreadList() = default;
  virtual void addAudioConsumer(StreamAudioConsumer* consumer, uintptr_t data, bool replace) = 0;
  virtual void removeAudioConsumer(StreamAudioConsumer* consumer) = 0;
};

class VideoConsumerThreadList {
 public:
  virtual ~VideoConsumerThreadList() = default;
  virtual void addVideoConsumer(StreamVideoConsumer* consumer, uintptr_t data, bool replace) = 0;
  virtual void removeVideoConsumer(StreamVideoConsumer* consumer) = 0;
  // The kind of consumer list; a stream answers 2.
  virtual int32_t constantQuery() = 0;
};

// One list of registrations under its lock.
template <class Consumer>
class ConsumerRegistrations {
 public:
  struct Registration {
    Consumer* consumer;
    uintptr_t data;
  };

  void add(Consumer* consumer, uintptr_t data, bool replace) {
    platform::CriticalSectionScope hold(m_lock);
    if (replace) m_registrations.clear();
    for (Registration& registration : m_registrations) {
      if (registration.consumer != consumer) continue;
      registration.data = data;
      return;
    }
    m_registrations.push_back({consumer, data});
  }
  void remove(Consumer* consumer) {
    platform::CriticalSectionScope hold(m_lock);
    std::erase_if(m_registrations, [&](const Registration& r) { return r.consumer == consumer; });
  }
  void clear() {
    platform::CriticalSectionScope hold(m_lock);
    m_registrations.clear();
  }
  // A copy, taken under the lock.
  std::vector<Registration> snapshot() {
    platform::CriticalSectionScope hold(m_lock);
    return m_registrations;
  }
  platform::CriticalSection& lock() { return m_lock; }

 private:
  platform::CriticalSection m_lock;
  std::vector<Registration> m_registrations;  // under m_lock
};

// The reader of a container format over a stream's input bytes. The
// stream's input holds a chain of them through next.
class ByteStreamFormat {
 public:
  virtual ~ByteStreamFormat() = default;
  // Examines the container header: decided once enough bytes were seen,
  // isFormat whether they are this format's (either may be null). Asked
  // again as bytes arrive until decided.
  virtual void readHeader(bool* decided, bool* isFormat) = 0;
  // The next complete message (the caller owns it), or null until the
  // input holds enough bytes.
  virtual TCMessage* readMessage() = 0;
  // Drops a message read halfway; the next read starts on a message
  // boundary at the current input position.
  virtual void reset() {}
  // Whether the reader gave up (it could not hold a message's bytes).
  virtual bool failed() const { return false; }

  ByteStreamFormat* next = nullptr;
};

}  // namespace net
