// The native half of plumo.desktop.NativeApplication, the one object that
// stands for the running application. On this platform nearly every desktop
// feature has a fixed answer (no menu, dock or tray, no windows to list,
// autoExit true, the edit commands do nothing); the idle mode is the
// player's keep-awake flag, applied by the window platform; exit goes to
// the window platform's runtime exit; invoke dispatches an InvokeEvent with
// the launch arguments and the current directory "/".
//
// Invariants: only the player constructs the object (ArgumentError #2012
// for script); the idle mode is read and written only by application-
// sandbox code (SecurityError #3205); exit never consults the process
// environment and never raises.
#pragma once

#include <cstdint>
#include <span>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ArrayObject;
class EventObject;
class String;

class ApplicationObject final : public EventDispatcherObject {
 public:
  ApplicationObject(VTable* ivtable, ScriptObject* prototype);
  ~ApplicationObject() override;

  // The launch (or a later opening) with its arguments: "invoke" with the
  // arguments as Strings and the current directory, through the object's
  // script dispatchEvent, with the code context the object was made in
  // current. Whether a listener prevented the default; false
  // when a script error escaped (it is reported).
  bool dispatchInvoke(std::span<const char* const> arguments);
  // The InvokeEvent of dispatchInvoke: "invoke", neither bubbling nor
  // cancelable, a File of "/" and an Array of the arguments as Strings.
  EventObject* newInvokeEvent(std::span<const char* const> arguments);
  // The last mouse or keyboard input, in whole seconds since 1970.
  void setLastInputSeconds(int32_t seconds) { m_lastInputSeconds = seconds; }
  // The application descriptor as an XML object (null: none), which the
  // default-application members read the file types of.
  void setApplicationDescriptor(ScriptObject* descriptor);
  // A change of the network configuration: the function given to
  // registerClosures, called with no arguments under the object's defining
  // code context. False when a script error escaped (it is reported) or
  // no function was given.
  bool networkChanged();

  // ---- the natives ----
  String* runtimeVersion();
  uint32_t runtimePatchLevel();
  // The core keeps no application id here: null, after tracing error 2044
  // with "missing appId".
  String* applicationID();
  String* publisherID() { return nullptr; }
  ScriptObject* applicationDescriptor() const { return m_applicationDescriptor; }
  ScriptObject* menu() { return nullptr; }
  void setMenu(ScriptObject*) {}
  AotBool autoExit() { return true; }
  void setAutoExit(AotBool) {}
  ScriptObject* icon() { return nullptr; }
  String* systemIdleMode();
  // TypeError #2007 naming "idleMode" for null; ArgumentError #2008 naming
  // "systemIdleMode" unless "normal" or "keepAwake".
  void setSystemIdleMode(String* mode);
  AotBool startAtLogin() { return false; }
  void setStartAtLogin(AotBool) {}
  void activateWindow(ScriptObject*) {}
  ScriptObject* activeWindow() { return nullptr; }
  ArrayObject* openedWindows() { return nullptr; }
  // The window platform's count of whole seconds since the user's last
  // input: -1 on this platform, which keeps none.
  int32_t timeSinceLastUserInput();
  // There is never a shell that handles a key equivalent.
  AotBool performKeyEquivalent(ScriptObject*) { return false; }
  // The menu's script performKeyEquivalent with the event; true only when
  // it answered true; a thrown error gives false and is not reported.
  AotBool menuPerformKeyEquivalent(ScriptObject* menu, ScriptObject* event);
  // No window is ever active: the edit commands do nothing.
  AotBool editCommand() { return false; }
  String* getDefaultApplication(String*) { return nullptr; }
  AotBool isSetAsDefaultApplication(String*, String*, String*) { return false; }
  void setAsDefaultApplication(String*, String*, String*, ArrayObject*) {}
  void removeAsDefaultApplication(String*, String*, String*, ArrayObject*) {}
  void registerClosures(ScriptObject* onNetworkChange);
  int32_t timeSinceLastMouseOrKeyboardEvent();
  // The runtime's exit with the code, through the window platform.
  void exit(int32_t errorCode);

 private:
  // SecurityError #3205 unless application-sandbox code runs.
  void checkApplicationSandbox();

  int32_t m_lastInputSeconds = 0;
  ScriptObject* m_applicationDescriptor = nullptr;  // counted
  ScriptObject* m_closures = nullptr;               // counted
};

class ApplicationClass final : public EventDispatcherClass {
 public:
  explicit ApplicationClass(VTable* cvtable) : EventDispatcherClass(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // ---- the static natives ----
  // Stores the player's application object in the class's _instance.
  void createSingleton();
  AotBool constantFalse() { return false; }
  AotBool constantTrue() { return true; }
  // The runtime keeps no application path here: null.
  String* thisApplicationPath() { return nullptr; }
};

}  // namespace velmora
