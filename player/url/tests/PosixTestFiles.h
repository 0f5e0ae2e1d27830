// A file manager over the real file system for the platform streams' tests
// and benchmark: open, exists, size and the path of a file URL, as the
// platform manager answers them; reads may be made to fail.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "player/services/CoreFileManager.h"

namespace net::test {

// Files of the real file system; a read may be made to fail after some
// blocks.
class PosixTestFiles : public CoreFileManager {
 public:
  class File : public player::IPlumoFileReadOnly {
   public:
    File(FILE* file, PosixTestFiles& owner) : m_file(file), m_owner(owner) {}
    ~File() override { fclose(m_file); }
    bool size(int64_t& size) override {
      struct stat info;
      if (fstat(fileno(m_file), &info) != 0) return false;
      size = info.st_size;
      return true;
    }
    bool read(void* buffer, size_t count, size_t& countRead) override {
      if (m_owner.failAfterReads >= 0 && m_reads++ >= m_owner.failAfterReads) return false;
      countRead = fread(buffer, 1, count, m_file);
      return !ferror(m_file);
    }

   private:
    FILE* m_file;
    PosixTestFiles& m_owner;
    int m_reads = 0;
  };

  player::IPlumoFileReadOnly* openForRead(player::PlumoFileString& path) override {
    FILE* file = fopen(path.utf8(), "rb");
    return file ? new File(file, *this) : nullptr;
  }
  bool fileExists(player::PlumoFileString& path) override {
    struct stat info;
    return stat(path.utf8(), &info) == 0 && S_ISREG(info.st_mode);
  }
  bool fileSize(player::PlumoFileString& path, int64_t& size) override {
    struct stat info;
    if (stat(path.utf8(), &info) != 0) return false;
    size = info.st_size;
    return true;
  }
  // As the platform manager: the scheme and the authority are skipped, the
  // query and fragment cut, the escapes decoded.
  bool pathOfFileUrl(const char* url, player::PlumoFileString& path) override {
    std::string text = url;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find('/') > colon) text.erase(0, colon + 1);
    if (text.rfind("//", 0) == 0) {
      const size_t slash = text.find('/', 2);
      text.erase(0, slash == std::string::npos ? text.size() : slash);
    }
    text = text.substr(0, text.find_first_of("?#"));
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        decoded += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += text[i];
      }
    }
    if (decoded.empty()) return false;
    path.setUtf8(decoded.c_str());
    return true;
  }

  int failAfterReads = -1;
};

}  // namespace net::test
