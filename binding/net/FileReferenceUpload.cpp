// The upload natives of the file reference: the checks of the request, the
// values the record's upload worker reads, and the header rule; see
// FileReferenceClasses.h.
#include <string>

#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceClasses.h"
#include "binding/net/FileReferenceManager.h"
#include "binding/net/URLRequestClasses.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "vm/core/strings/String.h"

// Turns a script's upload call into values that the record's upload worker reads. Both upload
// natives go through one shared start routine, which checks the arguments, marks the record busy,
// resolves and classifies the URL, fills the record's upload request and starts the upload last.
// Refusals before the busy mark simply throw; later ones must also end the operation, which the
// catch block does. A URL of another protocol than HTTP is reported by an event instead of an
// exception.
class CorePlayer;

namespace velmora {

namespace p = abc::player;

namespace {

// A null string and a null buffer both become the empty text, so callers need no check of their
// own. The result ends at the first NUL, since it is built from a C string.
std::string utf8TextOf(String* text) {
  player::PlumoString out;
  if (text) out.initFromString(text);
  return out.c_str() ? out.c_str() : "";
}

// Changes only the bytes a to z, so the bytes of multi-byte UTF-8 characters stay as they are,
// whatever the locale: "Post" becomes "POST".
std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

[[noreturn]] void throwArgumentError(PlayerToplevel* top, int32_t id,
                                     const PlayerErrorArguments& arguments = {}) {
  PlayerAvmCore::of(top->core())->throwPlayerError(top->argumentErrorClass(), id, arguments);
}

// The extra header lines of the upload: the request's header text is its
// content type, then "\r\n" + name + ": " + value per other header. The
// content type goes unless an unencoded upload's script gave it itself.
std::string uploadHeaderLines(URLRequestObject* request, int32_t mode) {
  bool contentTypeGiven = false;
  SystemText block = request->buildHeaderBlock(&contentTypeGiven);
  if (!block) return {};
  std::string text = block.get();
  if (mode == FileUploadRequest::kMultipart || !contentTypeGiven) {
    // The cut keeps the line break that leads the next header: "text/plain\r\nX-A: 1" becomes
    // "\r\nX-A: 1". A block with no line break is only a content type and becomes empty.
    const size_t end = text.find_first_of("\r\n");
    text = end == std::string::npos ? std::string() : text.substr(end);
  }
  // A lone line break carries no header, so it counts as no extra lines.
  if (text == "\r\n") text.clear();
  return text;
}

}  // namespace

// Old post data is cleared first, so a request with an empty body, or one whose first byte is
// zero, leaves none behind. The length is passed explicitly, which keeps zero bytes further into
// the body.
void copyRequestPostData(FileReference& record, ScriptObject* request) {
  record.clearPostData();
  RequestBody body = static_cast<URLRequestObject*>(request)->getPostData();
  if (body.length == 0 || body.bytes[0] == 0) return;
  record.setPostData(std::string(reinterpret_cast<const char*>(body.bytes.get()), body.length));
}

void FileReferenceObject::upload(ScriptObject* request, String* uploadDataFieldName, AotBool testUpload) {
  startUpload(request, uploadDataFieldName, testUpload != 0, FileUploadRequest::kMultipart);
}

void FileReferenceObject::uploadUnencoded(ScriptObject* request) {
  startUpload(request, nullptr, false, FileUploadRequest::kUnencoded);
}

void FileReferenceObject::startUpload(ScriptObject* request, String* fieldName, bool testUpload,
                                      int32_t mode) {
  PlayerToplevel* top = playerToplevel();
  FileAdmission admission;
  // The switches are checked before any argument is looked at. The same admission object is used
  // again below for the busy mark.
  admission.checks = kAdmitTransferSwitch | kAdmitUploadSwitch;
  admitFileOperation(top, admission);
  if (!request) top->checkNullArgument(kNullObjectAtom, "request");
  auto* urlRequest = static_cast<URLRequestObject*>(request);
  String* method = urlRequest->method();
  const std::string methodText = method ? utf8TextOf(method) : std::string();
  const std::string upper = upperAscii(methodText);
  if (mode == FileUploadRequest::kMultipart) {
    if (!fieldName) top->checkNullArgument(kNullStringAtom, "uploadDataFieldName");
    if (fieldName->length() == 0) {
      PlayerErrorArguments arguments{};
      arguments[0] = core()->newStringFromLatin1("uploadDataFieldName");
      throwArgumentError(top, kParameterNonEmptyStringError, arguments);
    }
    // The comparison ignores case, so "post" passes here. The unencoded branch instead refuses a
    // missing method and GET, and lets other methods through.
    if (upper != "POST" && upper != "GET") throwArgumentError(top, kParametersInvalidError);
  } else if (!method || upper == "GET") {
    throwArgumentError(top, kParametersInvalidError);
  }
  if (top->isInstanceOfClassId(urlRequest->data(), p::cls::ByteArray))
    throwArgumentError(top, kFileReferencePOSTDataTypeError);
  FileReference& record = requireRecord();
  // The mark is set only after the argument checks, so a refused argument leaves the record as it
  // was. From here on each way out without a started upload has to end the operation.
  admission.checks = kAdmitBusyMark;
  admission.record = &record;
  admission.busyKind = kUpload;
  admission.busyFromVersion10 = true;
  admitFileOperation(top, admission);

  try {
    if (!(record.fileInfo() & kMayUpload)) refuseAfterMark(kFunctionsCalledIncorrectSequenceError);
    // A GET request's variables go into the query here.
    const net::UrlResolution url = urlRequest->resolveUrl();
    const std::string urlText = url.m_url.c_str() ? url.m_url.c_str() : "";
    // Read from the text copied earlier, because the next step overwrites the request's method
    // with POST. The URL is likewise resolved before that change, while a GET request still counts
    // as one.
    const bool getRequest = methodText == "get" || methodText == "GET";
    // The multipart upload always posts; the script's request keeps the change.
    if (mode == FileUploadRequest::kMultipart) urlRequest->setMethod(core()->internLatin1("POST"));
    player::SecurityContext* caller = top->currentSecurityContext();
    CorePlayer& player = PlayerAvmCore::of(core())->parts().player;
    const int32_t kind =
        player::classifyUrlProtocol(PlayerAvmCore::of(core())->parts().securityContexts, urlText.c_str(),
                                    caller, &player, player::kRequestData, false);
    if (kind != player::kUrlAllowed) {
      top->throwSecurityRefusal(kind, core()->newStringFromLatin1("FileReference.upload"),
                                core()->newStringFromUtf8Z(caller->urlText()),
                                core()->newStringFromUtf8Z(urlText.c_str()));
    }
    if (url.m_protocol != net::kProtocolHttp) {
      // The operation ends before the event goes out, so the handlers run when the record is no
      // longer in this upload.
      record.endOperation();
      m_manager->host().dispatchFileEvent(
          *this, {"ioError", p::cls::IOErrorEvent, 0, 0, kInvalidRemoteURLProtocolError,
                  core()->newStringFromUtf8Z(urlText.c_str())});
      return;
    }
    FileUploadRequest& upload = record.uploadRequest();
    // Resets the record's own request through the reference, so no field of an earlier upload
    // survives into this one.
    upload = FileUploadRequest();
    if (mode == FileUploadRequest::kMultipart) upload.fieldName = utf8TextOf(fieldName);
    record.clearPostData();
    // A multipart GET request gets no post data, since its variables are already in the resolved
    // URL's query.
    if (mode != FileUploadRequest::kMultipart || !getRequest) copyRequestPostData(record, request);
    upload.testUpload = testUpload;
    upload.mode = mode;
    upload.manageCookies = urlRequest->options().manageCookies;
    if (mode == FileUploadRequest::kUnencoded) upload.method = methodText;
    upload.userAgent = utf8TextOf(urlRequest->userAgentText());
    upload.headerLines = uploadHeaderLines(urlRequest, mode);
    record.bindSecurityContext();
    upload.url = url;
    record.setUrlText(urlText);
    // Comes last because the worker reads the values stored above.
    record.startUpload();
  } catch (...) {
    record.endOperation();
    throw;
  }
}

}  // namespace velmora
