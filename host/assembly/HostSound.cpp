#include "host/assembly/HostSound.h"

#include "media/mix/CoreSoundMix.h"

namespace host {

void HostSound::attach(media::CoreSoundMix& mix) {
  m_mix = &mix;
  m_movieSound.emplace(mix, *this);
  m_starter.emplace(mix, *this);
  m_playerSound.attach(mix, *m_movieSound);
}

void HostSound::detach() {
  m_playerSound.detach();
  m_starter.reset();
  m_movieSound.reset();
  m_mix = nullptr;
}

void HostSound::service() {
  if (m_mix) m_mix->reap();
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

void HostSound::queueFinishedSound(media::CSoundChannel* channel) { channel->release(); }

}  // namespace host
