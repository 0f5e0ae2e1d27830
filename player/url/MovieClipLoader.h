// MovieClipLoader: the native record of a classic MovieClipLoader's loadClip
// request, as the URL stream that carries the load uses it: the listener
// whose methods hear the load's start, progress and end, the level or the
// target path the load goes to, and whether the start and the completion
// were reported.
//
// A level reaches the stream as a number however the script named it: a
// level number gives the record that level, a text or a clip that names a
// level ("_level1") gives the record that text as its path, and the
// request's target text becomes the stream's level number. The level
// lookup reads both, so the two namings hear the same events.
//
// Invariant: the stream owns the record until the completion hands it to the
// loaded movie (URLStreamHost::handLoaderToMovie), whose movies service
// keeps it until the load's "onLoadInit"; whoever owns it deletes it
// through its virtual destructor.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "player/util/LevelNames.h"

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
  // level (by number, or by a path that names the level) or path; 0
  // otherwise.
  uintptr_t listenerForLevel(int32_t level) const {
    return level >= 0 && targetLevel() == level ? m_listener : 0;
  }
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
  // The level the load goes to, -1 for a path that names no level. The
  // request's level rule reads the text; its case rule is not known here,
  // so any case is taken: the record's path is the text the request carried.
  int32_t targetLevel() const {
    return m_hasPath ? player::parseLevelNumber(m_targetPath.c_str(), false, false) : m_level;
  }

  bool m_startSent = false;
  bool m_completeSent = false;
  uintptr_t m_listener;
  int32_t m_level;
  std::string m_targetPath;
  bool m_hasPath;
};

}  // namespace net
