// StreamTimelineAudio: the timeline side of a classic stream's audio (the
// movie clips attachStreamAudio named): the timelines its unbuffered audio
// feeds, held through their weak handles (player/movie's ThreadRefList),
// so a timeline destroyed while attached is skipped and let go, never
// reached. A classic stream object's view owns one; it is one of its
// stream's audio consumers while it lists a timeline. StreamAudioLists
// finds a list by the id an attached timeline's audio-source slot holds.
//
// Invariant: main thread only (the stream hands unbuffered audio on in its
// main-thread pass); a timeline's slot holds a list's id exactly while
// that list has the timeline's entry.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "net/media/stream/StreamConsumers.h"
#include "player/movie/SoundChannel.h"
#include "player/movie/ThreadRefList.h"

namespace player {
class ScriptThread;
}

namespace classic {

class StreamTimelineAudio;

// The stream audio lists of one player's classic side, by id. A list that
// outlives it (its stream object collected later) is told it is gone.
class StreamAudioLists {
 public:
  StreamAudioLists() = default;
  ~StreamAudioLists();
  StreamAudioLists(const StreamAudioLists&) = delete;
  StreamAudioLists& operator=(const StreamAudioLists&) = delete;
  StreamTimelineAudio* find(int32_t id) const;
  int32_t add(StreamTimelineAudio* list);
  void remove(int32_t id) { m_lists.erase(id); }

 private:
  std::unordered_map<int32_t, StreamTimelineAudio*> m_lists;
  int32_t m_lastId = 0;
};

class StreamTimelineAudio final : public net::StreamAudioConsumer, public player::StreamAudioSource {
 public:
  StreamTimelineAudio(StreamAudioLists& lists, net::AudioConsumerThreadList& stream);
  // Every timeline is let go (their slots zeroed) and the stream hears of
  // this consumer no more.
  ~StreamTimelineAudio() override;
  StreamTimelineAudio(const StreamTimelineAudio&) = delete;
  StreamTimelineAudio& operator=(const StreamTimelineAudio&) = delete;

  int32_t id() const { return m_id; }
  // The lists it was in are gone: nothing is told of its end.
  void forgetLists() { m_lists = nullptr; }
  // The timeline joins the list (its slot takes the id); the first one
  // makes the list one of the stream's consumers.
  void attach(player::ScriptThread* timeline);
  // The timeline leaves (its slot zeroed); the last one takes the list
  // off the stream.
  void detach(player::ScriptThread* timeline);

  // --- net::StreamAudioConsumer: each living timeline plays the message ---
  void feedStreamSound(const net::TCMessage& message, uintptr_t data) override;

 private:
  // The entries of destroyed timelines go; their slots went with them.
  void dropGoneTimelines();
  void updateRegistration();

  StreamAudioLists* m_lists;
  net::AudioConsumerThreadList& m_stream;
  int32_t m_id;
  player::ThreadRefList m_timelines;
  bool m_registered = false;
};

// The empty audio message a timeline's stream audio player hears when the
// clip's source changes: no bytes, stamped now, stream id 0, no source.
void feedEmptyStreamAudio(player::ScriptThread* timeline, uint32_t nowMilliseconds);

}  // namespace classic
