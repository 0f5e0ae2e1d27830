// The assembled player's classic sounds (see the header).
#include "host/assembly/HostClassicSounds.h"

#include "classic/paths/TargetPaths.h"
#include "classic/paths/VariablePaths.h"
#include "classic/values/ScriptObject.h"
#include "host/assembly/HostSound.h"
#include "media/mix/CoreSoundMix.h"
#include "player/core/CorePlayer.h"
#include "player/core/WaitingUrlRequest.h"
#include "player/movie/MixMovieSound.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/url/UrlStreamSecurity.h"
#include "player/security/SecurityUrl.h"

namespace host {

namespace {

// May the running code reach a sound made for the owner context? A sound
// of no context, or code of none, is reachable.
class ClassicSoundAccess final : public media::SoundOwnerAccess {
 public:
  // The null and identity tests come first, so canAccess is asked only about two different,
  // existing contexts.
  bool canAccessSound(const void* context, const void* owner) const override {
    const auto* caller = static_cast<const player::SecurityContext*>(context);
    const auto* target = static_cast<const player::SecurityContext*>(owner);
    return !target || !caller || caller == target || caller->canAccess(target, 0);
  }
  const void* firstListedMovie(const void*) const override { return nullptr; }
};

}  // namespace

HostClassicSounds::~HostClassicSounds() {
  *m_cell = nullptr;
  // Unhooks the sound from this object, which it would otherwise still hold as its classic links.
  setSound(nullptr);
}

// The old sound loses its link before the new one gets it, so setting the same sound again ends
// with the link in place. Null just disconnects.
void HostClassicSounds::setSound(HostSound* sound) {
  if (m_sound) m_sound->setClassicLinks(nullptr);
  m_sound = sound;
  if (m_sound) m_sound->setClassicLinks(this);
}

// The Sound is named by identity; the link starts at its present position,
// so a pass that only advances it goes on from there.
std::shared_ptr<player::ClassicSoundLink> HostClassicSounds::linkSound(player::ScriptSoundObject* sound) {
  // The pointer is really a classic object under another type; startEventSound makes the opposite
  // cast when it hands the object to the timeline.
  auto* object = reinterpret_cast<classic::ScriptObject*>(sound);
  if (!object) return nullptr;
  auto link = std::make_shared<player::ClassicSoundLink>(int32_t(object->soundHandle()));
  // The entry keeps one reference to the link and the caller gets the other. copySoundPositions
  // counts on this to tell when a link is no longer used. The object is held by its handle.
  m_links.push_back(std::make_unique<SoundLinkEntry>(m_player.collector(), link, object->handle()));
  return link;
}

// Moves a pending position from the link to its object and returns the object, or null once it was
// collected.
classic::ScriptObject* HostClassicSounds::copyPosition(SoundLinkEntry& entry) {
  classic::ScriptObject* object = entry.handle ? entry.handle->getObject(true) : nullptr;
  int32_t position = 0;
  // takeMove stands first in the test, so it is called even when the object is gone; the position
  // is then dropped.
  if (entry.link->takeMove(&position) && object) object->setSoundHandle(uint32_t(position));
  return object;
}

void HostClassicSounds::copySoundPositions() {
  // A copy may collect: the walk goes over the entries as they stood.
  std::vector<SoundLinkEntry*> entries;
  // The entries are separate heap objects, so these pointers stay good even if m_links grows and
  // moves its elements during the walk.
  for (const auto& entry : m_links) entries.push_back(entry.get());
  for (SoundLinkEntry* entry : entries) copyPosition(*entry);
  // Pruned only after the copies, so the last position of a finished link still reaches its
  // object. A count of 2 means someone outside holds the link and it stays; at 1 only m_links is
  // left and the entry goes.
  std::erase_if(m_links, [](const auto& entry) { return entry->link.use_count() == 1; });
}

// The pending position is written first, so whoever receives the word sees the object up to date.
// Zero means an unknown link or a collected object.
uintptr_t HostClassicSounds::soundObject(player::ClassicSoundLink& link) {
  for (const auto& entry : m_links) {
    if (entry->link.get() != &link) continue;
    classic::ScriptObject* object = copyPosition(*entry);
    return object ? classic::ScriptAtom::taggedWord(object, classic::kAtomObject) : 0;
  }
  return 0;
}

// While no sound is connected, the base class keeps the transform, for reading and setting alike.
media::SoundXform HostClassicSounds::globalTransform() {
  return m_sound ? m_sound->globalSoundTransform() : ClassicSoundHost::globalTransform();
}

void HostClassicSounds::setGlobalTransform(const media::SoundXform& transform) {
  if (m_sound) m_sound->setGlobalTransform(transform);
  else ClassicSoundHost::setGlobalTransform(transform);
}

player::ScriptThread* HostClassicSounds::rootTimeline() { return m_player.rootPlayer(); }

player::ScriptThread* HostClassicSounds::findTargetTimeline(const char* path, player::ScriptThread* from) {
  if (!path || !*path) return nullptr;
  classic::ClassicCalls& calls = m_paths.calls();
  classic::ScriptObject* start = from ? classic::timelineScriptObject(calls.services(), from) : nullptr;
  // Unlike a lookup that trusts the given timeline, this one falls back to the root both when from
  // is null and when it has no classic object.
  if (!start && m_player.rootPlayer())
    start = classic::timelineScriptObject(calls.services(), m_player.rootPlayer());
  if (!start) return nullptr;
  return classic::findTargetObjectChecked(m_paths, start, path, true, m_player.currentContext());
}

player::SecurityContext* HostClassicSounds::currentContext() { return m_player.currentContext(); }

player::SecurityContext* HostClassicSounds::rootContext() { return m_player.rootSecurityContext(); }

player::SecurityContext* HostClassicSounds::timelineContext(player::ScriptThread* timeline) {
  classic::ScriptObject* object =
      timeline ? classic::timelineScriptObject(m_paths.calls().services(), timeline) : nullptr;
  return object ? object->securityContext() : nullptr;
}

// Applies the same rule as the mix check in hasInaccessibleSounds, so a null context on either
// side gives access.
bool HostClassicSounds::mayAccess(player::SecurityContext* from, player::SecurityContext* to) {
  return ClassicSoundAccess().canAccessSound(from, to);
}

void HostClassicSounds::stopAllSounds() {
  if (media::CoreSoundMix* mix = m_sound ? m_sound->mix() : nullptr) mix->stopAll();
}

// The channels a timeline's movie started (of the exported sound only,
// when named) are asked to stop; the mix lets them go at its reap.
void HostClassicSounds::stopTimelineSounds(player::ScriptThread* timeline, const char* exportName) {
  media::CoreSoundMix* mix = m_sound ? m_sound->mix() : nullptr;
  player::ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
  if (!mix || !movie) return;
  const player::CharacterDefinition* named = exportName ? movie->findExportedCharacter(exportName) : nullptr;
  // A name that matches no export stops nothing; going on with named as null would stop every
  // channel of the movie.
  if (exportName && !named) return;
  {
    // The channel list is walked under the sound lock. The block closes before reap, which is
    // therefore called with this hold released.
    platform::CriticalSectionScope hold(mix->soundLock());
    for (media::CSoundChannel* c = mix->channels(); c; c = c->next) {
      // Channels of other kinds have no movie to compare and are skipped, as are those another
      // movie started.
      const auto* owned = dynamic_cast<const player::SoundFormatChannel*>(c);
      if (!owned || owned->movie() != movie) continue;
      if (named && c->character != named) continue;
      c->stopRequested.store(true, std::memory_order_release);
    }
  }
  mix->reap();
}

void HostClassicSounds::startEventSound(player::ScriptThread* timeline, classic::ScriptObject* sound,
                                        int32_t id, double seconds, int32_t loops) {
  // Character ids are 16 bits wide, so 0 and 65535 pass while -1 and 65536 are ignored.
  if (!timeline || id < 0 || id > 0xFFFF) return;
  // The classic object is the channel's sound object by identity only.
  timeline->startSound(*timeline, reinterpret_cast<player::ScriptSoundObject*>(sound), id, seconds, loops);
}

bool HostClassicSounds::hasInaccessibleSounds(player::SecurityContext* context) {
  media::CoreSoundMix* mix = m_sound ? m_sound->mix() : nullptr;
  return mix && mix->hasInaccessibleSounds(context, ClassicSoundAccess());
}

// Classifies for the running code's context as a data request; nothing is loaded.
int32_t HostClassicSounds::classifySoundUrl(const char* url) {
  return player::classifyUrlProtocol(m_player.securityContexts(), url, m_player.currentContext(), &m_player,
                                     player::kRequestData, false);
}

player::ScriptPlayer* HostClassicSounds::privateMovie(int32_t level) {
  return m_player.requests().findMovieAtLevel(level);
}

// Playing and streaming stop before the script sound is cleared and the content reset, so the
// movie is idle when its content goes. A level without a movie is left alone.
void HostClassicSounds::releasePrivateMovie(int32_t level) {
  player::ScriptPlayer* movie = privateMovie(level);
  if (!movie) return;
  movie->stopPlaying();
  movie->stopStreamSound();
  m_player.movies().setScriptSound(movie, nullptr);
  m_player.movies().resetContent(movie);
}

// The caller owns the result. The sound is tagged without a null test, so it must exist;
// startSoundLoad makes sure of that.
player::URLRequest* HostClassicSounds::soundRequest(const char* url, classic::ScriptObject* sound,
                                                    uint32_t requestFlags, player::SecurityContext* context) {
  auto* request = new player::URLRequest(m_player.requests());
  request->setUrl(url);
  request->targetObject = classic::ScriptAtom::taggedWord(sound, classic::kAtomObject);
  request->flags = requestFlags;
  request->securityContext = context;
  return request;
}

bool HostClassicSounds::openSoundLoad(player::URLRequest& request) {
  // The stream takes the record when it opens.
  auto* security = new net::UrlStreamSecurity(m_player.collector(), request.securityContext, 3);
  // The record is passed by address so that the call can take it over and clear the pointer. The
  // delete afterwards frees a record that was not taken, and does nothing on null.
  const player::GetUrlOutcome outcome =
      m_player.requests().performGetUrl(request, request.flags, &security, request.securityContext);
  delete security;
  // Only a finished open counts as success; every other outcome reads as false.
  return outcome == player::GetUrlOutcome::kLoaded;
}

// Without a policy check the result tells whether the load opened. With one, true means only that
// the check was started, and a later failure to open is not reported to the caller.
bool HostClassicSounds::startSoundLoad(const char* url, classic::ScriptObject* sound, int32_t,
                                       uint32_t requestFlags, bool policyCheck) {
  if (!url || !sound) return false;
  player::SecurityContext* context = m_player.currentContext();
  std::unique_ptr<player::URLRequest> request(soundRequest(url, sound, requestFlags, context));
  if (!policyCheck) return openSoundLoad(*request);
  std::shared_ptr<HostClassicSounds*> cell = m_cell;
  // As the answer may come after this object is destroyed, the lambda holds the cell instead of
  // this and does nothing once the cell is null.
  auto completion = [cell](player::SecurityCallbackData* record, bool) {
    if (HostClassicSounds* host = *cell) host->soundLoadDecisionCallback(record);
  };
  auto* record =
      new player::SecurityCallbackData(&m_player, context, completion, context ? context->urlText() : "", url,
                                       context ? context->effectiveUrlText() : "", url,
                                       player::SecurityCallbackData::kDomainExact, true, false);
  // The request moves into the record before the check begins, since soundLoadDecisionCallback
  // looks for it there.
  record->attach(std::make_unique<player::WaitingUrlRequest>(std::move(request)));
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
  return true;
}

// The decision is not consulted: the stream's own checks decide what the
// load may do.
void HostClassicSounds::soundLoadDecisionCallback(player::SecurityCallbackData* record) {
  auto* waiting = static_cast<player::WaitingUrlRequest*>(record->attachment());
  if (!waiting || !waiting->request) return;
  // Moved out of the record into a local, so the request lives through the whole open and is freed
  // on return.
  const std::unique_ptr<player::URLRequest> request = std::move(waiting->request);
  openSoundLoad(*request);
}

}  // namespace host
