// The timeline's small tag handlers and its reset.
#include "player/movie/ScriptThread.h"
#include "player/movie/ThreadRefList.h"

#include <algorithm>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SoundChannel.h"
#include "player/util/TextHelpers.h"

namespace player {

namespace {

constexpr int32_t kDefaultScriptTimeout = 15000;
constexpr int32_t kMaxScriptTimeout = 60000;

}  // namespace

ScriptThread::~ScriptThread() {
  stopStreamSound();
  if (m_seams.player) m_seams.player->timelineEnding(this);
  setScriptObject(nullptr, nullptr);
  ScriptThreadHandle::timelineGone(threadHandle);
}

void ScriptThread::setScriptObject(gc::RCObject* object, ScriptThreadObjectLink* link) {
  if (m_scriptObjectLink && object != m_scriptObject) m_scriptObjectLink->detachScriptThread();
  // The timeline lives outside the collected heap, so its count alone would
  // not keep the object through a sweep: the slot is a root's own memory,
  // and the store is counted without the slot barrier (marking scans every
  // root again when it finishes).
  if (object && !m_scriptObjectRoot)
    m_scriptObjectRoot.emplace(gc::GC::gcOf(object), &m_scriptObject, sizeof m_scriptObject);
  gc::rcSlotAssignPlain(&m_scriptObject, object);
  m_scriptObjectLink = link;
  if (!object) m_scriptObjectRoot.reset();
}

void ScriptThread::setMovie(ScriptPlayer* movie, bool create) {
  m_movie = movie;
  if (!m_scriptObject && create && m_seams.script) m_seams.script->makeScriptObject(this);
}

void ScriptThread::setWindow(coreplayer::Window* window, bool create) {
  if (window == m_window) return;
  m_window = window;
  if (window && !m_scriptObject && create && m_seams.script) m_seams.script->makeScriptObject(this);
}

// Two 16-bit words: recursion depth, then the time-out in seconds.
void ScriptThread::handleScriptLimits() {
  if (tagEnd() - position() < 4) return;
  const int32_t depthLimit = getWord();
  int32_t timeout = getWord() * 1000;
  if (timeout == 0) timeout = kDefaultScriptTimeout;
  timeout = std::min(timeout, kMaxScriptTimeout);
  if (!m_seams.player) return;
  m_seams.player->setMaxRecursionDepth(depthLimit);
  m_seams.player->setScriptTimeout(timeout);
}

namespace {

// The character a handler's 16-bit id names, when it is of one of the kinds.
CharacterDefinition* characterOfKind(ScriptThread& thread, std::initializer_list<int32_t> kinds) {
  if (thread.tagEnd() - thread.position() < 2) return nullptr;
  CharacterDefinition* record = thread.movie()->findCharacter(thread.getWord());
  if (!record || std::find(kinds.begin(), kinds.end(), record->kind) == kinds.end()) return nullptr;
  return record;
}

// The rest of the tag body from the reader's position.
CharacterTagData::Span restOfTag(const ScriptThread& thread, const uint8_t* bytes) {
  return {bytes + thread.position(), std::max(0, thread.tagEnd() - thread.position())};
}

}  // namespace

void ScriptThread::handleTextSettings() {
  CharacterDefinition* record = characterOfKind(*this, {kStaticTextCharacter, kEditTextCharacter});
  if (!record) return;
  m_movie->tagData(record->id).textSettings = restOfTag(*this, m_movie->buffer());
}

// The frame number modulo the stream's frame count selects the entry that receives the rest of the tag.
void ScriptThread::handleVideoFrame() {
  CharacterDefinition* record = characterOfKind(*this, {kVideoCharacter});
  if (!record || !needInTag(2)) return;
  VideoPart& video = record->kindData.video;
  if (video.frameCount == 0) return;
  const uint32_t slot = static_cast<uint32_t>(getWord()) % video.frameCount;
  const CharacterTagData::Span rest = restOfTag(*this, m_movie->buffer());
  storeVideoFrame(video, slot, rest.data, rest.length);
}

void ScriptThread::handleButtonExtra(int32_t flag) {
  CharacterDefinition* record = characterOfKind(*this, {kButtonCharacter});
  if (!record) return;
  CharacterTagData& data = m_movie->tagData(record->id);
  CharacterTagData::Span& pair = flag == 0 ? data.buttonSound : data.buttonCxform;
  if (pair.data) return;  // the first such tag wins
  pair = restOfTag(*this, m_movie->buffer());
}

// A 16-bit count, then (16-bit id, name) pairs; a count beyond the tag ends at the tag end.
void ScriptThread::exportAssets() {
  if (tagEnd() - position() < 2) return;
  const int32_t count = getWord();
  const int32_t end = std::min({tagEnd(), this->end(), m_movie->bytesReceived});
  SParser entries;
  entries.attach({m_movie->buffer(), static_cast<size_t>(std::max(0, end))}, position(), end);
  for (int32_t i = 0; i < count && entries.position() + 2 < end; ++i) {
    const uint16_t id = entries.getWord();
    const char* name = entries.readString();
    if (entries.hasError() || !name) {
      setError();
      return;
    }
    CharacterDefinition* record = m_movie->findCharacter(id);
    if (!record) continue;
    m_movie->exportTable().insert(copyText(name), reinterpret_cast<uintptr_t>(record));
  }
  setPosition(entries.position());
}

void ScriptThread::resetTimeline() {
  stopStreamSound();
  if (m_soundState) m_soundState->playbackFormat = kPlaybackFormatUnset;
  setPosition(startPosition);
  currentFrame = -1;
  atEnd = false;
  m_keptStates.reset();
}

SoundState* ScriptThread::soundState() {
  if (!m_soundState) m_soundState = std::make_unique<SoundState>();
  return m_soundState.get();
}

}  // namespace player
