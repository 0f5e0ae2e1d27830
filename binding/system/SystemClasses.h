// SystemClass, the class object of the static class plumo.system.System:
// the memory figures, the machine's version, pausing and resuming the
// player, the collection request, ending the process, the clipboard text,
// the code-page switch, the native-construction guard and the XML
// disposal. Its one class slot (the input-method object the compiled
// getter keeps) follows the native part.
//
// Invariants: the class has no instances (ArgumentError #2012 on new);
// pause, resume and gc do nothing, and raise nothing, for code they are
// closed to; exit ends the process only when the environment allows it.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class SecurityContext;
}

namespace velmora {

class PlayerAvmCore;
class String;

// The environment variable whose presence (any value, even empty) lets
// System.exit end the process.
inline constexpr const char* kEnableExitVariable = "PLUMO_ENABLE_EXIT";

// The machine's version text.
inline constexpr const char* kVmVersionText = "1.4 monsoon";

// The collection request: open to all code while the core has a debugger,
// else to code of the application sandbox or the runtime's domain. When
// allowed the collector's pending-collection flag is set (the collector
// runs a full collection as the core entry leaves it); whether it was.
bool requestCollectionFor(PlayerAvmCore* core, player::SecurityContext* caller);
// Pause and resume of the player, done only while the core has a debugger;
// whether they were.
bool pausePlayerFor(PlayerAvmCore* core);
bool resumePlayerFor(PlayerAvmCore* core);

class SystemClass final : public StaticClassClosure {
 public:
  explicit SystemClass(VTable* cvtable) : StaticClassClosure(cvtable) {}

  // ---- the static natives ----
  // TypeError #2007 naming "text" for null, before any permission check;
  // then allowed for the player's current secondary context in the
  // application sandbox or the runtime's domain, or during a user action,
  // else IllegalOperationError #2176. The platform's clipboard setter takes
  // the UTF-8 text.
  void setClipboard(String* text);
  // Bytes of GC heap pages in use, and pages held but unused.
  double totalMemoryNumber();
  double freeMemory();
  // The process's private resident bytes.
  double privateMemory();
  double preciseStartupTime() { return 0; }
  double currentTime() { return 0; }
  AotBool useCodePage();
  void setUseCodePage(AotBool value);
  String* vmVersion();
  void pause();
  void resume();
  void requestCollection();
  // Ends the process with the code as its status when kEnableExitVariable
  // is set: no events, no player teardown. SecurityError #2018 otherwise.
  void exit(uint32_t code);
  // ArgumentError #1508 naming "object" unless the value is an object;
  // then the core's native-construction check with its class.
  void nativeConstructionOnly(Atom object);
  // Cuts the links below the node; null does nothing.
  void disposeXML(ScriptObject* node);

 private:
  PlayerAvmCore* playerCore() const;
};

}  // namespace velmora
