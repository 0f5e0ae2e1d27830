// The asynchronous file stream's main-thread side: the stream operations
// over the worker's state, the owner's retention and the events of a
// notification; see FileStreamAsync.h.
#include "binding/filesystem/FileStreamAsync.h"

#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/filesystem/FileStreamClasses.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {
namespace p = abc::player;
}  // namespace

FileStreamAsync::FileStreamAsync(FileStreamHost& host, FileStreamObject* owner, uint32_t openFlags,
                                 const player::PlumoFileString& path)
    : FileStream(host, owner, openFlags),
      m_path(path),
      m_worker(*this, host.workerFileManagers(), path, openFlags) {
  if (owner) m_ownerRoot.emplace(owner->gc(), &m_ownerReference, sizeof m_ownerReference);
}

FileStreamAsync::~FileStreamAsync() {
  // The reap deletes the stream once its worker has ended; the worker's
  // destructor joins the thread.
  releaseOwner();
}

void FileStreamAsync::start() {
  // Outstanding work: the reap must not delete the stream until the worker ends.
  markWorkerStarted();
  // A worker that could not start reports 3005 and counts as ended, so the
  // closed stream is still reaped.
  if (!m_worker.start()) markWorkerFinished();
  updateOwnerRetention();
}

void FileStreamAsync::read(void* buffer, uint32_t count) {
  if (!m_worker.read(buffer, count)) throwEOFError();
}

void FileStreamAsync::write(const void* buffer, uint32_t count) {
  m_worker.write(buffer, count);
  updateOwnerRetention();
}

void FileStreamAsync::setPosition(uint64_t position) {
  if (appendMode()) throwPlayerError(kIllegalOperationErrorClass, kFunctionsCalledIncorrectSequenceError);
  m_worker.setPosition(position);
  updateOwnerRetention();
}

void FileStreamAsync::truncate() { m_worker.truncate(); }

void FileStreamAsync::closeFile() {
  // A detached stream closes as a target first, so a worker that checks
  // whether anybody handles its reports sees it before the wake-up.
  if (!owner()) player::NetworkASync::close();
  m_worker.requestClose();
  updateOwnerRetention();
  markClosed();
}

void FileStreamAsync::shutdownWorker() {
  closeStream();
  m_worker.abort(false);
}

void FileStreamAsync::waitForWorker(int32_t remainingMilliseconds, int32_t) {
  m_worker.abort(remainingMilliseconds < kAbandonWritesMilliseconds);
}

void FileStreamAsync::ownerDetaching() { releaseOwner(); }

void FileStreamAsync::holdOwner(FileStreamObject* owner) {
  if (m_ownerReference == owner || !m_ownerRoot || !m_ownerRoot->gc) return;
  gc::rcSlotAssignPlain(&m_ownerReference, owner);
}

void FileStreamAsync::releaseOwner() {
  // A collector destroyed first has detached the root and its objects.
  if (!m_ownerRoot || !m_ownerRoot->gc) {
    m_ownerReference = nullptr;
    return;
  }
  gc::releaseRCPointer(&m_ownerReference);
}

void FileStreamAsync::updateOwnerRetention() {
  FileStreamObject* current = owner();
  const bool keep = current && !closed() &&
                    m_worker.keepsOwner(current->hasCloseListeners(), current->hasIoErrorListeners() ||
                                                                          current->hasCompleteListeners() ||
                                                                          current->hasProgressListeners());
  if (keep) holdOwner(current);
  else releaseOwner();
}

void FileStreamAsync::handleNotify() {
  FileStreamObject* current = owner();
  FileStreamWorker::Reports reports;
  if (!current) return;
  m_worker.collectReports(reports);
  // Counted while its listeners run, whatever the retention decides.
  gc::rcIncrement(current);
  if (reports.closes) detachOwner();
  dispatchEvents(current, reports);
  gc::rcDecrement(current);
  m_worker.wakeWaitingWorker();
  if (reports.closes) closeStream();
  else updateOwnerRetention();
}

void FileStreamHost::dispatchStreamEvent(FileStreamObject& owner, const FileStreamEvent& event) {
  String* type = owner.core()->internLatin1(event.type);
  if (event.classId == p::cls::IOErrorEvent) {
    owner.dispatchNativeEvent<"SbbSi">(event.classId, type, false, false, event.text, event.errorId);
  } else if (event.classId == p::cls::Event) {
    owner.dispatchNativeEvent<"Sbb">(event.classId, type, false, false);
  } else {
    owner.dispatchNativeEvent<"Sbbnn">(event.classId, type, false, false, event.first, event.second);
  }
}

void FileStreamAsync::dispatchEvents(FileStreamObject* owner, const FileStreamWorker::Reports& reports) {
  if (reports.errorId != 0) {
    // The id's message, with the path when the core is debugging.
    AvmCore* core = owner->core();
    PlayerAvmCore* player = PlayerAvmCore::of(core);
    String* text = player->getErrorMessage(reports.errorId);
    if (player->debuggingEnabled()) {
      const std::string path = std::string(" file: ") + (m_path.utf8() ? m_path.utf8() : "");
      text = core->concatOrNull(text, core->newStringFromUtf8WithLength(path));
    }
    m_host.dispatchStreamEvent(*owner, {"ioError", p::cls::IOErrorEvent, 0, 0, reports.errorId, text});
  }
  if (reports.progress) {
    m_host.dispatchStreamEvent(
        *owner, {"progress", p::cls::ProgressEvent, double(reports.bytesLoaded), double(reports.bytesTotal)});
  }
  if (reports.outputProgress) {
    m_host.dispatchStreamEvent(*owner, {"outputProgress", p::cls::OutputProgressEvent,
                                        double(reports.bytesPending), double(reports.bytesQueued)});
  }
  if (reports.complete) m_host.dispatchStreamEvent(*owner, {"complete", p::cls::Event});
  if (reports.close) m_host.dispatchStreamEvent(*owner, {"close", p::cls::Event});
}

}  // namespace velmora
