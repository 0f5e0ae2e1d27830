// The stream's two other threads against the main thread: a sound-thread
// stand-in that takes audio heads under the mix's lock while the main
// thread appends, flushes and truncates; and a receive-thread stand-in that
// delivers to streams by id while the main thread destroys them, and one
// that queues unbuffered audio the main thread's passes hand on. Run under
// the thread sanitizer (races, lock order) and the address sanitizer (a
// delivery into a freed stream).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "net/media/stream/NetStream.h"

namespace net {
namespace {

TCMessage* audioMessage(uint32_t t) {
  static constexpr uint8_t kBytes[2] = {0x2A, 0x01};
  auto* m = new TCMessage(2);
  m->setType(kMessageAudio);
  m->setTimestamp(t);
  m->setStreamId(9);
  m->appendPayload(kBytes, 2);
  return m;
}

TCMessage* avcMessage(uint32_t t) {
  // A key frame, so a buffer just reset admits it.
  static constexpr uint8_t kBytes[5] = {0x17, 0x01, 0, 0, 0x10};
  auto* m = new TCMessage(5);
  m->setType(kMessageVideo);
  m->setTimestamp(t);
  m->setStreamId(9);
  m->appendPayload(kBytes, 5);
  return m;
}

TEST(NetStreamThreadTest, SoundThreadTakesHeadsWhileTheMainThreadFlushesAndTruncates) {
  platform::CriticalSection mixLock;
  StreamPlaybackBuffer buffer(&mixLock);
  buffer.setBufferTime(100);
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  std::thread sound([&] {
    while (!done.load()) {
      // The mix's pass: the mix's lock, then the buffer's.
      platform::CriticalSectionScope mix(mixLock);
      if (TCMessage* head = buffer.takeHead(kMediaAudio)) {
        delete head;
        taken.fetch_add(1);
      }
      (void)buffer.bufferLength();
      (void)buffer.isFull(nullptr);
    }
  });
  for (uint32_t round = 0; round < 2000; ++round) {
    const uint32_t base = round * 100;
    for (uint32_t i = 0; i < 10; ++i) {
      buffer.append(audioMessage(base + i * 10));
      buffer.append(avcMessage(base + i * 10));
    }
    buffer.truncateFrom(base + 50, round % 2 == 0);
    if (round % 3 == 0) buffer.flush(false, round % 2 == 0);
    (void)buffer.queueSpan(kMediaVideo);
  }
  // However the threads were scheduled, the sound thread takes a head: more
  // audio arrives until it has (a bounded wait, so a broken take fails).
  for (uint32_t t = 200000; taken.load() == 0 && t < 200000 + 3000 * 10; t += 10) {
    buffer.append(audioMessage(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  buffer.flush(false, false);
  done.store(true);
  sound.join();
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(buffer.longestQueue(), 0);
  EXPECT_EQ(buffer.avcFrameCount(), 0u);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 0u);
}

TEST(NetStreamThreadTest, AStreamDestroyedWhileTheReceiveThreadDeliversToIt) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::atomic<bool> done{false};
  std::atomic<int> delivered{0};
  // Delivers as the receive thread does: under the stream-list lock, to
  // the stream the id finds.
  std::thread receive([&] {
    uint32_t t = 0;
    while (!done.load()) {
      TCMessage* audio = audioMessage(t);
      TCMessage* video = avcMessage(t);
      t += 10;
      {
        RankedScope streams(connection.streamListLock());
        if (TransportStream* stream = connection.findStream(9)) {
          (void)stream->hasBufferTime();
          stream->addToPlaybackBuffer(std::exchange(audio, nullptr));
          stream->addToPlaybackBuffer(std::exchange(video, nullptr));
          stream->onUserControlEvent(44, t - 5, true);
          delivered.fetch_add(1);
        }
      }
      delete audio;
      delete video;
    }
  });
  for (int round = 0; round < 200; ++round) {
    NetStream* stream = NetStream::create(&connection, {});
    stream->buffering().setBufferTime(1000);
    // Admitting everything, not only the time a play asked for.
    stream->playbackBuffer().setKeepTimeHeld(false);
    stream->setStreamId(9);
    const int before = delivered.load();
    while (delivered.load() < before + 3) std::this_thread::yield();
    // The script's reset and a new buffer time while deliveries go on.
    stream->reset();
    stream->buffering().setBufferTime(500);
    while (delivered.load() < before + 6) std::this_thread::yield();
    delete stream;
  }
  done.store(true);
  receive.join();
  EXPECT_FALSE(connection.hasStreams());
}

// Unbuffered audio: the receive-thread stand-in queues messages while the
// main thread's passes hand them to a consumer, and the stream is
// destroyed while messages wait; every message is heard once, in order.
TEST(NetStreamThreadTest, UnbufferedAudioQueuedByTheReceiveThreadIsHeardOnTheMainThread) {
  struct Recorder final : StreamAudioConsumer {
    void feedStreamSound(const TCMessage& message, uintptr_t) override {
      if (message.timestamp() != next) ordered = false;
      next = message.timestamp() + 10;
      ++heard;
    }
    uint32_t next = 0;
    int heard = 0;
    bool ordered = true;
  };
  ClosingTransportList closing;
  NetConnection connection(closing);
  Recorder recorder;
  NetStream* stream = NetStream::create(&connection, {});
  stream->setStreamId(9);
  stream->addAudioConsumer(&recorder, 0, false);
  std::atomic<int> sent{0};
  std::thread receive([&] {
    for (uint32_t t = 0; t < 2000; t += 10) {
      RankedScope streams(connection.streamListLock());
      if (TransportStream* target = connection.findStream(9)) target->playAudioMessage(audioMessage(t));
      sent.fetch_add(1);
    }
  });
  while (sent.load() < 100) stream->servicePlayback();
  receive.join();
  stream->servicePlayback();
  EXPECT_EQ(recorder.heard, 200);
  EXPECT_TRUE(recorder.ordered);
  // Messages still waiting when the stream goes go with it.
  stream->playAudioMessage(audioMessage(5000));
  delete stream;
  EXPECT_EQ(recorder.heard, 200);
}

}  // namespace
}  // namespace net
