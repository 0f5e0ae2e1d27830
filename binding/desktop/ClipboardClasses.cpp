// The clipboard natives and their permission checks (see ClipboardClasses.h).
#include "binding/desktop/ClipboardClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/KeyInput.h"
#include "player/core/PlayerParts.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// Object and string pointers need separate helpers because each kind has its own null atom, and
// asAtom can't be called on a null pointer.
Atom clipboardObjectAtom(ScriptObject* object) { return object ? object->asAtom() : kNullObjectAtom; }
Atom clipboardStringAtom(String* text) { return text ? text->asAtom() : kNullStringAtom; }

}  // namespace

// Every clipboard starts private, the general one too until generalClipboard swaps its back end.
// Setting the back end here lets the natives use m_backEnd without testing it.
ClipboardObject::ClipboardObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype), m_backEnd(std::make_unique<ZVClipboard>(this, true)) {}

// Goes through setBackEnd so that releaseOwner runs before the back end is deleted; the unique_ptr
// alone would only delete it.
ClipboardObject::~ClipboardObject() { setBackEnd(nullptr); }

void ClipboardObject::setBackEnd(std::unique_ptr<Clipboard> backEnd) {
  // The old back end is told while it still exists, since the assignment below deletes it. Passing
  // null suits destruction only, as the natives call through m_backEnd untested.
  if (m_backEnd) m_backEnd->releaseOwner();
  m_backEnd = std::move(backEnd);
}

void ClipboardObject::checkNull(Atom value, const char* name) {
  static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(value, name);
}

// Any one of the three grounds is enough. The code context is that of the caller, and a missing
// one is refused.
void ClipboardObject::checkRead() {
  if (m_backEnd->isPrivate()) return;
  if (PlayerAvmCore::of(core())->parts().keys.handlingPaste()) return;
  PlayerCodeContext* code = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext();
  if (code && code->securityContext && code->securityContext->isApplicationSandbox()) return;
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kClipboardGeneralClipboardObjectReadError);
}

void ClipboardObject::checkWrite() {
  // While m_handlerStoringData is set, writes pass whoever the caller is, so the flag has to be
  // cleared once the handler has stored its data.
  if (m_backEnd->isPrivate() || m_handlerStoringData) return;
  PlayerCodeContext* code = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext();
  if (code && code->securityContext && code->securityContext->isApplicationOrRuntimeDomain()) return;
  // This ground has no counterpart in checkRead: ordinary content may write the general clipboard
  // during a user action, yet reading it back then still raises unless a paste is being handled.
  if (PlayerAvmCore::of(core())->parts().securityContexts.host().userActionInProgress()) return;
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kClipboardGeneralClipboardObjectWrittenError);
}

void ClipboardObject::clear() {
  checkWrite();
  m_backEnd->clear();
}

void ClipboardObject::clearData(String* format) {
  checkNull(clipboardStringAtom(format), "format");
  checkWrite();
  m_backEnd->clearData(format);
}

// Arguments are tested before permission, here and in the other natives that take both tests, so a
// null handler raises the null error even where the write would be refused.
void ClipboardObject::nativeSetHandler(String* format, ScriptObject* handler) {
  checkNull(clipboardStringAtom(format), "format");
  checkNull(clipboardObjectAtom(handler), "handler");
  checkWrite();
  m_backEnd->setHandler(format, handler);
}

Atom ClipboardObject::getObjectReference(String* format) {
  checkNull(clipboardStringAtom(format), "format");
  checkRead();
  return m_backEnd->getObjectReference(format);
}

// Only the format is tested for null; the object goes to the back end as it is, null included.
void ClipboardObject::putObjectReference(String* format, Atom object) {
  checkNull(clipboardStringAtom(format), "format");
  checkWrite();
  m_backEnd->putObjectReference(format, object);
}

String* ClipboardObject::getString() {
  checkRead();
  return m_backEnd->getString();
}

void ClipboardObject::putString(String* text) {
  checkNull(clipboardStringAtom(text), "string");
  checkWrite();
  m_backEnd->putString(text);
}

String* ClipboardObject::getHTML() {
  checkRead();
  return m_backEnd->getHTML();
}

