// The native half of plumo.desktop.Clipboard: the back end that stores or
// fetches a clipboard's data (Clipboard, over the platform's clipboard
// record, and ZVClipboard, this platform's back end, which holds nothing),
// ClipboardObject, the native object of every Clipboard, and ClipboardClass
// with the general clipboard. The script half maps formats and transfer
// modes; the natives here check their arguments and the clipboard's
// permission rules, then hand over to the back end.
//
// Invariants: an object owns its back end from construction to destruction;
// a script-made clipboard is private and may always be read and written;
// the general clipboard, made once per class object, may be read only
// during a paste or by application-sandbox code, and written only by a
// handler storing its deferred data, by application or runtime code, or
// during a user action. A refused call raises before the back end is called.
#pragma once

#include <cstdint>
#include <memory>

#include "player/util/SystemClipboard.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ArrayObject;
class ClipboardObject;
class String;

// A clipboard's back end: the platform record's state (owner, private flag,
// alive, readable, writable) and the data operations. Not collected: values
// it returns are made anew or owned elsewhere.
class Clipboard : public platform::ZVClipboard {
 public:
  Clipboard(ClipboardObject* owner, bool isPrivate) : platform::ZVClipboard(owner, isPrivate ? 1 : 0) {}
  bool isPrivate() const { return flag() != 0; }

  // The formats present, or null when there is none.
  virtual ArrayObject* formats() = 0;
  virtual void clear() = 0;
  virtual void clearData(String* format) = 0;
  // Runs before the owner deletes the back end.
  virtual void releaseOwner() = 0;
  virtual Atom getObjectReference(String* format) = 0;
  virtual void putObjectReference(String* format, Atom object) = 0;
  virtual ScriptObject* getByteArray(String* format) = 0;
  virtual void putByteArray(String* format, ScriptObject* bytes) = 0;
  virtual String* getString() = 0;
  virtual void putString(String* text) = 0;
  virtual String* getHTML() = 0;
  virtual void putHTML(String* html) = 0;
  virtual ScriptObject* getRTF() = 0;
  virtual void putRTF(ScriptObject* rtf) = 0;
  virtual String* getURL() = 0;
  virtual void putURL(String* url) = 0;
  virtual ScriptObject* getBitmapData() = 0;
  virtual void putBitmapData(ScriptObject* bitmapData) = 0;
  virtual ArrayObject* getFileList() = 0;
  virtual void putFileList(ArrayObject* paths) = 0;
  virtual bool supportsFilePromise() { return false; }
  virtual ArrayObject* getFilePromiseList() { return nullptr; }
  virtual void putFilePromiseList(ArrayObject*) {}
  virtual void setHandler(String* format, ScriptObject* handler) = 0;
};

// This platform's back end: every operation is empty, every read null.
class ZVClipboard : public Clipboard {
 public:
  using Clipboard::Clipboard;
  ArrayObject* formats() override { return nullptr; }
  void clear() override {}
  void clearData(String*) override {}
  void releaseOwner() override {}
  Atom getObjectReference(String*) override { return kNullObjectAtom; }
  void putObjectReference(String*, Atom) override {}
  ScriptObject* getByteArray(String*) override { return nullptr; }
  void putByteArray(String*, ScriptObject*) override {}
  String* getString() override { return nullptr; }
  void putString(String*) override {}
  String* getHTML() override { return nullptr; }
  void putHTML(String*) override {}
  ScriptObject* getRTF() override { return nullptr; }
  void putRTF(ScriptObject*) override {}
  String* getURL() override { return nullptr; }
  void putURL(String*) override {}
  ScriptObject* getBitmapData() override { return nullptr; }
  void putBitmapData(ScriptObject*) override {}
  ArrayObject* getFileList() override { return nullptr; }
  void putFileList(ArrayObject*) override {}
  void setHandler(String*, ScriptObject*) override {}
};

class ClipboardObject final : public EventDispatcherObject {
 public:
  // A private clipboard on this platform's back end.
  ClipboardObject(VTable* ivtable, ScriptObject* prototype);
  ~ClipboardObject() override;

  Clipboard* backEnd() const { return m_backEnd.get(); }
  // Replaces the back end (the old one released and deleted).
  void setBackEnd(std::unique_ptr<Clipboard> backEnd);

  // ---- the natives ----
  ArrayObject* formats() { return m_backEnd->formats(); }
  void clear();
  void clearData(String* format);
  AotBool alive() const { return m_backEnd->alive(); }
  AotBool canReadContents() const { return m_backEnd->canReadContents(); }
  AotBool canWriteContents() const { return m_backEnd->canWriteContents(); }
  void nativeSetHandler(String* format, ScriptObject* handler);
  Atom getObjectReference(String* format);
  void putObjectReference(String* format, Atom object);
  String* getString();
  void putString(String* text);
  String* getHTML();
  void putHTML(String* html);
  ScriptObject* getRTF();
  void putRTF(ScriptObject* rtf);
  ScriptObject* getByteArray(String* format);
  void putByteArray(String* format, ScriptObject* bytes);
  // The movie version of the context of the code that made the object (0
  // without one).
  int32_t swfVersion() const;
  void setHandlerStoringData(AotBool storing) { m_handlerStoringData = storing != 0; }
  AotBool supportsFilePromise() const { return m_backEnd->isPrivate() && m_backEnd->supportsFilePromise(); }
  String* getURL();
  void putURL(String* url);
  ScriptObject* getBitmapData();
  void putBitmapData(ScriptObject* bitmapData);
  ArrayObject* getFileList();
  void nativePutFileList(ArrayObject* paths);
  // Private clipboards only: null and nothing for the general clipboard.
  ArrayObject* nativeGetFilePromiseList();
  void nativePutFilePromiseList(ArrayObject* promises);

  // ---- the checks ----
  // SecurityError #2179 unless the clipboard is private, a paste is being
  // handled, or application-sandbox code runs.
  void checkRead();
  // SecurityError #2191 unless the clipboard is private or a handler stores
  // its data, application or runtime code runs, or a user action is on.
  void checkWrite();

 private:
  // TypeError #2007 naming the parameter for null.
  void checkNull(Atom value, const char* name);

  std::unique_ptr<Clipboard> m_backEnd;
  bool m_handlerStoringData = false;
};

class ClipboardClass final : public PlayerClassClosure {
 public:
  explicit ClipboardClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ~ClipboardClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The one general clipboard of the class object, made on first call: a
  // Clipboard on a back end whose private flag is clear (null when the
  // construction made no object).
  ScriptObject* generalClipboard();

 private:
  ClipboardObject* m_generalClipboard = nullptr;  // counted
};

}  // namespace velmora
