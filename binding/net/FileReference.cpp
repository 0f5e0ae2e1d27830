// The file reference record: binding to script, file information and the
// report table; see FileReference.h. The load and save steps are in
// FileReferenceTransfers.cpp.
#include "binding/net/FileReference.h"

#include <string_view>
#include <utility>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrors.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/FileReferenceClasses.h"
#include "binding/net/FileReferenceManager.h"
#include "player/core/ClassicFileReferences.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {
namespace p = abc::player;
// Ties a file reference record to the object that listens to it, either a script event dispatcher
// or a classic object with handlers, and translates result codes into events or handler calls.
// beginOperation refuses a second operation while one is open, and reports that finish it call
// endOperation before script runs. The record refers to its script object weakly, and pin adds a
// counted reference for the time of an operation. Reports enter the security context stored in the
// record, then go through dispatch to the host's dispatchFileEvent, or through reportClassic to
// callHandler.
constexpr int32_t kFileIoError = 2038;
// A refused load and a refused upload have separate ids; report picks one by whether the code is
// kDownloadFailed or kUploadFailed.
constexpr int32_t kLoadSandboxError = 2048;
constexpr int32_t kUploadSandboxError = 2049;
}  // namespace

// Each branch matches the constructor arguments of its event class, as the signature letters show;
// progress passes its counts as n, script Numbers. The last branch takes every class not named
// above and sends a text and an error id, which fits ioError and securityError. An event class
// with other arguments needs a branch of its own.
void FileReferenceHost::dispatchFileEvent(EventDispatcherObject& target, const FileReferenceEvent& event) {
  String* type = target.core()->internLatin1(event.type);
  if (event.classId == p::cls::Event) {
    target.dispatchSimpleEvent(event.classId, type, false, false);
  } else if (event.classId == p::cls::HTTPStatusEvent) {
    target.dispatchNativeEvent<"Sbbi">(event.classId, type, false, false, event.status);
  } else if (event.classId == p::cls::DataEvent) {
    target.dispatchNativeEvent<"SbbS">(event.classId, type, false, false, event.text);
  } else if (event.classId == p::cls::FileListEvent) {
    target.dispatchNativeEvent<"Sbbo">(event.classId, type, false, false, event.files);
  } else if (event.classId == p::cls::ProgressEvent) {
    target.dispatchNativeEvent<"Sbbnn">(event.classId, type, false, false, event.bytesLoaded,
                                        event.bytesTotal);
  } else {
    target.dispatchNativeEvent<"SbbSi">(event.classId, type, false, false, event.text, event.errorId);
  }
}

FileReference* FileReferenceHost::newListEntry(FileReferenceManager& /*manager*/,
                                               EventDispatcherObject* list) {
  // Null is the answer when there is no list object, when the class is not found, or when
  // construction gives no FileReferenceObject.
  if (!list) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(list->toplevel());
  ClassClosure* type = top->getClassById(p::cls::FileReference);
  // The new object made its own record with the player's manager.
  auto* object = type ? dynamic_cast<FileReferenceObject*>(top->constructWithSignature(type)) : nullptr;
  return object ? object->record() : nullptr;
}

// The slots are registered as a collector root, so what they hold is visible to the collector. The
// object itself is kept only through a weak reference: the record alone does not keep it alive,
// and scriptObject can return null until pin has been called.
FileReference::FileReference(FileReferenceManager& manager, EventDispatcherObject* object)
    : gc::GCRoot(manager.parts().gc, &m_slots, sizeof m_slots),
      m_manager(&manager),
      m_host(manager.host()),
      m_player(manager.player()),
      m_load(manager.host().workerFileManagers()),
      m_save(manager.host().workerFileManagers()) {
  if (object) m_slots.objectRef = gc::GC::getWeakRef(object);
}

FileReference::~FileReference() {
  // Both workers are joined before anything they were given goes.
  stopLoad();
  // Like stopLoad, this must precede clearFileInfo and the release of the slots, since a running
  // worker could still be using what they hold.
  stopSave();
  clearFileInfo();
  unpin();
  m_slots.objectRef = nullptr;
  m_context = nullptr;
}

