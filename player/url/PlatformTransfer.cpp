// The roads of a platform stream: the embedded movie, local files (the
// reader thread above one block) and the network through HttpTransfer.
#include "player/url/PlatformTransfer.h"

#include <limits.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "player/url/HttpTransfer.h"
#include "platform/threads/PlatformThread.h"
#include "player/services/CoreFileManager.h"

namespace net {
namespace {

// The comparison covers the prefix's length, so whatever follows the prefix in the text does not
// matter; a text shorter than the prefix differs at its terminating NUL.
bool startsWithIgnoringCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// A folder path as URL text: the characters that would end or escape a
// path are written as escapes.
std::string folderUrl(const std::string& folder) {
  std::string url = "file://";
  for (const char c : folder) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      url += '%';
      url += kHex[uint8_t(c) >> 4];
      url += kHex[uint8_t(c) & 15];
    } else {
      url += c;
    }
  }
  if (url.back() != '/') url += '/';
  return url;
}

// Turns a file URL into a native path and answers an empty string for every refusal: no path for
// the URL, no UTF-8 form, a name too long, or no such file. Callers therefore test just for empty.
std::string existingPathOfUrl(CoreFileManager& files, const std::string& url) {
  player::PlumoFileString path;
  if (!files.pathOfFileUrl(url.c_str(), path) || !path.utf8()) return {};
  const std::string native = path.utf8();
  // Paths the system cannot name are refused before the file system sees them.
  if (native.size() >= PATH_MAX) return {};
  if (!files.fileExists(path)) return {};
  return native;
}

// One object serves one load. m_network is set on the network road alone, so for the movie and for
// files the forwarding operations below do nothing and runsSynchronously is false.
class RoadTransfer : public URLTransfer {
 public:
  explicit RoadTransfer(const PlatformURLRoads& roads) : m_roads(roads) {
    platform::initPlatformThread(&m_readThread, 0);
  }
  ~RoadTransfer() override {
    // The thread goes before the file because the reader still uses m_file. A reader that ran to
    // its end has deleted the file and cleared the pointer, and the delete below then does
    // nothing.
    if (m_readerStarted) platform::destroyPlatformThread(&m_readThread);
    delete m_file;
  }

  void start(PlatformURLStream& stream) override {
    const UrlResolution& location = stream.location();
    const char* url = location.m_url.c_str();
    // This test comes before the protocol test, which would otherwise send the same URL to the
    // application folder. With no embedded movie it does go there.
    if (strcasecmp(url, "app:/initialContent") == 0 && !m_roads.embeddedMovie.empty()) {
      serveEmbeddedMovie(stream);
      return;
    }
    const int32_t protocol = location.m_protocol;
    if (protocol == kProtocolFile || protocol == kProtocolApp || protocol == kProtocolAppStorage) {
      serveFile(stream);
      return;
    }
    if (!m_roads.connection) {
      // The load is opened and then failed. When transferOpened answers false, the stream is
      // closed or has already reported its error, so nothing more is said.
      if (stream.transferOpened()) stream.transferFailed();
      return;
    }
    // The transfer is stored before it starts, so a stop, a resume or a runsSynchronously question
    // raised during start already reaches it.
    m_network = makeHttpTransfer(*m_roads.connection);
    m_network->start(stream);
  }
  void resume(PlatformURLStream& stream, bool goOn) override {
    if (m_network) m_network->resume(stream, goOn);
  }
  void stop() override {
    if (m_network) m_network->stop();
  }
  void endRequest() override {
    if (m_network) m_network->endRequest();
  }
  void queueHasRoom() override {
    if (m_network) m_network->queueHasRoom();
  }
  bool runsSynchronously() const override { return m_network && m_network->runsSynchronously(); }

 private:
  // The whole movie in one block, straight from its range.
  void serveEmbeddedMovie(PlatformURLStream& stream) {
    if (!stream.transferOpened()) return;
    const std::span<const uint8_t> movie = m_roads.embeddedMovie;
    // The announced total is 32 bits wide, so a larger size is announced as UINT32_MAX while the
    // data call still passes the full range.
    stream.transferTotal(uint32_t(std::min<size_t>(movie.size(), UINT32_MAX)));
    stream.transferData(movie);
    stream.transferFinished();
  }

  std::string nativePath(PlatformURLStream& stream) {
    if (!m_roads.files) return {};
    const UrlResolution& location = stream.location();
    // A plain file URL gets the second attempt of findFileOfUrl; the two application schemes are
    // looked up once, inside their folder.
    if (location.m_protocol == kProtocolFile) return findFileOfUrl(*m_roads.files, location.m_url.c_str());
    const std::string& folder =
        location.m_protocol == kProtocolApp ? m_roads.applicationFolder : m_roads.storageFolder;
    // An emptied path is one that would have left its folder.
    const char* inside = location.m_path.c_str();
    if (folder.empty() || !inside || !*inside) return {};
    while (*inside == '/') ++inside;
    return existingPathOfUrl(*m_roads.files, folderUrl(folder) + inside);
  }