void ClipboardObject::putHTML(String* html) {
  checkNull(clipboardStringAtom(html), "html");
  checkWrite();
  m_backEnd->putHTML(html);
}

ScriptObject* ClipboardObject::getRTF() {
  checkRead();
  return m_backEnd->getRTF();
}

void ClipboardObject::putRTF(ScriptObject* rtf) {
  checkNull(clipboardObjectAtom(rtf), "rtf");
  checkWrite();
  m_backEnd->putRTF(rtf);
}

ScriptObject* ClipboardObject::getByteArray(String* format) {
  checkNull(clipboardStringAtom(format), "format");
  checkRead();
  return m_backEnd->getByteArray(format);
}

void ClipboardObject::putByteArray(String* format, ScriptObject* bytes) {
  checkNull(clipboardStringAtom(format), "format");
  checkNull(clipboardObjectAtom(bytes), "bytes");
  checkWrite();
  m_backEnd->putByteArray(format, bytes);
}

// Uses the context that made the clipboard, not the one calling, so the answer doesn't vary with
// the caller.
int32_t ClipboardObject::swfVersion() const {
  player::SecurityContext* maker = creationSecurityContext();
  return maker ? maker->version() : 0;
}

String* ClipboardObject::getURL() {
  checkRead();
  return m_backEnd->getURL();
}

void ClipboardObject::putURL(String* url) {
  checkNull(clipboardStringAtom(url), "url");
  checkWrite();
  m_backEnd->putURL(url);
}

ScriptObject* ClipboardObject::getBitmapData() {
  checkRead();
  return m_backEnd->getBitmapData();
}

void ClipboardObject::putBitmapData(ScriptObject* bitmapData) {
  checkNull(clipboardObjectAtom(bitmapData), "bitmapData");
  checkWrite();
  m_backEnd->putBitmapData(bitmapData);
}

ArrayObject* ClipboardObject::getFileList() {
  checkRead();
  return m_backEnd->getFileList();
}

void ClipboardObject::nativePutFileList(ArrayObject* paths) {
  // The error names the script parameter "osPaths", which differs from the native's own parameter
  // name.
  checkNull(clipboardObjectAtom(paths), "osPaths");
  checkWrite();
  m_backEnd->putFileList(paths);
}

ArrayObject* ClipboardObject::nativeGetFilePromiseList() {
  // The general clipboard answers null here before any permission check, so asking it for promises
  // never raises.
  if (!m_backEnd->isPrivate()) return nullptr;
  checkRead();
  return m_backEnd->getFilePromiseList();
}

void ClipboardObject::nativePutFilePromiseList(ArrayObject* promises) {
  checkNull(clipboardObjectAtom(promises), "filePromises");
  // Comes after the null test, so a null list raises on either kind of clipboard, while a real
  // list given to the general clipboard is silently dropped.
  if (!m_backEnd->isPrivate()) return;
  checkWrite();
  m_backEnd->putFilePromiseList(promises);
}

// ---- the class object ----

ClipboardClass::~ClipboardClass() {
  // Matches the count taken by the write barrier in generalClipboard.
  gc::releaseRCPointer(&m_generalClipboard);
  m_generalClipboard = nullptr;
}

ScriptObject* ClipboardClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ClipboardObject>(ivtable, ivtable, prototype);
}

ScriptObject* ClipboardClass::generalClipboard() {
  if (m_generalClipboard) return m_generalClipboard;
  // Constructs through the script class, which leaves the object with the private back end of its
  // constructor.
  auto* clipboard =
      static_cast<ClipboardObject*>(static_cast<PlayerToplevel*>(toplevel())->constructWithSignature(this));
  // Nothing is stored on this path, so the next call tries again.
  if (!clipboard) return nullptr;
  // Passing false clears the private flag, which brings the checks of checkRead and checkWrite
  // into force. It happens before the object is stored and returned, so callers of this method
  // don't receive it while it is still private.
  clipboard->setBackEnd(std::make_unique<ZVClipboard>(clipboard, false));
  gc::writeBarrierRC(&m_generalClipboard, clipboard);
  return m_generalClipboard;
}

}  // namespace velmora
