// A file manager over the real file system for the byte-stream and
// media-file stream tests: files opened for reading, temporary files made
// in a folder of the test's own and removed when closed, as the platform
// manager makes them, and the path of a file URL; and the scratch folder
// and whole-file helpers of those tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/services/CoreFileManager.h"

namespace player::test {

class StreamTestFiles : public CoreFileManager {
 public:
  class File : public IPlumoFileReadWriteTemp {
   public:
    File(int descriptor, const char* path, bool deleteOnClose)
        : m_descriptor(descriptor), m_path(path), m_deleteOnClose(deleteOnClose) {}
    ~File() override {
      close(m_descriptor);
      if (m_deleteOnClose) unlink(m_path.utf8());
    }
    bool getPosition(uint64_t& position) override {
      position = m_position;
      return true;
    }
    bool size(int64_t& size) override {
      struct stat info;
      if (fstat(m_descriptor, &info) != 0) return false;
      size = info.st_size;
      return true;
    }
    // No clamping: a position past the end stays; one before 0 is refused.
    bool seek(int64_t offset, int32_t whence, uint64_t& position) override {
      int64_t origin = int64_t(m_position);
      if (whence == 1) origin = 0;
      if (whence == 2 && !size(origin)) return false;
      const int64_t target = origin + offset;
      if (target < 0) return false;
      m_position = uint64_t(target);
      position = m_position;
      return true;
    }
    bool read(void* buffer, size_t count, size_t& countRead) override {
      const ssize_t got = pread(m_descriptor, buffer, count, off_t(m_position));
      countRead = got > 0 ? size_t(got) : 0;
      m_position += countRead;
      return got >= 0;
    }
    bool write(const void* data, size_t length) override {
      const ssize_t put = pwrite(m_descriptor, data, length, off_t(m_position));
      if (put != ssize_t(length)) return false;
      m_position += length;
      return true;
    }
    PlumoFileString* getPath() override { return &m_path; }

   private:
    int m_descriptor;
    uint64_t m_position = 0;
    PlumoFileString m_path;
    bool m_deleteOnClose;
  };

  // Temporary files go into folder (which must exist).
  explicit StreamTestFiles(std::string folder) : m_folder(std::move(folder)) {}

  IPlumoFileReadOnly* openForRead(PlumoFileString& path) override {
    const int descriptor = ::open(path.utf8(), O_RDONLY | O_CLOEXEC);
    return descriptor < 0 ? nullptr : new File(descriptor, path.utf8(), false);
  }
  IPlumoFileReadWriteTemp* openTempFile(PlumoFileString& path) override {
    if (refuseTempFiles) return nullptr;
    std::string name = m_folder + "/temp.XXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) return nullptr;
    path.setUtf8(name.c_str());
    return new File(descriptor, name.c_str(), true);
  }
  bool fileExists(PlumoFileString& path) override {
    struct stat info;
    return stat(path.utf8(), &info) == 0 && S_ISREG(info.st_mode);
  }
  // "file://" and the path; nothing is decoded.
  bool pathOfFileUrl(const char* url, PlumoFileString& path) override {
    const std::string text = url;
    if (text.rfind("file://", 0) != 0) return false;
    path.setUtf8(text.substr(7).c_str());
    return true;
  }

  std::atomic<bool> refuseTempFiles{false};

 private:
  std::string m_folder;
};

// A folder of the test's own under the temporary folder, named by the
// process, removed with it.
struct ScratchFolder {
  explicit ScratchFolder(const std::string& prefix)
      : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace player::test
