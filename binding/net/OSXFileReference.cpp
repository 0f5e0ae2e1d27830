// The upload record: the request built and sent, then serviced per tick;
// see OSXFileReference.h.
#include "binding/net/OSXFileReference.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "net/http/PlatformHttpStream.h"
#include "platform/threads/TimeServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/FileReferenceManager.h"
#include "services/filereference/UploadFormWriter.h"
#include "player/core/ClassicFileReferences.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "player/services/CoreFileManager.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

namespace p = abc::player;
// Sends a file as one POST and reports its outcome later, from the tick. sendUpload clears the
// previous state, checks the request, appends the whole body and opens the stream. serviceUpload
// then polls that stream for progress and a final status, and finishUpload tells either the
// classic or the script object. m_failed and m_finished carry the result between these steps, so a
// failure inside sendUpload raises no event of its own and waits for the next service.
constexpr int32_t kFileIoError = 2038;

// The sizes are compared first because std::equal reads as many bytes from b as a has. The casts
// matter because tolower is undefined for negative char values.
bool sameAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
         });
}

bool isHeaderTokenByte(char c) {
  return std::isalnum(uint8_t(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

OSXFileReference::OSXFileReference(FileReferenceManager& manager, EventDispatcherObject* object)
    : FileReference(manager, object) {}

OSXFileReference::~OSXFileReference() {
  if (m_uploadStream) m_uploadStream->close();
}

// Each line is introduced by its CRLF rather than ended by it. For "\r\nX-A: 1\r\nX-B: 2" the
// lines start at 2 and 10.
bool OSXFileReference::headerLinesAcceptable(const std::string& lines) {
  if (lines.empty()) return true;
  if (lines.rfind("\r\n", 0) != 0) return false;
  // The bound includes lines.size() so that a trailing CRLF yields one last empty line, which has
  // no colon and is refused.
  for (size_t at = 2; at <= lines.size();) {
    size_t end = lines.find("\r\n", at);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line(lines.data() + at, end - at);
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), isHeaderTokenByte)) return false;
    // Splitting on CRLF leaves a lone CR or LF inside a line, so they are looked for here. The
    // explicit length 3 keeps the NUL in the searched set.
    if (line.substr(colon + 1).find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
      return false;
    for (const char* reserved : {"Content-Length", "Host", "Connection"})
      if (sameAscii(name, reserved)) return false;
    at = end + 2;
  }
  return true;
}

// Only records the failure; the next serviceUpload sees m_finished and reports it. The stream is
// closed but kept, since the service and finishUpload still read from it when there is one.
void OSXFileReference::failUpload() {
  if (m_uploadStream) m_uploadStream->close();
  m_failed = true;
  m_finished = true;
}

void OSXFileReference::sendUpload() {
  // A record can send more than once, so flags, counts and the old stream are cleared before any
  // check can fail.
  m_failed = m_started = m_finished = false;
  m_uploadTotal = m_uploadDone = 0;
  m_uploadStream.reset();
  const FileUploadRequest& request = uploadRequest();
  CoreFileManager* files = host().fileManager();
  platform::curl::HostURLConnection* connection = host().uploadConnection();
  if (!path() || !files || !connection || !headerLinesAcceptable(request.headerLines)) return failUpload();
  player::PlumoFileString filePath(path()->c_str());
  int64_t size = 0;
  // The range is checked here because the size is narrowed to 32 bits below.
  if (!files->fileSize(filePath, size) || size < 0 || uint64_t(size) > UINT32_MAX) return failUpload();
  UploadFormWriter writer(*files);
  if (!writer.open(*path())) return failUpload();
  m_uploadTotal = uint32_t(size);
  writer.setBufferSize(m_uploadTotal);
  if (request.mode == FileUploadRequest::kUnencoded) {
    writer.contentType = "application/octet-stream";
  } else {
    writer.makeBoundary(platform::getTimerMilliseconds());
    writer.setFormContentType();
    writer.writeHead(name().value_or(""), request.fieldName, postData().value_or(""),
                     context() ? context()->version() : 10);
    writer.writeTail();
  }
  // The sum is made in 64 bits so it cannot wrap, and the limit makes the int32_t casts below
  // exact. A file of 2147483000 bytes with 700 bytes of head and tail comes to 2147483700, past
  // 2147483648, and is refused.
  const uint64_t length = uint64_t(writer.head.size()) + writer.tail.size() + m_uploadTotal;
  if (length >= (uint64_t(1) << 31)) return failUpload();

  const net::UrlResolution& url = request.url;
  const std::string urlText = url.m_url.c_str() ? url.m_url.c_str() : "";
  const bool secure = urlText.size() >= 5 && sameAscii(std::string_view(urlText).substr(0, 5), "https");
  m_uploadStream = std::make_unique<net::PlatformHttpStream>(*connection, nullptr);
  net::PlatformHttpStream& stream = *m_uploadStream;
  std::string requestPath = url.m_path.c_str() && *url.m_path.c_str() ? url.m_path.c_str() : "/";
  if (const size_t query = urlText.find('?'); query != std::string::npos)
    requestPath += urlText.substr(query);
  if (!url.m_host.c_str() || !stream.setHost(url.m_host.c_str(), url.m_port ? url.m_port : 80, secure) ||
      !stream.preparePost(requestPath.c_str(), writer.contentType.c_str(), 0, int32_t(length)))
    return failUpload();
  auto append = [&](const uint8_t* bytes, size_t count) { return stream.appendBody(bytes, int32_t(count)); };
  if (!append(reinterpret_cast<const uint8_t*>(writer.head.data()), writer.head.size())) return failUpload();
  for (uint32_t remaining = m_uploadTotal; remaining > 0;) {
    // The length has already been given to preparePost, so the file part must be exactly
    // m_uploadTotal bytes. A larger chunk is cut to what remains, and an empty one before the end
    // fails the upload.
    const uint32_t n = std::min(writer.nextChunk(remaining), remaining);
    if (n == 0 || !append(writer.buffer.get() + writer.bufferPos, n)) return failUpload();
    writer.bufferPos += n;
    remaining -= n;
  }
  if (!append(reinterpret_cast<const uint8_t*>(writer.tail.data()), writer.tail.size())) return failUpload();
  if (stream.openStreamed() != 0) return failUpload();
  // Set only once the stream has opened, so an upload that failed earlier never reports
  // kUploadOpened.
  m_started = true;
}

// Does nothing without a stream. Otherwise the next service finds no stream, keeps status 0 and
// still runs finishUpload, which stays silent if cancelled() holds.
void OSXFileReference::cancelUpload() {
  if (!m_uploadStream) return;
  m_finished = true;
  m_failed = true;
  m_uploadStream->close();
  m_uploadStream.reset();
}

void OSXFileReference::serviceUpload() {
  int32_t status = 0;
  if (m_uploadStream) {
    status = m_uploadStream->statusCode();
    if (m_started) {
      // Cleared before reporting, so the opening is reported once and ahead of any progress.
      m_started = false;
      report(kUploadOpened, 0);
    }
    const int32_t written = m_uploadStream->bytesWritten();
    if (written > 0) {
      // The body also holds the form's head and tail, so the written count can pass the file's
      // size. For a 1000-byte file, 1200 written bytes are reported as 1000.
      const uint32_t done = std::min(uint32_t(written), m_uploadTotal);
      if (done != m_uploadDone) {
        m_uploadDone = done;
        setProgress(done, m_uploadTotal);
      }
    }
    flushProgress();
    // Final once the transfer has ended, so the response text is whole.
    if (status != 0 && status != 100 && (status < 0 || m_uploadStream->transferEnded())) {
      // A 204 succeeds, while a 302 or a negative status fails. A status of 0 or 100 is not final
      // and leaves the upload running.
      m_failed = status < 200 || status > 299;
      m_finished = true;
    }
  }
  // Also passed after failUpload or cancelUpload, whether or not a stream remains.
  if (!m_finished) return;
  finishUpload(status);
}

void OSXFileReference::finishUpload(int32_t status) {
  // Copied before any handler runs, so the events below do not depend on the stream still being
  // there.
  const std::string response =
      m_uploadStream
          ? std::string(m_uploadStream->responseText().c_str() ? m_uploadStream->responseText().c_str() : "")
          : std::string();
  m_finished = false;
  EventDispatcherObject* target = scriptObject();
  player::ClassicFileObject* classic = classicObject();
  // The classic object takes precedence over a script one. Cancelling silences only a failure: an
  // upload that had already succeeded is still reported.
  if (classic && classic->alive() && !(m_failed && cancelled())) {
    player::SecurityContextScope scope(&corePlayer(), context());
    if (!m_failed) {
      // The operation is ended before the handler is called, so the handler already finds it over.
      endOperation();
      classic->callHandler("onComplete", {});
      if (!response.empty()) classic->callHandler("onUploadCompleteData", {response});
    } else {
      endOperation();
      // A positive status means the server answered. The classic object hears one of the two
      // handlers, whereas a script object gets ioError after the status events too.
      if (status > 0) classic->callHandler("onHTTPError", {double(status)});
      else classic->callHandler("onIOError", {});
    }
  } else if (target && !(m_failed && cancelled())) {
    player::SecurityContextScope scope(&corePlayer(), context());
    AvmCore* core = target->core();
    auto text = [&](const std::string& s) { return core->newStringFromUtf8Z(s.c_str()); };
    FileReferenceHost& events = host();
    // Counted while its listeners run.
    gc::rcIncrement(target);
    auto responseStatus = [&] {
      events.dispatchFileEvent(*target,
                               {"httpResponseStatus", p::cls::HTTPStatusEvent, 0, 0, 0, nullptr, status});
    };
    if (!m_failed) {
      responseStatus();
      endOperation();
      events.dispatchFileEvent(*target, {"complete", p::cls::Event});
      if (!response.empty())
        events.dispatchFileEvent(*target, {"uploadCompleteData", p::cls::DataEvent, 0, 0, 0, text(response)});
    } else {
      if (status > 0) {
        responseStatus();
        events.dispatchFileEvent(*target, {"httpStatus", p::cls::HTTPStatusEvent, 0, 0, 0, nullptr, status});
        // The body of a failed response is passed on only when something would hear
        // httpResponseStatus.
        if (target->willTrigger(core->internLatin1("httpResponseStatus")))
          events.dispatchFileEvent(*target,
                                   {"uploadCompleteData", p::cls::DataEvent, 0, 0, 0, text(response)});
      }
      endOperation();
      const std::string url = uploadRequest().url.m_url.c_str() ? uploadRequest().url.m_url.c_str() : "";
      // The text of the error event is the upload's URL, not the server's response.
      events.dispatchFileEvent(*target, {"ioError", p::cls::IOErrorEvent, 0, 0, kFileIoError, text(url)});
    }
    gc::rcDecrement(target);
  } else if (m_failed) {
    // Reached by a cancelled upload as well as by a failed one with no object to tell; the
    // operation ends without an event.
    endOperation();
  }
  unpin();
  m_failed = false;
  if (m_uploadStream) m_uploadStream->close();
  m_uploadStream.reset();
}

}  // namespace velmora
