// The main thread's side of a file reference's load and save: starting and
// stopping the workers, and the per-tick step that moves one chunk between
// a worker and the ByteArray and dispatches the events.
//
// Invariant: the arrays are touched only here, on the main thread; a chunk
// is copied only while the worker has handed it over.
#include <algorithm>

#include "library/player/playerAbc/events/ProgressEvents.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/FileReference.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {

namespace {
namespace p = abc::player;

// The path the workers open: a path holding a NUL byte names no file, so
// it becomes the empty path, which nothing opens.
player::PlumoFileString workerPath(const std::optional<std::string>& path) {
  if (!path || path->find('\0') != std::string::npos) return player::PlumoFileString();
  return player::PlumoFileString(path->c_str());
}

// The array's next bytes into the chunk, at most its capacity.
uint32_t fillFrom(ChunkBuffer& chunk, ByteArrayObject& data) {
  ByteArrayFile& file = data.file();
  const uint32_t left = file.length() > file.position ? file.length() - file.position : 0;
  chunk.count = std::min(left, ChunkBuffer::kCapacity);
  file.read(chunk.data(), chunk.count);
  return chunk.count;
}
}  // namespace

// ---- load ----

bool FileReference::startLoad(ByteArrayObject* data) {
  if (!data || !m_load.start(workerPath(m_path))) return false;
  assign(&m_slots.loadData, data);
  m_loadDone = 0;
  m_loadStarted = false;
  return true;
}

ByteArrayObject* FileReference::loadedData() {
  return m_load.state() == TransferState::kDone ? m_slots.loadData : nullptr;
}

void FileReference::stopLoad() {
  m_load.stop();
  release(&m_slots.loadData);
}

void FileReference::serviceLoad() {
  const TransferState state = m_load.state();
  if (state == TransferState::kFailed) {
    stopLoad();
    endOperation();
    dispatchIoError();
    return;
  }
  const ChunkBuffer* chunk = m_load.pendingChunk();
  ByteArrayObject* data = m_slots.loadData;
  if (!chunk || !data) return;
  const uint32_t total = m_load.total();
  const bool first = !m_loadStarted;
  if (first) {
    // Sizing may run out of memory: the error is the script's, the load fails.
    bool sized = false;
    runProtected(
        data->core(),
        [&] {
          data->setLength(total);
          sized = true;
        },
        [&](Exception* exception) {
          reportUncaughtScriptError(PlayerAvmCore::of(data->core()), exception, m_context, nullptr);
        });
    if (!sized) {
      m_load.markFailed();
      return;
    }
    m_loadStarted = true;
  }
  data->file().write(chunk->data(), chunk->count);
  m_loadDone += chunk->count;
  m_load.releaseChunk();
  player::SecurityContextScope scope(&m_player, m_context);
  if (first) dispatchSimple("open");
  if (total != 0) dispatch({"progress", p::cls::ProgressEvent, double(m_loadDone), double(total)});
  if (m_loadDone != total) return;
  data->file().position = 0;
  m_load.markDone();
  endOperation();
  dispatchSimple("complete");
}

// ---- save ----

bool FileReference::startSave(ByteArrayObject* data) {
  if (!data) return false;
  assign(&m_slots.saveData, data);
  assign(&m_slots.saveHold, scriptObject());
  if (m_save.start(data->length())) return true;
  release(&m_slots.saveData);
  release(&m_slots.saveHold);
  return false;
}

void FileReference::openSaveGate(bool go) { m_save.openGate(go, workerPath(m_path)); }

void FileReference::stopSave() {
  m_save.stop();
  release(&m_slots.saveData);
  release(&m_slots.saveHold);
}

void FileReference::serviceSave() {
  const TransferState state = m_save.state();
  if (state == TransferState::kFailed || state == TransferState::kDone) {
    m_save.clear();
    if (state == TransferState::kFailed) m_save.stop();
    release(&m_slots.saveData);
    endOperation();
    player::SecurityContextScope scope(&m_player, m_context);
    if (state == TransferState::kFailed) dispatchIoError();
    else dispatchSimple("complete");
    release(&m_slots.saveHold);
    return;
  }
  if (state != TransferState::kRunning) return;
  ChunkBuffer* chunk = m_save.chunkToFill();
  ByteArrayObject* data = m_slots.saveData;
  if (chunk && data) {
    const uint32_t count = fillFrom(*chunk, *data);
    const uint32_t before = m_save.chunkFilled();
    player::SecurityContextScope scope(&m_player, m_context);
    if (count > 0 && before == 0) dispatchSimple("open");
    dispatch({"progress", p::cls::ProgressEvent, double(before + count), double(m_save.total())});
    return;
  }
  // A worker that ended at a closed gate (or was stopped) leaves no events;
  // what the save held goes.
  if (!m_save.running() && m_save.state() == TransferState::kRunning) {
    release(&m_slots.saveData);
    release(&m_slots.saveHold);
  }
}

void FileReference::serviceTransfers() {
  // Loads and saves belong to ActionScript 3 content of version 10 on.
  if (m_context && (!m_context->isAS3() || m_context->version() < 10)) return;
  if (m_host.waitsForTransferWorkers()) {
    m_load.awaitHandOver();
    m_save.awaitHandOver();
  }
  serviceLoad();
  serviceSave();
}

}  // namespace velmora
