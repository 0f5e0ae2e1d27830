// A file manager over an in-memory map of files, folders and links, with a
// volume whose free space the test sets, for the helpers' tests.
#pragma once

#include <map>
#include <set>
#include <string>

#include "player/services/CoreFileManager.h"

namespace player::test {

// Stands in for a disk with maps that a test fills and inspects directly. The open calls return
// new File objects for the caller to delete; each keeps a reference to the manager and works on
// the map entry for its path, so the manager must outlive them. A File's destructor raises the
// closed counter, which lets tests check that nothing stays open. sizeOverride changes the size
// reported, not the content read.
class MemoryFileManager : public CoreFileManager {
 public:
  class File : public PlumoFileBase {
   public:
    File(MemoryFileManager& manager, PlumoFileString& path, bool replace)
        : PlumoFileBase(manager, path), m_owner(manager), m_name(path.utf8()) {
      // operator[] makes a missing entry, so opening with replace creates an empty file even when
      // nothing is written.
      if (replace) m_owner.files[m_name].clear();
    }
    ~File() override { ++m_owner.closed; }
    bool size(int64_t& size) override {
      size = m_owner.sizeOverride != kRealSize ? m_owner.sizeOverride : static_cast<int64_t>(data().size());
      return true;
    }
    bool read(void* buffer, size_t count, size_t& countRead) override {
      // At the end of the content this is 0 and the read still succeeds: "abc" read with count 8
      // gives 3, then 0. The subtraction needs m_position to be within the content.
      countRead = std::min(count, data().size() - m_position);
      data().copy(static_cast<char*>(buffer), countRead, m_position);
      m_position += countRead;
      return true;
    }

   protected:
    bool writeAt(const void* bytes, size_t length) override { return appendRaw(bytes, length); }
    bool appendRaw(const void* bytes, size_t length) override {
      data().append(static_cast<const char*>(bytes), length);
      return true;
    }

   private:
    std::string& data() { return m_owner.files[m_name]; }
    MemoryFileManager& m_owner;
    std::string m_name;
    size_t m_position = 0;
  };

  IPlumoFileAppendOnly* openForWrite(PlumoFileString& path, int32_t mode) override {
    return new File(*this, path, mode == 1);
  }
  IPlumoFileReadOnly* openForRead(PlumoFileString& path) override {
    // count looks without inserting, so a failed open leaves no empty file behind.
    return files.count(path.utf8()) ? new File(*this, path, false) : nullptr;
  }
  bool fileExists(PlumoFileString& path) override { return files.count(path.utf8()) != 0; }
  bool fileSize(PlumoFileString& path, int64_t& size) override {
    auto found = files.find(path.utf8());
    if (found == files.end()) return false;
    size = sizeOverride != kRealSize ? sizeOverride : static_cast<int64_t>(found->second.size());
    return true;
  }
  bool userDocumentsFolder(PlumoFileString& path) override {
    path.setUtf8(dataFolder.c_str());
    return !dataFolder.empty();
  }
  bool createFolders(PlumoFileString& path) override {
    folders.insert(path.utf8());
    return true;
  }
  bool volumeSpace(PlumoFileString&, double& freeBytes, double& totalBytes) override {
    freeBytes = freeSpace;
    totalBytes = totalSpace;
    return true;
  }
  // The result is true with or without a link, so a caller sees the end of a chain by the path
  // staying the same.
  bool resolveLinkOnce(PlumoFileString& path) override {
    auto link = links.find(path.utf8());
    if (link != links.end()) path.setUtf8(link->second.c_str());
    return true;
  }

  std::map<std::string, std::string> files;
  std::map<std::string, std::string> links;
  std::set<std::string> folders;
  std::string dataFolder = "/data";
  double freeSpace = 1000;
  double totalSpace = 1000;
  // INT64_MIN marks no override, which leaves other negative sizes such as -2 free for tests.
  static constexpr int64_t kRealSize = INT64_MIN;
  int64_t sizeOverride = kRealSize;
  int closed = 0;
};

}  // namespace player::test
