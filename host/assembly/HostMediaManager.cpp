// The album saves of this host (see HostMediaManager.h).
#include "host/assembly/HostMediaManager.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "media/image/JPEGWriter.h"
#include "player/core/CorePlayer.h"

namespace host {

namespace {

constexpr int32_t kAlbumQuality = 95;
// The number is padded to four digits, not cut to them: 7 gives "picture-0007.jpg" and 12345 gives
// "picture-12345.jpg", so names past 9999 just grow by a digit.
constexpr int32_t kMaxPictureNumber = 99999;

// One save: the pixels copied at the start, written by the worker.
class AlbumSaveOperation final : public velmora::MediaManagerOperation {
 public:
  AlbumSaveOperation(gc::GC* gc, player::ASyncManager& queue, player::ListedPlayer* player,
                     std::string folder, const HostMediaManager::FreeMemory& freeMemory)
      : MediaManagerOperation(gc, queue, player), m_folder(std::move(folder)), m_freeMemory(freeMemory) {}
  ~AlbumSaveOperation() override {
    // The queue reaps the operation once the worker said it finished; the
    // join only waits for the thread's last return.
    if (m_worker.joinable()) m_worker.join();
  }

  void start(const velmora::MediaPicture& picture) override {
    // The check of one copy of the pixels: height times the row's bytes.
    const uint64_t bytes = uint64_t(picture.height) * uint64_t(picture.rowStride) * sizeof(uint32_t);
    // An unreadable memory figure counts as too little: the save fails rather than risk the copy.
    // True passed to postOutcome means failure. For a picture 100 wide and 50 high with a stride
    // of 128, 50 * 128 * 4 = 25600 bytes must be free.
    const std::optional<uint64_t> free = m_freeMemory ? m_freeMemory() : std::nullopt;
    if (!free || *free < bytes || picture.width <= 0 || picture.height <= 0) {
      postOutcome(true);
      return;
    }
    std::vector<uint32_t> pixels;
    // The figure above is only an estimate, so the allocation can still fail and is answered as a
    // failed save.
    try {
      pixels.resize(size_t(picture.width) * size_t(picture.height));
    } catch (const std::bad_alloc&) {
      postOutcome(true);
      return;
    }
    // Rows are packed without the stride's padding, since saveToAlbum takes the width as the row
    // length.
    for (int32_t y = 0; y < picture.height; ++y)
      std::memcpy(pixels.data() + size_t(y) * size_t(picture.width), picture.firstRow + y * picture.rowStride,
                  size_t(picture.width) * sizeof(uint32_t));
    // Marked before the thread exists, so the worker's finished mark can't come ahead of it.
    markWorkerStarted();
    try {
      // The thread owns the pixels by move and the size by value, so nothing in it reads the
      // picture after start returns. It does use this operation, which the destructor's join keeps
      // alive.
      m_worker =
          std::thread([this, pixels = std::move(pixels), width = picture.width, height = picture.height] {
            const bool saved = !HostMediaManager::saveToAlbum(m_folder, pixels.data(), width, height).empty();
            // The outcome goes out before the finished mark, because after that mark the queue may
            // reap the operation.
            postOutcome(!saved);
            markWorkerFinished();
          });
    } catch (const std::system_error&) {
      // No thread came to be, so the started mark is balanced here.
      markWorkerFinished();
      postOutcome(true);
    }
  }

 private:
  std::string m_folder;
  HostMediaManager::FreeMemory m_freeMemory;
  std::thread m_worker;
};

}  // namespace

HostMediaManager::HostMediaManager(CorePlayer& player, std::string albumFolder, FreeMemory freeMemory)
    : MediaManager(player.parts()),
      m_albumFolder(albumFolder.empty() ? userPicturesFolder() : std::move(albumFolder)),
      m_freeMemory(std::move(freeMemory)) {}

velmora::MediaManagerOperation* HostMediaManager::createOperation() {
  player::ASyncManager* queue = messageQueue();
  // Without a message queue no outcome could be delivered, so no operation is made.
  if (!queue) return nullptr;
  return new AlbumSaveOperation(player().collector(), *queue, &player(), m_albumFolder, m_freeMemory);
}

std::optional<uint64_t> HostMediaManager::availableMemory() {
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return std::nullopt;
  std::optional<uint64_t> available, free;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    uint64_t kilobytes = 0;
    // The blank in the format matches the whole run of padding after the colon. A line reading
    // 8000 kB gives 8192000 bytes.
    if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kilobytes) == 1) available = kilobytes * 1024;
    else if (std::sscanf(line, "MemFree: %" SCNu64 " kB", &kilobytes) == 1) free = kilobytes * 1024;
  }
  std::fclose(file);
  return available ? available : free;
}

std::string HostMediaManager::userPicturesFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) return pictures;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/Pictures";
  return {};
}

std::string HostMediaManager::saveToAlbum(const std::string& folder, const uint32_t* pixels, int32_t width,
                                          int32_t height) {
  if (folder.empty()) return {};
  std::error_code error;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder, error);
  if (error) {
    base::logText("album: %s: %s", folder.c_str(), error.message().c_str());
    return {};
  }
  // The search starts at 1 for every save, so gaps are refilled: with 1 and 3 taken, the next
  // picture is 2.
  for (int32_t number = 1; number <= kMaxPictureNumber; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.jpg", number);
    const std::string path = (std::filesystem::path(folder) / name).string();
    const bool taken = std::filesystem::exists(path, error);
    // A missing file sets no error; one set here means the name couldn't be checked, and the save
    // stops rather than risk replacing a picture.
    if (error) {
      base::logText("album: %s: %s", path.c_str(), error.message().c_str());
      return {};
    }
    if (taken) continue;
    std::string reason;
    // A failed write ends the save without trying further numbers.
    if (media::writeJpeg(pixels, width, height, width, kAlbumQuality, path, &reason)) return path;
    base::logText("album: %s", reason.c_str());
    return {};
  }
  base::logText("album: %s holds no free picture name", folder.c_str());
  return {};
}

}  // namespace host
