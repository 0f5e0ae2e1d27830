// This platform's file reference record and manager; see
// PlatformFileReference.h.
#include "player/classes/net/PlatformFileReference.h"

#include <utility>

namespace velmora {

// The type is the name from its last dot on, dot included: "a.tar.gz" gives ".gz" and "a." gives
// ".". A missing name or dot gives null and leaves the stored type untouched. The returned text
// belongs to the stored type.
const char* PlatformFileReference::fileType() {
  if (!name()) return nullptr;
  const size_t dot = name()->rfind('.');
  if (dot == std::string::npos) return nullptr;
  setType(name()->substr(dot));
  return type()->c_str();
}

PlatformFileReferenceManager::PlatformFileReferenceManager(CorePlayer& player, FileReferenceHost& host,
                                                           ErrorAlert alert)
    : FileReferenceManager(player, host), m_alert(std::move(alert)) {}

// Starts no transfer and ignores its arguments; the result is 0 with or without an alert.
int32_t PlatformFileReferenceManager::download(FileReference*, const char*, const char*) {
  if (m_alert) m_alert("Download Error", "File downloads not supported.", false);
  return 0;
}

FileReference* PlatformFileReferenceManager::makeRecord(EventDispatcherObject* object) {
  return new PlatformFileReference(*this, object);
}

}  // namespace velmora
