// UploadFormWriter: the bytes of one multipart upload around the file: the
// boundary, the form's content type, the head (the "Filename" part, one part
// per posted variable, the file part's header) and the tail (the "Upload"
// part and the closing boundary), and the file read through a buffer of at
// most 32 KB.
//
// Invariant: every name written inside a quoted header value has its '"',
// CR and LF escaped as %22, %0D and %0A, so no text of the movie can end a
// header or start a part. The body is head, the file's bytes, tail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CoreFileManager;

namespace player {
class IPlumoFileReadOnly;
}

namespace velmora {

class UploadFormWriter {
 public:
  static constexpr uint32_t kLargestBuffer = 32768;

  explicit UploadFormWriter(CoreFileManager& files) : m_files(files) {}
  ~UploadFormWriter() { close(); }
  UploadFormWriter(const UploadFormWriter&) = delete;
  UploadFormWriter& operator=(const UploadFormWriter&) = delete;

  bool open(const std::string& path);
  void setBufferSize(uint32_t size);
  // Ten "-" and ten groups of three characters from the noise of the seed
  // (the millisecond clock): a letter a-h or D-K, a letter e-l or F-M, a
  // digit 0-7. Nothing when a boundary is set.
  void makeBoundary(int32_t seed);
  void setFormContentType() { contentType = "multipart/form-data; boundary=" + boundary; }
  void writeHead(const std::string& fileName, const std::string& fieldName, std::string_view postData,
                 int32_t movieVersion);
  void writeTail();
  // The bytes buffered and not yet taken, reading the next block (at most
  // wanted bytes) when none are; 0 at the end or on a read error. The
  // caller takes from bufferPos and advances it.
  uint32_t nextChunk(uint32_t wanted);
  void close();

  // A name made safe for a quoted header value.
  static std::string escapeQuoted(std::string_view text);

  std::string contentType;
  std::string head;
  std::string tail;
  std::string boundary;
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t bufferSize = 0;
  uint32_t bufferCount = 0;
  uint32_t bufferPos = 0;

 private:
  CoreFileManager& m_files;
  std::unique_ptr<player::IPlumoFileReadOnly> m_file;
};

}  // namespace velmora
