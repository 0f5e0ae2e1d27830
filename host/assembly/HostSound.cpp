/*
 * Holds the classic links, the stream output and the global transform itself, so they outlast a
 * mix, while attach builds the parts that need one and detach drops them. Between the two, channel
 * and lock calls go to the movie sound; otherwise they do nothing or return false.
 */
#include "host/assembly/HostSound.h"

#include "media/mix/CoreSoundMix.h"
#include "media/mix/ZVSpeaker.h"

namespace host {

void HostSound::attach(media::CoreSoundMix& mix) {
  m_mix = &mix;
  m_movieSound.emplace(mix, *this);
  m_starter.emplace(mix, *this);
  m_playerSound.attach(mix, *m_movieSound);
  // Links set before the mix existed are handed over here; setClassicLinks passes on later
  // changes.
  m_movieSound->setClassicLinks(m_classicLinks);
  // The output is checked only here, so setStreamOutput must come before attach for streams to get
  // their host.
  if (m_output) m_movieSound->setStreamHost(this);
}

void HostSound::setClassicLinks(player::ClassicSoundLinks* links) {
  m_classicLinks = links;
  m_playerSound.setClassicLinks(links);
  if (m_movieSound) m_movieSound->setClassicLinks(links);
}

void HostSound::detach() {
  // Goes first, since attach gave it the movie sound destroyed below.
  m_playerSound.detach();
  m_starter.reset();
  m_movieSound.reset();
  m_mix = nullptr;
}

void HostSound::service() {
  if (m_mix) m_mix->reap();
}

void HostSound::setGlobalTransform(const media::SoundXform& transform) {
  if (!m_mix) {
    // Without a mix there is no sound lock to take; the value stays for one attached later.
    m_globalTransform = transform;
    return;
  }
  platform::CriticalSectionScope lock(m_mix->soundLock());
  m_globalTransform = transform;
}

void HostSound::lock() {
  if (m_movieSound) m_movieSound->lock();
}

void HostSound::unlock() {
  if (m_movieSound) m_movieSound->unlock();
}

bool HostSound::addChannel(player::CSoundChannel* channel, int32_t movieVersion) {
  return m_movieSound && m_movieSound->addChannel(channel, movieVersion);
}

void HostSound::stopChannel(player::CSoundChannel* channel) {
  if (m_movieSound) m_movieSound->stopChannel(channel);
}

void HostSound::queueFinishedSound(media::CSoundChannel* channel) { m_playerSound.queueFinished(channel); }

player::StreamAudioPlayer* HostSound::createStreamAudioPlayer(player::StreamAudioSource* source) {
  return m_movieSound ? m_movieSound->createStreamAudioPlayer(source) : nullptr;
}

uint32_t HostSound::nowMilliseconds() const { return m_clock ? uint32_t(m_clock->milliseconds()) : 0; }

std::unique_ptr<media::PlatformSpeakerBase> HostSound::makeSpeaker(media::StreamSoundPlayer& owner) {
  if (!m_output) return nullptr;
  return std::make_unique<media::ZVSpeaker>(owner, *m_output);
}

}  // namespace host
