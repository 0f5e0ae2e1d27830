// MovieClipLoader: the native record of a classic MovieClipLoader's loadClip
// request, as the URL stream that carries the load uses it: the listener
// whose methods hear the load's start, progress and end, the level or the
// target path the load goes to, and whether the start and the completion
// were reported.
//
// Invariant: the stream owns the record until the completion hands it to the
// loaded movie (URLStreamHost::handLoaderToMovie); whoever owns it deletes it
// through its virtual destructor.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace net {

class MovieClipLoader {
 public:
  // A load into a level (targetPath null) or into the clip at the path.
  MovieClipLoader(uintptr_t listener, int32_t level, const char* targetPath)
      : m_listener(listener),
        m_level(level),
        m_targetPath(targetPath ? targetPath : ""),
        m_hasPath(targetPath != nullptr) {}
  virtual ~MovieClipLoader() = default;
  MovieClipLoader(const MovieClipLoader&) = delete;
  MovieClipLoader& operator=(const MovieClipLoader&) = delete;

  void markStartSent() { m_startSent = true; }
  bool startSent() const { return m_startSent; }
  void markCompleteSent() { m_completeSent = true; }
  bool completeSent() const { return m_completeSent; }

  // The listener (a classic object word) when the record's load goes to that
  // level or path; 0 otherwise.
  uintptr_t listenerForLevel(int32_t level) const { return !m_hasPath && m_level == level ? m_listener : 0; }
  uintptr_t listenerForPath(const char* path) const {
    return m_hasPath && path && m_targetPath == path ? m_listener : 0;
  }
  uintptr_t listener() const { return m_listener; }

 private:
  bool m_startSent = false;
  bool m_completeSent = false;
  uintptr_t m_listener;
  int32_t m_level;
  std::string m_targetPath;
  bool m_hasPath;
};

}  // namespace net
