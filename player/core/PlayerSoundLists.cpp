// The player's finished-sound stack under its lock (see the header).
#include "player/core/PlayerSoundLists.h"

#include "player/core/PlayerSoundMix.h"

namespace player {

void PlayerSoundLists::pushFinishedSound(FinishedSound* sound) {
  if (!sound) return;
  platform::CriticalSectionScope lock(m_lock);
  sound->nextFinished = m_finishedSounds;
  m_finishedSounds = sound;
}

FinishedSound* PlayerSoundLists::popFinishedSound() {
  platform::CriticalSectionScope lock(m_lock);
  FinishedSound* head = m_finishedSounds;
  if (head) {
    m_finishedSounds = head->nextFinished;
    head->nextFinished = nullptr;
  }
  return head;
}

}  // namespace player
