// The media manager of this host: CameraRoll's saves become JPEG files in
// the album folder (the user's pictures folder unless the assembly names
// another). A save checks the free memory against one copy of the pixels,
// copies them on the main thread, and encodes and writes them on a worker
// thread of its own, which posts the outcome to the player's queue, as the
// album of a phone answers later.
//
// Invariants: the manager names every file itself ("picture-NNNN.jpg", the
// first free number), so nothing from script reaches a path, and no file
// is ever replaced; each started save posts exactly one outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "binding/media/MediaManager.h"

namespace host {

class HostMediaManager final : public velmora::MediaManager {
 public:
  // The memory free for one more copy of the pixels, in bytes; nothing
  // when it cannot be read.
  using FreeMemory = std::function<std::optional<uint64_t>()>;

  // An empty album folder is the user's pictures folder.
  HostMediaManager(CorePlayer& player, std::string albumFolder, FreeMemory freeMemory = availableMemory);

  velmora::MediaManagerOperation* createOperation() override;
  bool supportsAddBitmapData() override { return true; }

  const std::string& albumFolder() const { return m_albumFolder; }

  // MemAvailable of /proc/meminfo (the kernel's estimate of what can be
  // had without swapping), else MemFree; nothing when neither is there.
  static std::optional<uint64_t> availableMemory();
  // $XDG_PICTURES_DIR, else $HOME/Pictures; empty when neither is set.
  static std::string userPicturesFolder();
  // Writes the picture as the folder's next "picture-NNNN.jpg", making the
  // folder when it is missing; the path written, or empty on failure.
  static std::string saveToAlbum(const std::string& folder, const uint32_t* pixels, int32_t width,
                                 int32_t height);

 private:
  std::string m_albumFolder;
  FreeMemory m_freeMemory;
};

}  // namespace host