  void serveFile(PlatformURLStream& stream) {
    // The file is found and opened before the stream is told of an opening, so a missing file
    // fails without an open event.
    const std::string native = nativePath(stream);
    if (native.empty()) {
      stream.transferFailed();
      return;
    }
    player::PlumoFileString path(native.c_str());
    player::IPlumoFileReadOnly* file = m_roads.files->openForRead(path);
    if (!file) {
      stream.transferFailed();
      return;
    }
    // No reader owns the file yet, so a refused opening has to delete it here.
    if (!stream.transferOpened()) {
      delete file;
      return;
    }
    int64_t size = 0;
    // An unknown size counts as 0: no total is announced, and the file is read on the calling
    // thread until a read brings no bytes.
    if (!m_roads.files->fileSize(path, size)) size = 0;
    if (size != 0) stream.transferTotal(uint32_t(std::clamp<int64_t>(size, 0, UINT32_MAX)));
    // A file of exactly 65,536 bytes stays on this thread; one byte more starts the reader, unless
    // the stream is synchronous.
    if (size > int64_t(kFileBlockSize) && !stream.synchronous()) {
      startReader(stream, file);
      return;
    }
    std::vector<uint8_t> block(kFileBlockSize);
    for (;;) {
      size_t got = 0;
      if (!file->read(block.data(), block.size(), got)) {
        delete file;
        stream.transferFailed();
        return;
      }
      // The last read of no bytes is delivered too.
      stream.transferData(std::span<const uint8_t>(block.data(), got));
      // Taking the data can close the stream, so that is checked after each block. The
      // transferFinished below then returns at once for a closed stream.
      if (got == 0 || stream.closed()) break;
    }
    delete file;
    stream.transferFinished();
  }

  // Takes over the file. Everything the reader uses is set before the thread starts, because it
  // reads these fields without a lock.
  void startReader(PlatformURLStream& stream, player::IPlumoFileReadOnly* file) {
    m_file = file;
    m_stream = &stream;
    m_request = stream.beginRequest();
    // Marked before the start, since a short read could let the reader mark itself finished before
    // startPlatformThread returns.
    stream.markWorkerStarted();
    m_readerStarted = true;
    if (platform::startPlatformThread(&m_readThread, &RoadTransfer::readFileBody, this, 0) != 0) {
      // No thread ran, so the flag goes back to keep the destructor from destroying one, and the
      // worker mark and the file are undone here in the reader's place.
      m_readerStarted = false;
      delete m_file;
      m_file = nullptr;
      stream.markWorkerFinished();
      stream.transferFailed();
    }
  }

  // The reader thread: blocks to the main thread, at most four waiting.
  static void readFileBody(void* argument) {
    auto* self = static_cast<RoadTransfer*>(argument);
    PlatformURLStream& stream = *self->m_stream;
    const uint32_t request = self->m_request;
    for (;;) {
      // A fresh block for each round, because postData moves the previous one into its message.
      std::vector<uint8_t> block(kFileBlockSize);
      size_t got = 0;
      if (!self->m_file->read(block.data(), block.size(), got)) {
        auto* message = new PlatformURLStream::NotifyErrorMessage();
        message->request = request;
        // The stream keeps this code for errorCode() and fails, as it does for any code but -1012
        // and -1013. The message is not counted, so it goes out even when the data queue is full.
        message->code = -36;
        stream.deliver(message);
        break;
      }
      // Here the empty read becomes the finished message and is not delivered as data, unlike in
      // the loop of serveFile.
      if (got == 0) {
        auto* message = new PlatformURLStream::NotifyFinishedLoadingMessage();
        message->request = request;
        stream.deliver(message);
        break;
      }
      block.resize(got);
      // This may block until the main thread has taken a block. After an abort it answers false
      // and the reader leaves without a finished or error message.
      if (!stream.postData(request, std::move(block))) break;
      if (platform::isPlatformThreadStopRequested(&self->m_readThread)) break;
    }
    delete self->m_file;
    self->m_file = nullptr;
    stream.markWorkerFinished();
  }

  PlatformURLRoads m_roads;
  std::unique_ptr<URLTransfer> m_network;
  platform::PlatformThread m_readThread;
  bool m_readerStarted = false;
  // Owned by the reader while it runs; the reader deletes it and sets it to null.
  player::IPlumoFileReadOnly* m_file = nullptr;
  PlatformURLStream* m_stream = nullptr;
  uint32_t m_request = 0;
};

}  // namespace

std::string findFileOfUrl(CoreFileManager& files, const char* url) {
  std::string native = existingPathOfUrl(files, url);
  if (!native.empty()) return native;
  const char* rest = url;
  if (startsWithIgnoringCase(url, "file://localhost")) rest = url + strlen("file://localhost");
  else if (startsWithIgnoringCase(url, "file://")) rest = url + strlen("file://");
  else return {};
  std::string retried = "file://";
  if (*rest != '/') retried += '/';
  retried += rest;
  return existingPathOfUrl(files, retried);
}

// The roads are copied into the transfer, but the movie bytes, the file manager and the connection
// are only pointed to and must outlive it.
std::unique_ptr<URLTransfer> makePlatformTransfer(const PlatformURLRoads& roads) {
  return std::make_unique<RoadTransfer>(roads);
}

}  // namespace net
