// The read side of the file reference (name, size, type, creator, dates),
// File._setFileInfo and the privilege checks of a reference's access flags;
// see FileReferenceClasses.h.
#include <cmath>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/data/DataIO.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceClasses.h"
#include "binding/net/FileReferenceManager.h"
#include "player/security/SecurityContext.h"
#include "player/services/CoreFileManager.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The constants of SecurityPrivilege, in FilePrivilege's order.
constexpr const char* kPrivilegeConstants[] = {
    "FILE",      "FILE_READ",          "FILE_WRITE", "FILE_APPSTORE", "FILE_PATHACCESS",
    "FILE_TEMP", "FILE_WRITE_RESOURCE"};

}  // namespace

// ---- the class's privilege names ----

FileReferenceClass::~FileReferenceClass() {
  for (String*& name : m_privileges) gc::releaseRCPointer(&name);
}

// All seven names are fetched together on the first call and kept in slots indexed by the enum
// value, so FilePrivilege, kPrivilegeConstants and m_privileges must keep the same order and
// length.
String* FileReferenceClass::privilegeName(FilePrivilege privilege) {
  if (!m_privilegesRead) {
    // Set before the reads, so a constant found missing or not a string on the first call stays
    // null for good; nothing here reads it again.
    m_privilegesRead = true;
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    ClassClosure* privileges = top->getClassById(p::cls::SecurityPrivilege);
    for (size_t i = 0; privileges && i < std::size(kPrivilegeConstants); ++i) {
      const Atom value = top->getPublicProperty(privileges->asAtom(), kPrivilegeConstants[i]);
      if (atomIsNullOrUndefined(value) || !atomIsString(value)) continue;
      // The slot takes a counted reference, which the destructor releases.
      gc::writeBarrierRC(&m_privileges[i], static_cast<String*>(atomPtr(value)));
    }
  }
  return m_privileges[size_t(privilege)];
}

// ---- privileges ----

uint8_t FileReferenceObject::accessFlags() const { return m_record ? m_record->fileInfo() : 0; }

void FileReferenceObject::requirePath() {
  // Raises and does not return, so the code that runs after this check may use the record and its
  // path without testing them again.
  if (!m_record || !m_record->path()) throwIllegalOperation(kFunctionsCalledIncorrectSequenceError);
}

void FileReferenceObject::requirePrivilege(FilePrivilege privilege) {
  PlayerToplevel* top = playerToplevel();
  auto* type = static_cast<FileReferenceClass*>(top->getClassById(p::cls::FileReference));
  String* name = type ? type->privilegeName(privilege) : nullptr;
  player::PlumoString text;
  if (name) text.initFromString(name);
  // The check is made even when no name was found; the text is then empty.
  PlayerAvmCore::of(core())->checkPermission(top, text.c_str() ? text.c_str() : "");
}

// The first matching flag decides, and at most one privilege is asked for: 0x30, temporary and
// application storage together, asks for kTemp alone.
void FileReferenceObject::checkReadPrivilege() {
  requirePath();
  const uint8_t flags = accessFlags();
  if (flags & kMayUpload) return;
  if (flags & kInTemporary) return requirePrivilege(FilePrivilege::kTemp);
  if (flags & kInAppStorage) return requirePrivilege(FilePrivilege::kAppstore);
  player::SecurityContext* caller = playerToplevel()->currentSecurityContext();
  // The application directory needs no privilege only for application or runtime-domain callers;
  // other callers, and code without a security context, go on to kRead.
  if ((flags & kInAppDirectory) && caller && caller->isApplicationOrRuntimeDomain()) return;
  requirePrivilege(FilePrivilege::kRead);
}

void FileReferenceObject::checkWritePrivilege() {
  requirePath();
  const uint8_t flags = accessFlags();
  if (!(flags & (kMayUpload | kWriteNeedsPrivilege))) return;
  // There is no return here, unlike the cases below: a file in the application directory needs
  // kWriteResource and then the privilege of its location as well. Flags 0x4F ask for
  // kWriteResource, then kWrite.
  if (flags & kInAppDirectory) requirePrivilege(FilePrivilege::kWriteResource);
  if (flags & kInTemporary) return requirePrivilege(FilePrivilege::kTemp);
  if (flags & kInAppStorage) return requirePrivilege(FilePrivilege::kAppstore);
  requirePrivilege(FilePrivilege::kWrite);
}

