// OSXFileReference: the record kind that sends uploads, on net/http's
// PlatformHttpStream over the host's connection. sendUpload builds the
// whole body in memory (the form's head, the file, the tail; or the bare
// file) and starts the POST; serviceUpload, once per tick on the main
// thread, turns the stream's written count and final status into
// "open", "progress", the status events, "complete", "uploadCompleteData"
// and "ioError" #2038.
//
// Invariants: a failure before anything is sent leaves failed and finished
// set, so the next service reports it; a cancel finishes silently. The
// content length is computed in 64 bits and a file of 4 GB or more, or a
// body of 2^31 bytes or more, fails before any buffer is made. Extra header
// lines are checked (a token name, no CR, LF or NUL in the value, none of
// Content-Length, Host or Connection) and a bad line fails the upload
// unsent; the stream sends no header lines of the request's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/net/FileReference.h"

namespace net {
class PlatformHttpStream;
}

namespace velmora {

class OSXFileReference : public FileReference {
 public:
  OSXFileReference(FileReferenceManager& manager, EventDispatcherObject* object);
  ~OSXFileReference() override;

  void sendUpload() override;
  void serviceUpload() override;
  void cancelUpload() override;

  // Whether the extra header text ("\r\n" + name + ": " + value per line)
  // may be sent.
  static bool headerLinesAcceptable(const std::string& lines);

 private:
  void failUpload();
  void finishUpload(int32_t status);

  std::unique_ptr<net::PlatformHttpStream> m_uploadStream;
  uint32_t m_uploadTotal = 0;
  uint32_t m_uploadDone = 0;
  bool m_started = false;
  bool m_failed = false;
  bool m_finished = false;
};

}  // namespace velmora
