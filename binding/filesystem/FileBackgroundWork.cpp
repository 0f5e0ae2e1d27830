// The File's background operations: their runs on the worker, their
// completions on the main thread and the containment check they share with
// the synchronous copy and move; see FileBackgroundWork.h.
#include "binding/filesystem/FileBackgroundWork.h"

#include <cstring>
#include <optional>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventClasses.h"
#include "binding/filesystem/FileClasses.h"
#include "player/services/CoreFileManager.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {

namespace p = abc::player;
using player::PlumoFileString;

FileBackgroundWork::FileBackgroundWork(FileObject& file, const PlumoFileString& path)
    : gc::GCRoot(file.gc()), m_path(path), m_file(&file) {
  gc::rcIncrement(m_file);
}

FileBackgroundWork::~FileBackgroundWork() {
  detach();
  m_errorId = 0;
}

void FileBackgroundWork::detach() {
  FileObject* file = m_file;
  if (!file) return;
  m_attached.store(false, std::memory_order_release);
  if (file->pendingWork() == this) file->setPendingWork(nullptr);
  m_file = nullptr;
  gc::rcDecrement(file);
}

void FileBackgroundWork::run(platform::BackgroundServices& services) {
  if (!m_attached.load(std::memory_order_acquire)) return;
  CoreFileManager* files = services.fileManager();
  if (!files) {
    m_errorId = player::kFileErrorIo;
    return;
  }
  runWork(*files);
}

void FileBackgroundWork::failWith(CoreFileManager& files, int32_t fallback) {
  const int32_t reason = files.lastErrorCode();
  m_errorId = reason != 0 ? reason : fallback;
}

bool FileBackgroundWork::destinationContainsSource(CoreFileManager& files, const PlumoFileString& source,
                                                   const PlumoFileString& destination) {
  PlumoFileString from(source);
  PlumoFileString to(destination);
  files.canonicalize(from);
  files.canonicalize(to);
  const char* toText = to.utf8();
  if (!toText || !from.utf8()) return false;
  const size_t toLength = std::strlen(toText);
  // The source loses its last components until it is no longer longer than
  // the destination; each strip must shorten it.
  while (std::strlen(from.utf8()) > toLength) {
    const size_t before = std::strlen(from.utf8());
    if (!PlumoFileString::splitLast(from, nullptr) || std::strlen(from.utf8()) >= before) return false;
  }
  return std::strlen(from.utf8()) == toLength && std::strcmp(from.utf8(), toText) == 0;
}

void FileBackgroundWork::reportOutcome() {
  FileObject* file = m_file;
  gc::rcIncrement(file);  // kept for the dispatch beyond the detach
  detach();
  AvmCore* core = file->core();
  if (m_errorId != 0) {
    String* text = PlayerAvmCore::of(core)->getErrorMessage(m_errorId);
    file->dispatchNativeEvent<"SbbSi">(p::cls::IOErrorEvent, core->internLatin1("ioError"), false, false,
                                       text, m_errorId);
  } else {
    file->dispatchSimpleEvent(p::cls::Event, core->internLatin1("complete"), false, false);
  }
  gc::rcDecrement(file);
}

void FileBackgroundWork::complete(CorePlayer*) {
  if (!m_file) return;
  reportOutcome();
}

// ---- the kinds ----

void TransferBackgroundWork::runWork(CoreFileManager& files) {
  if (destinationContainsSource(files, m_path, m_destination)) {
    m_errorId = kCopyMoveFileDirectoryError;
    return;
  }
  const bool done = m_move ? files.moveFile(m_path, m_destination, m_overwrite)
                           : files.copyFile(m_path, m_destination, m_overwrite);
  if (!done) failWith(files, player::kFileErrorIo);
}

void FileDeleteBackgroundWork::runWork(CoreFileManager& files) {
  if (!files.deleteFile(m_path)) failWith(files, player::kFileErrorCannotDelete);
}

void DirectoryDeleteBackgroundWork::runWork(CoreFileManager& files) {
  const bool done =
      m_deleteDirectoryContents ? files.deleteDirectoryTree(m_path) : files.removeFolder(m_path);
  if (!done) failWith(files, player::kFileErrorCannotDelete);
}

void MoveToTrashBackgroundWork::runWork(CoreFileManager& files) {
  if (!files.deleteTree(m_path)) failWith(files, player::kFileErrorNotFound);
}

void DirectoryListBackgroundWork::runWork(CoreFileManager& files) {
  if (!files.fileExists(m_path)) {
    m_errorId = player::kFileErrorNotFound;
    return;
  }
  player::FileEntry entry;
  player::IFileIterator* listing = files.openListing(m_path, entry);
  if (!listing) return;  // no folder: an empty listing
  do {
    if (entry.kind != 2 && entry.kind != 3 && entry.name.utf8()) m_names.emplace_back(entry.name.utf8());
  } while (files.nextEntry(listing, entry));
  files.closeListing(listing);
}

void DirectoryListBackgroundWork::complete(CorePlayer*) {
  FileObject* file = this->file();
  if (!file) return;
  if (m_errorId != 0) return reportOutcome();
  // The children are made as code of the File's creator.
  auto* core = PlayerAvmCore::of(file->core());
  std::optional<CodeContextScope> scope;
  if (PlayerCodeContext* code = file->creationCodeContext()) scope.emplace(core, code);
  gc::rcIncrement(file);
  detach();
  auto* top = static_cast<PlayerToplevel*>(file->toplevel());
  runProtected(
      core,
      [&] {
        ArrayObject* children = top->arrayClass()->newArray();
        for (const std::string& name : m_names) {
          PlumoFileString child(m_path);
          child.appendPathUtf8(name.c_str());
          FileObject* made = FileObject::makeChild(top, child.utf8(), m_childFlags, m_childRedline);
          const Atom value = made ? made->asAtom() : kNullObjectAtom;
          children->push(&value, 1);
        }
        ClassClosure* events = top->getClassById(p::cls::FileListEvent);
        const Atom type = top->getPublicProperty(events->asAtom(), "DIRECTORY_LISTING");
        String* typeText = atomIsString(type) ? static_cast<String*>(atomPtr(type)) : nullptr;
        ScriptObject* event = top->constructWithSignature<"Sbbo">(events, typeText, false, false,
                                                                  static_cast<ScriptObject*>(children));
        if (event) file->dispatchEventFunction(event);
      },
      [&](Exception* exception) {
        PlayerCodeContext* code = top->currentCodeContext();
        reportUncaughtScriptError(core, exception, code ? code->securityContext : nullptr, top);
      });
  gc::rcDecrement(file);
}

}  // namespace velmora
