// StreamOutgoingQueue: the published audio and video of a stream waiting
// for the connection's chunk writer, which drains them on the socket thread
// through the queue's two pull sources. With a buffer time the queue drops
// frames rather than delay them: above the buffer time disposable inter
// frames go, above 1.5 buffer times the whole video list, above 2 both
// lists; video then waits for its next key frame.
//
// Invariants: the lists change only under the queue's lock, the one state
// the socket thread shares with the player thread; the pulls never call
// script and yield nothing while the buffer time is 0 or before a target
// stream id is set. The queue holds audio (kind 0) and video (kind 1)
// only: the stream sends any other kind on its channel at once, never
// through the queue's rules. Times are the full 32-bit message timestamps
// and the clock's unsigned milliseconds; kNoTime (all ones) is none.
#pragma once

#include <cstdint>

#include "media/messages/TCMessage.h"
#include "net/media/rtmp/TCChunkStream.h"
#include "net/media/stream/StreamClock.h"
#include "net/media/transport/MediaLockRank.h"

namespace net {

class NetConnection;
class NetStream;

class StreamOutgoingQueue {
 public:
  static constexpr uint32_t kNoTime = 0xFFFFFFFF;
  // The smallest buffer time a queue that is on keeps.
  static constexpr uint32_t kMinimumBufferTime = 500;
  // Buffer events are examined at most this often.
  static constexpr uint32_t kEventCheckInterval = 1000;
  // The chunk writer's weights of the two pull sources (those of the
  // audio and video channels).
  static constexpr uint32_t kSourceWeights[2] = {100, 1};

  // A video message's frame type (the high four bits of its first byte;
  // 0 when empty): 1 a key frame, 3 a disposable inter frame.
  static constexpr uint8_t kKeyFrame = 1;
  static constexpr uint8_t kDisposableInterFrame = 3;
  static uint8_t videoFrameType(const TCMessage& message) {
    return message.length() > 0 ? message.payload()[0] >> 4 : 0;
  }

  // The pull sources are made here and owned until sourcesAdded; the clock
  // gives "now".
  StreamOutgoingQueue(NetConnection* connection, StreamTimeSource clock, const void* clockContext);
  ~StreamOutgoingQueue();
  StreamOutgoingQueue(const StreamOutgoingQueue&) = delete;
  StreamOutgoingQueue& operator=(const StreamOutgoingQueue&) = delete;

  // Source 0 (audio) or 1 (video); null for any other index.
  TCChunkStream* pullSource(int index) const;
  // The chunk writer owns both sources from now on (it releases them when
  // the stream closes them).
  void sourcesAdded() { m_sourcesOwned = false; }

  // Times out, the lists emptied, video waits for a key frame.
  void reset();
  // 0 turns the queue off; any other value is raised to 500.
  void setBufferTime(uint32_t milliseconds);
  uint32_t bufferTime();
  bool isOn();
  // Takes the message (an audio or video one; any other is deleted).
  void push(TCMessage* message);
  // The head of the kind's list, unlinked; null when off or empty.
  TCMessage* pop(int kind);
  // Deletes every message of the kind's list.
  void flush(int kind);
  // From the smallest head to the largest tail timestamp: 0 when both
  // lists are empty, 1 when the two are equal. bufferedTime takes no lock
  // (its callers hold it).
  uint32_t bufferedTime() const;
  uint32_t bufferedTimeLocked();
  // The kind's tail minus head timestamp (1 when equal or the head is
  // kNoTime), 0 when empty or not audio or video.
  double queueDuration(int kind);
  // The sum of the kind's payload lengths.
  double queueBytes(int kind);
  // The id of the stream that receives; the connection's stream of that id
  // is looked up and kept.
  void setTargetStream(uint32_t streamId);
  uint32_t targetStreamId();
  NetStream* targetStream();
  // At most once a second: "NetStream.Buffer.Full" and
  // "NetStream.Buffer.Empty" for what push and pop recorded since, the
  // older first, to the owner's status.
  void notifyBufferEvents(NetStream& owner);

  // The two sources' pull functions (context: the queue). Socket thread,
  // inside the writer's lock.
  static TCMessage* pullAudio(void* context, uint32_t argument, uint32_t* streamId, uint32_t* timestamp);
  static TCMessage* pullVideo(void* context, uint32_t argument, uint32_t* streamId, uint32_t* timestamp);

  // For the tests: the recorded times and the key-frame wait.
  uint32_t fullTime();
  uint32_t emptyTime();
  bool dropsUntilKeyFrame();

 private:
  struct List {
    TCMessage* head = nullptr;
    TCMessage* tail = nullptr;
  };

  uint32_t now() const { return m_clock(m_clockContext); }
  TCMessage* pull(int kind, uint32_t* streamId, uint32_t* timestamp);

  NetConnection* m_connection;
  StreamTimeSource m_clock;
  const void* m_clockContext;
  RankedSection m_lock{kRankOutgoing};
  // Under m_lock.
  List m_lists[2];
  bool m_dropUntilKeyFrame = true;
  uint32_t m_emptyTime = kNoTime;
  uint32_t m_fullTime = kNoTime;
  uint32_t m_bufferTime = 0;
  uint32_t m_lastEventCheck;
  uint32_t m_targetStreamId = 0;
  NetStream* m_targetStream = nullptr;
  TCChunkStream* m_sources[2];
  bool m_sourcesOwned = true;
};

}  // namespace net
