// The multipart upload's form bytes; see UploadFormWriter.h.
#include "services/filereference/UploadFormWriter.h"

#include <algorithm>

#include "base/RandomState.h"
#include "classic/paths/UrlVariables.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

bool UploadFormWriter::open(const std::string& path) {
  player::PlumoFileString name(path.c_str());
  m_file.reset(m_files.openForRead(name));
  return m_file != nullptr;
}

void UploadFormWriter::setBufferSize(uint32_t size) {
  size = std::min(size, kLargestBuffer);
  // Keeping the same size preserves unread bytes. A new size drops them although the file has
  // already moved past them, so change it only when bufferPos has reached bufferCount.
  if (size == bufferSize && buffer) return;
  bufferSize = size;
  // At least one byte is allocated, so a size of 0 still gives a buffer that is not null.
  buffer = std::make_unique<uint8_t[]>(std::max<uint32_t>(size, 1));
  bufferCount = bufferPos = 0;
}

void UploadFormWriter::makeBoundary(int32_t seed) {
  // The content type, head and tail all copy the boundary, so it must be made before any of them.
  if (!boundary.empty()) return;
  boundary = std::string(10, '-');
  int32_t n = base::integerNoise(seed);
  for (int i = 0; i < 10; ++i) {
    // Three bits choose a whole group: 5 gives "Ij5" and 2 gives "cH2". Ten groups use 30 bits of
    // n.
    const int32_t a = n & 7;
    boundary += char((a & 1) ? 'D' + a : 'a' + a);
    boundary += char((a & 2) ? 'F' + a : 'e' + a);
    boundary += char('0' + a);
    n >>= 3;
  }
}

std::string UploadFormWriter::escapeQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

void UploadFormWriter::writeHead(const std::string& fileName, const std::string& fieldName,
                                 std::string_view postData, int32_t movieVersion) {
  const std::string& b = boundary;
  // Each part ends with the "--" that opens the next delimiter, so whatever follows starts with
  // the bare boundary.
  head = "--" + b + "\r\nContent-Disposition: form-data; name=\"Filename\"\r\n\r\n" + fileName + "\r\n--";
  classic::UrlDecodeOptions names;
  names.movieVersion = movieVersion;
  classic::UrlDecodeOptions values = names;
  values.isValue = true;
  for (size_t at = 0; at < postData.size();) {
    std::string name, value;
    // From "a=1&b&c=2" this loop makes parts for a and c, and skips b.
    at = classic::decodeUrlEncodedToken(postData, at, name, names);
    // A name without "=" has no value and makes no part.
    const bool hasValue = at < postData.size() && postData[at] == '=';
    if (hasValue) at = classic::decodeUrlEncodedToken(postData, at + 1, value, values);
    if (at < postData.size()) ++at;  // the "&"
    if (!hasValue || name.empty()) continue;
    head += b + "\r\nContent-Disposition: form-data; name=\"" + escapeQuoted(name) + "\"\r\n\r\n" + value +
            "\r\n--";
  }
  head += b + "\r\nContent-Disposition: form-data; name=\"" + escapeQuoted(fieldName) + "\"; filename=\"" +
          escapeQuoted(fileName) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

void UploadFormWriter::writeTail() {
  // The leading CRLF ends the file's bytes, and the final "--" marks the closing boundary.
  tail = "\r\n--" + boundary +
         "\r\nContent-Disposition: form-data; name=\"Upload\"\r\n\r\nSubmit Query\r\n--" + boundary + "--";
}

uint32_t UploadFormWriter::nextChunk(uint32_t wanted) {
  // wanted limits only a new read: with 100 bytes buffered and 40 taken, the answer is 60 even if
  // fewer were asked for.
  if (bufferPos < bufferCount) return bufferCount - bufferPos;
  if (!m_file || !buffer) return 0;
  size_t read = 0;
  if (!m_file->read(buffer.get(), std::min(bufferSize, wanted), read)) read = 0;
  bufferCount = uint32_t(read);
  bufferPos = 0;
  return bufferCount;
}

void UploadFormWriter::close() {
  m_file.reset();
  buffer.reset();
  // After this, nextChunk answers 0 until both open and setBufferSize have been called again.
  bufferSize = bufferCount = bufferPos = 0;
  contentType.clear();
  head.clear();
  tail.clear();
  boundary.clear();
}

}  // namespace velmora
