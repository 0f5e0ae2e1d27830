// MovieClipLoader: the native record of a classic MovieClipLoader's loadClip
// request, as the URL stream that carries the load uses it: the listener
// whose methods hear the load's start, progress and end, the level or the
// target path the load goes to, and whether the start and the completion
// were reported.
//
// Invariant: the stream owns the record until the completion hands it to the
// loaded movie (URLStreamHost::handLoaderToMovie), whose movies service
// keeps it until the load's "onLoadInit"; whoever owns it deletes it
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
  // The path of the clip the load goes to (empty for a level by number);
  // the copy is out, returned.
  void setTargetPath(const std::string& path) {
    if (&path != &m_targetPath) m_targetPath = path;
  }
  std::string& copyTargetPath(std::string& out) const {
    out = m_targetPath;
    return out;
  }

 private:
  bool m_startSent = false;
  bool m_completeSent = false;
  uintptr_t m_listener;
  int32_t m_level;
  std::string m_targetPath;
  bool m_hasPath;
};

}  // namespace net
