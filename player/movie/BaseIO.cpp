// The shared lock and saved-position rules of the byte-stream backends.
#include "player/movie/BaseIO.h"

namespace player {

// Brackets use of the stream's single cursor: the lock is entered before the saved position is
// read and sought, and the cursor is recorded before the lock is left.
void BaseIO::lock(bool restore) {
  platform::enterCriticalSection(m_lock);
  if (!restore) return;
  const int64_t saved = savedPosition();
  if (saved == -1) {
    int64_t position = 0;
    if (tell(position)) m_savedPosition.store(position, std::memory_order_release);
    return;
  }
  seekTo(saved, kSeekStart);
}

void BaseIO::unlock(bool save) {
  if (save) {
    int64_t position = 0;
    // A failed tell leaves the older saved position in place.
    if (tell(position)) m_savedPosition.store(position, std::memory_order_release);
  }
  platform::leaveCriticalSection(m_lock);
}

bool BaseIO::seekTo(int64_t offset, int32_t whence) {
  int64_t scratch = 0;
  return seek(offset, whence, scratch);
}

}  // namespace player