// Zero in m_busy means idle, so an operation's own code must not be zero. On refusal the running
// operation is left as it was.
bool FileReference::beginOperation(int32_t operation) {
  if (m_busy != 0) return false;
  m_busy = operation;
  return true;
}

// ---- binding to script ----

void FileReference::assign(void* slot, const void* value) {
  // A collector destroyed first has detached the root and its objects.
  if (!gc) {
    *static_cast<void**>(slot) = nullptr;
    return;
  }
  gc::rcSlotAssignPlain(slot, value);
}

// As in assign, with the collector gone the slot is just cleared: lowering the count would touch
// memory that no longer belongs to an object.
void FileReference::release(void* slot) {
  if (!gc) {
    *static_cast<void**>(slot) = nullptr;
    return;
  }
  gc::releaseRCPointer(slot);
}

// Takes the context of the code running now, so it has to be called while the script's own call is
// in progress; reports come later, when other code or none may be running. If no context is found,
// the one stored before stays. A classic object supplies its own context, and no movie.
void FileReference::bindSecurityContext() {
  if (m_classic) {
    if (m_classic->alive()) setContext(m_classic->securityContext(), nullptr);
    return;
  }
  EventDispatcherObject* object = scriptObject();
  if (!object) return;
  auto* top = static_cast<PlayerToplevel*>(object->toplevel());
  if (PlayerCodeContext* code = top->currentCodeContext()) setContext(code->securityContext, code->movie);
}

void FileReference::setContext(player::SecurityContext* context, player::ScriptPlayer* movie) {
  m_context = context;
  m_movie = movie;
}

void FileReference::pin() {
  if (m_classic) m_classic->setPinned(true);
  if (!m_slots.objectRef) return;
  // Turns the weak reference into a counted one, so the object survives even if script drops its
  // last reference while a dialog or transfer is open. If it has already been collected, the slot
  // receives null.
  assign(&m_slots.pinned, m_slots.objectRef->get());
}

void FileReference::unpin() {
  if (m_classic) m_classic->setPinned(false);
  release(&m_slots.pinned);
}

void FileReference::setClassicObject(std::unique_ptr<player::ClassicFileObject> object) {
  m_classic = std::move(object);
}

// Tells whether a report would still find a listener: a script object not yet collected, or a
// classic object still alive.
bool FileReference::heard() const { return scriptObject() || (m_classic && m_classic->alive()); }

EventDispatcherObject* FileReference::scriptObject() const {
  // The pinned object is preferred because it cannot vanish. The weak path may give null once the
  // object is collected, which is why callers test the result.
  if (m_slots.pinned) return m_slots.pinned;
  return m_slots.objectRef ? static_cast<EventDispatcherObject*>(m_slots.objectRef->get()) : nullptr;
}

// ---- file information ----

void FileReference::clearFileInfo() {
  m_path.reset();
  m_name.reset();
  m_type.reset();
  m_fileInfo = kInfoNone;
  // The cancel mark belongs to the file chosen before, so it goes along with that file's path and
  // name.
  m_cancelled = false;
}

bool FileReference::fileSize(uint32_t& size) {
  size = 0;
  CoreFileManager* files = m_host.fileManager();
  if (!files || !m_path) return false;
  player::PlumoFileString path(m_path->c_str());
  int64_t length = 0;
  // The size must fit 32 bits: a file of 4294967295 bytes is reported, one byte more returns false
  // with size 0. The test for a negative length comes before the unsigned cast, which would turn
  // it into a huge number.
  if (!files->fileSize(path, length) || length < 0 || uint64_t(length) > UINT32_MAX) return false;
  size = uint32_t(length);
  return true;
}

std::optional<std::string> FileReference::creator() {
  uint32_t code = 0;
  if (!m_path || !m_host.creatorCode(m_path->c_str(), code)) return std::nullopt;
  std::string letters(4, '\0');
  // Unpacks the code from its highest byte down, with shifts of 24, 16, 8 and 0: 0x54455854 gives
  // "TEXT".
  for (int i = 0; i < 4; ++i) letters[i] = char(code >> (24 - 8 * i));
  return letters;
}

