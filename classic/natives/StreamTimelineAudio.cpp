// The timeline side of a classic stream's audio (see the header).
#include "classic/natives/StreamTimelineAudio.h"

#include <cstdint>

#include "media/messages/TCMessage.h"
#include "player/movie/MixMovieSound.h"
#include "player/movie/ScriptThread.h"

namespace classic {

// Passes a stream's audio messages to the attached timelines and hands out the ids by which such a
// list is found. Attaching writes the list's id into the timeline's slot; attaching, detaching and
// clearing out dead entries are followed by updateRegistration, which joins or leaves the stream
// as the list fills or empties. The id map and the lists point at each other without owning: a
// dying map tells its lists to forget it, and a dying list takes its id out of a map that still
// exists.
StreamAudioLists::~StreamAudioLists() {
  for (const auto& [id, list] : m_lists) list->forgetLists();
}

StreamTimelineAudio* StreamAudioLists::find(int32_t id) const {
  const auto found = m_lists.find(id);
  return found == m_lists.end() ? nullptr : found->second;
}

int32_t StreamAudioLists::add(StreamTimelineAudio* list) {
  // Ids stay above 0, so a slot of 0 names no list.
  do {
    // After INT32_MAX the count starts over at 1, and the loop passes over ids still in use.
    m_lastId = m_lastId == INT32_MAX ? 1 : m_lastId + 1;
  } while (m_lists.count(m_lastId));
  m_lists[m_lastId] = list;
  return m_lastId;
}

StreamTimelineAudio::StreamTimelineAudio(StreamAudioLists& lists, net::AudioConsumerThreadList& stream)
    : m_lists(&lists), m_stream(stream), m_id(lists.add(this)) {}

StreamTimelineAudio::~StreamTimelineAudio() {
  dropGoneTimelines();
  // updateRegistration judges by the list's head, so the list has to be empty before this consumer
  // can come off the stream.
  m_timelines.clear();
  updateRegistration();
  if (m_lists) m_lists->remove(m_id);
}

void StreamTimelineAudio::attach(player::ScriptThread* timeline) {
  if (!timeline) return;
  dropGoneTimelines();
  m_timelines.add(timeline, &timeline->streamAudioSource);
  timeline->streamAudioSource = m_id;
  updateRegistration();
}

void StreamTimelineAudio::detach(player::ScriptThread* timeline) {
  if (!timeline) return;
  m_timelines.remove(timeline);
  dropGoneTimelines();
  updateRegistration();
}

void StreamTimelineAudio::feedStreamSound(const net::TCMessage& message, uintptr_t) {
  player::StreamAudioMessage audio;
  audio.bytes = {message.payload(), message.length()};
  audio.timestamp = message.timestamp();
  audio.streamId = message.streamId();
  // A timeline's playing may run its movie's sound code, never script;
  // the walk still reads each entry afresh.
  bool gone = false;
  for (player::ThreadRef* entry = m_timelines.head(); entry; entry = entry->next) {
    player::ScriptThread* timeline = entry->thread();
    if (!timeline) {
      // Only noted here: removing the entry now would take away the node whose next the loop is
      // about to read.
      gone = true;
      continue;
    }
    timeline->feedStreamSound(&audio, this);
  }
  if (gone) {
    dropGoneTimelines();
    updateRegistration();
  }
}

void StreamTimelineAudio::dropGoneTimelines() {
  while (m_timelines.find(nullptr)) m_timelines.remove(nullptr);
}

void StreamTimelineAudio::updateRegistration() {
  const bool wanted = m_timelines.head() != nullptr;
  // Acting only on a change keeps a second attach from registering this consumer twice.
  if (wanted == m_registered) return;
  m_registered = wanted;
  if (wanted) {
    m_stream.addAudioConsumer(this, 0, false);
  } else {
    m_stream.removeAudioConsumer(this);
  }
}

void feedEmptyStreamAudio(player::ScriptThread* timeline, uint32_t nowMilliseconds) {
  if (!timeline) return;
  player::StreamAudioMessage empty;
  empty.timestamp = nowMilliseconds;
  empty.streamId = 0;
  timeline->feedStreamSound(&empty, nullptr);
}

}  // namespace classic