void FileReferenceObject::checkPathAccessPrivilege() {
  requirePath();
  requirePrivilege(FilePrivilege::kPathAccess);
}

void FileReferenceObject::checkFilePrivilege() { requirePrivilege(FilePrivilege::kFile); }

// ---- the getters ----

String* FileReferenceObject::name() {
  // Only the name matters here, so no path is required and no privilege is asked for.
  if (!m_record || !m_record->name()) throwIllegalOperation(kFunctionsCalledIncorrectSequenceError);
  return core()->newStringFromUtf8Z(m_record->name()->c_str());
}

double FileReferenceObject::size() {
  // Must come first: it raises when the record or its path is missing, and the lines below use
  // both untested.
  checkReadPrivilege();
  CoreFileManager* files = m_manager->host().fileManager();
  player::PlumoFileString path(m_record->path()->c_str());
  int64_t length = 0;
  if (!files || !files->fileSize(path, length) || length < 0)
    throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, files ? files->lastErrorCode() : 0);
  return double(uint64_t(length));
}

String* FileReferenceObject::type() {
  checkReadPrivilege();
  // The record's fileType text wins; its stored type is used only when that is null, and script
  // gets null when neither exists.
  const char* text = m_record->fileType();
  if (!text && m_record->type()) text = m_record->type()->c_str();
  return text ? core()->newStringFromUtf8Z(text) : nullptr;
}

String* FileReferenceObject::creator() {
  checkReadPrivilege();
  const std::optional<std::string> code = m_record->creator();
  return code ? core()->newStringFromUtf8Z(code->c_str()) : nullptr;
}

double FileReferenceObject::dateTimeValue(double t) {
  // Both comparisons are false for NaN, so the finiteness test is what catches it. The limits
  // themselves are still valid times.
  if (!std::isfinite(t) || t < -8.64e15 || t > 8.64e15) return std::nan("");
  // Adding 0.0 turns -0 into 0: -0.5 truncates to -0, and -0 + 0.0 gives 0.
  return std::trunc(t) + 0.0;
}

ScriptObject* FileReferenceObject::fileDate(bool modification) {
  checkReadPrivilege();
  CoreFileManager* files = m_manager->host().fileManager();
  player::PlumoFileString path(m_record->path()->c_str());
  double created = 0, modified = 0;
  if (!files || !files->fileTimes(path, created, modified))
    throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, files ? files->lastErrorCode() : 0);
  auto* dates = static_cast<DateClass*>(toplevel()->builtinClassAt(kDateClassId));
  return dates->newDate(dateTimeValue(modification ? modified : created));
}

ScriptObject* FileReferenceObject::creationDate() { return fileDate(false); }
ScriptObject* FileReferenceObject::modificationDate() { return fileDate(true); }

// ---- File._setFileInfo ----

void FileReferenceObject::setFileInfo(String* path, uint32_t flags, uint32_t fileInfo) {
  player::PlumoString text;
  if (path) text.initFromString(path);
  initFromPath(text.c_str() ? text.c_str() : "", flags, fileInfo);
}

void FileReferenceObject::initFromPath(const std::string& pathText, uint32_t flags, uint32_t fileInfo) {
  FileReference& record = requireRecord();
  // The old details go before the new path and name are set, and the refresh comes after them,
  // since it is given only the player and has to find the file through the record.
  record.clearFileInfo();
  record.bindSecurityContext();
  record.setPath(pathText);
  record.setName(FileReference::fileNameFromPath(pathText));
  record.refreshFileInfo(PlayerAvmCore::of(core())->parts().player);
  // Kept in the object, apart from the record's flags set next, although both are called file
  // info; accessFlags reads the record's.
  m_fileInfo = fileInfo;
  // Only the low eight bits survive the cast: flags 0x110 become 0x1F. Bit 0 then lets
  // checkReadPrivilege return at once, while checkWritePrivilege goes on and asks for kAppstore.
  record.setFileInfo(uint8_t(flags | 0x0F));
  // The record is on the manager's list of every record since it was made.
}

}  // namespace velmora