std::string FileReference::fileNameFromPath(const std::string& path) {
  // Both the colon and the slash separate folders here, and the last of either counts:
  // "disk:docs/a.txt" gives "a.txt". A path without a separator is returned whole, and one that
  // ends in a separator gives an empty name.
  const size_t last = path.find_last_of(":/");
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool FileReference::checkDownloadFileName(const std::string& name) {
  for (const char c : name) {
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters would be
    // negative there and be rejected as control characters. So "é.txt" passes, while a name with a
    // tab or a question mark does not. An empty name passes this check.
    if (uint8_t(c) < 32) return false;
    if (std::string_view("/\\:*?\"<>%|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// ---- uploads ----

void FileReference::startUpload() {
  // An earlier cancel does not silence this upload.
  setCancelled(false);
  // Pinned before the decision is asked, because the answer may come much later and script may
  // hold no other reference by then.
  pin();
  // The upload gets a new id, and the callback holds that id instead of the record. A verdict for
  // a record that has been deleted, or that has since taken another id, finds nothing and is
  // dropped.
  const int32_t id = m_manager ? m_manager->nextId() : 0;
  setId(id);
  FileReferenceManager* manager = m_manager;
  m_host.decideUpload(*this, [manager, id](bool allowed) {
    // The record may have gone while the decision was pending.
    if (FileReference* file = manager ? manager->findById(id) : nullptr) file->uploadDecided(allowed);
  });
}

void FileReference::uploadDecided(bool allowed) {
  // The verdict arrives outside any script call, so the record's stored context is entered before
  // the request is sent or a listener runs.
  player::SecurityContextScope scope(&m_player, m_context);
  if (allowed) {
    sendUpload();
    if (m_manager) m_manager->activate(this);
    return;
  }
  // Pin and busy state are given up before the report, so a listener that starts a new operation
  // on the same object is not refused, and its own pin is not undone afterwards. The report can
  // still find the object through the weak reference.
  unpin();
  endOperation();
  report(kUploadFailed, kDetailSecurity);
}

// ---- reports ----

void FileReference::dispatch(const FileReferenceEvent& event) {
  EventDispatcherObject* target = scriptObject();
  if (!target) return;
  // Counted while its listeners run.
  gc::rcIncrement(target);
  m_host.dispatchFileEvent(*target, event);
  gc::rcDecrement(target);
}

void FileReference::dispatchSimple(const char* type) { dispatch({type, p::cls::Event}); }

void FileReference::dispatchIoError() {
  // The target is needed before the text, since the message comes from the target's own core.
  EventDispatcherObject* target = scriptObject();
  if (!target) return;
  String* text = PlayerAvmCore::of(target->core())->getErrorMessage(kFileIoError);
  dispatch({"ioError", p::cls::IOErrorEvent, 0, 0, kFileIoError, text});
}

// Called by report, which has already checked that the classic object exists and is alive; the
// calls through m_classic below depend on that.
void FileReference::reportClassic(int32_t code, int32_t detail) {
  player::SecurityContextScope scope(&m_player, m_context);
  const bool failure = code == kDownloadFailed || code == kUploadFailed;
  // Ended before the handler runs, so the handler may begin the next operation. kTargetChosen is
  // left out: it calls onSelect just like kSelected, but the operation stays open.
  if (failure || code == kSelected || code == kCancelled || code == kDownloadComplete) endOperation();
  switch (code) {
    case kSelected:
    case kTargetChosen:
      return m_classic->callHandler("onSelect", {});
    case kCancelled:
      return m_classic->callHandler("onCancel", {});
    case kDownloadOpened:
    case kUploadOpened:
      return m_classic->callHandler("onOpen", {});
    case kDownloadComplete:
    case kUploadComplete:
      return m_classic->callHandler("onComplete", {});
    case kDownloadFailed:
    case kUploadFailed:
      if (detail == kDetailSecurity)
        return m_classic->callHandler("onSecurityError", {std::string("securitySandboxError")});
      // A failure with any other detail ends the operation without calling a handler.
      if (detail == kDetailIo) return m_classic->callHandler("onIOError", {});
      return;
    default:
      return;
  }
}

void FileReference::reportSelectedFiles(ScriptObject* files) {
  player::SecurityContextScope scope(&m_player, m_context);
  // Closes the choosing of files before the event goes out, so a listener can start a new
  // operation on this record at once. The list travels in the event as an object.
  endOperation();
  FileReferenceEvent event{"selectMultiple", p::cls::FileListEvent};
  event.files = files;
  dispatch(event);
}

// The single way from a result code to script. A record with a classic object never reaches the
// event path, even when that object is dead.
void FileReference::report(int32_t code, int32_t detail) {
  if (m_classic) {
    if (m_classic->alive()) reportClassic(code, detail);
    return;
  }
  EventDispatcherObject* target = scriptObject();
  if (!target) return;
  player::SecurityContextScope scope(&m_player, m_context);
  PlayerAvmCore* core = PlayerAvmCore::of(target->core());
  const bool failure = code == kDownloadFailed || code == kUploadFailed;
  // The same set of finishing codes as in reportClassic; a change to one belongs in the other.
  // kTargetChosen sends "select" but leaves the operation open.
  const bool ends = failure || code == kSelected || code == kCancelled || code == kDownloadComplete;
  if (ends) endOperation();
  // The error texts carry the code's URL and the transfer's.
  auto sandboxError = [&](int32_t id) {
    PlayerErrorArguments arguments{};
    arguments[0] = core->newStringFromUtf8Z(m_context ? m_context->urlText() : "");
    arguments[1] = core->newStringFromUtf8Z(m_urlText.c_str());
    dispatch(
        {"securityError", p::cls::SecurityErrorEvent, 0, 0, id, core->formatErrorMessage(id, arguments)});
  };
  switch (code) {
    case kSelected:
    case kTargetChosen:
      dispatchSimple("select");
      break;
    case kCancelled:
      dispatchSimple("cancel");
      break;
    case kDownloadOpened:
    case kUploadOpened:
      dispatchSimple("open");
      break;
    case kDownloadComplete:
      dispatchSimple("complete");
      break;
    case kDownloadFailed:
      if (detail == kDetailSecurity) sandboxError(kLoadSandboxError);
      if (detail == kDetailIo) {
        // Unlike dispatchIoError, this fills the transfer's URL into the message, so the script
        // can tell which file failed.
        dispatch({"ioError", p::cls::IOErrorEvent, 0, 0, kFileIoError,
                  core->formatErrorMessage(
                      kFileIoError, PlayerErrorArguments{core->newStringFromUtf8Z(m_urlText.c_str())})});
      }
      break;
    case kUploadFailed:
      if (detail == kDetailSecurity) sandboxError(kUploadSandboxError);
      break;
    default:
      break;
  }
}

// Keeps just the latest numbers: 100 of 1000 followed by 300 of 1000 before the next flush gives
// one event, with 300.
void FileReference::setProgress(uint32_t done, uint32_t total) {
  m_bytesDone = done;
  m_bytesTotal = total;
  m_progressPending = true;
}

void FileReference::reportProgress() {
  if (m_classic) {
    if (!m_classic->alive()) return;
    player::SecurityContextScope scope(&m_player, m_context);
    // The 32-bit counts become doubles, the script's Number type, which holds them exactly.
    m_classic->callHandler("onProgress", {double(m_bytesDone), double(m_bytesTotal)});
    return;
  }
  if (!scriptObject()) return;
  player::SecurityContextScope scope(&m_player, m_context);
  dispatch({"progress", p::cls::ProgressEvent, double(m_bytesDone), double(m_bytesTotal)});
}

void FileReference::flushProgress() {
  if (!m_progressPending) return;
  // Cleared before reporting, so progress recorded while a listener runs sets the mark again and
  // is reported by the next flush instead of being lost.
  m_progressPending = false;
  reportProgress();
}

}  // namespace velmora
